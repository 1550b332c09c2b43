// The station window's commands, keys and tooltip (see VelStation.h): the
// response table with its enablers, the red caps, the crank throws and
// marks of switches, the object watch of the black-box replay, the keys of
// the window and the text of its tooltip.
#include <cstdio>
#include <string>

#include "qzlib/trace.h"
#include "engine/CommandRoad.h"
#include "ModelCalls.h"
#include "Lgk/FaultDialogs.h"
#include "Tu/DepotDialog.h"
#include "Net/ModelInterface.h"
#include "Net/StationRights.h"
#include "Operator/OperatorDialogs.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "Station/StationShell.h"
#include "StationWindow/StationMouse.h"
#include "StationWindow/StationServices.h"
#include "StationWindow/VelStation.h"
#include "Tu/DepotDialog.h"
#include "Trn_window/ShippingYards.h"
#include "Tu/TelecontrolLayer.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/RedCaps.h"
#include "interlocking/SwitchThrows.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/notavailable.h"
#include "wl/scrollbar.h"
#include "wl/uicp.h"
#include "Dspr/WarningRecord.h"
#include "Se/SimulationServices.h"
#include "WarningInput/ObjWarnList.h"
#include "WarningInput/WarningEntry.h"

namespace {

// Virtual keys and characters the window answers.
enum : unsigned {
  kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28,
  kKeyF11 = 0x7A,
  kKeyTab = 0x09,
};
enum : unsigned { kCharEnter = '\r' };

// The language id of the Latvian interface.
constexpr uint16_t kLatvianLanguage = 1062;

std::string Formatted(uint32_t id, const std::string& argument) {
  char text[512];
  std::snprintf(text, sizeof text, ResourceText(id).narrow, argument.c_str());
  return text;
}

// Why the road refused a switch operation, in a box: a switch trailed
// through gets the reference texts' word for the switch and the operation
// (or the general refusal) under the refusal caption; one that a rolling
// unit stands on gets the operation's text `occupied` (the switch's name)
// under the station's caption, where the operation needs it free (0 for
// none). Other refusals (marked, busy) have no box: the item was disabled.
// The road decides; this only tells the operator which of its reasons held.
void ShowSwitchRefusal(wl::TWindow& window, const o_base& sw, const char* operation, int station,
                       uint32_t occupied) {
  if (o_switch(sw).CheckTrailThrough()) {
    char reference[1025] = {};
    AskModel([&] {
      return model::rpcgetWagonInfo(sw.FullName().c_str(), operation, static_cast<int32_t>(sizeof reference - 1),
                                    reference);
    });
    const std::string text = reference[0] != '\0' ? Cp1251ToUi(reference) : Formatted(kTextSwitchTrailed, operation);
    wl::MessageBox(window.GetHandle(), text.c_str(), ResourceText(kTextSwitchRefusedCaption).narrow,
                   wl::MB_OK | wl::MB_ICONWARNING);
    return;
  }
  if (occupied == 0 || IsUnderRollingStock(sw.Address()) == 0) return;
  wl::MessageBox(window.GetHandle(), Formatted(occupied, sw.BaseName()).c_str(),
                 Formatted(kTextSwitchLockCaption, StationShortName(station)).c_str(), wl::MB_OK | wl::MB_ICONWARNING);
}

// The switch operations act on a switch (OBJ_NATURE 4) only.
bool IsSwitch(const o_base& element) { return element.Address() != 0 && element.OBJ_NATURE == 4; }

}  // namespace

