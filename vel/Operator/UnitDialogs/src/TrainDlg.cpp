/*
 * Runs the dialog of one train: it shows number, index, place and speed, and turns the buttons
 * into calls on the model. The refresh timer fetches a snapshot and hands it to
 * UpdateFromSnapshot, which decides what the user may press. The commands work on the current unit
 * number, and several of them end the program when the server is lost. The coupling dialog is held
 * in AuxiliaryWindow until it reports that it is gone. The openers at the end read a unit's record
 * and choose between the train dialog and the shunting dialog by its kind.
 */
#include "Operator/TrainDlg.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/ManevrDlg.h"
#include "Operator/OperatorDialogs.h"
#include "Operator/TrnManOpDlg.h"
#include "Operator/UnitPlace.h"
#include "Se/SeGlobal.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"

namespace {

constexpr unsigned kPlaceLimit = 255;
constexpr int32_t kCheckUpConfirmed = 0x10;
constexpr int32_t kCheckUpEvent = 6;
constexpr int32_t kMayStart = 0x04;
constexpr const char* kRepairKey = "разрешение_на_ремонт+";

int32_t Now() { return GameClock::Instance().CurrentGameTime(); }
bool HasTrainNumber(int kind) { return kind == 0 || kind == 8 || kind == 10; }

// The first three blank-separated words of a fixed text field.
void Words(const char* text, size_t size, std::string (&words)[3]) {
  // The field may be filled to its last byte without a terminator, so strnlen bounds the copy.
  // Missing words stay empty: "12 34" leaves the third one blank.
  std::istringstream in(std::string(text, strnlen(text, size)));
  for (std::string& w : words) in >> w;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TTrnTrainDlg, TBase_PE_Dlg, wl::EvCommand(TTrnTrainDlg::kApplyNumber, &TTrnTrainDlg::CmApplyNumber),
                       wl::EvCommand(TTrnTrainDlg::kDisband, &TTrnTrainDlg::CmDisband),
                       wl::EvCommand(TTrnTrainDlg::kCoupling, &TTrnTrainDlg::CmCoupling),
                       wl::EvCommand(TTrnTrainDlg::kStop, &TTrnTrainDlg::CmStop),
                       wl::EvCommand(TTrnTrainDlg::kMove, &TTrnTrainDlg::CmMove),
                       wl::EvCommand(TTrnTrainDlg::kShunt, &TTrnTrainDlg::CmShunt),
                       wl::EvCommand(TTrnTrainDlg::kMoveOnSignal, &TTrnTrainDlg::CmMoveOnSignal),
                       wl::EvCommand(TTrnTrainDlg::kRepair, &TTrnTrainDlg::CmRepair),
                       wl::EvCommand(TTrnTrainDlg::kCheckUp, &TTrnTrainDlg::CmCheckUp),
                       wl::EvCommand(kCmUnitConsistSheet, &TTrnTrainDlg::CmConsistSheet))

TTrnTrainDlg::TTrnTrainDlg(wl::TWindow* parent, int32_t unitNumber)
    : TBase_PE_Dlg(parent, unitNumber, wl::TResId(kTrainDialog), kRefreshPeriodMs) {
  new wl::TEdit(this, kNumber, 6);
  new wl::TEdit(this, kIndex1, 6);
  new wl::TEdit(this, kIndex2, 5);
  new wl::TEdit(this, kIndex3, 6);
  new wl::TEdit(this, kPlace, kPlaceLimit + 1);
  new wl::TEdit(this, kSpeed, kPlaceLimit + 1);
  for (int id : {kMove, kApplyNumber, kStop, kMoveOnSignal, kDisband, kCoupling, kShunt, kRepair, kCheckUp})
    new wl::TCheckBox(this, id);
}

void TTrnTrainDlg::SetupWindow() {
  // The base goes first, and the unit is loaded before RepairState and TellFault ask for its
  // address and fault.
  TBase_PE_Dlg::SetupWindow();
  LoadUnit();
  RepairState();
  TellFault(4);
}

// Null when there is no auxiliary window or when it is of another type, so callers can pass the
// result straight on.
TTrnManOpDlg* TTrnTrainDlg::CouplingDialog() const { return dynamic_cast<TTrnManOpDlg*>(AuxiliaryWindow); }

void TTrnTrainDlg::TellFault(int32_t code) {
  // A unit without a fault has nothing to count. A lost call is swallowed here, so Operate still
  // goes on to its operation.
  if (UnitFault() == 0) return;
  try {
    model::rpcfaultCounter(UnitFault(), code);
  } catch (const rpc::CallError&) {
  }
}

void TTrnTrainDlg::ShowNumberAndIndex(const UnitSnapshot& s) {
  SetCaption(("Поезд №" + std::to_string(qz::Value(s.record.NOMER_PE))).c_str());
  std::string words[3];
  Words(s.record.INDEX_PE, sizeof s.record.INDEX_PE, words);
  const int edits[3] = {kIndex1, kIndex2, kIndex3};
  // An empty word leaves its edit as it was instead of blanking it.
  for (int i = 0; i < 3; ++i)
    if (!words[i].empty())
      if (auto* e = dynamic_cast<wl::TEdit*>(GetDlgItem(edits[i]))) e->SetText(words[i].c_str());
}

// Unlike the timer, this also writes the number edit. The timer leaves that edit alone, so a
// number being typed is not overwritten on the next tick.
void TTrnTrainDlg::ShowSnapshot(const UnitSnapshot& s) {
  if (auto* speed = dynamic_cast<wl::TEdit*>(GetDlgItem(kSpeed))) speed->SetText(UnitSpeedText(s, Now()).c_str());
  if (auto* number = dynamic_cast<wl::TEdit*>(GetDlgItem(kNumber)))
    number->SetText(std::to_string(qz::Value(s.record.NOMER_PE)).c_str());
  ShowNumberAndIndex(s);
  UpdateFromSnapshot(s);
}

void TTrnTrainDlg::OnRefreshTimer() {
  auto s = std::make_unique<UnitSnapshot>();
  // When the check fails, the snapshot is not used and the controls keep their last state.
  if (!CheckUnit(s.get())) return;
  ShowNumberAndIndex(*s);
  if (auto* place = dynamic_cast<wl::TEdit*>(GetDlgItem(kPlace))) place->SetText(UnitPlaceText(*s, Now(), true).c_str());
  if (auto* speed = dynamic_cast<wl::TEdit*>(GetDlgItem(kSpeed))) speed->SetText(UnitSpeedText(*s, Now()).c_str());
  UpdateFromSnapshot(*s);
}

// Turns one snapshot into the state of the buttons. The enabled state says what may be asked for
// now, the check mark what the train is doing.
void TTrnTrainDlg::UpdateFromSnapshot(const UnitSnapshot& s) {
  auto enable = [this](int id, bool on) {
    if (wl::TWindow* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  const bool valid = s.inArea != 0;
  const bool moving = PeSnapshotIsMoving(s);
  const int32_t features = qz::Value(s.record.FEATURES);
  const bool faulty = (features & kPeNoOperations) != 0;
  // Starting needs a unit in the area that stands, is not barred from operations and is reported
  // ready. A single failed condition disables all three start buttons.
  const bool standsReady = valid && !moving && !faulty && s.ready != 0;
  const bool onSignal = qz::Value(s.record.KODN_PE) == 0;
  enable(kStop, valid && moving && (features & kMayStart) != 0);
  enable(kMove, standsReady);
  // With KODN_PE at 0 a standing, ready train may use both kMove and kMoveOnSignal; with another
  // value just kMove stays enabled.
  enable(kMoveOnSignal, standsReady && onSignal);
  enable(kShunt, standsReady && s.headObject.OBJTYPE != 1);
  const recstore::PeRec record = s.record;
  enable(kDisband, valid && PeIsIdentifiable(record));
  enable(kCoupling, valid && !faulty && !moving);
  CheckIfEnabled(GetDlgItem(kStop), !moving);
  // A moving train has one of these two marked: kMove for KODN_PE 0, kMoveOnSignal otherwise. A
  // standing train has kStop marked instead.
  CheckIfEnabled(GetDlgItem(kMove), moving && onSignal);
  CheckIfEnabled(GetDlgItem(kMoveOnSignal), moving && !onSignal);
  CheckIfEnabled(GetDlgItem(kShunt), false);
  for (int id : {kApplyNumber, kIndex1, kNumber, kIndex2, kIndex3}) enable(id, valid && !faulty);
  // The check-up can be confirmed once its time has come, while the train is still moving: a
  // TIME_CHECK_UP of 500 enables the button from game time 500 on.
  enable(kCheckUp, valid && moving && PeSnapshotHasCheckUp(s) && qz::Value(s.record.TIME_CHECK_UP) <= Now());
  RepairState();
}

void TTrnTrainDlg::RepairState() {
  int32_t fault = 0;
  bool may = false;
  try {
    // The fault is looked up by the unit's address, not by its number. Without a fault the second
    // question is skipped and the button ends up disabled.
    model::rpcfaultGetObjectFault(static_cast<int32_t>(UnitAddress()), &fault);
    if (fault != 0) {
      int32_t awaited = 0;
      // Both the returned value and awaited must be nonzero before a repair may be requested.
      may = model::rpcfaultListsText(kRepairKey, fault, &awaited) != 0 && awaited != 0;
    }
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  if (wl::TWindow* w = GetDlgItem(kRepair)) w->EnableWindow(fault != 0 && may);
}

void TTrnTrainDlg::Operate(int32_t operation, int32_t after, int32_t before) {
  try {
    // A negative value means that nothing is counted before the operation. The count after it is
    // made when the operation did not throw.
    if (before >= 0) TellFault(before);
    model::rpcdoPeOperation(UnitNumber(), operation);
    TellFault(after);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  RefreshUnit();
}

void TTrnTrainDlg::CmApplyNumber() {
  auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kNumber));
  if (!edit) return;
  // The typed number, from at most 20 characters of the first line.
  std::string typed = edit->GetText().substr(0, kNumberChars);
  // Without a line break find_first_of gives npos, and substr then keeps the whole text.
  typed = typed.substr(0, typed.find_first_of("\r\n"));
  char* end = nullptr;
  const long number = std::strtol(typed.c_str(), &end, 10);
  // Text without leading digits is dropped silently, as is a number outside 1 to 9999. Trailing
  // characters are tolerated: "12a" is taken as 12, "abc" is ignored.
  if (end == typed.c_str() || number < 1 || number > 9999) return;
  recstore::PeRec record{};
  int32_t size = static_cast<int32_t>(sizeof record);
  int32_t unit = UnitNumber();
  try {
    // The size goes in as the room and comes back as the length, so a record of another length is
    // not used.
    if (GetPeRecordAnywhere(unit, &size, reinterpret_cast<char*>(&record)) == 0 || size != static_cast<int32_t>(sizeof record))
      return;
    const std::string index(record.INDEX_PE, strnlen(record.INDEX_PE, sizeof record.INDEX_PE));
    // The dialog moves on to the unit only after a successful assignment; a refusal leaves it
    // where it was.
    if (AssignTrainNumber(GetHandle(), record, unit, static_cast<int32_t>(number), index.c_str(),
                          static_cast<uint8_t>(record.LITER_PE[0]), nullptr))
      SetUnit(unit);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
  }
}

void TTrnTrainDlg::CmDisband() {
  int32_t unit = UnitNumber();
  int32_t result = 0;
  try {
    // The number is passed by address, and the shunting dialog below is opened with whatever it
    // holds after the call.
    model::rpcchangeTrainNumber(&unit, &result);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  // Result 1 is success, 2 means that the train cannot be disbanded, and other values are shown as
  // a duplicate number. On success outside simulator mode this dialog stays open.
  if (result == 1) {
    if (!IsSimulatorMode()) return;
    // The close is posted, not carried out on the spot, so the parent can still be read from this
    // dialog below.
    PostMessage(wl::WM_CLOSE);
    wl::TWindow* parent = StationWindowOf() ? StationWindowOf() : GetParent();
    OpenShuntingDialog(parent, unit);
    return;
  }
  const char* text = result == 2 ? "Поезд нельзя расформировать!"
                                 : "В базе данных уже есть поезд с таким номером, второго поезда с таким же номером "
                                   "быть не может!";
  wl::MessageBox(GetHandle(), text, "Номер не изменен!", wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
}

void TTrnTrainDlg::CmCoupling() {
  recstore::PeRec record{};
  int32_t size = static_cast<int32_t>(sizeof record);
  try {
    if (GetPeRecordAnywhere(UnitNumber(), &size, reinterpret_cast<char*>(&record)) == 0 ||
        size != static_cast<int32_t>(sizeof record))
      return;
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  // The button's state may be older than the train's, so movement is checked again on a fresh
  // record.
  if (PeIsMoving(record)) return;
  // An open coupling dialog is handed over for reuse. If a new one cannot be created, the pointer
  // becomes null.
  AuxiliaryWindow = OpenCouplingDialog(this, CouplingDialog(), UnitNumber());
}

void TTrnTrainDlg::CmRepair() {
  if (UnitNumber() <= 0) return;
  try {
    model::rpcfaultRepairRequest(kRepairKey, UnitFault());
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  // Disabled at once against a second request; the next RepairState sets it again from the model's
  // answer.
  if (wl::TWindow* w = GetDlgItem(kRepair)) w->EnableWindow(false);
}

void TTrnTrainDlg::CmCheckUp() {
  if (UnitNumber() <= 0) return;
  try {
    model::rpcsetPeFlags(UnitNumber(), kCheckUpConfirmed, 1, kCheckUpEvent);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
  }
}

wl::LRESULT TTrnTrainDlg::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  // The coupling dialog deletes itself after posting this message, so the pointer must be dropped
  // here. The result tells whether one was held.
  if (msg == TTrnManOpDlg::kCmCouplingDialogGone) {
    const bool held = AuxiliaryWindow != nullptr;
    AuxiliaryWindow = nullptr;
    return held ? 1 : 0;
  }
  if (msg == wl::WM_SYSCOMMAND && RollOnSysCommand(static_cast<unsigned>(wParam))) return 0;
  return TBase_PE_Dlg::WindowProc(msg, wParam, lParam);
}

// The dialog is modeless: the caller gets it shown, or null when its window could not be created.
TTrnTrainDlg* OpenTrainDialog(wl::TWindow* parent, int32_t unitNumber) {
  auto* d = new TTrnTrainDlg(parent, unitNumber);
  if (!d->Create()) {
    delete d;
    return nullptr;
  }
  d->Show(wl::SW_SHOW);
  return d;
}

// Takes the address of a unit's record, not its number. The number for the dialog is read from the
// record found there.
wl::TWindow* OpenUnitDialogAt(wl::TWindow* parent, uint32_t address) {
  recstore::PeRec record{};
  try {
    if (address == 0 ||
        model::rpcgetDbPeRecord(static_cast<int32_t>(address), static_cast<int32_t>(sizeof record),
                                reinterpret_cast<char*>(&record)) == 0)
      return nullptr;
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(wl::kNoHandle);
    return nullptr;
  }
  const int32_t number = qz::Value(record.NOMER_PE);
  // Kinds 0, 8 and 10 open the train dialog, all others the shunting dialog.
  if (HasTrainNumber(qz::Value(record.TIP_PE))) return OpenTrainDialog(parent, number);
  return OpenShuntingDialog(parent, number);
}

// The station windows' and the object menu's openers.
wl::TWindow* OpenTrnTrainDlg(wl::TWindow* parent, uint32_t unit) { return OpenUnitDialogAt(parent, unit); }
// Both names lead to the same choice: the record's kind decides, not the opener that was called.
wl::TWindow* OpenTrnManevrDlg(wl::TWindow* parent, uint32_t unit) { return OpenUnitDialogAt(parent, unit); }
