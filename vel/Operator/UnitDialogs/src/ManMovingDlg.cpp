/*
 * Runs the dialog that moves cars between a unit and a way of its yard. The constructor loads the
 * unit's record, SetupWindow finds the yard and lists its ways, and Recompute works out how many
 * cars may move whenever the way or the take box changes. Clamp holds the typed count to that
 * maximum, and CmOk reads the unit again before it sends the command. The selection in the way box
 * is also the index into wayIds_, so the two must stay in step. OpenManeuverDialog looks through a
 * shared list of dialogs to keep one window per unit.
 */
#include "Operator/ManMovingDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/CouplingChecks.h"
#include "Operator/UnitDialogBase.h"
#include "movement/Hump.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/updown.h"

namespace {

constexpr int32_t kHumpYardKind = 4;
constexpr unsigned kCountDigits = 3;
constexpr int32_t kHillNameRoom = 50;

// The list is built on first use. The constructor adds each dialog and the destructor takes it
// out, so the pointers in it stay valid.
std::vector<TTrnManMovingDlg*>& MovingDialogs() {
  static std::vector<TTrnManMovingDlg*> dialogs;
  return dialogs;
}

// The way's record (procedure 17) for the way id; false when the model
// does not know it.
bool FetchWay(int32_t wayId, HumpTrackReport& way) {
  int32_t code = 0;
  int32_t nameSize = kHillNameRoom;
  char name[kHillNameRoom] = {};
  int32_t size = static_cast<int32_t>(sizeof way);
  way = HumpTrackReport{};
  // The size goes in as the room offered and comes back as the length sent. A record of another
  // length is refused, because its fields could not be read at their places.
  return model::rpcgetHillWays(wayId, &code, &nameSize, name, &size, reinterpret_cast<char*>(&way)) != 0 &&
         size == static_cast<int32_t>(sizeof way);
}

}  // namespace

// Taking is bounded by the cars on the way alone; leaving is bounded by both the free room and the
// unit's own cars. With capacity 40, 32 cars on the way and a unit of 12, 8 may be left; a unit of
// 5 could leave all 5.
int32_t ManeuverMaximum(bool takeFromWay, int32_t capacity, int32_t carsOnWay, int32_t unitCars) {
  if (takeFromWay) return std::max(carsOnWay, 0);
  // Comparing before subtracting gives 0 for an overfull way: capacity 20 with 25 cars has no
  // room, not minus 5.
  const int32_t free = capacity > carsOnWay ? capacity - carsOnWay : 0;
  return std::max(std::min(free, unitCars), 0);
}

DEFINE_RESPONSE_TABLE1(TTrnManMovingDlg, TRpcDialog, wl::EvCommand(wl::IDOK, &TTrnManMovingDlg::CmOk))

TTrnManMovingDlg::TTrnManMovingDlg(wl::TWindow* parent, int32_t unitNumber)
    : TRpcDialog(parent, wl::TResId(kManeuverMovingDialog)), snapshot_(std::make_unique<UnitSnapshot>()) {
  freeEnd_ = new wl::TCheckBox(this, kFreeEnd);
  take_ = new wl::TCheckBox(this, kTakeFromWay);
  waysBox_ = new wl::TComboBox(this, kWays);
  label_ = new wl::TStatic(this, kMaximumLabel);
  count_ = new wl::TEdit(this, kCount, kCountDigits + 1);
  arrows_ = new wl::TUpDown(this, kCountArrows);
  arrows_->SetBuddy(count_);
  snapshot_->Clear();
  int32_t size = static_cast<int32_t>(sizeof *snapshot_);
  try {
    // The unit number is taken over only with a complete record. SetupWindow reads a zero unit_ as
    // no unit and then lists no ways.
    if (GetPeRecordAnywhere(unitNumber, &size, reinterpret_cast<char*>(snapshot_.get())) != 0 &&
        size == static_cast<int32_t>(sizeof *snapshot_))
      unit_ = unitNumber;
  } catch (const rpc::CallError&) {
    unit_ = 0;
  }
  MovingDialogs().push_back(this);
}

TTrnManMovingDlg::~TTrnManMovingDlg() { std::erase(MovingDialogs(), this); }

const std::vector<TTrnManMovingDlg*>& TTrnManMovingDlg::Open() { return MovingDialogs(); }

