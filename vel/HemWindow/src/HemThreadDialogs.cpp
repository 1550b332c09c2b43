// The mark text dialog and the train-number choice of joins and cuts.
#include "HemWindow/HemThreadDialogs.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Hem/HemGlobal.h"
#include "platform/display_keys.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr int kFlagCheck = 101;
constexpr int kTextEdit = 102;
constexpr int kClear = 904;
constexpr int kCancelButton = 906;
constexpr int kOk = 901;
constexpr unsigned kSmallestTextLimit = 2048;
constexpr int kButtonGap = 2;

// 101 and 102 are also the check box and edit ids of the mark text dialog. The two dialog classes
// have separate response tables, so the same number reaches a different handler in each.
constexpr int kCut1 = 920, kCut2 = 921, kNone = 902, kKeepFirst = 101, kKeepSecond = 102, kCloseChoice = 103;
constexpr int kQuestion = 160;
constexpr int kCutMode = 3;

// The edit's limit: 2048 bytes, or the present block's size when larger.
unsigned CommentLimit(const WarningRecord& record) {
  // A negative size must become 0 before the cast, or -1 would turn into a limit of about four
  // billion. A block of 100 bytes gives 2048, one of 3000 gives 3000.
  return std::max<unsigned>(kSmallestTextLimit, static_cast<unsigned>(std::max(0, WarningCommentSize(record))));
}

// The record's new text block; a store that cannot take it leaves the
// record without text.
void StoreCommentBlock(WarningRecord& record, const std::string& text) {
  // Zero stands for no block and is what gets stored when the allocation throws, so the record
  // then loses its former text too. Only std::bad_alloc is caught; another exception leaves with
  // the record unchanged.
  uint32_t block = 0;
  try {
    block = NewWarningCommentBlock(text);
  } catch (const std::bad_alloc&) {
    LogError("Пометка: нет памяти для текста (%zu байт)", text.size() + 1);
  }
  SetWarningCommentBlock(record, block);
}

}  // namespace

// ---- the mark text dialog ----------------------------------------------------

DEFINE_RESPONSE_TABLE1(TCommentDialog, TRpcDialog,
  wl::EvCommand(kOk, &TCommentDialog::CmOk),
  wl::EvCommand(kCancelButton, &TCommentDialog::CmCancel),
  wl::EvCommand(wl::IDCANCEL, &TCommentDialog::CmCancel),
  wl::EvCommand(kClear, &TCommentDialog::CmClear))

TCommentDialog::TCommentDialog(wl::TWindow* parent, WarningRecord& record, const char* caption)
    : TRpcDialog(parent, wl::TResId(kDialogCommentText)),
      TRegPosSaveWindow("\\CommentDialog"),
      record_(record),
      limit_(CommentLimit(record)) {
  text_ = new wl::TEdit(this, kTextEdit, limit_);
  shown_ = new wl::TCheckBox(this, kFlagCheck);
  if (caption) SetCaption(caption);
}

// Both bases are set up first, since the code after them moves and fills child controls that must
// already exist.
void TCommentDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  // OK and Cancel side by side, centred at the bottom.
  wl::TWindow* ok = ChildWithId(kOk);
  wl::TWindow* cancel = ChildWithId(kCancelButton);
  if (ok && cancel) {
    const wl::TRect client = GetClientRect();
    wl::TRect a = ok->GetWindowRect(), b = cancel->GetWindowRect();
    const wl::TPoint at = ScreenToClient({a.left, a.top}), bt = ScreenToClient({b.left, b.top});
    // Only the horizontal place is computed; each button keeps its own height and vertical
    // position. With a client width of 300 and two buttons of 80, left is (300 - 162) / 2 = 69, so
    // OK spans 69 to 149 and Cancel 151 to 231.
    const int left = (client.Width() - (a.Width() + b.Width() + kButtonGap)) / 2;
    ok->MoveWindow({left, at.y, left + a.Width(), at.y + a.Height()});
    cancel->MoveWindow(
        {left + a.Width() + kButtonGap, bt.y, left + a.Width() + kButtonGap + b.Width(), bt.y + b.Height()});
  }
  text_->SetText(WarningHasComment(record_) ? WarningCommentText(record_).c_str() : "");
  shown_->SetCheck((record_.Flags & kWarningTextShown) ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  text_->SetFocus();
  // Only a record whose warning is in force at a place of the polygon takes
  // a text, and only where this workstation may handle that place.
  const bool editable = WarningIsActiveOnSpan(record_) && WarningWithinRights(record_);
  text_->EnableWindow(editable);
  shown_->EnableWindow(editable);
}

// The confirming and cancelling handlers both close through here. The position-saving base goes
// first, while the window still exists, and TRpcDialog::Destroy comes last with the result code.
void TCommentDialog::Destroy(int retVal) {
  TRegPosSaveWindow::Destroy(retVal);
  // The layout a text field switched to for Russian input goes back.
  plat::RestoreKeyboardLayout();
  TRpcDialog::Destroy(retVal);
}

