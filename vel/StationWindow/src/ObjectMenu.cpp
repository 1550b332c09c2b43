// The object menus of the station windows (see StationServices.h): which
// items of the language pack's menu remain for the element under the
// cursor, the submenus of the rolling units standing on a track element,
// the switch items, and the watch of the black-box replay.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/CommandRoad.h"
#include "ModelCalls.h"
#include "Net/ModelInterface.h"
#include "Net/NetShell.h"
#include "Net/PeerExchange.h"
#include "Operator/ApproachDirectory.h"
#include "Operator/OperatorDialogs.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectServices.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Layout/LayoutBinding.h"
#include "Layout/LayoutHardware.h"
#include "Station/StationShell.h"
#include "StationWindow/StationMouse.h"
#include "StationWindow/StationServices.h"
#include "StationWindow/VelStation.h"
#include "Uart/ChannelSet.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ControlModes.h"
#include "movement/LayoutSync.h"
#include "qzlib/profile.h"
#include "qzlib/Exchange.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"
#include "wl/uicp.h"
#include "qzlib/GameSlots.h"

namespace {

// The right of the workstation table that lets a workstation give commands.
constexpr uint32_t kRightGiveCommands = 31;

bool g_menuOpen = false;
// What this file keeps of the game in hand.
struct WatchedObjectGame {
  uint32_t watched = 0;
};
constinit const GameSlot<WatchedObjectGame> kWatchedObjectGameSlot("watched object");
WatchedObjectGame& Game() { return *kWatchedObjectGameSlot; }

bool ReadUnit(uint32_t unit, recstore::PeRec& into) {
  into = recstore::PeRec{};
  return AskModel([&] {
           return model::rpcgetDbPeRecord(static_cast<int32_t>(unit), static_cast<int32_t>(sizeof into),
                                          reinterpret_cast<char*>(&into));
         }) == 1;
}

bool HasFault(uint32_t object) {
  int32_t fault = 0;
  return AskModel([&] { return model::rpcfaultGetObjectFault(static_cast<int32_t>(object), &fault); }) == 1 && fault != 0;
}

std::string Text(uint32_t id) { return ResourceText(id).narrow; }
// An item of the program's own wording (1251).
wl::TMenuItem Command1251(unsigned id, const std::string& text) {
  return wl::TMenu::MakeCommand(id, Cp1251ToUi(text).c_str());
}

void ShiftIds(std::vector<wl::TMenuItem>& items, unsigned by) {
  for (wl::TMenuItem& it : items) {
    if (it.IsPopup()) ShiftIds(it.popup, by);
    else if (!it.separator && it.id != 0) it.id += by;
  }
}

// The set-train item of a free track element, while rolling stock taken off
// the model waits to be set into a train.
bool OffersSetTrain(const o_base& element) {
  if (!MayGiveCommands() || element.OBJ_NATURE != 1 || !RollingStockListsNotEmpty()) return false;
  const std::vector<uint8_t>& view = ModelMemory::Instance().StateView();
  const auto at = static_cast<size_t>(element.HARD_POS);
  if (at >= view.size() || view[at] != 1) return false;
  if (IsUnderRollingStock(element.Address()) != 0) return false;
  return layout_hardware_kind(kLayoutQueryLayout) != 0 && LayoutBinding(element.HARD_POS).AllowsUnitCommands();
}

// The items of unit i's submenu: the pack's menu 5100 + i, or the first
// unit's menu with every command moved on by i.
std::vector<wl::TMenuItem> UnitMenu(unsigned i) {
  if (auto own = wl::TMenu::Load(LanguageModule(), kUnitMenuFirst + i); own && !own->Items().empty())
    return own->Items()[0].popup;
  auto first = wl::TMenu::Load(LanguageModule(), kUnitMenuFirst);
  if (!first || first->Items().empty()) return {};
  std::vector<wl::TMenuItem> items = first->Items()[0].popup;
  ShiftIds(items, i);
  return items;
}

void AddUnitMenus(TVelStation& window, wl::TMenu& menu, const o_base& element, bool simulation) {
  const std::vector<recstore::DbAddr> units = UnitsOnSection(element.Address(), 5);
  std::array<uint32_t, 5>& list = window.ObjectList();
  for (size_t n = 0; n < units.size(); ++n) list[n] = units[n];
  const bool control = HasControlRights(window.StationNumber());
  for (unsigned i = 0; i < units.size(); ++i) {
    recstore::PeRec unit;
    if (!ReadUnit(units[i], unit)) continue;
    wl::TMenu sub(UnitMenu(i));
    const std::string title = UnitTitle(unit) + " " + std::to_string(unit.NOMER_PE);
    if (simulation) {
      const int kind = unit.TIP_PE;
      if (kind == 1 || kind == 3 || kind == 7 || kind == 9) sub.RemoveCommandEverywhere(kCmObjectIdentify + i);
      const bool special = IsSpecialShuntingUnit(unit);
      if (!control) {
        sub.RemoveCommandEverywhere(kCmObjectRecord + i);
        sub.RemoveCommandEverywhere(kCmObjectTrackWork + i);
        sub.RemoveCommandEverywhere(kCmObjectWarningFind2 + i);
      } else if (!special && sub.RemoveCommandEverywhere(kCmObjectRecord + i) > 0) {
        sub.Items().push_back(Command1251(kCmObjectRecord + i, "Операции с ПЕ"));
      }
      if (!special) sub.RemovePopup(ResourceText(kTextUnitFaultPopup).narrow);
      if (MayGiveCommands() && special)
        sub.Items().push_back(wl::TMenu::MakeCommand(kCmUnitFaultEntry + i, ResourceText(kTextUnitFaultEntry).narrow));
      if (MayGiveCommands() && LayoutBinding(element.HARD_POS).AllowsUnitCommands())
        sub.Items().push_back(wl::TMenu::MakeCommand(kCmUnitRemove + i, Text(kTextUnitRemove).c_str()));
      if (!HasFault(units[i])) sub.RemoveCommandEverywhere(kCmObjectLast + i);
    } else {
      sub.RemoveCommandEverywhere(kCmObjectRecord + i);
    }
    menu.Items().push_back(wl::TMenu::MakePopup(Cp1251ToUi(title).c_str(), sub.Items()));
  }
}

// The watch item of the plain menu: it arms the watch of the element, or
// stops a running one; gone while no replay can be scrolled.
void WatchItem(wl::TMenu& menu, const o_base& element) {
  if (HemNetActive()) {
    menu.RemoveCommandEverywhere(kCmObjectStateWatch);
    return;
  }
  if (!BlackBoxReplay()) {
    menu.RemoveCommandEverywhere(kCmObjectStateWatch);
    Game().watched = 0;
    return;
  }
  wl::TMenuItem* item = menu.FindCommand(kCmObjectStateWatch);
  if (!item) return;
  if (ObjectWatchState() == 0) {
    *item = Command1251(kCmObjectStateWatch, "Прокрутить ЧЯ до смены состояния " + element.BaseName());
    WatchObject(element.Address());
  } else {
    *item = Command1251(kCmObjectStateWatch, "Остановить прокрутку");
  }
}

void SwitchItems(TVelStation& window, wl::TMenu& menu, const o_base& element) {
  const std::string crank = Text(kTextCrankPopup);
  if (!HasControlRights(window.StationNumber())) {
    menu.RemoveCommandEverywhere(kCmRedCapSet);
    menu.RemoveCommandEverywhere(kCmCrankToPlus);
    return;
  }
  const std::string button = window.ButtonAtCell(window.MouseColumn(), window.MouseRow());
  if (button.empty() || button.find('.') != std::string::npos) {
    menu.RemoveCommandEverywhere(kCmRedCapSet);
    // The crank stays for a faulty switch that still has a position.
    const o_base sw(window.StationNumber(), window.MouseColumn(), window.MouseRow(), 2, 4);
    const int position = sw.Address() != 0 ? ModelMemory::Instance().StateOf(static_cast<uint32_t>(sw.HARD_POS)) & 3 : 0;
    int32_t fault = 0;
    const bool faulty = sw.Address() != 0 && sw.OBJTYPE == 2 &&
                        AskModel([&] { return model::rpcfaultGetObjectFaultByName(sw.FullName().c_str(), &fault); }) == 1 &&
                        fault != 0;
    if (!(faulty && (position == 1 || position == 2))) menu.RemovePopup(crank.c_str());
    return;
  }
  if (button[0] == '!' || button[0] == '+' || button[0] == '-') {
    if (IsRedCapSet(element.FullName()))
      if (wl::TMenuItem* item = menu.FindCommand(kCmRedCapSet))
        *item = wl::TMenu::MakeCommand(kCmRedCapRemove, ResourceText(kTextRedCapRemove).narrow);
    menu.RemovePopup(crank.c_str());
    return;
  }
  menu.RemoveCommandEverywhere(kCmRedCapSet);
  menu.RemovePopup(crank.c_str());
}

// The depot item of a gap element that is a track of a locomotive depot,
// with control of the station: the depot's name in quotes.
void DepotItem(TVelStation& window, wl::TMenu& menu, const o_base& element) {
  if (element.OBJTYPE != 5 || !HasControlRights(window.StationNumber())) return;
  DepotRecord record{};
  if (AskModel([&] { return model::rpcgetDepotInfo(static_cast<int32_t>(element.Address()), &record); }) != 1) return;
  const std::string name(record.name, strnlen(record.name, sizeof record.name));
  if (name.empty()) return;
  menu.Items().push_back(Command1251(kCmDepotDialog, Text(kTextDepotCaption) + "\"" + name + "\""));
}

// The items of a menu (and its submenus) that give commands to the
// station's objects or units: the ones a workstation without control of the
// station, or without the right to give commands, is not offered.
int ControlItemCount(const std::vector<wl::TMenuItem>& items) {
  int count = 0;
  for (const wl::TMenuItem& item : items) {
    if (item.IsPopup()) {
      count += ControlItemCount(item.popup);
      continue;
    }
    const unsigned id = item.id;
    const bool unit = (id >= kCmObjectRecord && id < kCmObjectRecord + 5) ||
                      (id >= kCmObjectTrackWork && id < kCmObjectTrackWork + 5) ||
                      (id >= kCmObjectWarningFind2 && id < kCmObjectWarningFind2 + 5) ||
                      (id >= kCmUnitFaultEntry && id < kCmUnitFaultEntry + 5) ||
                      (id >= kCmUnitRemove && id < kCmUnitRemove + 5);
    if (unit || id == kCmRedCapSet || id == kCmRedCapRemove || id == kCmCrankToPlus || id == kCmDepotDialog ||
        id == kCmObjectFaultEntry)
      ++count;
  }
  return count;
}

int ItemCount(const std::vector<wl::TMenuItem>& items) {
  int count = 0;
  for (const wl::TMenuItem& item : items) count += item.IsPopup() ? ItemCount(item.popup) : (item.separator ? 0 : 1);
  return count;
}

}  // namespace

