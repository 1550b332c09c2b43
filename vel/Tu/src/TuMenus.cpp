// The telecontrol object menu and station bar (see TuMenus.h).
#include "Tu/TuMenus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Tu/TuCommandWindow.h"
#include "Tu/TuExecute.h"
#include "Tu/TuStationInput.h"
#include "Tu/TuSystem.h"
#include "Tu/TuWindows.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/mdi.h"

namespace {

constexpr unsigned kTickMs = 10, kResumeMs = 500;

// The use option of each kind, in the order of CMenuOvTU::kKinds.
constexpr std::array<int, 5> kUseOptions{kTuOptWindow4, kTuOptWindow5, kTuOptWindow1, kTuOptWindow2, kTuOptWindow3};

// Every object menu made and not yet deleted, open or closed. A closed one
// is deleted when the next opens, or with its station window.
std::vector<CMenuOvTU*>& Menus() {
  // A static inside the function is built on first use, so the list exists before the first menu
  // registers itself.
  static std::vector<CMenuOvTU*> menus;
  return menus;
}

// The station bar made last, open or closed.
CMenuStTU* g_stationMenu = nullptr;

// The client area of a window in screen coordinates.
wl::TRect ClientOnScreen(const wl::TWindow& window) {
  const wl::TRect c = window.GetClientRect();
  return wl::TRect(window.ClientToScreen({0, 0}), c.Size());
}

// A control's rectangle in its dialog's client coordinates.
wl::TRect PlaceInParent(const wl::TWindow& dialog, const wl::TWindow& control) {
  const wl::TRect r = control.GetWindowRect();
  return wl::TRect(dialog.ScreenToClient(r.TopLeft()), r.Size());
}

// The tip of an object menu's button: the texts stand in a row in the
// order of the buttons' places.
uint32_t ObjectMenuTip(int button) {
  // The button must be one of `kButtons`, since its index there is the offset of its text: the
  // third button takes the text at kTextTuObjectMenuTip4 + 2.
  const auto at = std::find(CMenuOvTU::kButtons.begin(), CMenuOvTU::kButtons.end(), button);
  return kTextTuObjectMenuTip4 + uint32_t(at - CMenuOvTU::kButtons.begin());
}

}  // namespace

// Shares the width among the buttons with a gap of 4 before each. For 5 buttons in a width of 120
// the quotient is (120 - 24) / 5 = 19, so the first runs from 4 to 22, the second from 26 to 44
// and the last from 92 to 110. The remainder of the division stays free at the right.
std::vector<std::pair<int, int>> ObjectMenuButtonPlaces(int count, int width) {
  std::vector<std::pair<int, int>> places;
  if (count <= 0) return places;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    const int left = x + 4, right = x + 3 + (width - 4 * count - 4) / count;
    places.emplace_back(left, right);
    x = right;
  }
  return places;
}

// The bar counts as wider by kTuMenuStrip above and below but not at the sides. The upper limit
// itself is outside, the lower one inside.
bool NearObjectMenu(const wl::TRect& bar, wl::TPoint cursor) {
  return cursor.y > bar.top - kTuMenuStrip && cursor.y <= bar.bottom + kTuMenuStrip && cursor.x >= bar.left &&
         cursor.x <= bar.right;
}

// The object menu.

DEFINE_RESPONSE_TABLE1(CMenuOvTU, TRpcDialog, wl::EvCommand(101, &CMenuOvTU::CmKind1),
                       wl::EvCommand(104, &CMenuOvTU::CmKind2), wl::EvCommand(105, &CMenuOvTU::CmKind3),
                       wl::EvCommand(103, &CMenuOvTU::CmKind4), wl::EvCommand(102, &CMenuOvTU::CmKind5),
                       wl::EvMessage(wl::WM_MOUSEMOVE, &CMenuOvTU::EvMouseMove))

