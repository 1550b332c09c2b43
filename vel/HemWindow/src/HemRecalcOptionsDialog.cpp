// The accounting period dialog.
#include "HemWindow/HemRecalcOptionsDialog.h"
#include "platform/local_fields.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecalcRange.h"
#include "Hem/HemSums.h"
#include "Hem/HemTime.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

// Lets the user set the graph's accounting period, either as a work shift or as a free range typed
// into two pickers. The period is held in start_ and end_ and in the pickers while the dialog is
// open, and the graph changes only in Apply. The shift commands compute new bounds and pass them
// to ShowRange, which fills the texts and the pickers alike. UpdateControls then decides which of
// the two pairs is seen. Apply reads the pickers in both modes, so they must follow every change
// of shift.
constexpr unsigned kRecalcOk = 901;
constexpr unsigned kRecalcCancel = 902;
constexpr int kCurrentShift = 101;
constexpr int kPreviousShift = 102;
constexpr int kStartText = 103;
constexpr int kEndText = 104;
constexpr int kStartPicker = 105;
constexpr int kEndPicker = 106;
constexpr int kShiftMode = 110;
constexpr int kOwnRange = 111;
constexpr unsigned kTextLimit = 255;

constexpr time_t kHalfDay = 12 * 3600;
constexpr time_t kMonth = 30 * 86400;

SYSTEMTIME PickerTime(time_t t) { return plat::LocalFields(t); }
time_t MomentOf(const SYSTEMTIME& s) { return plat::MomentOfLocalFields(s); }

// A pack text with exactly five "%d"-like number directives (hour, minute,
// day, month, year) reaches the formatter; any other text shows the fields
// in the built-in form.
std::string EndText(const char* format, const struct tm& t) {
  // A null format becomes an empty string, has no directives and so ends in the built-in form.
  const std::string f = format ? format : "";
  int numbers = 0;
  bool other = false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    size_t j = i + 1;
    // A doubled percent sign prints one and takes no argument, so both characters are skipped.
    if (j < f.size() && f[j] == '%') {
      i = j;
      continue;
    }
    while (j < f.size() && (f[j] == '0' || (f[j] >= '1' && f[j] <= '9'))) ++j;
    // The width digits are already passed, so "%02d" counts as a number. Something like "%s" or a
    // lone percent sign at the end rules the format out, because snprintf would read its arguments
    // wrongly.
    if (j < f.size() && f[j] == 'd')
      ++numbers;
    else
      other = true;
    i = j;
  }
  // "%02d:%02d %02d.%02d.%04d" has five numbers and is used; "%d:%d" has two and gives way to the
  // built-in form.
  const char* use = numbers == 5 && !other ? f.c_str() : "%02d:%02d %02d.%02d.%04d";
  char s[kTextLimit + 1];
  // Months count from 0 and years from 1900 in struct tm. A longer text is cut to 255 characters.
  std::snprintf(s, sizeof s, use, t.tm_hour, t.tm_min, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return s;
}

bool Checked(const wl::TCheckBox* b) { return b->GetCheck() == wl::TCheckBox::BF_CHECKED; }
void Check(wl::TCheckBox* b, bool on) { b->SetCheck(on ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED); }

}  // namespace

DEFINE_RESPONSE_TABLE1(TRecalcOptionsDlg, TRpcDialog,
  wl::EvCommand(kShiftMode, &TRecalcOptionsDlg::ShiftMode),
  wl::EvCommand(kOwnRange, &TRecalcOptionsDlg::UpdateControls),
  wl::EvCommand(kCurrentShift, &TRecalcOptionsDlg::CurrentShift),
  wl::EvCommand(kPreviousShift, &TRecalcOptionsDlg::PreviousShift),
  wl::EvCommand(kRecalcOk, &TRecalcOptionsDlg::Apply),
  wl::EvCommand(kRecalcCancel, &TRecalcOptionsDlg::CmCancel))