bool ObjectMenuOpen() { return g_menuOpen; }

void WatchObject(uint32_t address) { Game().watched = address; }
uint32_t WatchedObject() { return Game().watched; }

bool WatchedObjectNames(std::string& station, std::string& object) {
  const o_base element(Game().watched);
  if (Game().watched == 0 || element.Address() == 0) return false;
  element.NameAndStation(&object, &station);
  return true;
}

uint32_t ObjectUnderCursor(TVelStation& window) {
  const int station = window.StationNumber();
  uint32_t found = 0;
  const o_base sw(station, window.MouseColumn(), window.MouseRow(), 2, 4);
  if (sw.Address() != 0) {
    found = sw.Find();
  } else {
    const o_spaint painted(station, window.MouseColumn(), window.MouseRow(), 0, 0);
    if (painted.Address() != 0) {
      const char first = painted.OBJNAME[0];
      found = first == '!' || first == '+' || first == '-' ? painted.Address() : painted.Find();
    }
  }
  if (found != 0) {
    const o_base element(found);
    if (element.OBJTYPE == 11 || element.OBJTYPE == 12) found = element.SlaveRecordAt(0);
  }
  window.SetCurrentObject(found);
  return found;
}

bool MayGiveCommands() {
  switch (ExchangeMode()) {
    case Exchange::Server: return true;
    case Exchange::Pupil: return false;
    default: return HasRights(kRightGiveCommands);
  }
}

