/*
 * Shows an alarm to the dispatcher and turns the answer into a confirmed event.
 * OpenLgkConfirmation creates the dialog, SetupWindow fills it and starts a count-down, and the
 * button, OK or the deadline leads to Confirm, which completes the dialog's own copy of the record
 * and queues it. The mode decides about the comment: in 1 its controls are hidden, in 2 it may be
 * empty, in 3 it must not be. A modeless dialog deletes itself after Destroy.
 */
#include "Lgk/LgkConfirmation.h"

#include <cstdio>
#include <cstring>

#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/mdi.h"
#include "wl/msgbox.h"

namespace {

constexpr unsigned kCountDownTimer = 1;
constexpr unsigned kCountDownPeriodMs = 100;
constexpr size_t kCommentChars = 1000;
constexpr const char* kDefaultPosition = "ДНЦ";

// Formats a count of seconds as UTC, without a time zone shift: 86400 gives "02.01.70 - 00:00:00".
// Zero and negative values give an empty text.
std::string FormatTime(int32_t value) {
  if (value <= 0) return {};
  const std::time_t t = value;
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%.2d.%.2d.%.2d - %.2d:%.2d:%.2d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

void SetItemText(wl::TDialog& dialog, int id, const std::string& text) {
  if (wl::TWindow* item = dialog.GetDlgItem(id)) item->SetWindowText(text.c_str());
}

void ShowItem(wl::TDialog& dialog, int id, bool show) {
  if (wl::TWindow* item = dialog.GetDlgItem(id)) item->Show(show ? wl::SW_SHOW : wl::SW_HIDE);
}

}  // namespace

// One handler serves both, as a mode shows one button or the other: SetupWindow hides
// kConfirmButton, and HideCommentControls swaps it for OK.
DEFINE_RESPONSE_TABLE1(TLGKConfirmationDlg, wl::TDialog,
                       wl::EvCommand(TLGKConfirmationDlg::kConfirmButton, &TLGKConfirmationDlg::CmConfirm),
                       wl::EvCommand(wl::IDOK, &TLGKConfirmationDlg::CmConfirm));

TLGKConfirmationDlg::TLGKConfirmationDlg(int32_t mode, const LgkEventRecord& record, wl::TWindow* parent)
    : TLGKConfirmationDlg(mode, record, LgkCurrentDispatcher(), parent) {}

TLGKConfirmationDlg::TLGKConfirmationDlg(int32_t mode, const LgkEventRecord& record, const std::string& dispatcher,
                                         wl::TWindow* parent)
    : wl::TDialog(parent, LoadDialogTemplate(nullptr, wl::TResId(kLgkConfirmationDialog), nullptr)),
      mode_(mode),
      record_(record),
      dispatcher_(dispatcher),
      alive_(std::make_shared<bool>(true)) {
  new wl::TEdit(this, kCommentEdit, kCommentChars + 1);
}

// Tells a deletion still queued by Destroy that the object is gone.
TLGKConfirmationDlg::~TLGKConfirmationDlg() { *alive_ = false; }

void TLGKConfirmationDlg::Destroy(int retVal) {
  // Asked before the base class destroys the window, since the answer depends on the window being
  // there.
  const bool modeless = IsWindow() && !IsModal();
  KillTimer(kCountDownTimer);
  wl::TDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  std::shared_ptr<bool> alive = alive_;
  // Deletion is posted because Destroy is called from the dialog's own handlers, which must return
  // first. The lambda holds its own share of the flag, so it can be read after the object has
  // gone.
  wl::PostCall([this, alive] {
    if (*alive) delete this;
  });
}

void TLGKConfirmationDlg::SetupWindow() {
  wl::TDialog::SetupWindow();
  SetItemText(*this, kStationText, FieldText(record_.stationName, sizeof record_.stationName));
  SetItemText(*this, kObjectText, FieldText(record_.objectName, sizeof record_.objectName));
  const int32_t faultType = record_.faultType;
  const char* longName = LgkFaultLongName(faultType);
  SetItemText(*this, kFaultText, longName ? longName : "");
  SetItemText(*this, kEventTimeText, FormatTime(record_.eventTime));
  SetItemText(*this, kAlarmTimeText, FormatTime(record_.alarmTime));

  char position[31] = {};
  ProfileReadString("настройка", "Должность", kDefaultPosition, position, sizeof position);
  position_ = position;
  SetItemText(*this, kPositionText, position_ + ":");

  // With no dispatcher known there is nobody to name, so mode 1 applies whatever the caller asked
  // for.
  if (dispatcher_.empty())
    mode_ = 1;
  else
    SetItemText(*this, kPersonText, dispatcher_);

  ShowItem(*this, kConfirmButton, false);
  if (mode_ == 1) {
    HideCommentControls();
  } else if (record_.presetComment[0] != '\0') {
    if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kCommentEdit)))
      edit->SetText(FieldText(record_.presetComment, sizeof record_.presetComment).c_str());
  }
  deadline_ = std::time(nullptr) + kCountDownSeconds;
  // If the timer can't be set, counting_ stays false, CountDown does nothing and the dialog waits
  // for a button.
  counting_ = SetTimer(kCountDownTimer, kCountDownPeriodMs);
}