TRecalcOptionsDlg::TRecalcOptionsDlg(wl::TWindow* parent, THemGlobal& graph, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module),
      graph_(graph),
      start_(graph.accountFrom),
      end_(graph.accountTo),
      lowest_(graph.earliestMoment - kHalfDay),
      highest_(graph.earliestMoment + kMonth) {
  // The limits set above depend on the graph's earliest moment: for 10 May 06:00 the lowest is 9
  // May 18:00 and the highest, 30 days on, is 9 June 06:00.
  shiftMode_ = new wl::TRadioButton(this, kShiftMode);
  ownRange_ = new wl::TRadioButton(this, kOwnRange);
  current_ = new wl::TRadioButton(this, kCurrentShift);
  previous_ = new wl::TRadioButton(this, kPreviousShift);
  startText_ = new wl::TStatic(this, kStartText, kTextLimit);
  endText_ = new wl::TStatic(this, kEndText, kTextLimit);
  startPicker_ = new wl::TDateTimePicker(this, kStartPicker);
  endPicker_ = new wl::TDateTimePicker(this, kEndPicker);
}

void TRecalcOptionsDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  const bool own = (graph_.options & kHemOwnAccountPeriod) != 0;
  Check(shiftMode_, !own);
  Check(ownRange_, own);
  time_t shiftStart = 0, shiftEnd = 0;
  HemShiftBounds(GameClock::Instance().Now(), shiftStart, shiftEnd, 8);
  const bool isCurrent = start_ == shiftStart && end_ == shiftEnd;
  Check(current_, isCurrent);
  // Whatever range is not exactly the current shift marks the previous one, so one of the two is
  // checked from the start.
  Check(previous_, !isCurrent);
  // Each picker takes its text's place.
  for (auto [picker, text] : {std::pair<wl::TWindow*, wl::TWindow*>{startPicker_, startText_}, {endPicker_, endText_}}) {
    const wl::TRect r = text->GetWindowRect();
    // The text's rectangle is in screen coordinates, while a child window is moved in its parent's
    // client coordinates.
    picker->MoveWindow(wl::TRect(ScreenToClient(r.TopLeft()), r.Size()));
  }
  ShowRange();
  UpdateControls();
  KeepOnScreen();
}

void TRecalcOptionsDlg::ShowRange() {
  struct tm s {}, e {};
  localtime_r(&start_, &s);
  localtime_r(&end_, &e);
  char text[kTextLimit + 1];
  std::snprintf(text, sizeof text, "C    %02d:%02d %02d.%02d.%04d", s.tm_hour, s.tm_min, s.tm_mday, s.tm_mon + 1,
                s.tm_year + 1900);
  startText_->SetText(text);
  endText_->SetText(EndText(ResourceText(kTextHemRecalcEndFormat).narrow, e).c_str());
  // A stored start may lie before lowest_, so the range is widened to hold it. The range is set
  // before the time because the control refuses a time outside its range.
  startPicker_->SetRange(PickerTime(std::min(start_, lowest_)), PickerTime(highest_));
  startPicker_->SetFormat(ResourceText(kTextHemRecalcStartPickerFormat).narrow);
  startPicker_->SetTime(PickerTime(start_));
  // The end picker starts at start_, so an end before the start cannot be picked.
  endPicker_->SetRange(PickerTime(start_), PickerTime(highest_));
  endPicker_->SetFormat(ResourceText(kTextHemRecalcEndPickerFormat).narrow);
  endPicker_->SetTime(PickerTime(end_));
}

