/*
 * Opens the windows of a siding and shows the pop-up menu that leads to them. SidingCommandEnabled
 * is the one test behind both the greying of the menu items and RunSidingCommand, which asks it
 * again because conditions may have changed since the menu was drawn. Accepted commands, except
 * the notice, go on to OpenShippingWindow as kind 0, 1 or 2. The last pop-up is held through one
 * static pointer, and messages about its siding can make it compare its items with fresh ones.
 */
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Net/ModelInterface.h"
#include "Net/PeerExchange.h"
#include "Trn_window/ShipState.h"
#include "Trn_window/ShippingQueries.h"
#include "Trn_window/ShippingJournal.h"
#include "Trn_window/ShippingTask.h"
#include "Trn_window/ShippingYards.h"
#include "Trn_window/StationHeirs.h"
#include "TrnYards/SidingMessages.h"
#include "qzlib/trace.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/menu.h"
#include "wl/msgbox.h"
#include "vel/CommandIds.h"
#include "wl/uicp.h"
#include "wl/window.h"
#include "rpc/Client.h"

namespace {

// The operator names the model answers are read to this bound.
constexpr int32_t kNameChars = 1024;

// The participant name of client record 0; empty without one.
std::string OwnParticipant() {
  const ClientTable& table = ClientTable::Instance();
  if (table.Count() == 0) return {};
  const ClientTable::Record& record = table.Get(0);
  const char* text = reinterpret_cast<const char*>(record.data());
  // The text need not end in a zero byte when it fills its part of the record, so the length is
  // bounded by kAddressAt.
  return std::string(text, strnlen(text, ClientTable::kAddressAt));
}

}  // namespace

// A zero answer counts as free, and so does a workstation without client records; otherwise the
// siding is free only when the name returned is this workstation's own. The buffer has one byte
// more than the bound, so even a name of 1024 characters stays terminated.
bool IsSidingFreeForWorkstation(const std::string& siding, int kind) {
  char name[kNameChars + 1] = {};
  if (model::rpcshipGetYard(siding.c_str(), kind, kNameChars, name) == 0) return true;
  if (ClientTable::Instance().Count() == 0) return true;
  return std::string(name, strnlen(name, kNameChars)) == OwnParticipant();
}

void OpenShippingWindow(const std::string& siding, int kind, int stationNumber) {
  TDescrShipYard* yard = FindShipYardByName(siding, false);
  if (!yard) return;
  // An open window of the same siding and kind is reused where it fits. With kind 0 open for
  // station 3, a request for station 3 brings it forward, while one for station 5 closes it and
  // goes on to open another; for kind 2 the station makes no difference.
  if (TShipping* open = FindShippingWindow(yard->sidingKey, kind)) {
    if (open->StationNumber() == stationNumber || kind == 2) {
      PlaceAtCursor(&open->Window());
      open->Window().SetFocus();
      return;
    }
    open->Window().CloseWindow(wl::IDCANCEL);
  }
  if (kind == 1) {
    const HeirVelStation station(stationNumber);
    if (!station.HasControlRights() || !IsSidingFreeForWorkstation(yard->sidingKey, 1)) return;
  }
  if (kind == 2) {
    auto* journal = new WndPNPmagazin(yard);
    if (!journal->Create()) delete journal;
    return;
  }
  if (kind == 1) {
    // The work window while a work runs on the siding, else the task.
    int32_t working = 0;
    try {
      working = model::rpcshipCheck(yard->sidingKey.c_str());
    } catch (const rpc::CallError&) {
      // Without an answer there is no telling which of the two windows fits, so neither opens.
      return;
    }
    if (working == 0) {
      OpenShippingTask(yard, stationNumber);
      return;
    }
    try {
      auto* work = new TShippingWork(yard, stationNumber);
      if (!work->Create()) delete work;
    } catch (const std::runtime_error& error) {
      wl::MessageBox(wl::kNoHandle, Cp1251ToUi(error.what()).c_str(), Cp1251ToUi("Ошибка").c_str(),
                     wl::MB_OK | wl::MB_ICONERROR);
    }
    return;
  }
  if (kind != 0) return;
  auto* state = new TShipState(yard, stationNumber);
  if (!state->Create()) delete state;
}

bool SidingCommandEnabled(const std::string& siding, unsigned command, int32_t stationNumber) {
  if (!FindShipYardByName(siding, false)) return false;
  switch (command) {
    case kCmSidingNotice:
      return HeirVelStation(stationNumber).HasControlRights();
    case kCmSidingWork: {
      // Rights come first so that the model is not asked without them; a failed call disables the
      // command just as a zero state does.
      if (!HeirVelStation(stationNumber).HasControlRights()) return false;
      int32_t locomotive = 0;
      try {
        locomotive = model::rpcshipGetState(siding.c_str());
      } catch (const rpc::CallError&) {
        return false;
      }
      return locomotive != 0 && IsSidingFreeForWorkstation(siding, 1);
    }
    case kCmSidingState:
    case kCmSidingJournal:
      return true;
    default:
      return false;
  }
}

