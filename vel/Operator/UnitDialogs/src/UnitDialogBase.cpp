/*
 * Gives unit dialogs a shared life: a refresh timer, snapshots of the unit fetched by remote
 * calls, and deletion after closing. LoadUnit records the unit's address and kind; CheckUnit
 * compares later snapshots with that kind and closes the dialog if the unit is missing or differs,
 * so LoadUnit has to succeed first. Fetches go through FetchSnapshot, which turns a failed call
 * into the server-lost path. That path shows one message for the whole process and calls the exit
 * function set beforehand, and its flag stops further loads and checks.
 */
#include "Operator/UnitDialogBase.h"

#include <algorithm>

#include "Net/StationModelCalls.h"
#include "movement/UnitSnapshot.h"
#include "Net/ModelInterface.h"
#include "Operator/OperatorDialogs.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "rpc/Client.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"

namespace {

// Process-wide, as the program ends after it: the lost server is told once
// however many dialogs notice it.
bool g_serverLostShown = false;
void (*g_serverLostExit)(int) = nullptr;
bool g_applicationClosing = false;

}  // namespace

// ------------------------------------------------------------ server lost

bool EndProgramAfterServerLost(wl::THandle owner) {
  if (g_serverLostShown) return false;
  // Set before the message box opens, because the box runs its own message loop: a timer of
  // another dialog can arrive here meanwhile and must find the loss already reported.
  g_serverLostShown = true;
  wl::MessageBox(owner, "Нет связи с сервером. Работа программы будет завершена", "Ошибка", wl::MB_OK);
  if (g_serverLostExit)
    g_serverLostExit(kServerLostExitStatus);
  else
    LogError("Нет пути завершения программы после потери сервера");
  return true;
}

bool ServerLostReported() { return g_serverLostShown; }
// Setting an exit function also rearms the message, so a later loss is reported again.
void SetServerLostExit(void (*close)(int status)) {
  g_serverLostExit = close;
  g_serverLostShown = false;
}

// ------------------------------------------------------------ TBase_PE_Dlg

TBase_PE_Dlg::TBase_PE_Dlg(wl::TWindow* parent, int32_t unitNumber, const wl::TResId& resId, int32_t period)
    : TRpcDialog(parent, resId), HeirVelStation(parent), period_(period), unitNumber_(unitNumber) {}

TBase_PE_Dlg::~TBase_PE_Dlg() = default;

void TBase_PE_Dlg::SetApplicationClosing(bool closing) { g_applicationClosing = closing; }
bool TBase_PE_Dlg::ApplicationClosing() { return g_applicationClosing; }

void TBase_PE_Dlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  // A period of 0 means no timer. If the timer cannot be set, timerId_ stays 0 and EvTimer never
  // asks for a refresh.
  if (period_ != 0 && SetTimer(kRefreshTimer, static_cast<unsigned>(period_))) timerId_ = kRefreshTimer;
}

void TBase_PE_Dlg::Destroy(int retVal) {
  // Read before the base call, while the window still exists. Only a modeless dialog deletes
  // itself, and only through a posted call, since Destroy may be running inside one of its own
  // methods.
  const bool modeless = IsWindow() && !IsModal();
  if (timerId_ != 0) {
    KillTimer(timerId_);
    timerId_ = 0;
  }
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}

void TBase_PE_Dlg::EvTimer(unsigned timerId) {
  TRpcDialog::EvTimer(timerId);
  if (timerId_ != 0 && timerId == timerId_ && !g_applicationClosing) OnRefreshTimer();
}

void TBase_PE_Dlg::ServerLost() {
  // The dialog's own flag outlasts a reset of the global one, so this dialog makes no more loads
  // or checks after a loss.
  serverLostShown_ = true;
  EndProgramAfterServerLost(GetHandle());
}

// A zero result or a zero address means the unit is missing; an exception means the call failed.
// CheckUnit needs the difference, as it closes the dialog only in the first case.
TBase_PE_Dlg::Fetch TBase_PE_Dlg::FetchSnapshot(UnitSnapshot& snapshot, int32_t& address) {
  address = 0;
  try {
    if (GetPeFaultAnywhere(unitNumber_, "", &address, static_cast<int32_t>(sizeof snapshot),
                           reinterpret_cast<char*>(&snapshot)) == 0 ||
        address == 0)
      return Fetch::Missing;
  } catch (const rpc::CallError&) {
    ServerLost();
    return Fetch::Failed;
  }
  return Fetch::Found;
}

