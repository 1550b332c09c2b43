/*
 * Runs the shunting dialog of one unit: it shows the unit's place, speed and state, and sends its
 * start, stop, coupling, check-up, identify and movement commands to the model. On each refresh a
 * new snapshot decides which buttons are enabled and which are checked. Start, CmStop and
 * CmCoupling refresh the unit first and then take the button's enabled state as permission to act.
 * CmMovement runs the car moving dialog and starts the unit once that ends with IDOK. Commands
 * that lose the server end the program, while fault counting ignores the loss.
 */
#include "Operator/ManevrDlg.h"

#include <memory>

#include "HemWindow/IdentifyDialog.h"
#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/ManMovingDlg.h"
#include "Operator/OperatorDialogs.h"
#include "Operator/TrnManOpDlg.h"
#include "Operator/UnitPlace.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"

namespace {

constexpr unsigned kPlaceLimit = 255;
constexpr int32_t kSetFlag = 1;
constexpr int32_t kCheckUpConfirmed = 0x10;
constexpr int32_t kCheckUpEvent = 6;

int32_t Now() { return GameClock::Instance().CurrentGameTime(); }

}  // namespace

DEFINE_RESPONSE_TABLE1(TTrnManevrDlg, TBase_PE_Dlg, wl::EvCommand(TTrnManevrDlg::kDirection2, &TTrnManevrDlg::CmDirection2),
                       wl::EvCommand(TTrnManevrDlg::kDirection1, &TTrnManevrDlg::CmDirection1),
                       wl::EvCommand(TTrnManevrDlg::kStop, &TTrnManevrDlg::CmStop),
                       wl::EvCommand(TTrnManevrDlg::kIdentify, &TTrnManevrDlg::CmIdentify),
                       wl::EvCommand(TTrnManevrDlg::kCoupling, &TTrnManevrDlg::CmCoupling),
                       wl::EvCommand(TTrnManevrDlg::kMovement, &TTrnManevrDlg::CmMovement),
                       wl::EvCommand(TTrnManevrDlg::kFault, &TTrnManevrDlg::CmNothing),
                       wl::EvCommand(TTrnManevrDlg::kCheckUp, &TTrnManevrDlg::CmCheckUp),
                       wl::EvCommand(kCmUnitConsistSheet, &TTrnManevrDlg::CmConsistSheet))

TTrnManevrDlg::TTrnManevrDlg(wl::TWindow* parent, int32_t unitNumber)
    : TBase_PE_Dlg(parent, unitNumber, wl::TResId(kShuntingDialog), kRefreshPeriodMs) {
  for (int id : {kDirection1, kDirection2, kStop, kIdentify, kCoupling, kFault, kCheckUp}) new wl::TCheckBox(this, id);
  new wl::TButton(this, kMovement);
  // OnRefreshTimer casts what GetDlgItem returns to TEdit, so the place and speed fields need edit
  // objects here to be filled.
  new wl::TEdit(this, kPlace, kPlaceLimit + 1);
  new wl::TEdit(this, kSpeed, kPlaceLimit + 1);
}

void TTrnManevrDlg::SetupWindow() {
  TBase_PE_Dlg::SetupWindow();
  LoadUnit();
  TellFault(4);
}

// AuxiliaryWindow has a more general type. The cast gives null when no window is held or when it
// is of another kind.
TTrnManOpDlg* TTrnManevrDlg::CouplingDialog() const { return dynamic_cast<TTrnManOpDlg*>(AuxiliaryWindow); }

bool TTrnManevrDlg::Enabled(int control) const {
  wl::TWindow* w = GetDlgItem(control);
  return w && w->IsWindowEnabled();
}

// Does nothing for a unit without a fault. A lost server is swallowed, so a count that fails does
// not disturb the command sent before it. The code passed is 4 on opening, 2 after a start and 1
// after a stop.
void TTrnManevrDlg::TellFault(int32_t code) {
  if (UnitFault() == 0) return;
  try {
    model::rpcfaultCounter(UnitFault(), code);
  } catch (const rpc::CallError&) {
  }
}