DEFINE_RESPONSE_TABLE2(TVelStation, TRpcWindow, TStationPopupCommands,
                       wl::EvCommand(kCmObjectReference, &TVelStation::CmObjectReference),
                       wl::EvCommand(kCmObjectStateWatch, &TVelStation::CmObjectWatch),
                       wl::EvCommand(kCmRedCapSet, &TVelStation::CmRedCapSet),
                       wl::EvCommandEnable(kCmRedCapSet, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmRedCapRemove, &TVelStation::CmRedCapRemove),
                       wl::EvCommandEnable(kCmRedCapRemove, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmCrankToPlus, &TVelStation::CmCrankToPlus),
                       wl::EvCommandEnable(kCmCrankToPlus, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmCrankToMinus, &TVelStation::CmCrankToMinus),
                       wl::EvCommandEnable(kCmCrankToMinus, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmSwitchMark, &TVelStation::CmSwitchMark),
                       wl::EvCommandEnable(kCmSwitchMark, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmSwitchUnmark, &TVelStation::CmSwitchUnmark),
                       wl::EvCommandEnable(kCmSwitchUnmark, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmTrainRadio, &TVelStation::CmTrainRadio),
                       wl::EvCommand(kCmHumpSortingPark, &TVelStation::CmHumpSortingPark),
                       wl::EvCommandAndId(kCmSidingNotice, &TVelStation::CmSiding),
                       wl::EvCommandAndId(kCmSidingState, &TVelStation::CmSiding),
                       wl::EvCommandAndId(kCmSidingWork, &TVelStation::CmSiding),
                       wl::EvCommandAndId(kCmSidingJournal, &TVelStation::CmSiding),
                       wl::EvCommandAndId(kCmApproachTrainList + 0, &TVelStation::CmApproachTrainList),
                       wl::EvCommand(kCmStationTimetable, &TVelStation::CmStationTimetable),
                       wl::EvCommandAndId(kCmApproachTrainList + 1, &TVelStation::CmApproachTrainList),
                       wl::EvCommandAndId(kCmApproachTrainList + 2, &TVelStation::CmApproachTrainList),
                       wl::EvCommandAndId(kCmApproachTrainList + 3, &TVelStation::CmApproachTrainList),
                       wl::EvCommandEnable(kCmHumpSortingPark, &TVelStation::CeHumpSortingPark),
                       wl::EvCommand(kCmObjectFaultEntry, &TVelStation::CmFaultEntry),
                       wl::EvCommandEnable(kCmObjectFaultEntry, &TVelStation::CeFaultEntry),
                       wl::EvCommandAndId(kCmUnitFaultEntry, &TVelStation::CmUnitFaultEntry),
                       wl::EvCommandAndId(kCmUnitFaultEntry + 1, &TVelStation::CmUnitFaultEntry),
                       wl::EvCommandAndId(kCmUnitFaultEntry + 2, &TVelStation::CmUnitFaultEntry),
                       wl::EvCommandAndId(kCmUnitFaultEntry + 3, &TVelStation::CmUnitFaultEntry),
                       wl::EvCommandAndId(kCmUnitFaultEntry + 4, &TVelStation::CmUnitFaultEntry),
                       wl::EvCommandAndId(kCmUnitRemove, &TVelStation::CmUnitRemove),
                       wl::EvCommandAndId(kCmUnitRemove + 1, &TVelStation::CmUnitRemove),
                       wl::EvCommandAndId(kCmUnitRemove + 2, &TVelStation::CmUnitRemove),
                       wl::EvCommandAndId(kCmUnitRemove + 3, &TVelStation::CmUnitRemove),
                       wl::EvCommandAndId(kCmUnitRemove + 4, &TVelStation::CmUnitRemove),
                       wl::EvCommandEnable(kCmUnitRemove, &TVelStation::CeRoadCommand),
                       wl::EvCommandEnable(kCmUnitRemove + 1, &TVelStation::CeRoadCommand),
                       wl::EvCommandEnable(kCmUnitRemove + 2, &TVelStation::CeRoadCommand),
                       wl::EvCommandEnable(kCmUnitRemove + 3, &TVelStation::CeRoadCommand),
                       wl::EvCommandEnable(kCmUnitRemove + 4, &TVelStation::CeRoadCommand),
                       wl::EvCommand(kCmSetTrain, &TVelStation::CmSetTrain),
                       wl::EvCommand(kCmDepotDialog, &TVelStation::CmDepot),
                       wl::EvCommand(kCmObjectSpeedWarning, &TVelStation::CmSpeedWarning),
                       wl::EvCommandEnable(kCmObjectSpeedWarning, &TVelStation::CeSpeedWarning),
                       wl::EvCommand(kCmObjectWarnings, &TVelStation::CmObjectWarnings),
                       wl::EvCommandEnable(kCmObjectWarnings, &TVelStation::CeObjectWarnings),
                       wl::EvCommandEnable(kCmObjectWarningCancel, &TVelStation::CeObjectWarnings),
                       wl::EvCommand(kCmObjectJournal, &TVelStation::CmFaultJournal),
                       wl::EvCommand(kCmLogicFaults, &TVelStation::CmLogicFaults),
                       wl::EvCommand(kCmZoomIn, &TVelStation::CmZoomIn),
                       wl::EvCommand(kCmZoomOut, &TVelStation::CmZoomOut),
                       wl::EvCommandEnable(kCmScale, &TVelStation::CeScaleToggle))

