// The call of a recovery train to a train or a place of the station.
#include "Operator/CallRepairTrain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Lgk/FaultReport.h"
#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/OperatorDialogs.h"
#include "Se/ObjectServices.h"
#include "Simulate/SimulationClock.h"
#include "Operator/UnitDialogBase.h"
#include "movement/InitialState.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/msgbox.h"

namespace {

// Lists the recovery trains with their call, work, place and remaining times, and sends the
// selected one to a train or section. RunCallRepairTrain finds the target's section and runs the
// dialog; SetupWindow prepares the window and then calls Fill, which gathers the approach queue,
// the faults and the units into rows. The cell and image functions turn a row into what the list
// shows. Call reads the train's address from the list item, asks for confirmation, reports the
// event, sends the request and closes the dialog.
constexpr int kRecoveryKind = 8;
// The repair service's duty of a recovery train's crew (procedure 80) and
// the fault event of its call.
constexpr int32_t kRecoveryDuty = 128;
constexpr int kColumnCount = 6;
constexpr int kColumnWidth = 70;
constexpr int32_t kFirstApproachRoom = 25;
// A fixed limit: unlike the approach queue, the fault list is not asked for again with more room.
constexpr int32_t kFaultRoom = 100;
// The images of bitmap 37 (14 pixels each, magenta the see-through colour).
constexpr int kImageWidth = 14;
constexpr uint32_t kImageMask = 0xFF00FF;

std::string Text(uint32_t id) { return ResourceText(id).narrow; }

// A fixed text field of a record, never read past its end.
template <size_t N>
std::string Field(const char (&field)[N]) {
  // A text that fills its whole array has no terminating zero, so the length is bounded by the
  // array.
  return std::string(field, strnlen(field, N));
}

// Zero marks an empty slot and matches no train, not even an address of 0.
bool SameTrain(int32_t a, uint32_t b) { return a != 0 && static_cast<uint32_t>(a) == b; }

recstore::PeRec UnitRecord(const UnitListItem& item) {
  recstore::PeRec pe{};
  // Copied out bytewise, because the view holds the record as raw data and not as a PeRec object.
  std::memcpy(&pe, item.view.data, sizeof pe);
  return pe;
}

// "<train> на <first place> <second place>" of a fault.
std::string FaultPlace(const FaultListItem& fault) {
  return Field(fault.trainNumber) + Text(kTextRepairCallOn) + Field(fault.placeAbbreviation) + " " +
         Field(fault.placeName);
}

// The fault records whose identifiers the repair service lists (procedure
// 54, room for 100); every record is read whole and its texts left out.
std::vector<FaultListItem> FetchFaults() {
  std::vector<FaultListItem> faults;
  int32_t ids[kFaultRoom] = {};
  // Goes in as the room and comes back as the count, which is clamped below before it is used to
  // index ids.
  int32_t n = kFaultRoom;
  if (model::rpcfaultGetFullList(&n, ids, 0, 0, 0) == 0) return faults;
  n = std::clamp<int32_t>(n, 0, kFaultRoom);
  for (int32_t i = 0; i < n; ++i) {
    FaultListItem item{};
    char none[1] = {};
    int32_t l1 = 0, l2 = 0, l3 = 0;
    if (model::rpcfaultGetReport(ids[i], 0, static_cast<int32_t>(sizeof item), reinterpret_cast<char*>(&item), &l1,
                                 none, &l2, none, &l3, none) == 0)
      continue;
    // Reached only when the report was read; a fault whose call answers zero is left out and the
    // rest still follow.
    faults.push_back(item);
  }
  return faults;
}

}  // namespace