// The yard is asked for first, and a missing unit or yard stops the setup right after the base
// class has done its part. The way list then stays empty and Maximum answers 0.
void TTrnManMovingDlg::SetupWindow() {
  try {
    yard_ = unit_ != 0 ? model::rpcgetPeYardState(unit_, kHumpYardKind) : 0;
  } catch (const rpc::CallError&) {
    yard_ = 0;
  }
  TRpcDialog::SetupWindow();
  if (unit_ == 0 || yard_ == 0) return;
  try {
    // The number of ways is not known beforehand: the loop asks by index until the model answers 0
    // or sends a record of the wrong size. If the server is lost midway, the ways already read
    // stay in the list.
    for (int32_t i = 0;; ++i) {
      HumpTrackReport way{};
      int32_t size = static_cast<int32_t>(sizeof way);
      if (model::rpcgetTrainHillSheet(yard_, i, &size, reinterpret_cast<char*>(&way)) == 0 ||
          size != static_cast<int32_t>(sizeof way))
        break;
      // Every way record is the peer's: its name is cut at its field.
      const std::string name(way.TrackName, strnlen(way.TrackName, sizeof way.TrackName));
      waysBox_->AddString(name.c_str());
      // Maximum and CmOk look the id up by the box's selection index, so the box has to keep its
      // names in the order they were added.
      wayIds_.push_back(qz::Value(way.Object));
    }
  } catch (const rpc::CallError&) {
  }
  if (!wayIds_.empty()) waysBox_->SetSelIndex(0);
  std::vector<TrainElement> elements;
  if (!FetchTrainElements(unit_, elements)) return;
  int32_t direction = snapshot_->direction;
  // A nonzero SG_PE turns the direction round before the end is chosen. Direction 1 then becomes 2
  // and the last element is examined instead of the first.
  if (qz::Value(snapshot_->record.SG_PE) != 0) direction = direction == 1 ? 2 : 1;
  const bool carAtEnd = !elements.empty() && (direction == 1 ? elements.front().kind : elements.back().kind) != 0;
  freeEnd_->EnableWindow(carAtEnd);
  // The box must be checked before Recompute, which reads it to choose between taking and leaving.
  take_->SetCheck(wl::TCheckBox::BF_CHECKED);
  Recompute();
  // The count starts empty, and CmOk reads an empty field as 0.
  count_->SetText("");
}

// Asks the model anew on each call, so the answer follows the way's present load. No selection, an
// unknown way, a failed unit query and a lost server all give 0.
int32_t TTrnManMovingDlg::Maximum() {
  const int selected = waysBox_->IsWindow() ? waysBox_->GetSelIndex() : -1;
  if (selected < 0 || static_cast<size_t>(selected) >= wayIds_.size()) return 0;
  HumpTrackReport way{};
  try {
    if (!FetchWay(wayIds_[static_cast<size_t>(selected)], way)) return 0;
    const bool take = take_->GetCheck() == wl::TCheckBox::BF_CHECKED;
    if (take) return ManeuverMaximum(true, 0, qz::Value(way.Occupied), 0);
    UnitInfoPart info{};
    const recstore::PeRec record = snapshot_->record;
    if (model::rpcgetPeInfo(PePlainNumber(record), static_cast<int32_t>(sizeof info), reinterpret_cast<char*>(&info)) ==
        0)
      return 0;
    return ManeuverMaximum(false, qz::Value(way.Capacity), qz::Value(way.Occupied), qz::Value(info.wagons));
  } catch (const rpc::CallError&) {
    return 0;
  }
}

// Brings the maximum, the label and the state of the count controls into line with the chosen way
// and mode. maximum_ has to be set before Clamp runs, since Clamp compares against it.
void TTrnManMovingDlg::Recompute() {
  if (!IsWindow()) return;
  maximum_ = Maximum();
  label_->SetText("");
  const bool take = take_->GetCheck() == wl::TCheckBox::BF_CHECKED;
  char text[128];
  // With nothing to take, the count is emptied and locked. When leaving cars the field stays open
  // even at a maximum of 0, with the range 0 to 0.
  if (take && maximum_ < 1) {
    count_->SetText("");
    count_->EnableWindow(false);
    arrows_->EnableWindow(false);
    return;
  }
  const std::string format = take ? ResourceText(kTextManeuverTakeMaximum).narrow : std::string("макс. %d");
  std::snprintf(text, sizeof text, format.c_str(), maximum_);
  label_->SetText(text);
  count_->EnableWindow(true);
  arrows_->EnableWindow(true);
  // A full way gives no cars to leave: the range never runs backwards.
  arrows_->SetRange(maximum_ < 1 ? 0 : 1, maximum_);
  Clamp();
}