CMenuOvTU::CMenuOvTU(wl::TWindow* stationWindow, const TuStationEntry& entry, bool shownAtOnce, int templateId,
                     wl::TModule* module)
    : TRpcDialog(stationWindow, templateId, module), station_(entry), shownAtOnce_(shownAtOnce) {
  // From here on the list holds this pointer, whether or not `Create` succeeds; only the
  // destructor takes it out.
  Menus().push_back(this);
}

// Leaves the list here, so the loops over `Menus()` never meet a deleted menu.
CMenuOvTU::~CMenuOvTU() {
  DestroyScreenObject();
  auto& menus = Menus();
  menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

// Hides the buttons of kinds that can't be used, spreads the rest over the width of the station
// window and sets the starting place of the bar.
void CMenuOvTU::SetupWindow() {
  TRpcDialog::SetupWindow();
  const TuSystem& system = TheTuSystem();
  std::vector<wl::TRect> slots;
  // The places are noted before any button moves. Later the i-th used button takes its top and
  // bottom from the i-th place, while left and right come from `ObjectMenuButtonPlaces`.
  for (int id : kButtons)
    if (const wl::TWindow* b = GetDlgItem(id)) slots.push_back(PlaceInParent(*this, *b));
  used_.clear();
  for (size_t i = 0; i < kButtons.size(); ++i) {
    wl::TWindow* button = GetDlgItem(kButtons[i]);
    if (!button) continue;
    // A kind needs both its use option and a window of that kind for this station.
    if (system.OptionOn(kUseOptions[i]) && FindWcmWindow(kKinds[i], station_.station)) {
      used_.push_back(kButtons[i]);
    } else {
      button->Show(wl::SW_HIDE);
    }
  }
  fullHeight_ = GetWindowRect().Height();
  if (wl::TWindow* parent = GetParent()) client_ = ClientOnScreen(*parent);
  // A menu that is to slide in starts with no height at the lower edge. With a client bottom of
  // 600 and a full height of 40, top is 560 when shown at once and 600 otherwise.
  rect_ = wl::TRect(client_.left, client_.bottom - (shownAtOnce_ ? fullHeight_ : 0), client_.right, client_.bottom);
  MoveToPlace();
  const auto places = ObjectMenuButtonPlaces(int(used_.size()), rect_.Width());
  const bool tips = system.OptionOn(kTuOptCommandMenuTips);
  for (size_t i = 0; i < used_.size() && i < slots.size(); ++i)
    if (wl::TWindow* button = GetDlgItem(used_[i])) {
      button->MoveWindow(wl::TRect(places[i].first, slots[i].top, places[i].second, slots[i].bottom), true);
      if (tips) button->SetToolTip(ResourceText(ObjectMenuTip(used_[i])).narrow);
    }
  // A menu shown at once starts no timers yet: it was opened from the keyboard, and the cursor may
  // be far away, so the hover watch would close it immediately. `EvMouseMove` starts them later.
  if (!shownAtOnce_) {
    SetTimer(kHoverTimer, kTickMs);
    SetTimer(kSlideInTimer, kTickMs);
  }
}

void CMenuOvTU::MoveToPlace() { MoveWindow(rect_, true); }

wl::LRESULT CMenuOvTU::EvMouseMove(wl::WPARAM, wl::LPARAM) {
  // Only the first mouse move over the menu counts. The slide-in timer then finds the menu already
  // in place and stops itself.
  if (shownAtOnce_ && !mouseSeen_) {
    SetTimer(kHoverTimer, kTickMs);
    SetTimer(kSlideInTimer, kTickMs);
    mouseSeen_ = true;
  }
  return 0;
}

void CMenuOvTU::EvTimer(unsigned timerId) {
  TRpcDialog::EvTimer(timerId);
  switch (timerId) {
    case kHoverTimer:
      if (!NearObjectMenu(rect_, ScreenFacts().CursorPos())) {
        // Both timers stop before the slide-out starts, so the two slides don't pull the bar in
        // opposite directions.
        KillTimer(kHoverTimer);
        KillTimer(kSlideInTimer);
        SetTimer(kSlideOutTimer, kTickMs);
      }
      break;
    case kSlideInTimer: {
      const int target = client_.bottom - fullHeight_;
      if (rect_.top > target) {
        // The limit keeps the last step from passing the target; the slide-out does the same at
        // the lower edge.
        rect_.top = std::max(target, rect_.top - kSlideInStep);
        MoveToPlace();
      } else {
        KillTimer(kSlideInTimer);
      }
      break;
    }
    case kSlideOutTimer:
      if (rect_.top < client_.bottom) {
        rect_.top = std::min(client_.bottom, rect_.top + kSlideOutStep);
        MoveToPlace();
      }
      // Tested after the move, so the tick that reaches the lower edge also closes the menu.
      // `Destroy` closes the window, while the object stays in `Menus()`.
      if (rect_.top >= client_.bottom) {
        KillTimer(kSlideOutTimer);
        Destroy(wl::IDCANCEL);
      }
      break;
    // Fires once after `OpenKind` has failed and puts the hover watch back.
    case kResumeTimer:
      KillTimer(kResumeTimer);
      SetTimer(kHoverTimer, kTickMs);
      break;
    default: break;
  }
}

// The hover watch is stopped first, so the menu doesn't slide away while the command window is
// being opened. On success the menu closes; on failure it stays, and the cursor is not watched
// again for kResumeMs.
void CMenuOvTU::OpenKind(int kind) {
  KillTimer(kHoverTimer);
  KillTimer(kResumeTimer);
  if (OpenTuCommandWindow(GetParent(), kind, station_)) {
    Destroy(wl::IDCANCEL);
    return;
  }
  SetTimer(kResumeTimer, kResumeMs);
}

CMenuOvTU* OpenOverviewTuMenuOf(const wl::TWindow* stationWindow) {
  // A closed menu can still stand in the list, so the window is tested before its parent is
  // compared.
  for (CMenuOvTU* menu : Menus())
    if (menu->IsWindow() && menu->GetParent() == stationWindow) return menu;
  return nullptr;
}

void OpenOverviewTuMenu(wl::TWindow* stationWindow, const TuStationEntry& entry, bool shownAtOnce) {
  if (OpenOverviewTuMenuOf(stationWindow)) return;
  // The closed menus are gathered first because each destructor erases from `Menus()`, which would
  // break a loop running over that same list.
  std::vector<CMenuOvTU*> closed;
  for (CMenuOvTU* menu : Menus())
    if (!menu->IsWindow()) closed.push_back(menu);
  for (CMenuOvTU* menu : closed) delete menu;
  auto* menu = new CMenuOvTU(stationWindow, entry, shownAtOnce);
  // Deleting also takes the failed menu out of the list its constructor put it in.
  if (!menu->Create()) delete menu;
}

void TuWindowClick(TuStationView& view) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || !system.OptionOn(kTuOptCommandMenu)) return;
  // The window's own number may be replaced by another, and it is the replaced one that must be
  // the current station.
  if (SubstituteStation(view.TuStationNumber()) != system.CurrentStation()) return;
  // One loaded kind is enough to open the menu; the order here has no effect on the buttons, which
  // `SetupWindow` chooses.
  for (int kind : {5, 4, 1, 2, 3})
    if (HasTuCommandWindow(system.CurrentStation(), kind)) {
      OpenOverviewTuMenu(view.TuWindow(), system.current, false);
      return;
    }
}