void TCommentDialog::CmOk() {
  const std::string text = text_->GetText();
  if (text.empty()) {
    const int answer = wl::MessageBox(GetHandle(), "Отсутствует текст пометки. Сохранить без ввода текста?",
                                      ResourceText(kTextHemCommentEmptyCaption).narrow,
                                      wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST);
    // Any answer but Yes returns to the open dialog with record_ untouched, so the user can still
    // type a text.
    if (answer != wl::IDYES) return;
    StoreCommentBlock(record_, std::string());
    Destroy(kCommentStored);
    return;
  }
  // The text and the flag are written only here, at confirmation. Until then the edits live in the
  // controls alone, and the other bits of Flags are kept.
  StoreCommentBlock(record_, text);
  if (shown_->GetCheck() == wl::TCheckBox::BF_CHECKED)
    record_.Flags |= kWarningTextShown;
  else
    record_.Flags &= ~kWarningTextShown;
  Destroy(kCommentStored);
}

void TCommentDialog::CmCancel() { Destroy(kCommentCancelled); }

// Clears the edit, not the record: Cancel afterwards keeps the stored text, while OK finds an
// empty edit and asks before storing.
void TCommentDialog::CmClear() {
  text_->SetText("");
  text_->SetFocus();
}

// ---- the dialog placed beside a part of the graph ------------------------------

THemCorrectPosDialog::THemCorrectPosDialog(wl::TWindow* parent, THemGlobal& graph, int32_t value,
                                           const wl::TRect& avoid, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), graph_(graph), value_(value), avoid_(avoid) {}

// With atX true, x is taken as given and y is centred on r; otherwise y is given and x is centred.
// For r.top 100, height 40 and a window 100 high, y is 100 - 30 = 70. The far edge is checked
// last, so a window larger than s lines up with its bottom or right edge and sticks out at the
// other side.
wl::TPoint THemCorrectPosDialog::PlaceBeside(const wl::TRect& r, const wl::TSize& size, const wl::TRect& s, int x,
                                             int y, bool atX) {
  const int w = size.cx, h = size.cy;
  if (atX) {
    y = std::max(r.top + (r.Height() - h) / 2, s.top);
    if (y + h > s.bottom) y = s.bottom - h;
  } else {
    x = std::max(r.left + (r.Width() - w) / 2, s.left);
    if (x + w >= s.right) x = s.right - w;
  }
  return {x, y};
}

// Tries right, below, above and left of r, in that order, with a gap of 5. Only the side itself is
// tested for room; PlaceBeside corrects the other axis. For r.right 750, a width of 200 and
// s.right 900, the right side needs 955 and fails, so below is tried next.
wl::TPoint THemCorrectPosDialog::ChoosePlace(const wl::TRect& r, const wl::TSize& size, const wl::TRect& s,
                                             wl::TPoint mouse) {
  // An empty r means there is nothing visible to avoid, so the window goes near the mouse. This
  // place is not held inside s here; SetupWindow checks that afterwards.
  if (r.IsEmpty()) return {mouse.x + 10, mouse.y + 10};
  const int w = size.cx, h = size.cy;
  if (r.right + w + 5 <= s.right) return PlaceBeside(r, size, s, r.right + 5, 0, true);
  if (r.bottom + h + 5 <= s.bottom) return PlaceBeside(r, size, s, 0, r.bottom + 5, false);
  if (r.top - h - 5 >= s.top) return PlaceBeside(r, size, s, 0, r.top - h - 5, false);
  if (r.left - w - 5 >= s.left) return PlaceBeside(r, size, s, r.left - w - 5, 0, true);
  // No side has room: the window covers r, with their bottom right corners together.
  return {r.right - w, r.bottom - h};
}

// The constructor receives avoid_ in the parent's client coordinates, and this method replaces it
// with the clipped screen rectangle. It must therefore run once per window: a second pass would
// convert coordinates already converted. Without a parent, the place from the base set-up stays.
void THemCorrectPosDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  wl::TWindow* parent = GetParent();
  const wl::TRect own = GetWindowRect();
  if (!parent) return;
  // The rectangle to avoid, clipped to the parent's client area, in screen
  // coordinates.
  wl::TRect r = avoid_ & parent->GetClientRect();
  if (!r.IsEmpty()) {
    const wl::TPoint tl = parent->ClientToScreen({r.left, r.top});
    r = {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
  }
  avoid_ = r;
  const wl::TRect s = parent->GetWindowRect();
  position_ = ChoosePlace(r, own.Size(), s, ScreenFacts().CursorPos());
  wl::TRect placed{position_.x, position_.y, position_.x + own.Width(), position_.y + own.Height()};
  const wl::TRect inside = placed & s;
  if (inside.IsEmpty()) return;  // the place the base set-up gave
  // A window even partly outside the parent is not nudged back in but moved whole to 10 units from
  // the parent's top left corner. FitWindowToDesktop gets the last word on the rectangle.
  if (inside.Height() < placed.Height() || inside.Width() < placed.Width())
    placed = {s.left + 10, s.top + 10, s.left + 10 + own.Width(), s.top + 10 + own.Height()};
  FitWindowToDesktop(this, &placed);
}

