// The vertical slider and the small control dialog.
#include <QEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "impl.h"
#include "wl/scrollbar.h"
#include "wl/smallctrldlg.h"

namespace wl {

namespace {
// Null while there is no slider widget; the setters then only store their values, which MakeWidget
// applies later.
QSlider* SliderOf(const TWindow* w) { return qobject_cast<QSlider*>(w->Impl()->widget.data()); }
}  // namespace

TOWLVSlider::TOWLVSlider(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TOWLVSlider::MakeWidget() {
  auto* s = new QSlider(Qt::Vertical, OwnerWidget(GetParent()));
  // The top is the range's start, as the window system's vertical sliders.
  s->setInvertedAppearance(true);
  s->setInvertedControls(true);
  s->setRange(min_, max_);
  s->setTickPosition(QSlider::TicksRight);
  s->setTickInterval(tic_);
  s->setValue(pos_);
  const THandle self = GetHandle();
  // Connected after the initial setValue, so creation sends no message. The handle is looked up at
  // each change instead of keeping a pointer to the object.
  QObject::connect(s, &QSlider::valueChanged, s, [self](int value) {
    auto* me = dynamic_cast<TOWLVSlider*>(GetWindowPtr(self));
    if (!me) return;
    // Stored before the parent is told, because the parent's handler reads GetPosition(). The
    // message itself carries only the low 16 bits of the value.
    me->pos_ = value;
    if (TWindow* parent = me->GetParent())
      parent->SendMessage(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, static_cast<uint16_t>(value)), static_cast<LPARAM>(self));
  });
  Impl()->widget = s;
}

void TOWLVSlider::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  if (QSlider* s = SliderOf(this)) {
    const QSignalBlocker quiet(s);
    s->setRange(min, max);
  }
}

void TOWLVSlider::SetRuler(int ticGap) {
  tic_ = ticGap;
  if (QSlider* s = SliderOf(this)) s->setTickInterval(ticGap);
}

// The position is clamped to the range, which needs min_ <= max_. Signals are blocked so that only
// the user's moves send WM_VSCROLL; otherwise a position set from the edit would come back as a
// slider move.
void TOWLVSlider::SetPosition(int pos) {
  pos_ = std::clamp(pos, min_, max_);
  if (QSlider* s = SliderOf(this)) {
    const QSignalBlocker quiet(s);
    s->setValue(pos_);
  }
}

int TOWLVSlider::GetPosition() const { return pos_; }

// ---------------------------------------------------------------------------

namespace {
// A right press anywhere in the dialog cancels it; a left double click into
// the dialog itself accepts (one into the list accepts through the list's
// notice).
class SmallDialogMouse : public QObject {
 public:
  SmallDialogMouse(THandle dialog, QObject* owner) : QObject(owner), dialog_(dialog) {}
  // Returning true swallows the event, so the widget under the mouse doesn't see the click that
  // answered the dialog.
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* d = dynamic_cast<TSmallCtrlDlg*>(GetWindowPtr(dialog_));
    if (!d) return false;
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
      d->Answer(false);
      return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
        watched == d->Impl()->widget.data()) {
      d->Answer(true);
      return true;
    }
    return false;
  }

 private:
  THandle dialog_;
};
}  // namespace

TSmallCtrlDlg::TSmallCtrlDlg(TWindow* owner, int mode, const TResId& resId, TModule* module)
    : TRpcDialog(owner, resId, module),
      value_(new TEditEx(this, kValueId, 4, module)),
      updown_(new TUpDown(this, kUpDownId, module)),
      list_(new TListBox(this, kListId, module)),
      slider_(new TOWLVSlider(this, kSliderId, module)),
      mode_(mode) {}

// A null caption becomes "?". Mode 1 shows the second caption, every other mode the first.
void TSmallCtrlDlg::SetModeCaptions(const char* correction, const char* choice) {
  captions_[0] = correction ? correction : "?";
  captions_[1] = choice ? choice : "?";
  if (IsWindow()) SetCaption(captions_[mode_ == 1 ? 1 : 0].c_str());
}

// Mode 1 shows the list and hides the other controls; any other mode does the reverse. The OK and
// Cancel buttons are left alone in both. Before the window exists only the mode is stored, and
// SetupWindow calls this again.
void TSmallCtrlDlg::SetMode(int mode) {
  mode_ = mode;
  if (!IsWindow()) return;
  const bool choice = mode == 1;
  for (TWindow* c : Children()) {
    const int id = c->GetId();
    if (id == kOkId || id == kCancelId || id == IDOK || id == IDCANCEL) continue;
    if (id == kListId) c->Show(choice ? SW_SHOW : SW_HIDE);
    else c->Show(choice ? SW_HIDE : SW_SHOW);
  }
  if (choice) list_->SetFocus();
  SetCaption(captions_[choice ? 1 : 0].c_str());
}

// The point is in the owner's client coordinates and is converted to the screen's. Without an
// owner window it is taken as a screen point already.
void TSmallCtrlDlg::MoveTo(const TPoint& ownerClient) {
  const TPoint screen = GetParent() && GetParent()->IsWindow() ? GetParent()->ClientToScreen(ownerClient) : ownerClient;
  placement_.MoveTo(screen.x, screen.y);
  if (IsWindow()) MoveWindow(placement_);
}