// False means the key was not for telecontrol: the system is not ready or the window shows another
// station. Past that test the answer is true, even when nothing opens.
bool TuWindowKey(TuStationView& view) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || SubstituteStation(view.TuStationNumber()) != system.CurrentStation()) return false;
  const int32_t station = system.CurrentStation();
  if (!system.OptionOn(kTuOptDefaultMenu)) {
    // The default kinds in the order they are asked: each kind with its
    // default-window option and its use option.
    static constexpr struct {
      int kind, defaultOption, useOption;
    } kDefaults[] = {{4, kTuOptDefault4, kTuOptWindow4},
                     {5, kTuOptDefault5, kTuOptWindow5},
                     {1, kTuOptDefault1, kTuOptWindow1},
                     {2, kTuOptDefault2, kTuOptWindow2},
                     {3, kTuOptDefault3, kTuOptWindow3}};
    for (const auto& d : kDefaults) {
      // The first default that is switched on decides alone. If 4 and 1 are both on and kind 4 has
      // no window, nothing opens and kind 1 is not tried.
      if (!system.OptionOn(d.defaultOption)) continue;
      if (system.windowKindLoaded[size_t(d.kind)] && system.OptionOn(d.useOption) &&
          HasTuCommandWindow(station, d.kind))
        OpenTuCommandWindow(view.TuWindow(), d.kind, system.current);
      return true;
    }
    return true;
  }
  if (!system.OptionOn(kTuOptCommandMenu)) return true;
  for (int kind : {5, 4, 1, 2, 3})
    if (HasTuCommandWindow(station, kind)) {
      OpenOverviewTuMenu(view.TuWindow(), system.current, true);
      break;
    }
  return true;
}