// ---- the train-number choice -------------------------------------------------

DEFINE_RESPONSE_TABLE1(TCombineThreadsDialog, THemCorrectPosDialog,
  wl::EvCommand(kCut1, &TCombineThreadsDialog::Cm920),
  wl::EvCommand(kCut2, &TCombineThreadsDialog::Cm921),
  wl::EvCommand(kNone, &TCombineThreadsDialog::CmCancel),
  wl::EvCommand(wl::IDCANCEL, &TCombineThreadsDialog::CmCancel),
  wl::EvCommand(kCloseChoice, &TCombineThreadsDialog::CmCancel),
  wl::EvCommand(kKeepFirst, &TCombineThreadsDialog::CmFirst),
  wl::EvCommand(kKeepSecond, &TCombineThreadsDialog::CmSecond))

TCombineThreadsDialog::TCombineThreadsDialog(THemGlobal& graph, int32_t mode, int32_t first, int32_t second,
                                             const wl::TRect& avoid, wl::TWindow* parent, unsigned resId,
                                             wl::TModule* module)
    : THemCorrectPosDialog(parent, graph, mode, avoid, resId, module),
      first_(first),
      second_(second) {}

// One template serves both questions: value_ carries the mode, 3 shows the cut buttons, and every
// other value shows the join buttons. Missing controls are skipped.
void TCombineThreadsDialog::SetupWindow() {
  THemCorrectPosDialog::SetupWindow();
  const bool cut = value_ == kCutMode;
  SetCaption(ResourceText(cut ? kTextHemCutChoiceCaption : kTextHemJoinChoiceCaption).narrow);
  if (wl::TWindow* q = ChildWithId(kQuestion))
    q->SetCaption(ResourceText(cut ? kTextHemCutChoiceQuestion : kTextHemJoinChoiceQuestion).narrow);
  for (int id : {kCut1, kCut2, kNone})
    if (wl::TWindow* b = ChildWithId(id)) b->Show(cut ? wl::SW_SHOW : wl::SW_HIDE);
  for (int id : {kKeepFirst, kKeepSecond, kCloseChoice})
    if (wl::TWindow* b = ChildWithId(id)) b->Show(cut ? wl::SW_HIDE : wl::SW_SHOW);
  if (!cut) {
    // The label needs at most 16 bytes even with a three-byte sign: the sign, a blank, 11
    // characters of a 32-bit number and the terminator.
    char label[32];
    std::snprintf(label, sizeof label, "№ %d", int(first_));
    if (wl::TWindow* b = ChildWithId(kKeepFirst)) b->SetCaption(label);
    std::snprintf(label, sizeof label, "№ %d", int(second_));
    if (wl::TWindow* b = ChildWithId(kKeepSecond)) b->SetCaption(label);
  }
}

// ---- the question before a thread operation --------------------------------

namespace {
constexpr int kQuestionText = 160;
// The question texts must keep consecutive ids in mode order, because QuestionText adds the mode
// to this one.
constexpr uint32_t kFirstQuestionText = kTextHemKeepEditQuestion;  // mode 0, the others follow
constexpr int32_t kLastQuestionMode = 6;
}  // namespace

TEditQuestionDialog::TEditQuestionDialog(THemGlobal& graph, int32_t mode, const wl::TRect& avoid, wl::TWindow* parent,
                                         unsigned resId, wl::TModule* module)
    : THemCorrectPosDialog(parent, graph, mode, avoid, resId, module) {}

// Mode 2 gives the third text; -1 and 7 give 0, which Execute takes as unknown.
uint32_t TEditQuestionDialog::QuestionText(int32_t mode) {
  return mode >= 0 && mode <= kLastQuestionMode ? kFirstQuestionText + uint32_t(mode) : 0;
}

// The mode is checked before any window opens, so SetupWindow, when reached from here, always has
// a text id to show.
int TEditQuestionDialog::Execute() {
  if (QuestionText(value_) == 0) {
    // An unknown question must not let the operation go on.
    LogError("Vel\\EdQstDlg: вопрос %d неизвестен", int(value_));
    return wl::IDCANCEL;
  }
  return THemCorrectPosDialog::Execute();
}

void TEditQuestionDialog::SetupWindow() {
  THemCorrectPosDialog::SetupWindow();
  if (wl::TWindow* q = ChildWithId(kQuestionText)) q->SetCaption(ResourceText(QuestionText(value_)).narrow);
}

// `avoid` is in client coordinates of graphWindow, the dialog's parent. Every result other than
// IDOK is folded into IDCANCEL, so a caller needs to test only one value.
int HemAskQuestion(THemGlobal& graph, int32_t mode, const wl::TRect& avoid) {
  TEditQuestionDialog dialog(graph, mode, avoid, graph.graphWindow);
  return dialog.Execute() == wl::IDOK ? wl::IDOK : wl::IDCANCEL;
}