bool TBase_PE_Dlg::LoadUnit() {
  if (serverLostShown_ || ServerLostReported()) return false;
  // RollOnSysCommand takes the height to unroll to from this rectangle.
  windowRect_ = GetWindowRect();
  auto snapshot = std::make_unique<UnitSnapshot>();
  snapshot->Clear();
  int32_t address = 0;
  if (FetchSnapshot(*snapshot, address) != Fetch::Found) return false;
  unitAddress_ = static_cast<uint32_t>(address);
  unitKind_ = qz::Value(snapshot->record.TIP_PE);
  int32_t fault = 0;
  try {
    model::rpcfaultGetObjectFault(address, &fault);
  } catch (const rpc::CallError&) {
    ServerLost();
    return false;
  }
  // Address, kind and fault are all stored before ShowSnapshot, so it can use them.
  unitFault_ = fault;
  ShowSnapshot(*snapshot);
  return true;
}

void TBase_PE_Dlg::SetUnit(int32_t unitNumber) {
  unitNumber_ = unitNumber;
  LoadUnit();
}

// Leaves the stored address, kind and fault as they are, and does nothing when the unit is
// missing; closing is left to CheckUnit.
void TBase_PE_Dlg::RefreshUnit() {
  if (serverLostShown_ || ServerLostReported()) return;
  auto snapshot = std::make_unique<UnitSnapshot>();
  snapshot->Clear();
  int32_t address = 0;
  if (FetchSnapshot(*snapshot, address) == Fetch::Found) UpdateFromSnapshot(*snapshot);
}

// A given snapshot is cleared and refilled, so its old content is lost; with null a temporary one
// is used. Returns true only if the unit is found with the kind it was loaded with.
bool TBase_PE_Dlg::CheckUnit(UnitSnapshot* given) {
  // A tick while the lost-server box is up changes nothing.
  if (serverLostShown_ || ServerLostReported()) return false;
  std::unique_ptr<UnitSnapshot> own;
  UnitSnapshot* snapshot = given;
  if (!snapshot) {
    own = std::make_unique<UnitSnapshot>();
    snapshot = own.get();
  }
  snapshot->Clear();
  int32_t address = 0;
  const Fetch got = FetchSnapshot(*snapshot, address);
  if (got == Fetch::Failed) return false;
  if (got == Fetch::Missing || qz::Value(snapshot->record.TIP_PE) != unitKind_) {
    Show(wl::SW_HIDE);
    PostMessage(wl::WM_CLOSE);
    return false;
  }
  return true;
}

bool TBase_PE_Dlg::RollOnSysCommand(unsigned command) {
  constexpr unsigned kMinimize = 0xF020, kMaximize = 0xF030, kMaximizeByCaption = 0xF032;
  // Windows uses the low four bits of a system command internally, so they are masked off: 0xF032
  // becomes 0xF030.
  const unsigned sc = command & 0xFFF0u;
  const bool up = sc == kMinimize;
  if (!up && sc != kMaximize && (command & 0xFFFFu) != kMaximizeByCaption) return false;
  const wl::TRect now = GetWindowRect();
  if (up) {
    Attr.Style = (Attr.Style & ~wl::WS_MINIMIZEBOX) | wl::WS_MAXIMIZEBOX;
    MoveWindow(wl::TRect(now.left, now.top, now.right, now.top + kRolledUpHeight), true);
  } else {
    Attr.Style = (Attr.Style & ~wl::WS_MAXIMIZEBOX) | wl::WS_MINIMIZEBOX;
    MoveWindow(wl::TRect(now.left, now.top, now.right, now.top + windowRect_.Height()), true);
  }
  Show(wl::SW_SHOW);
  return true;
}

void TBase_PE_Dlg::CheckIfEnabled(wl::TWindow* checkBox, bool state) {
  if (!checkBox) return;
  auto* box = dynamic_cast<wl::TCheckBox*>(checkBox);
  if (!box) return;
  // A disabled box is shown unchecked whatever the state says.
  box->SetCheck(checkBox->IsWindowEnabled() && state ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
}

void TBase_PE_Dlg::ShowConsistSheet() { RunNaturListDlg(this, unitAddress_); }

void TBase_PE_Dlg::StationRightsChanged() {
  // A dialog without a station number is not subject to station rights.
  if (StationNumber() == 0) return;
  if (!StationAllowed() && IsWindow()) PostMessage(wl::WM_CLOSE);
}