// The window is created on the first call and reused later, since answering or closing only hides
// it.
void TSmallCtrlDlg::ShowDialog() {
  if (!IsWindow() && !Create()) return;
  Show(SW_SHOW);
  BringToForeground();
  KeepOnScreen();
  SetFocus();
}

void TSmallCtrlDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  const TRect r = GetWindowRect();
  if (placement_.IsEmpty()) placement_ = r;
  else placement_ = TRect(placement_.left, placement_.top, placement_.left + r.Width(), placement_.top + r.Height());
  MoveWindow(placement_);
  SetMode(mode_);
  // From here on ValueChanged reacts to the edit; change notices that arrive earlier in set-up are
  // ignored.
  ready_ = true;
  slider_->SetRange(0, 2 * kCentre);
  slider_->SetRuler(10);
  slider_->SetPosition(kCentre);
  // The slider stands at the value edit's left edge, 12 pixels above the
  // edit's bottom, keeping its size.
  const TRect edit = ChildRect(value_), s = ChildRect(slider_);
  // With the edit's left at 10 and bottom at 100, a slider of 20 by 60 goes to (10, 28, 30, 88).
  slider_->MoveWindow(TRect(edit.left, edit.bottom - 12 - s.Height(), edit.left + s.Width(), edit.bottom - 12));
  SliderMoved();
  if (QWidget* w = Impl()->widget) {
    auto* mouse = new SmallDialogMouse(GetHandle(), w);
    w->installEventFilter(mouse);
    // Qt delivers a mouse event to the child under the pointer first, so the filter must sit on
    // every child as well as on the dialog.
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(mouse);
  }
}

// strtol accepts a leading sign and stops at the first character that isn't a digit, so "+7" gives
// 7, while an empty text or a lone "-" gives 0.
int TSmallCtrlDlg::Value() const { return static_cast<int>(std::strtol(value_->GetText().c_str(), nullptr, 10)); }

// The slider counts from the top, the value from the centre upwards: position 0 is +kCentre,
// kCentre is 0 and 2 * kCentre is -kCentre. The edit is rewritten only if its number differs,
// which leaves "+7" as it is. The empty text is tested separately because it also reads as 0.
void TSmallCtrlDlg::SliderMoved() {
  const int v = kCentre - slider_->GetPosition();
  if (value_->GetText().empty() || Value() != v) value_->SetText(std::to_string(v).c_str());
}

// Gives a nonzero number its explicit sign and moves the slider to match. An empty text, a zero or
// a lone sign isn't rewritten, so typing can go on.
void TSmallCtrlDlg::ValueChanged() {
  if (!ready_ || rewriting_) return;
  const std::string text = value_->GetText();
  const int v = Value();
  if (!text.empty() && v != 0) {
    char signed_[16];
    std::snprintf(signed_, sizeof signed_, "%+d", v);
    if (text != signed_) {
      int start = 0, end = 0;
      value_->GetSelection(start, end);
      // The flag makes the change notice caused by this SetText return at once.
      rewriting_ = true;
      value_->SetText(signed_);
      rewriting_ = false;
      // A single typed digit gains a sign in front: "7" with the caret at 1 becomes "+7" with the
      // caret at 2. In longer texts the caret keeps its index.
      const int caret = end + (text.size() == 1 ? 1 : 0);
      value_->SetSelection(caret, caret);
    }
  }
  // SetPosition clamps, so a number beyond the slider's range stays in the edit while the slider
  // rests at its end.
  slider_->SetPosition(text.empty() ? kCentre : kCentre - v);
}

// The answer is posted, not sent, so the owner handles it after the current event. The dialog is
// hidden rather than destroyed, so its controls keep their contents for the owner to read.
void TSmallCtrlDlg::Answer(bool accepted) {
  if (GetParent()) GetParent()->PostMessage(kSmallCtrlAnswer, accepted ? 1 : 0, mode_);
  Show(SW_HIDE);
}

LRESULT TSmallCtrlDlg::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Only this dialog's own slider is handled here; other scroll messages go on to the base class.
  if (msg == WM_VSCROLL && GetWindowPtr(static_cast<THandle>(lParam)) == slider_) {
    SliderMoved();
    return 0;
  }
  if (msg == WM_COMMAND) {
    const unsigned id = LoWord(wParam), code = HiWord(wParam);
    if (id == kValueId && code == EN_CHANGE) {
      ValueChanged();
      return 0;
    }
    if (lParam == 0 || code == BN_CLICKED) {
      if (id == kOkId || id == IDOK) {
        Answer(true);
        return 0;
      }
      if (id == kCancelId || id == IDCANCEL) {
        Answer(false);
        return 0;
      }
    }
    if (id == kListId && code == LBN_DBLCLK) {
      Answer(true);
      return 0;
    }
  }
  // Closing from the system menu only hides the dialog.
  if (msg == WM_CLOSE) {
    // Unlike Cancel, this posts no answer to the owner.
    Show(SW_HIDE);
    return 0;
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace wl