void TVelStation::CeScaleToggle(wl::TCommandEnabler& ce) {
  ce.Enable(false);
  ce.SetCheck(zoomDialogOpen_ ? wl::TCommandEnabler::Checked : wl::TCommandEnabler::Unchecked);
}

wl::LRESULT TVelStation::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (id == kCmZoomDialog && control != wl::kNoHandle) {
    ZoomDialog();
    return 0;
  }
  return TRpcWindow::EvCommand(id, control, notifyCode);
}

void TVelStation::CmObjectReference() { OpenObjectReference(mouseColumn_, mouseRow_, (mouseKeys_ & wl::MK_SHIFT) != 0); }

void TVelStation::CmObjectWatch() {
  int32_t& state = ObjectWatchState();
  if (state == 0) {
    state = 2;
    return;
  }
  if (state != 2) {
    state = 0;
    return;
  }
  std::string station, object;
  WatchedObjectNames(station, object);
  const std::string question =
      "На ст." + station + " ведется слежение за состоянием " + object + ". Остановить?";
  if (wl::MessageBox(GetHandle(), Cp1251ToUi(question).c_str(), Cp1251ToUi("Предупреждение!").c_str(),
                     wl::MB_YESNO) == wl::IDYES)
    state = 0;
}

// The switch a switch button ("!", "+" or "-" and the switch's name)
// names; empty for any other button.
std::string TVelStation::SwitchOfCellButton() const {
  const std::string button = ButtonAtCell(mouseColumn_, mouseRow_);
  if (button.size() < 2 || (button[0] != '!' && button[0] != '+' && button[0] != '-') ||
      button.find('.') != std::string::npos)
    return {};
  return button.substr(1);
}

OperatorCommand TVelStation::MenuCommand(unsigned id) const {
  using Kind = OperatorCommand::Kind;
  OperatorCommand c;
  c.source = kStationWindowSource;
  switch (id) {
    case kCmRedCapSet: c.kind = Kind::RedCapSet; break;
    case kCmRedCapRemove: c.kind = Kind::RedCapRemove; break;
    case kCmCrankToPlus: c.kind = Kind::CrankToPlus; break;
    case kCmCrankToMinus: c.kind = Kind::CrankToMinus; break;
    case kCmSwitchMark: c.kind = Kind::SwitchMark; break;
    default: c.kind = Kind::SwitchUnmark; break;
  }
  // A unit of the menu's submenus: slot i for the removal command i.
  if (id >= kCmUnitRemove && id < kCmUnitRemove + StationPopupSlots.size()) {
    c.kind = Kind::UnitRemove;
    c.object = StationPopupSlots[id - kCmUnitRemove];
    return c;
  }
  // The red caps go on the switch of the button under the cursor, the
  // throws and marks on the switch under it.
  if (c.kind == Kind::RedCapSet || c.kind == Kind::RedCapRemove) {
    c.name = SwitchOfCellButton();
  } else {
    const o_base sw(currentObject_);
    c.object = sw.Address();
    if (sw.Address() != 0) c.name = sw.FullName();
  }
  return c;
}

void TVelStation::CeRoadCommand(wl::TCommandEnabler& ce) {
  const OperatorCommand c = MenuCommand(ce.GetId());
  ce.Enable((!c.name.empty() || c.object != 0) && road_.WouldAct(c));
}