std::vector<wl::TMenuItem> ObjectMenuItems(TVelStation& window, uint32_t object, bool simulation) {
  window.ObjectList().fill(0);
  auto loaded = wl::TMenu::Load(LanguageModule(), simulation ? kSimulationObjectMenu : kPlainObjectMenu);
  if (!loaded || loaded->Items().empty() || object == 0) return {};
  wl::TMenu menu(loaded->Items()[0].popup);
  const o_base element(object);
  const bool track = element.OBJ_NATURE == 1;
  std::vector<wl::TMenuItem> unitMenus;
  if (track) {
    wl::TMenu units;
    AddUnitMenus(window, units, element, simulation);
    unitMenus = units.Items();
  }
  if (!simulation) {
    if (!track) menu.RemoveCommandEverywhere(kCmObjectSpeedWarning);
    WatchItem(menu, element);
  } else {
    // The speed warning stays where its command can act in a simulation:
    // on a track section (a haul's block section opens the span form) and
    // on a switch.
    if (element.OBJ_NATURE != 1 && element.OBJ_NATURE != 4) menu.RemoveCommandEverywhere(kCmObjectSpeedWarning);
    menu.RemoveCommandEverywhere(kCmObjectStateWatch);
    if (!MayGiveCommands() || element.OBJ_NATURE == 8) menu.RemoveCommandEverywhere(kCmObjectFaultEntry);
    if (!HasFault(object)) menu.RemoveCommandEverywhere(kCmObjectJournal);
    SwitchItems(window, menu, element);
    DepotItem(window, menu, element);
    // The sorting park is offered only where the station has a hump yard.
    if (!StationHasHumpYard(window.StationCode())) menu.RemoveCommandEverywhere(kCmHumpSortingPark);
    // A dispatch post (codes 700..799) has no timetable of its own.
    if (const int32_t code = window.StationCode(); code >= 700 && code <= 799)
      menu.RemoveCommandEverywhere(kCmStationTimetable);
    // One list of approaching trains per neighbour the station has.
    const size_t neighbours = ApproachNeighbourCodes(window.StationCode()).size();
    for (unsigned i = static_cast<unsigned>(std::min<size_t>(neighbours, 4)); i < 4; ++i)
      menu.RemoveCommandEverywhere(kCmApproachTrainList + i);
    if (OffersSetTrain(element))
      menu.Items().push_back(wl::TMenu::MakeCommand(kCmSetTrain, Text(kTextLayoutAndPanel).c_str()));
  }
  for (wl::TMenuItem& sub : unitMenus) menu.Items().push_back(std::move(sub));
  return menu.Items();
}