// Everything follows from the shift mode button alone. The range is left untouched, so on a change
// to the own range the pickers open with the shift last shown.
void TRecalcOptionsDlg::UpdateControls() {
  const bool shift = Checked(shiftMode_);
  current_->EnableWindow(shift);
  previous_->EnableWindow(shift);
  for (wl::TWindow* w : {static_cast<wl::TWindow*>(startText_), static_cast<wl::TWindow*>(endText_)}) {
    w->EnableWindow(shift);
    w->Show(shift ? wl::SW_SHOW : wl::SW_HIDE);
  }
  for (wl::TWindow* w : {static_cast<wl::TWindow*>(startPicker_), static_cast<wl::TWindow*>(endPicker_)}) {
    w->EnableWindow(!shift);
    w->Show(shift ? wl::SW_HIDE : wl::SW_SHOW);
  }
}

void TRecalcOptionsDlg::TakeShiftOf(time_t moment) { HemShiftBounds(moment, start_, end_, 8); }

void TRecalcOptionsDlg::ShiftMode() {
  // Checking a button from code sends no command, so the current shift is also taken here by hand.
  // An own range entered before is dropped.
  Check(current_, true);
  Check(previous_, false);
  TakeShiftOf(GameClock::Instance().Now());
  ShowRange();
  UpdateControls();
}

void TRecalcOptionsDlg::CurrentShift() {
  TakeShiftOf(GameClock::Instance().Now());
  ShowRange();
}

void TRecalcOptionsDlg::PreviousShift() {
  time_t s = 0, e = 0;
  // Twelve hours back leads to the shift before: at 10:00 the bounds are asked for 22:00 of the
  // day before. They go into locals so that the return below leaves the range as it was.
  HemShiftBounds(GameClock::Instance().Now() - kHalfDay, s, e, 8);
  if (e < lowest_) return;
  start_ = s;
  end_ = e;
  ShowRange();
}

wl::LRESULT TRecalcOptionsDlg::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  // The base handles the message first, and its result stands for everything but a valid change in
  // the start picker.
  const wl::LRESULT result = TRpcDialog::WindowProc(msg, wParam, lParam);
  if (msg != wl::WM_NOTIFY || !lParam) return result;
  const auto* info = reinterpret_cast<const wl::NMHDR*>(lParam);
  if (info->code != wl::DTN_DATETIMECHANGE || info->idFrom != static_cast<uintptr_t>(kStartPicker)) return result;
  const auto* change = reinterpret_cast<const wl::NMDATETIMECHANGE*>(lParam);
  if (change->dwFlags != wl::GDT_VALID) return result;
  // The end follows a start moved past it and never lies before it.
  const time_t start = MomentOf(change->st);
  SYSTEMTIME shown{};
  endPicker_->GetTime(shown);
  // With the end at 12:00, a start moved to 14:00 takes the end to 14:00, while an end at 20:00
  // stays. The end moves before its range is narrowed, so it already lies inside the new limits.
  if (MomentOf(shown) < start) endPicker_->SetTime(change->st);
  endPicker_->SetRange(change->st, PickerTime(highest_));
  return 1;
}

void TRecalcOptionsDlg::Apply() {
  // Only the period bit changes; the graph's other options stay as they are.
  if (Checked(shiftMode_))
    graph_.options &= ~kHemOwnAccountPeriod;
  else
    graph_.options |= kHemOwnAccountPeriod;
  SYSTEMTIME t{};
  // The pickers are the source in both modes, since the start picker's changes are not copied to
  // start_ as they happen.
  startPicker_->GetTime(t);
  start_ = MomentOf(t);
  endPicker_->GetTime(t);
  end_ = MomentOf(t);
  graph_.accountFrom = start_;
  graph_.accountTo = end_;
  // Saving comes after both ends are in the graph, as it is handed the graph and not the dialog's
  // values.
  HemSaveRecalcRange(graph_);
  Destroy(wl::IDOK);
  // The sums are recalculated after the dialog has closed. graph_ is still read here, so this
  // object must outlive Destroy.
  HemRecalcAllSums(graph_, GameClock::Instance().Now());
}

// Nothing needs undoing, because the graph is not written before Apply.
void TRecalcOptionsDlg::CmCancel() { Destroy(wl::IDCANCEL); }