// The station bar.

DEFINE_RESPONSE_TABLE1(CMenuStTU, TRpcDialog, wl::EvMessage(CMenuStTU::kRelayoutMessage, &CMenuStTU::EvRelayout))

CMenuStTU::CMenuStTU(wl::TWindow* mdiClient, int templateId, wl::TModule* module)
    : TRpcDialog(mdiClient, templateId, module) {
  const TuSystem& system = TheTuSystem();
  for (const TuStationEntry& entry : system.stations) {
    // Stations past kMaxItems get no button.
    if (items_.size() == size_t(kMaxItems)) break;
    Item item;
    item.station = entry.station;
    item.caption.assign(entry.name, strnlen(entry.name, sizeof entry.name));
    char value[21] = {};
    ProfileReadString("замена", std::to_string(entry.station).c_str(), "", value, sizeof value);
    // Section "замена" may give a station another number: if station 12 has the value 7, its
    // button keeps the name of 12 but selects 7. An absent, zero, negative or non-numeric value
    // leaves the number as it is.
    if (const int replaced = std::atoi(value); replaced > 0) item.station = replaced;
    items_.push_back(std::move(item));
  }
  // The new bar is registered only when no registered one is open. A closed predecessor is deleted
  // here, and its destructor clears the pointer before this bar is stored.
  if (!g_stationMenu || !g_stationMenu->IsWindow()) {
    delete g_stationMenu;
    g_stationMenu = this;
  }
}

CMenuStTU::~CMenuStTU() {
  DestroyScreenObject();
  if (g_stationMenu == this) g_stationMenu = nullptr;
}

// Cuts the height down to the rows in use, then lays out the buttons, hides the spare ones and
// docks.
void CMenuStTU::SetupWindow() {
  TRpcDialog::SetupWindow();
  const int count = int(items_.size());
  const wl::TRect client = GetClientRect();
  int bottom = client.bottom;
  if (const wl::TWindow* last = GetDlgItem(kFirstButton + 40)) {
    const int margin = client.bottom - PlaceInParent(*this, *last).bottom;
    // Picks the first button of the last row needed, with ten to a row: 15 stations give button
    // 10, and the bar ends at its lower edge plus the template's margin. Above 40 stations the
    // full height stays.
    const int rowItem = count <= 10 ? 0 : count <= 20 ? 10 : count <= 30 ? 20 : count <= 40 ? 30 : -1;
    if (rowItem >= 0)
      if (const wl::TWindow* b = GetDlgItem(kFirstButton + rowItem)) bottom = PlaceInParent(*this, *b).bottom + margin;
  }
  // The difference of window and client height adds the frame back.
  height_ = bottom + (GetWindowRect().Height() - client.Height());
  rect_ = GetWindowRect();
  LayOut();
  if (TheTuSystem().OptionOn(kTuOptStationMenuTips))
    for (size_t i = 0; i < items_.size(); ++i)
      if (wl::TWindow* b = GetDlgItem(kFirstButton + int(i))) b->SetToolTip(items_[i].caption);
  for (int i = count; i < kMaxItems; ++i)
    if (wl::TWindow* b = GetDlgItem(kFirstButton + i)) b->Show(wl::SW_HIDE);
  Dock();
}