// Lowers a count that is too high and leaves a low one alone; CmOk raises negative values to 0.
// With a maximum of 35, a typed 120 becomes 35. If the new text raises another change notice, the
// second pass finds the count equal to the maximum and stops.
void TTrnManMovingDlg::Clamp() {
  if (!IsWindow() || !count_->IsWindow()) return;
  const std::string typed = count_->GetText().substr(0, kCountDigits);
  // An empty field is left as it is, so the user can delete the number and type another.
  if (typed.empty()) return;
  const int32_t n = std::atoi(typed.c_str());
  if (n > maximum_) count_->SetText(std::to_string(maximum_).c_str());
}

wl::LRESULT TTrnManMovingDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if ((id == static_cast<unsigned>(kWays) && notifyCode == wl::CBN_SELCHANGE) ||
      (id == static_cast<unsigned>(kTakeFromWay) && notifyCode == wl::BN_CLICKED)) {
    Recompute();
    return 0;
  }
  if (id == static_cast<unsigned>(kFreeEnd) && notifyCode == wl::BN_CLICKED) {
    Recompute();
    return 0;
  }
  if (id == static_cast<unsigned>(kCount) && notifyCode == wl::EN_CHANGE) {
    Clamp();
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TTrnManMovingDlg::CmOk() {
  auto fresh = std::make_unique<UnitSnapshot>();
  fresh->Clear();
  int32_t size = static_cast<int32_t>(sizeof *fresh);
  bool got = false;
  try {
    // The snapshot from the constructor may be old by now, so the unit's state is read again
    // before anything is sent.
    got = GetPeRecordAnywhere(unit_, &size, reinterpret_cast<char*>(fresh.get())) != 0 &&
          size == static_cast<int32_t>(sizeof *fresh);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  if (!got || !fresh->CheckUpDue()) {
    PostMessage(wl::WM_CLOSE);
    return;
  }
  const int selected = waysBox_->GetSelIndex();
  const int32_t way = selected >= 0 && static_cast<size_t>(selected) < wayIds_.size() ? wayIds_[static_cast<size_t>(selected)] : 0;
  const int32_t take = take_->GetCheck() == wl::TCheckBox::BF_CHECKED ? 1 : 0;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. With a maximum of 8, a typed 12 is sent as 8.
  const int32_t count = std::clamp(std::atoi(count_->GetText().substr(0, kCountDigits).c_str()), 0, std::max(maximum_, 0));
  int32_t done = 0;
  try {
    model::rpcdoPeCommand(unit_, take, yard_, way, count, &done);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(GetHandle());
    return;
  }
  // Only a nonzero answer closes the dialog with IDOK, the result CmMovement waits for before it
  // starts the unit. After a refusal the dialog stays open for another try.
  if (done != 0) {
    Destroy(wl::IDOK);
    return;
  }
  wl::MessageBox(GetHandle(), "Невозможно выполнить операцию", "Ошибка", wl::MB_ICONERROR);
}

// Returns a new dialog that has not been run yet, which the caller runs and deletes. If the unit
// already has a window, that one is centred and focused, and the result is null.
TTrnManMovingDlg* OpenManeuverDialog(wl::TWindow* parent, int32_t unitNumber, wl::TWindow* centreIn) {
  // The loop walks a copy, because deleting a dialog removes it from the list itself.
  for (TTrnManMovingDlg* d : std::vector<TTrnManMovingDlg*>(MovingDialogs())) {
    if (d->UnitNumber() != unitNumber) continue;
    if (d->IsWindow()) {
      if (centreIn && centreIn->IsWindow()) {
        const wl::TRect area = centreIn->GetWindowRect();
        const wl::TRect own = d->GetWindowRect();
        // Half the difference in size goes on each side: an area 1000 wide starting at 0 puts a
        // window 400 wide at x 300.
        const int x = area.left + (area.Width() - own.Width()) / 2, y = area.top + (area.Height() - own.Height()) / 2;
        d->MoveWindow(wl::TRect(x, y, x + own.Width(), y + own.Height()));
      }
      d->SetFocus();
      return nullptr;
    }
    // A dialog whose window is gone is forgotten.
    delete d;
  }
  return new TTrnManMovingDlg(parent, unitNumber);
}
