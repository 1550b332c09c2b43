// The warning time dialog.
#include "HemWindow/HemWarningTimeDialog.h"
#include "platform/local_fields.h"

#include <algorithm>
#include <ctime>

#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

constexpr int kStartPicker = 101;
constexpr int kStartLabel = 102;
constexpr int kEndLabel = 103;
constexpr int kEndPicker = 104;
constexpr unsigned kLabelLimit = 50;

constexpr time_t kRangeReach = 4 * 3600;  // either way
constexpr time_t kShortest = 600;      // start and end at least ten minutes apart

// The pickers show local wall-clock fields (the process zone has no offset).
SYSTEMTIME PickerTime(time_t t) { return plat::LocalFields(t); }
time_t MomentOf(const SYSTEMTIME& s) { return plat::MomentOfLocalFields(s); }

}  // namespace

DEFINE_RESPONSE_TABLE1(TEditWarningTimeDlg, TRpcDialog,
  wl::EvCommand(kWarningTimeStored, &TEditWarningTimeDlg::CmOk),
  wl::EvCommand(kWarningTimeCancelled, &TEditWarningTimeDlg::CmCancel))

TEditWarningTimeDlg::TEditWarningTimeDlg(wl::TWindow* parent, HemWarningRecord& record, unsigned resId,
                                         wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), record_(record) {
  // Only the control objects are made here, one for each resource id; their texts, formats, ranges
  // and times follow in SetupWindow.
  startLabel_ = new wl::TStatic(this, kStartLabel, kLabelLimit);
  endLabel_ = new wl::TStatic(this, kEndLabel, kLabelLimit);
  start_ = new wl::TDateTimePicker(this, kStartPicker);
  end_ = new wl::TDateTimePicker(this, kEndPicker);
}

void TEditWarningTimeDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  const bool possession = record_.IsPossessionWindow();
  SetCaption(ResourceText(possession ? kTextHemPossessionTimeCaption : kTextHemWarningTimeCaption).narrow);
  startLabel_->SetText(ResourceText(possession ? kTextHemPossessionStartLabel : kTextHemWarningStartLabel).narrow);
  endLabel_->SetText(ResourceText(possession ? kTextHemPossessionEndLabel : kTextHemWarningEndLabel).narrow);

  const time_t s = record_.start;
  // The open-end mark in either field makes the warning run until cancelled. CmOk repeats this
  // test, so the end picker is read back only when it could be edited here.
  const bool untilCancelled = record_.end == kHemWarningOpenEnd || record_.factualEnd == kHemWarningOpenEnd;
  // The later of the two stored ends is the one shown and the one both ranges are built from; in
  // the open-ended case it goes unused.
  const time_t e = std::max<time_t>(record_.end, record_.factualEnd);
  // Text between single quotes is literal, so a moment reads like 14:05 01.02.2024.
  for (wl::TDateTimePicker* p : {start_, end_}) p->SetFormat("HH':'mm' 'dd'.'MM'.'yyyy");
  if (untilCancelled) {
    // No end to move and no range to form from it: the start keeps its own
    // reach, the end picker shows the start and cannot be changed.
    start_->SetRange(PickerTime(s - kRangeReach), PickerTime(s + kRangeReach));
    start_->SetTime(PickerTime(s));
    end_->SetTime(PickerTime(s));
    end_->EnableWindow(false);
  } else {
    // With a start of 10:00 and an end of 12:00 the start may move from 06:00 to 11:50 and the end
    // from 10:10 to 16:00.
    start_->SetRange(PickerTime(s - kRangeReach), PickerTime(e - kShortest));
    start_->SetTime(PickerTime(s));
    end_->SetRange(PickerTime(s + kShortest), PickerTime(e + kRangeReach));
    end_->SetTime(PickerTime(e));
  }
  KeepOnScreen();
}

void TEditWarningTimeDlg::CmOk() {
  SYSTEMTIME t{};
  start_->GetTime(t);
  const time_t start = MomentOf(t);
  const bool untilCancelled = record_.end == kHemWarningOpenEnd || record_.factualEnd == kHemWarningOpenEnd;
  if (!untilCancelled) {
    // The start is already converted, so t can be used again.
    end_->GetTime(t);
    const time_t end = MomentOf(t);
    record_.end = static_cast<int32_t>(end);
    // A factual end before the new end is cleared to 0, so the picked time is the later one when
    // SetupWindow next compares the two; an equal or later factual end stays.
    if (record_.factualEnd < record_.end) record_.factualEnd = 0;
  }
  record_.start = static_cast<int32_t>(start);
  // The record is filled in before the dialog closes with the command id as its result; CmCancel
  // closes without touching it.
  Destroy(kWarningTimeStored);
}

void TEditWarningTimeDlg::CmCancel() { Destroy(kWarningTimeCancelled); }