void TVelStation::CmRedCapSet() {
  const OperatorCommand c = MenuCommand(kCmRedCapSet);
  if (!c.name.empty()) road_.Execute(c);
}

void TVelStation::CmRedCapRemove() {
  const OperatorCommand c = MenuCommand(kCmRedCapRemove);
  if (!c.name.empty()) road_.Execute(c);
}

void TVelStation::CrankThrow(TimedCommandKind kind) {
  const o_base sw(currentObject_);
  if (!IsSwitch(sw)) return;
  // The throw refuses a switch trailed through or one a rolling unit
  // stands on; the box says which.
  if (!road_.Execute(MenuCommand(kind == kThrowPlusByCrank ? kCmCrankToPlus : kCmCrankToMinus)))
    ShowSwitchRefusal(*this, sw, "РучОп", StationNumber(), kTextSwitchOccupied);
}

void TVelStation::CmCrankToPlus() { CrankThrow(kThrowPlusByCrank); }
void TVelStation::CmCrankToMinus() { CrankThrow(kThrowMinusByCrank); }

void TVelStation::CmSwitchMark() {
  const o_base sw(currentObject_);
  if (IsSwitch(sw) && !road_.Execute(MenuCommand(kCmSwitchMark)))
    ShowSwitchRefusal(*this, sw, "РучОп2", StationNumber(), 0);
}

void TVelStation::CmSwitchUnmark() {
  const o_base sw(currentObject_);
  if (IsSwitch(sw) && !road_.Execute(MenuCommand(kCmSwitchUnmark)))
    ShowSwitchRefusal(*this, sw, "РучОп2", StationNumber(), kTextSwitchUnmarkOccupied);
}

void TVelStation::CmTrainRadio() { RunTrnRadioDlg(this, StationNumber(), {}); }

void TVelStation::CmHumpSortingPark() { RunHumpSortingPark(this, StationCode()); }

void TVelStation::CmSiding(unsigned id) { RunSidingCommand(SelectedSidingKey(), id, StationNumber()); }

void TVelStation::CmStationTimetable() { OpenTrnScheduleDlg(this, station_); }

void TVelStation::CmApproachTrainList(unsigned id) {
  OpenApproachTrainListOfNeighbour(station_, static_cast<int>(id - kCmApproachTrainList), this);
}

void TVelStation::CeHumpSortingPark(wl::TCommandEnabler& ce) { ce.Enable(StationHasHumpYard(StationCode())); }

void TVelStation::OpenFaultEntry(uint32_t object, uint32_t unit) {
  // One quick fault entry at a time, across the windows.
  static bool open = false;
  if (open || object == 0) return;
  open = true;
  RunExpressDialog(this, object, unit);
  open = false;
}

void TVelStation::CmFaultEntry() { OpenFaultEntry(currentObject_); }

void TVelStation::CmUnitFaultEntry(unsigned id) {
  const uint32_t unit = StationPopupSlots[id - kCmUnitFaultEntry];
  if (unit != 0) OpenFaultEntry(currentObject_, unit);
}

// Asked first: the question, the unit's text and "?". Cancel changes
// nothing; OK takes the unit off the model on the road.
void TVelStation::CmUnitRemove(unsigned id) {
  const OperatorCommand c = MenuCommand(id);
  if (c.object == 0) return;
  UnitSnapshot snapshot;
  snapshot.Clear();
  std::string unitText;
  if (AskModel([&] {
        return model::rpcgetPeSnapshot(static_cast<int32_t>(c.object), static_cast<int32_t>(sizeof snapshot),
                                       reinterpret_cast<char*>(&snapshot), "");
      }) == 1)
    unitText = snapshot.Text(true);
  const std::string question = ResourceText(kTextUnitRemoveQuestion).narrow + Cp1251ToUi("\r\n" + unitText + "?");
  if (RunConfirmDlg(*this, question, ResourceText(kTextTuConfirmGo).narrow)) road_.Execute(c);
}