// Closes the gap the comment group leaves: with a group 120 high, a button at 200 moves up to 80
// and a dialog 300 high shrinks to 180. Without the group the height is 0 and nothing moves.
void TLGKConfirmationDlg::HideCommentControls() {
  int groupHeight = 0;
  if (wl::TWindow* group = GetDlgItem(kCommentGroup)) {
    const wl::TRect r = group->GetWindowRect();
    groupHeight = r.bottom - r.top;
  }
  for (int id : {kCommentEdit, kCommentGroup, kPersonText, kPositionText}) ShowItem(*this, id, false);
  if (wl::TWindow* button = GetDlgItem(kConfirmButton)) {
    const wl::TRect r = button->GetWindowRect();
    const wl::TPoint topLeft = ScreenToClient({r.left, r.top});
    button->MoveWindow({topLeft.x, topLeft.y - groupHeight, topLeft.x + (r.right - r.left),
                        topLeft.y - groupHeight + (r.bottom - r.top)});
  }
  const wl::TRect frame = GetWindowRect();
  MoveWindow({frame.left, frame.top, frame.right, frame.bottom - groupHeight});
  ShowItem(*this, wl::IDOK, false);
  ShowItem(*this, wl::IDCANCEL, false);
  ShowItem(*this, kConfirmButton, true);
}

// Returns false only when mode 3 finds no comment; nothing is queued then and the dialog must stay
// open.
bool TLGKConfirmationDlg::Confirm() {
  std::string comment;
  if (mode_ == 2 || mode_ == 3) {
    if (auto* edit = dynamic_cast<wl::TEdit*>(GetDlgItem(kCommentEdit))) comment = edit->GetText();
    if (comment.size() > kCommentChars) comment.resize(kCommentChars);
    if (mode_ == 3 && comment.empty()) {
      wl::MessageBox(GetHandle(), "Требуется обязательный коментарий", "Предупреждение", wl::MB_OK | wl::MB_ICONWARNING);
      return false;
    }
  }
  record_.kind = kLgkEventConfirmed;
  record_.confirmationTime = GameClock::Instance().Now();
  std::string person;
  if (wl::TWindow* item = GetDlgItem(kPersonText)) person = item->GetWindowText();
  LgkCopyText(record_.confirmedBy, sizeof record_.confirmedBy, person.c_str());
  LgkCopyText(record_.position, sizeof record_.position, position_.c_str());
  LgkCopyText(record_.comment, sizeof record_.comment, comment.c_str());
  if (LgkEventQueue* queue = LgkEventQueueOfGame()) queue->Push(record_);
  return true;
}

void TLGKConfirmationDlg::CmConfirm() {
  if (Confirm()) Destroy(wl::IDOK);
}

void TLGKConfirmationDlg::EvTimer(unsigned timerId) {
  if (timerId != kCountDownTimer) return wl::TDialog::EvTimer(timerId);
  CountDown(std::time(nullptr));
}

void TLGKConfirmationDlg::CountDown(std::time_t now) {
  if (!counting_ || !IsWindow()) return;
  if (now < deadline_) {
    wl::TWindow* button = GetDlgItem(kConfirmButton);
    if (!button) return;
    std::string text = button->GetWindowText();
    // Cuts off the last count before adding the new one: with 9 seconds left "Text (10)" becomes
    // "Text (9)". Otherwise the counts would pile up.
    if (const size_t cut = text.find(" ("); cut != std::string::npos) text.resize(cut);
    char label[256];
    std::snprintf(label, sizeof label, "%s (%d)", text.c_str(), static_cast<int>(deadline_ - now));
    button->SetWindowText(label);
    return;
  }
  // At the deadline the count-down ends whatever Confirm answers, so that a
  // mandatory comment still missing warns once, not on every tick.
  counting_ = false;
  KillTimer(kCountDownTimer);
  // A refusal leaves the dialog open with no count-down, until the user confirms by button.
  if (Confirm()) Destroy(wl::IDOK);
}

// Don't keep the pointer past the dialog's closing, as the dialog deletes itself then. Null means
// the window could not be created and the object is already deleted.
TLGKConfirmationDlg* OpenLgkConfirmation(int32_t mode, const LgkEventRecord& record) {
  wl::TWindow* parent = nullptr;
  if (wl::TApplication* app = wl::GetApplicationObject())
    if (auto* frame = dynamic_cast<wl::TMDIFrame*>(app->GetMainWindow())) parent = frame->GetClientWindow();
  auto* dialog = new TLGKConfirmationDlg(mode, record, parent);
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  dialog->Show(wl::SW_SHOW);
  return dialog;
}