// Takes the full width at the lower edge of the parent's client area; without a parent the last
// rectangle is used again.
void CMenuStTU::Dock() {
  if (wl::TWindow* parent = GetParent()) {
    const wl::TRect c = ClientOnScreen(*parent);
    rect_ = wl::TRect(c.left, c.bottom - height_, c.right, c.bottom);
  }
  MoveWindow(rect_, true);
}

// Each button starts 2 past the right edge of the one before it, and x returns to 0 at the end of
// a row. Top and bottom are read from the button itself, so the call can be repeated after a
// resize without shifting the rows.
void CMenuStTU::LayOut() {
  const int width = GetParent() ? GetParent()->GetClientRect().Width() : rect_.Width();
  int x = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    wl::TWindow* button = GetDlgItem(kFirstButton + int(i));
    if (!button) continue;
    const wl::TRect slot = PlaceInParent(*this, *button);
    button->SetCaption(items_[i].caption.c_str());
    const int left = x + 2, right = left + (width - 22) / kRow - 1;
    button->MoveWindow(wl::TRect(left, slot.top, right, slot.bottom), true);
    x = (i % kRow == kRow - 1 || i == size_t(kMaxItems - 1)) ? 0 : right;
  }
}

wl::LRESULT CMenuStTU::EvRelayout(wl::WPARAM, wl::LPARAM) {
  LayOut();
  Dock();
  return 0;
}

// The buttons are caught by their range of numbers, not by the response table. A number in the
// range without a station is consumed and does nothing; everything else goes to the base class.
wl::LRESULT CMenuStTU::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (notifyCode == 0 && id >= unsigned(kFirstButton) && id < unsigned(kFirstButton + kMaxItems)) {
    const size_t i = id - unsigned(kFirstButton);
    if (i < items_.size()) SelectStationFromMenu(GetParent(), items_[i].station);
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

// Both messages are posted, so the close and the opening of the new window run after this function
// has returned, and by then the station is already selected.
void SelectStationFromMenu(wl::TWindow* mdiClient, int32_t number) {
  if (number == 0 || !mdiClient) return;
  // A parent of another type only skips the close.
  if (auto* client = dynamic_cast<wl::TMDIClient*>(mdiClient))
    if (wl::TWindow* active = client->GetActiveMDIChild()) active->PostMessage(wl::WM_CLOSE);
  mdiClient->PostMessage(wl::WM_COMMAND, wl::WPARAM(kCmTrainGraphWindow + unsigned(number)), 0);
  SelectTuStation(TheTuSystem(), number);
}

// A bar that was closed but not deleted counts as none.
CMenuStTU* StationTuMenu() { return g_stationMenu && g_stationMenu->IsWindow() ? g_stationMenu : nullptr; }

// Can be called whenever the settings may have changed: a bar that is wanted and has the right
// parent is left alone, any other open one is closed.
void UpdateStationTuMenu(wl::TWindow* mdiClient) {
  const TuSystem& system = TheTuSystem();
  const bool wanted = system.ready && system.OptionOn(kTuOptStationMenu) && mdiClient;
  if (CMenuStTU* open = StationTuMenu()) {
    if (wanted && open->GetParent() == mdiClient) return;
    open->Destroy(wl::IDCANCEL);
  }
  if (!wanted) return;
  // The constructor deletes the closed predecessor, so nothing is deleted here after `Destroy`.
  auto* menu = new CMenuStTU(mdiClient);
  if (!menu->Create()) {
    delete menu;
    return;
  }
  // Gives the keyboard back to the main area once the bar is open.
  mdiClient->SetFocus();
}