// The set-train dialog comes with the freight work's dialogs.
void TVelStation::CmSetTrain() { ShowNotAvailableYet("CTrnSetTrainDlg"); }

void TVelStation::CmDepot() {
  if (currentObject_ != 0) OpenDepotDialog(this, static_cast<int32_t>(currentObject_));
}

void TVelStation::CeFaultEntry(wl::TCommandEnabler& ce) { ce.Enable(CurrentLanguageId() != kLatvianLanguage); }

// The object's speed warning (a number board stands for its section): an
// object that shows a warning and has one opens its warnings; otherwise the
// span form for a block section of a span, the object form for others.
void TVelStation::CmSpeedWarning() {
  const uint32_t object = BoardOwnerObject(currentObject_);
  const o_base element(object);
  if (element.Address() == 0) return;
  if (static_cast<uint8_t>(element.OBJ_BROKED) > 15 && GetWarningInfo(object, nullptr, 1, 0) > 0) {
    SendMessage(wl::WM_COMMAND, kCmObjectWarnings);
    return;
  }
  if (element.OBJ_NATURE == 1 && element.OBJTYPE == 1) EnterSpanWarning(this, object, 0, 0, &road_);
  else EnterStationWarning(this, object, &road_);
}

// There is an object without a warning, and the road would take a warning
// of this workstation there (its dry run); in a simulation only at a
// station not merely viewed here, on a track or a switch.
void TVelStation::CeSpeedWarning(wl::TCommandEnabler& ce) {
  const uint32_t object = BoardOwnerObject(currentObject_);
  const o_base element(object);
  bool enable = element.Address() != 0 && GetWarningInfo(object, nullptr, 1, 0) == 0;
  if (enable && IsSimulatorMode())
    enable = !IsStationViewOnly(element.StationCode()) && (element.OBJ_NATURE == 1 || element.OBJ_NATURE == 4);
  if (enable) {
    OperatorCommand c;
    c.kind = OperatorCommand::Kind::WarningEnter;
    c.warning = FreshWarningRecord();
    c.warning.Type = 1;
    c.warning.EsrOne = element.StationCode();
    c.warning.DistanceFrom = static_cast<int32_t>(object);
    if (element.OBJ_NATURE == 1 && element.OBJTYPE == 1) {
      int32_t first = 0, second = 0;
      SpanStationsOfObject(object, first, second);
      c.warning.EsrOne = first;
      c.warning.EsrTwo = second;
    }
    enable = road_.WouldAct(c);
  }
  ce.Enable(enable);
}

void TVelStation::CeObjectWarnings(wl::TCommandEnabler& ce) {
  ce.Enable(currentObject_ != 0 && GetWarningInfo(BoardOwnerObject(currentObject_), nullptr, 1, 0) > 0);
}

// The object's warnings: two or more in their list, one in its window;
// none is told.
void TVelStation::CmObjectWarnings() {
  const uint32_t object = BoardOwnerObject(currentObject_);
  const o_base element(object);
  if (element.Address() == 0) return;
  const int count = GetWarningInfo(object, nullptr, 1, 0);
  if (count >= 2) {
    RunObjWarnList(this, object, &road_);
    return;
  }
  WarningRecord record{};
  if (count == 1 && WarningRecordForObject(object, 1, record)) {
    OpenWarningWindow(this, record, &road_);
    return;
  }
  wl::MessageBeep(wl::MB_ICONERROR);
  char text[256];
  const char* format = ResourceText(kTextObjectWithoutWarning).narrow;
  std::string signature;
  std::snprintf(text, sizeof text,
                format != nullptr && FormatSignature(format, signature) && signature == "s" ? format : "%s",
                element.BaseName().c_str());
  wl::MessageBox(GetHandle(), text, ResourceText(kTextSwitchRefusedCaption).narrow, wl::MB_OK | wl::MB_ICONWARNING);
}

void TVelStation::CmFaultJournal() {
  if (currentObject_ == 0) return;
  int32_t fault = 0;
  AskModel([&] { return model::rpcfaultGetObjectFault(static_cast<int32_t>(currentObject_), &fault); });
  ShowFaultJournal(this, currentObject_, fault);
}