void ShowWindowMenu(TVelStation& window) {
  if (ExchangeMode() != Exchange::Field && CurrentModelSettings().QuickTrainRadioCall()) window.CmTrainRadio();
}

void ShowObjectMenu(TVelStation& window) {
  if (g_menuOpen) return;
  const bool simulation = ExchangeMode() != Exchange::Field;
  const uint32_t object = ObjectUnderCursor(window);
  if (object == 0) {
    ShowWindowMenu(window);
    return;
  }
  if (simulation && !RememberedControlButton().empty() && RememberedControlButton() == o_base(object).FullName()) return;
  const std::vector<wl::TMenuItem> items = ObjectMenuItems(window, object, simulation);
  if (items.empty()) return;
  // What the menu offers, for the run's summary: a workstation without the
  // station's control is offered no command item.
  const std::string line = "Меню объекта " + o_base(object).FullName() + " станции " +
                           std::to_string(window.StationCode()) + ": пунктов " + std::to_string(ItemCount(items)) +
                           ", пунктов управления " + std::to_string(ControlItemCount(items));
  DebugTrace().PrintText(line.c_str());
  DebugTrace().Flush();
  g_menuOpen = true;
  wl::TrackPopupMenu(items, window, window.ClientToScreen(window.MousePoint()));
  g_menuOpen = false;
  if (simulation) RememberControlButton("");
}