void TTrnManevrDlg::UpdateFromSnapshot(const UnitSnapshot& s) {
  auto enable = [this](int id, bool on) {
    if (wl::TWindow* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  enable(kDirection1, PeSnapshotCanStart(s));
  enable(kDirection2, PeSnapshotCanStart(s));
  enable(kMovement, s.CheckUpDue());
  enable(kStop, PeSnapshotCanStop(s));
  enable(kCoupling, PeSnapshotCanCouple(s));
  enable(kIdentify, PeSnapshotCanIdentify(s));
  // Exactly one of the three conditions below holds: a standing unit marks stop, a moving one
  // marks direction 1 if its direction is 1 and direction 2 otherwise.
  const bool moving = PeSnapshotIsMoving(s);
  const bool forward = s.direction == 1;
  CheckIfEnabled(GetDlgItem(kDirection1), moving && forward);
  CheckIfEnabled(GetDlgItem(kDirection2), moving && !forward);
  CheckIfEnabled(GetDlgItem(kStop), !moving);
  enable(kFault, UnitFault() != 0);
  // The check-up opens at its recorded time, not after it: with a time of 500 the button is off at
  // 499 and on at 500.
  enable(kCheckUp, PeSnapshotHasCheckUp(s) && qz::Value(s.record.TIME_CHECK_UP) <= Now());
}

void TTrnManevrDlg::ShowSnapshot(const UnitSnapshot& s) {
  SetCaption(s.Text(false).c_str());
  UpdateFromSnapshot(s);
}

void TTrnManevrDlg::OnRefreshTimer() {
  auto s = std::make_unique<UnitSnapshot>();
  // If the unit cannot be read, the fields and buttons keep what they showed before.
  if (!CheckUnit(s.get())) return;
  if (auto* place = dynamic_cast<wl::TEdit*>(GetDlgItem(kPlace))) place->SetText(UnitPlaceText(*s, Now(), false).c_str());
  if (auto* speed = dynamic_cast<wl::TEdit*>(GetDlgItem(kSpeed))) speed->SetText(UnitSpeedText(*s, Now()).c_str());
  ShowSnapshot(*s);
}

// The buttons may be a whole refresh period old when one is pressed. Refreshing first and testing
// the button afterwards drops a start that the unit's present state no longer permits.
void TTrnManevrDlg::Start(int control, int32_t kind) {
  RefreshUnit();
  if (!Enabled(control)) return;
  try {
    model::rpcdoPeOperation(UnitNumber(), kind);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  TellFault(2);
}

void TTrnManevrDlg::CmStop() {
  RefreshUnit();
  if (!Enabled(kStop)) return;
  try {
    model::rpcdoPeOperation(UnitNumber(), 3);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  TellFault(1);
}

void TTrnManevrDlg::CmCoupling() {
  RefreshUnit();
  if (!Enabled(kCoupling)) return;
  // The coupling dialog already held, or null, is handed over, and whatever comes back is
  // remembered. WindowProc clears the pointer when that dialog reports its closing.
  AuxiliaryWindow = OpenCouplingDialog(this, CouplingDialog(), UnitNumber());
}

void TTrnManevrDlg::CmCheckUp() {
  if (UnitNumber() <= 0) return;
  try {
    model::rpcsetPeFlags(UnitNumber(), kCheckUpConfirmed, kSetFlag, kCheckUpEvent);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
  }
}

// Finds the unit's fault address, lets the user identify it, and goes on only if that dialog
// returns 1. This window then closes whether or not a train dialog was opened.
void TTrnManevrDlg::CmIdentify() {
  auto s = std::make_unique<UnitSnapshot>();
  s->Clear();
  int32_t address = 0;
  try {
    if (GetPeFaultAnywhere(UnitNumber(), "", &address, static_cast<int32_t>(sizeof *s), reinterpret_cast<char*>(s.get())) ==
        0)
      address = 0;
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  if (address == 0 || RunIdentifyDialog(this, static_cast<uint32_t>(address)) != 1) return;
  recstore::PeRec record{};
  try {
    if (model::rpcgetDbPeRecord(address, static_cast<int32_t>(sizeof record), reinterpret_cast<char*>(&record)) != 0 &&
        qz::Value(record.NOMER_PE) != 0)
      OpenTrnTrainDlg(GetParent(), static_cast<uint32_t>(address));
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  CloseWindow(wl::IDOK);
}

// Runs the moving dialog to its end, then starts the unit. Cancelling it, or a unit that can no
// longer be read, sends no start.
void TTrnManevrDlg::CmMovement() {
  if (!CheckUnit()) return;
  TTrnManMovingDlg* moving = OpenManeuverDialog(GetParent(), UnitNumber(), GetApplication() ? GetApplication()->GetMainWindow() : nullptr);
  // Null means the unit already has a moving window, which has just been brought forward, so there
  // is nothing to run or delete.
  if (!moving) return;
  const int result = moving->Execute();
  delete moving;
  // Messages are handled while the moving dialog runs, so this window may have gone in the
  // meantime.
  if (result != wl::IDOK || !IsWindow()) return;
  auto s = std::make_unique<UnitSnapshot>();
  s->Clear();
  int32_t size = static_cast<int32_t>(sizeof *s);
  try {
    if (GetPeRecordAnywhere(UnitNumber(), &size, reinterpret_cast<char*>(s.get())) == 0 ||
        size != static_cast<int32_t>(sizeof *s))
      return;
    const bool forward = s->direction == 1;
    // A second head swaps the two start operations. Direction 1 starts with operation 1, or with 2
    // if there is a second head; any other direction gives 2, or 1 with a second head.
    const int32_t kind = PeSnapshotHasSecondHead(*s) ? (forward ? 2 : 1) : (forward ? 1 : 2);
    model::rpcdoPeOperation(UnitNumber(), kind);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  TellFault(2);
}

wl::LRESULT TTrnManevrDlg::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == kMsgCouplingClosed) {
    // The coupling dialog deletes itself; it is only forgotten here.
    AuxiliaryWindow = nullptr;
    return 1;
  }
  // The new unit's number travels in wParam, so an open dialog can be turned to another unit.
  if (msg == kMsgSetUnit) {
    SetUnit(static_cast<int32_t>(wParam));
    return 1;
  }
  if (msg == wl::WM_SYSCOMMAND && RollOnSysCommand(static_cast<unsigned>(wParam))) return 0;
  return TBase_PE_Dlg::WindowProc(msg, wParam, lParam);
}

// Returns a dialog that is already created and shown, or null if its window could not be made.
// Callers have to test for null before using it.
TTrnManevrDlg* OpenShuntingDialog(wl::TWindow* parent, int32_t unitNumber) {
  auto* d = new TTrnManevrDlg(parent, unitNumber);
  if (!d->Create()) {
    delete d;
    return nullptr;
  }
  d->Show(wl::SW_SHOW);
  return d;
}