void TVelStation::CmLogicFaults() {
  // The logic-fault database gives this workstation its client id when it
  // connects; without one there is nothing to show.
  const int32_t client = LogicFaultClientId();
  if (client < 1 || currentObject_ == 0) return;
  const o_base element(currentObject_);
  // The connection settings may hold a password: they go to the client
  // and nowhere else.
  char connection[257] = {};
  ProfileReadString("dbLGK", "ПараметрыСоединенийБД", "", connection, sizeof connection);
  LogicFaultDatabaseShow(this, connection, GameClock::Instance().Now(),
                         LogicFaultFilter(client, element.BaseName(), element.StationCode()));
}

bool TVelStation::KeyDown(unsigned key) {
  if (key == 'S') {
    // The quick fault entry for the element at the mouse cell, where this
    // workstation may give commands.
    const uint32_t object = ObjectAtCell(mouseColumn_, mouseRow_);
    if (object != 0 && o_base(object).OBJ_NATURE != 8) {
      if (MayGiveCommands()) {
        OpenFaultEntry(object);
      } else {
        const std::string line =
            "Клавиша S на станции " + std::to_string(StationCode()) + " отвергнута: нет права давать команды";
        DebugTrace().PrintText(line.c_str());
        DebugTrace().Flush();
      }
    }
  }
  if (TelecontrolLayer::Instance().KeyDown(*this, key)) return true;
  switch (key) {
    case kKeyLeft: ScrollToColumn(wl::GetScrollInfo(*this, wl::SB_HORZ).pos - 1); return true;
    case kKeyRight: ScrollToColumn(wl::GetScrollInfo(*this, wl::SB_HORZ).pos + 1); return true;
    case kKeyUp: ScrollToRow(wl::GetScrollInfo(*this, wl::SB_VERT).pos - 1); return true;
    case kKeyDown: ScrollToRow(wl::GetScrollInfo(*this, wl::SB_VERT).pos + 1); return true;
    case kKeyF11: OpenObjectReference(mouseColumn_, mouseRow_, true); return true;
    case kKeyTab: {
      // The overview windows of the dispatch centre step through the
      // telecontrol stations (Shift: backwards).
      const int32_t code = StationCode();
      if (!TelecontrolLayer::Instance().Active() || code < 701 || code > 798) return false;
      SelectNextTuStation(code, (wl::GetAsyncKeyState(wl::VK_SHIFT) & 0x8000) != 0);
      return true;
    }
    default: return false;
  }
}

bool TVelStation::Character(unsigned character) {
  switch (character) {
    case kCharEnter:
      // The cell of the last mouse message is where the cursor stands.
      ShowObjectMenu(*this);
      return true;
    case '.':
    case '/':
      if (ExchangeMode() == Exchange::Field) return false;
      CmTrainRadio();
      return true;
    default: return false;
  }
}

std::string TVelStation::TooltipText() {
  if (ObjectMenuOpen()) return tooltipText_;
  const uint32_t object = ObjectAtCell(mouseColumn_, mouseRow_);
  currentObject_ = object;
  if (object == 0) {
    const std::string button = ButtonAtCell(mouseColumn_, mouseRow_);
    if (tooltipObject_ == 0 && button == tooltipButton_ && !tooltipText_.empty() && tooltipText_ != " ")
      return tooltipText_;
    tooltipObject_ = 0;
    tooltipButton_ = button;
    tooltipText_ = StationLinkTooltipText(button, station_->EsrCode);
    return tooltipText_;
  }
  tooltipButton_.clear();
  if (object == tooltipObject_ && !tooltipText_.empty() && tooltipText_ != " ") return tooltipText_;
  tooltipObject_ = object;
  tooltipText_ = ElementTooltipText(object);
  if (tooltipText_.size() >= 2 && tooltipText_.compare(tooltipText_.size() - 2, 2, "\r\n") == 0)
    tooltipText_.resize(tooltipText_.size() - 2);
  return tooltipText_;
}