// 3725 gives "01:02:05". Negative input shows as zero, and the hours are not wrapped into days, so
// 360000 gives "100:00:00".
std::string RepairDuration(int32_t seconds) {
  const int32_t s = std::max(seconds, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
  return text;
}

// With a total of 3600 and 900 done, the text shows 00:45:00 left, 00:15:00 done and 25.0%. If
// more is done than the total, the time left stays at zero while the share goes past 100. The
// share has at least four characters, so five percent reads 05.0.
std::string RepairWorkText(int32_t total, int32_t done) {
  // No total: no share of it either.
  if (total == 0) return "---";
  char share[32];
  std::snprintf(share, sizeof share, " (%04.1f%c)", static_cast<double>(done) * 100.0 / total, '%');
  return Text(kTextRepairWorkLeft) + RepairDuration(total - done) + Text(kTextRepairWorkDone) + RepairDuration(done) +
         share;
}

// Builds the texts in column order: number, call, work, place, approach time and work time. They
// stay in the interface code page; Fill converts them for the list.
std::vector<std::string> RepairTrainCells(const RepairTrainRow& row, const std::vector<WaitingRecord>& approach,
                                          int32_t now) {
  const recstore::PeRec pe = UnitRecord(row.unit);
  const int32_t number = pe.NOMER_PE;
  const bool flagged = (number & kPeNumberFlag) != 0;
  std::vector<std::string> cells(kColumnCount);
  cells[0] = std::to_string(PePlainNumber(number));
  cells[1] = pe.SIGNAL_OBJ != 0 ? Text(kTextRepairCallToTrain) + FaultPlace(row.callFault) : "---";
  cells[2] = qz::Value(row.workFault.address) != 0 ? Text(kTextRepairWorkWithTrain) + FaultPlace(row.workFault) : "---";
  // One byte longer than the field and zeroed, so the copy is terminated even when the name fills
  // the field.
  char name[sizeof row.unit.headName + 1] = {};
  std::memcpy(name, row.unit.headName, sizeof row.unit.headName);
  if (name[0] == 0) {
    cells[3] = Text(kTextRepairOutsideArea);
  } else {
    CutLastChar(name);
    cells[3] = ObjectPlaceText(row.unit) + " (" + name + ")";
  }
  // A flagged number takes its time straight from the record. Otherwise only a unit with SG_PE but
  // neither G_PE nor H_PE is looked up in the queue: an entry for 1500 at now 1200 gives 300,
  // shown as 00:05:00, and an overdue one gives zero. All others show zero.
  int32_t approachTime = flagged ? static_cast<int32_t>(pe.TIMEG_PE) : 0;
  if (pe.G_PE == 0 && pe.H_PE == 0 && pe.SG_PE != 0 && !flagged) {
    const int32_t address = qz::Value(row.unit.view.address);
    for (const WaitingRecord& entry : approach)
      if (qz::Value(entry.unit) == address) {
        approachTime = std::max(qz::Value(entry.second) - now, 0);
        break;
      }
  }
  cells[4] = RepairDuration(approachTime);
  cells[5] = RepairWorkText(row.workTotal, row.workDone);
  return cells;
}

// Work already begun outranks a call: a train with both gets image 1, one only called gets 3, and
// the rest get 0.
int RepairTrainImage(const RepairTrainRow& row) {
  if (row.workDone != 0) return 1;
  return UnitRecord(row.unit).SIGNAL_OBJ != 0 ? 3 : 0;
}

// ------------------------------------------------------------ the dialog

DEFINE_RESPONSE_TABLE1(TCallRepairTrain, TRpcDialog, wl::EvCommand(TCallRepairTrain::kClose, &TCallRepairTrain::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &TCallRepairTrain::CmClose),
                       wl::EvCommand(TCallRepairTrain::kCall, &TCallRepairTrain::CmCall), wl::EvSizeMsg())

TCallRepairTrain::TCallRepairTrain(wl::TWindow* parent, uint32_t targetTrain, uint32_t targetSection)
    : TRpcDialog(parent, wl::TResId(kCallRepairTrainDialog)),
      TRegPosSaveWindow("\\CallRepairTrain"),
      targetTrain_(targetTrain),
      targetSection_(targetSection) {
  list_ = new wl::TListWindowEx(this, kList, nullptr, "\\TCallRepairTrain", kColumnCount);
  new wl::TButtonBorl(this, kClose);
  new wl::TButtonBorl(this, kCall);
}

void TCallRepairTrain::SetupWindow() {
  TRpcDialog::SetupWindow();
  std::string caption = Text(kTextRepairCaption);
  if (targetTrain_ != 0) {
    // The caption names the train only if its snapshot could be read; otherwise the plain caption
    // stays and the dialog goes on.
    auto snapshot = std::make_unique<UnitSnapshot>();
    snapshot->Clear();
    if (model::rpcgetPeSnapshot(static_cast<int32_t>(targetTrain_), static_cast<int32_t>(sizeof(UnitSnapshot)),
                                reinterpret_cast<char*>(snapshot.get()), ModelCallerName()) != 0)
      caption += Text(kTextRepairCaptionTrain) + snapshot->KindText(false);
  } else if (targetSection_ != 0) {
    caption += Text(kTextRepairCaptionObject);
  }
  SetCaption(caption.c_str());
  resize_.SetWindow(this);
  resize_.AddControl(kList, wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays |
                                wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows);
  resize_.AddControl(kCall, wl::CCtrlResize::kBottomFollows);
  resize_.AddControl(kClose, wl::CCtrlResize::kBottomFollows);
  // Done before the base class sets up the saved window place, so the controls are remembered in
  // the template's layout; the Resize after it then fits them to the size the window really has.
  resize_.Remember();
  TRegPosSaveWindow::SetupWindow();
  resize_.Resize(false);
  if (wl::TModule* m = LanguageModule(); m && m->Pack())
    list_->SetImageStrip(m->Pack()->BitmapPath(kApproachImages), kImageWidth, kImageMask);
  for (int c = 0; c < kColumnCount; ++c)
    list_->InsertColumn(c, plat::ToUtf8(Text(kTextRepairColumnFirst + static_cast<uint32_t>(c))), kColumnWidth);
  list_->LoadColumns();
  Fill();
}

// Reads everything anew and replaces both the rows and the list. The call errors are not caught
// here but pass up to RunCallRepairTrain.
void TCallRepairTrain::Fill() {
  rows_.clear();
  workingFaults_.clear();
  approach_ = FetchApproachEntries(kFirstApproachRoom);
  const std::vector<FaultListItem> faults = FetchFaults();
  for (const FaultListItem& f : faults)
    if (qz::Value(f.unitCount) > 0) workingFaults_.push_back(f);
  std::vector<UnitListItem> units;
  const int32_t listed = FetchUnitList(units, true);
  // The reported number and the size of the list can differ, so the loop is held to the units
  // actually present.
  const int32_t count = std::clamp<int32_t>(listed, 0, static_cast<int32_t>(units.size()));
  for (int32_t i = 0; i < count; ++i) {
    RepairTrainRow row;
    row.unit = units[static_cast<size_t>(i)];
    const recstore::PeRec pe = UnitRecord(row.unit);
    if (pe.TIP_PE != kRecoveryKind) continue;
    const uint32_t address = static_cast<uint32_t>(qz::Value(row.unit.view.address));
    // Looks for a fault this train is assigned to, until one gives a nonzero total. A fault whose
    // total is zero or cannot be read stays as the work fault but lets the search go on, and a
    // later match replaces it.
    for (const FaultListItem& f : workingFaults_) {
      if (row.workTotal != 0) break;
      // A fault has four unit slots here, so a larger count must not run past them.
      const int32_t assigned = std::clamp<int32_t>(qz::Value(f.unitCount), 0, 4);
      bool found = false;
      for (int32_t k = 0; k < assigned; ++k) found = found || SameTrain(qz::Value(f.units[k]), address);
      if (!found) continue;
      row.workFault = f;
      int32_t total = 0, done = 0;
      if (model::rpcfaultGetRepairTrain(qz::Value(f.faultKey), kRecoveryDuty, &total, &done) != 0) {
        row.workTotal = total;
        row.workDone = done;
      }
    }
    // SIGNAL_OBJ holds the address of the fault the train was called to. All faults are searched,
    // since one with no units assigned yet is missing from workingFaults_.
    if (pe.SIGNAL_OBJ != 0)
      for (const FaultListItem& f : faults)
        if (static_cast<uint32_t>(qz::Value(f.address)) == pe.SIGNAL_OBJ) row.callFault = f;
    rows_.push_back(row);
  }
  list_->DeleteAllItems();
  // Taken once, so all rows count their approach times from the same moment.
  const int32_t now = SimSecond();
  for (const RepairTrainRow& row : rows_) {
    const std::vector<std::string> cells = RepairTrainCells(row, approach_, now);
    const int item = list_->InsertItem(-1, plat::ToUtf8(cells[0]), RepairTrainImage(row));
    for (int c = 1; c < kColumnCount; ++c) list_->SetItemText(item, c, plat::ToUtf8(cells[static_cast<size_t>(c)]));
    // Call reads this address back to know which train was picked.
    list_->SetItemData(item, static_cast<intptr_t>(qz::Value(row.unit.view.address)));
  }
}

// Returns true only after the request has been sent; no selection, an unreadable record or a
// refused confirmation leaves the dialog open.
bool TCallRepairTrain::Call() {
  const int selected = list_->GetSelectedIndex();
  if (selected < 0) {
    wl::MessageBox(GetHandle(), Text(kTextRepairChooseFirst).c_str(), Text(kTextRepairAttention).c_str(), wl::MB_OK);
    return false;
  }
  const auto recovery = static_cast<int32_t>(list_->GetItemData(selected));
  recstore::PeRec record{};
  if (model::rpcgetDbPeRecord(recovery, static_cast<int32_t>(sizeof record), reinterpret_cast<char*>(&record)) == 0)
    return false;
  char question[160];
  const std::string format = Text(kTextRepairConfirm);
  // The pack's text is a format only with its one %d.
  if (std::count(format.begin(), format.end(), '%') == 1 && format.find("%d") != std::string::npos)
    std::snprintf(question, sizeof question, format.c_str(), static_cast<int>(PePlainNumber(qz::Value(record.NOMER_PE))));
  else
    std::snprintf(question, sizeof question, "%s", format.c_str());
  if (wl::MessageBox(GetHandle(), question, Text(kTextRepairConfirmCaption).c_str(),
                     wl::MB_YESNO | wl::MB_TOPMOST) != wl::IDYES)
    return false;
  int32_t fault = 0;
  // When no fault can be found for the target, the event is still reported, with 0 as the fault.
  if (model::rpcfaultGetObjectFault(static_cast<int32_t>(targetTrain_), &fault) == 0) fault = 0;
  FaultReportEvent(kRecoveryDuty, fault);
  // The train takes precedence; the section serves only when the dialog was opened without one.
  const uint32_t target = targetTrain_ != 0 ? targetTrain_ : targetSection_;
  model::rpcfaultCallRepairTrain(UnitKindSignalName(kRecoveryKind), 0, recovery, static_cast<int32_t>(target));
  // Comes last, because the message boxes above need the window's handle.
  Destroy(kClose);
  return true;
}

void TCallRepairTrain::Destroy(int retVal) {
  // The columns and the window place are saved while the window still exists, so the dialog's own
  // Destroy has to run last.
  if (IsWindow()) list_->SaveColumns();
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

void TCallRepairTrain::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

// Opens nothing when the unit's record cannot be read. The try block spans the whole run of the
// dialog, since neither Fill nor Call catches a lost connection itself.
void RunCallRepairTrain(wl::TWindow* parent, uint32_t unit) {
  try {
    recstore::PeRec record{};
    if (model::rpcgetDbPeRecord(static_cast<int32_t>(unit), static_cast<int32_t>(sizeof record),
                                reinterpret_cast<char*>(&record)) == 0)
      return;
    const uint32_t head = qz::Value(record.G_PE);
    // H_PE stands in when G_PE is zero; if both are, the dialog still runs with the train alone as
    // its target.
    const uint32_t section = head != 0 ? head : static_cast<uint32_t>(qz::Value(record.H_PE));
    TCallRepairTrain(parent, unit, section).Execute();
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(parent ? parent->GetHandle() : wl::kNoHandle);
  }
}