// True means the command was accepted and passed on, not that a window opened: OpenShippingWindow
// may still give up without reporting it.
bool RunSidingCommand(const std::string& siding, unsigned command, int32_t stationNumber) {
  if (!SidingCommandEnabled(siding, command, stationNumber)) return false;
  switch (command) {
    case kCmSidingNotice:
      OpenShippingNotice(FindShipYardByName(siding, false));
      break;
    case kCmSidingState:
      OpenShippingWindow(siding, 0, stationNumber);
      break;
    case kCmSidingWork:
      OpenShippingWindow(siding, 1, stationNumber);
      break;
    case kCmSidingJournal:
      OpenShippingWindow(siding, 2, 0);
      break;
    default:
      return false;
  }
  return true;
}

std::vector<wl::TMenuItem> SidingMenuItems(const std::string& siding, int32_t stationNumber) {
  if (!FindShipYardByName(siding, false)) return {};
  auto menu = wl::TMenu::Load(LanguageModule(), kSidingMenu);
  if (!menu || menu->Items().empty()) return {};
  // The pack holds the items in one pop-up.
  std::vector<wl::TMenuItem> items = menu->Items().front().IsPopup() ? menu->Items().front().popup : menu->Items();
  // Separators and nested pop-ups are not tested as commands, so they keep the state they were
  // loaded with.
  for (wl::TMenuItem& item : items)
    if (!item.separator && !item.IsPopup()) item.grayed = !SidingCommandEnabled(siding, item.id, stationNumber);
  return items;
}

namespace {

// The siding menu a station window shows: its yard, window and point, the
// items as shown and the pop-up's number. It hears the siding's messages
// while it lives; it lives until the next siding menu is shown.
class SidingPopup final : public SidingEventWindow {
 public:
  SidingPopup(std::string siding, wl::TWindow& owner, int32_t station, wl::TPoint screen)
      : SidingEventWindow(std::move(siding)), owner_(owner), station_(station), screen_(screen) {}

  void Show(std::vector<wl::TMenuItem> items) {
    items_ = std::move(items);
    wl::TrackPopupMenu(items_, owner_, screen_);
    // The number is taken right after showing, while this pop-up is still the last one.
    popup_ = wl::LastPopupMenu();
  }
  // The owner is known to be there only while the pop-up is open (the
  // pop-up goes with it).
  bool Open() const { return wl::PopupMenuOpen(popup_); }

  void Refresh() {
    if (!Open()) return;
    std::vector<wl::TMenuItem> now = SidingMenuItems(Siding(), station_);
    // Sizes are compared first because std::equal runs over the length of now and would read past
    // a shorter items_. Only ids and greying count: if one of four items turns grey, the pop-up is
    // closed and shown again at the same point; with no such change it stays open untouched.
    const bool changed = now.size() != items_.size() ||
                         !std::equal(now.begin(), now.end(), items_.begin(), [](const auto& a, const auto& b) {
                           return a.id == b.id && a.grayed == b.grayed;
                         });
    if (!changed) return;
    wl::ClosePopupMenu(popup_);
    if (!now.empty()) Show(std::move(now));
  }

  void SidingEvent(const SidingMessage& message) override {
    if (message.kind >= 2 && message.kind <= 5)
      if (const TDescrShipYard* yard = FindShipYardByName(Siding(), false)) RefreshSidingPopup(*yard);
  }

 private:
  wl::TWindow& owner_;
  int32_t station_;
  wl::TPoint screen_;
  std::vector<wl::TMenuItem> items_;
  unsigned popup_ = 0;
};

// The menu shown last; GUI thread. Never destroyed at exit: it would leave
// the registry of siding windows, which may go first.
SidingPopup*& ShownSidingPopup() {
  static SidingPopup* shown = nullptr;
  return shown;
}

}  // namespace

void ShowSidingPopup(wl::TWindow& owner, const std::string& siding, int32_t stationNumber, wl::TPoint screen) {
  const TDescrShipYard* yard = FindShipYardByName(siding, false);
  if (!yard) return;
  std::vector<wl::TMenuItem> items = SidingMenuItems(siding, stationNumber);
  if (items.empty()) return;
  SidingPopup*& shown = ShownSidingPopup();
  delete shown;
  // The yard's own key is stored rather than the name passed in, because RefreshSidingPopup
  // compares with sidingKey.
  shown = new SidingPopup(yard->sidingKey, owner, stationNumber, screen);
  shown->Show(std::move(items));
}

void RefreshSidingPopup(const TDescrShipYard& yard) {
  SidingPopup* shown = ShownSidingPopup();
  if (shown && shown->Siding() == yard.sidingKey) shown->Refresh();
}
