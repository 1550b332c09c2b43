// TWindow: creation and destruction of the screen object, the message
// handling, timers, geometry and state; the widgets that forward the
// toolkit's events to the windows.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QPixmap>
#include <QGroupBox>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>

#include <algorithm>

#include "impl.h"
#include "wl/activation.h"
#include "wl/langpack.h"
#include "wl/tooltip.h"

namespace wl {

// Carries a message-driven window model on the toolkit's widgets. A TWindow has a handle and a
// widget from Create until DestroyScreenObject; its window or dialog widget keeps the handle, not
// a pointer, and turns events into messages sent to it. WindowProc looks each message up in the
// response table and leaves the rest to EvCommand or DefaultProcessing. Parents create their
// children during SetupWindow and delete them in the destructor. While there is no widget, Attr
// and the title hold the state that Create later applies.
TRect TRect::operator&(const TRect& o) const {
  TRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
  if (r.IsEmpty()) return TRect();
  return r;
}

TResId::TResId(const char* name) {
  std::string s = name ? name : "";
  // The length limit comes before the conversion, so that std::stoul cannot overflow. "201"
  // becomes the number 201, while "70000" has five digits but is over 65535 and stays a name. An
  // empty or null name becomes "#".
  bool digits = !s.empty() && s.size() < 6 && s.find_first_not_of("0123456789") == std::string::npos;
  if (digits && std::stoul(s) < 65536) {
    id_ = static_cast<unsigned>(std::stoul(s));
  } else {
    name_ = s.empty() ? std::string("#") : s;
  }
}

// ---------------------------------------------------------------------------
// Widgets of windows

TWindowWidget::TWindowWidget(TWindow* owner, QWidget* parent) : QWidget(parent), handle_(owner->GetHandle()) {
  // A window clicked takes the keyboard, as the system's windows do.
  setFocusPolicy(Qt::ClickFocus);
}

void TWindowWidget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  TWindow* w = GetWindowPtr(handle_);
  if (w && w->PaintsEachUpdateRect()) {
    const QRegion& region = e->region();
    const QRect bounds = region.boundingRect();
    // Each rectangle on its own when they cover well under the bounds;
    // painting many small ones would cost more than the bounds once.
    constexpr int kMostRects = 32;
    if (region.rectCount() > 1 && region.rectCount() <= kMostRects) {
      // Adds up the pixels that really need painting. Two squares of 20 by 20 in bounds of 100 by
      // 100 give 800; twice that is below 10000, so each is painted on its own.
      int64_t area = 0;
      for (const QRect& r : region) area += int64_t{r.width()} * r.height();
      if (area * 2 < int64_t{bounds.width()} * bounds.height()) {
        for (const QRect& r : region) PaintThrough(handle_, p, r);
        return;
      }
    }
  }
  PaintThrough(handle_, p, e->rect());
}

void TWindowWidget::resizeEvent(QResizeEvent*) {
  // Width goes into the low and height into the high 16 bits, the layout that DefaultProcessing
  // takes apart again for EvSize.
  SendMessage(handle_, WM_SIZE, 0, static_cast<LPARAM>((width() & 0xFFFF) | ((height() & 0xFFFF) << 16)));
}

void TWindowWidget::closeEvent(QCloseEvent* e) {
  e->ignore();  // the window decides, and destroys itself
  SendMessage(handle_, WM_CLOSE);
}

namespace {

WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// step: 0 down, 1 up, 2 double click.
void SendMouseMessage(THandle handle, QMouseEvent* e, int step) {
  uint32_t base = 0;
  if (e->button() == Qt::RightButton) base = WM_RBUTTONDOWN;
  else if (e->button() == Qt::MiddleButton) base = WM_MBUTTONDOWN;
  else if (e->button() == Qt::LeftButton) base = WM_LBUTTONDOWN;
  // Other buttons have no message here and are dropped.
  if (base == 0) return;
  const QPoint p = e->position().toPoint();
  // Adding the step relies on the down, up and double click messages of a button having
  // consecutive numbers. The flags come from the buttons still held after the event, so a release
  // does not list the button just let go.
  SendMessage(handle, base + static_cast<uint32_t>(step), MouseKeyFlags(e->buttons(), e->modifiers()),
              static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
}

}  // namespace

// The text of the tip last shown, with plain line breaks and before any markup is added. It is
// empty when the last request brought no text.
std::string& ShownWindowTip() {
  static std::string shown;
  return shown;
}

void TWindowWidget::keyPressEvent(QKeyEvent* e) {
  const unsigned key = VirtualKeyOfToolkitKey(e->key());
  // A key pressed with Alt is a system key, with the context bit (29).
  if (key != 0 && (e->modifiers() & Qt::AltModifier)) SendMessage(handle_, WM_SYSKEYDOWN, key, LPARAM(1) | LPARAM(1) << 29);
  else if (key != 0) SendMessage(handle_, WM_KEYDOWN, key, 1);
  // The key message goes first and the character second, as the window may act on either. Only a
  // text of exactly one byte in the code page counts as a character.
  const std::string typed = ToCp(e->text());
  if (typed.size() == 1) SendMessage(handle_, WM_CHAR, static_cast<unsigned char>(typed[0]), 1);
  // An event that led to neither message is left to the toolkit, whose default ignores it so that
  // the parent widget can have it.
  if (key == 0 && typed.size() != 1) QWidget::keyPressEvent(e);
}

bool TWindowWidget::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  auto* he = static_cast<QHelpEvent*>(e);
  TWindow* w = GetWindowPtr(handle_);
  // The window is asked anew for each tip event, with the mouse position, so the text can depend
  // on the place pointed at.
  const std::string text = w ? RequestWindowTip(*w, TPoint(he->pos().x(), he->pos().y())) : std::string();
  if (text.empty()) {
    ShownWindowTip().clear();
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  QString lines = FromCp(text);
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  ShownWindowTip() = lines.toStdString();
  // Plain text wrapped at the tip's width: a rich text label wraps.
  QString shown = lines.toHtmlEscaped();
  shown.replace(QLatin1String("\n"), QLatin1String("<br>"));
  QToolTip::showText(he->globalPos(),
                     QStringLiteral("<p style='white-space:pre-wrap; max-width:%1px'>").arg(kWindowTipMaxWidth) + shown,
                     this);
  return true;
}

// The request lives on the stack and the handler writes its answer into it, so the message has to
// be sent and not posted. A window that does not handle it leaves the text empty.
std::string RequestWindowTip(TWindow& window, TPoint point) {
  TWindowTipRequest request;
  request.hdr.hwndFrom = window.GetHandle();
  request.hdr.idFrom = kWindowTipTool;
  request.hdr.code = TTN_NEEDTEXT;
  request.point = point;
  window.SendMessage(WM_NOTIFY, kWindowTipTool, reinterpret_cast<LPARAM>(&request));
  return request.text;
}

void TWindowWidget::mousePressEvent(QMouseEvent* e) { SendMouseMessage(handle_, e, 0); }
void TWindowWidget::mouseReleaseEvent(QMouseEvent* e) { SendMouseMessage(handle_, e, 1); }
void TWindowWidget::mouseDoubleClickEvent(QMouseEvent* e) { SendMouseMessage(handle_, e, 2); }

// Reports only whether the key is down now, in the top bit, so a pressed key gives a negative
// number. Keys other than the five listed read as up.
short GetAsyncKeyState(int virtualKey) {
  bool down = false;
  switch (virtualKey) {
    case VK_LBUTTON: down = QGuiApplication::mouseButtons() & Qt::LeftButton; break;
    case VK_RBUTTON: down = QGuiApplication::mouseButtons() & Qt::RightButton; break;
    case VK_MBUTTON: down = QGuiApplication::mouseButtons() & Qt::MiddleButton; break;
    case VK_SHIFT: down = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; break;
    case VK_CONTROL: down = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; break;
    default: break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}

namespace {

// WM_ACTIVATE (wl/activation.h). The toolkit names the newly active window
// when the change is made, so the window losing the activation learns who
// took it; the one gaining it is not told who lost it.
void SendActivation(THandle handle, bool active, bool minimised) {
  THandle other = kNoHandle;
  if (!active)
    if (TWindow* to = WindowOfWidget(QApplication::activeWindow())) other = to->GetHandle();
  SendMessage(handle, WM_ACTIVATE, MakeWParam(static_cast<uint16_t>(active ? WA_ACTIVE : WA_INACTIVE), minimised ? 1 : 0),
              static_cast<LPARAM>(other));
}

}  // namespace

TDialogWidget::TDialogWidget(TWindow* owner, QWidget* parent) : QDialog(parent), handle_(owner->GetHandle()) {
  // A dialog hears the mouse moving over it without a button held.
  setMouseTracking(true);
  // ... and the program gaining or losing the activation (WM_ACTIVATEAPP).
  const THandle h = handle_;
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [h](Qt::ApplicationState state) {
    SendMessage(h, WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0, 0);
  });
}

bool TDialogWidget::event(QEvent* e) {
  // A control hears the moves too, so that those it does not take come up
  // to the dialog (the toolkit drops a move over a control that does not
  // track the mouse).
  if (e->type() == QEvent::ChildPolished)
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child())) child->setMouseTracking(true);
  if (e->type() == QEvent::ActivationChange) SendActivation(handle_, isActiveWindow(), isMinimized());
  return QDialog::event(e);
}

void TDialogWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  SendMessage(handle_, WM_MOUSEMOVE, MouseKeyFlags(e->buttons(), e->modifiers()),
              static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
  QDialog::mouseMoveEvent(e);
}

// The toolkit calls this for the Escape key, among others. Sending the cancel command instead of
// hiding the dialog leaves the decision to the window's own handler.
void TDialogWidget::reject() { SendMessage(handle_, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0); }

void TDialogWidget::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  QPainter p(this);
  PaintThrough(handle_, p, e->rect());
}

void TDialogWidget::resizeEvent(QResizeEvent*) {
  SendMessage(handle_, WM_SIZE, 0, static_cast<LPARAM>((width() & 0xFFFF) | ((height() & 0xFFFF) << 16)));
}

void TDialogWidget::closeEvent(QCloseEvent* e) {
  // The toolkit must not close the widget itself; as with reject, the cancel command goes to the
  // window and decides what happens.
  e->ignore();
  SendMessage(handle_, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
}

// The window is looked up at paint time, because a paint event can still arrive after the handle
// was removed; nothing is drawn then.
void PaintThrough(THandle handle, QPainter& painter, const QRect& rect) {
  TWindow* w = GetWindowPtr(handle);
  if (!w) return;
  auto dc = MakePainterDC(painter);
  TRect r = FromQRect(rect);
  w->Paint(*dc, true, r);
}


// ---------------------------------------------------------------------------
// TWindow

TWindow::TWindow() : impl_(std::make_unique<TWindowImpl>()) {}

TWindow::TWindow(TWindow* parent, const char* title, TModule* module) : impl_(std::make_unique<TWindowImpl>()) {
  Init(parent, title, module);
}

void TWindow::Init(TWindow* parent, const char* title, TModule* module) {
  if (title) title_ = title;
  module_ = module;
  // Joins the parent's list of children, and with that the parent becomes responsible for deleting
  // this window.
  SetParent(parent);
  Attr.Style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
}

TWindow::~TWindow() {
  // Derived parts are already gone here, so the CleanupWindow reached from this call is TWindow's
  // own empty one. A class that needs its own version must have the screen object destroyed
  // earlier.
  DestroyScreenObject();
  // Children are deleted with their parent; each unlinks itself first.
  while (!children_.empty()) delete children_.back();
  SetParent(nullptr);
}

// Changes only the lists of children and the parent pointer. An existing widget stays where it is;
// the parent counts for the widget when it is created.
void TWindow::SetParent(TWindow* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
}

const TResponseTable* TWindow::StaticResponseTable() {
  static const TResponseTable table{{}, {}};
  return &table;
}
const TResponseTable* TWindow::GetResponseTable() const { return StaticResponseTable(); }
bool TWindow::Find(TEventInfo& ev) { return FindInTable(GetResponseTable(), ev); }

TApplication* TWindow::GetApplication() const { return GetApplicationObject(); }

TWindow* TWindow::ChildWithId(int id) const {
  for (TWindow* c : children_)
    if (c->Attr.Id == id) return c;
  return nullptr;
}

void TWindow::RegisterHandle() { handle_ = AddWindowHandle(this, !(Attr.Style & WS_CHILD)); }

// A TTempWindow has no widget of its own, so the window behind its handle is used. A null result
// means that the new widget gets no parent.
QWidget* OwnerWidget(const TWindow* parent) {
  if (!parent) return nullptr;
  if (auto* temp = dynamic_cast<const TTempWindow*>(parent)) {
    TWindow* w = GetWindowPtr(temp->Wrapped());
    return w ? w->Impl()->widget.data() : nullptr;
  }
  return parent->IsWindow() ? parent->Impl()->widget.data() : nullptr;
}

TRect ChildRect(const TWindow* child) {
  QWidget* w = child ? child->Impl()->widget.data() : nullptr;
  return w ? FromQRect(w->geometry()) : TRect();
}

TWindow* RealWindow(TWindow* w) {
  if (auto* temp = dynamic_cast<TTempWindow*>(w)) return GetWindowPtr(temp->Wrapped());
  return w;
}

void TWindow::CreateScreenObject() {
  QWidget* parentWidget = OwnerWidget(parent_);
  // WS_CHILD alone is not enough: without a parent widget the window is created as one without an
  // owner.
  bool child = (Attr.Style & WS_CHILD) && parentWidget;
  auto* w = new TWindowWidget(this, child ? parentWidget : nullptr);
  // The toolkit then no longer clears the background, so such a window has to paint every pixel it
  // is asked for.
  if (PaintsWholeUpdateRect()) w->setAttribute(Qt::WA_OpaquePaintEvent);
  if (!child && parentWidget) {
    // An owned top-level window: kept above its owner.
    w->setParent(parentWidget, Qt::Window);
  }
  impl_->widget = w;
}

bool TWindow::Create() {
  if (IsWindow()) return true;
  EnsureToolkit();
  // The handle must exist before the widget, whose constructor copies it and sends its events
  // there.
  RegisterHandle();
  CreateScreenObject();
  QWidget* w = impl_->widget;
  if (!w) {
    DestroyScreenObject();
    return false;
  }
  TagWidget(w, handle_);
  bool child = Attr.Style & WS_CHILD;
  if (child) {
    // A child with neither width nor height keeps the toolkit's geometry, and its position is not
    // applied either.
    if (Attr.W > 0 || Attr.H > 0) w->setGeometry(Attr.X, Attr.Y, Attr.W, Attr.H);
  } else {
    Qt::WindowFlags f = w->windowFlags() | Qt::Window;
    if (Attr.ExStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (Attr.ExStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (!(Attr.Style & WS_CAPTION)) f |= Qt::FramelessWindowHint;
    // The flags are complete before the size, the position and the window's native handle, as
    // changing them later would make the toolkit create the native window again.
    w->setWindowFlags(f);
    if (Attr.W > 0 && Attr.H > 0) w->resize(Attr.W, Attr.H);
    w->move(Attr.X, Attr.Y);
    if (impl_->modal) w->setWindowModality(Qt::ApplicationModal);
    // The platform window exists from here on, so that the frame counts in
    // the window rectangle already during set-up.
    w->winId();
  }
  if (!title_.empty() && !child) w->setWindowTitle(FromCp(title_));
  if (Attr.Style & WS_DISABLED) w->setEnabled(false);
  // Children are created in here, when the parent's widget and handle are ready for them.
  SetupWindow();
  if (!IsWindow()) return false;  // destroyed during set-up
  // A modal window is left for Execute to show. The widget is read again through impl_, since
  // set-up ran foreign code after the local pointer was taken.
  if ((Attr.Style & WS_VISIBLE) && !impl_->modal) impl_->widget->show();
  return true;
}

void TWindow::CreateChildren() {
  // Goes by index because creating a child may add further children, and a growing vector would
  // invalidate iterators. Children added on the way are created too.
  for (size_t i = 0; i < children_.size(); ++i) {
    TWindow* c = children_[i];
    if (!c->IsWindow()) c->Create();
  }
}

void TWindow::SetupWindow() { CreateChildren(); }
void TWindow::CleanupWindow() {}

int TWindow::Execute() {
  // Set before Create, which then gives the window its modality and does not show it.
  impl_->modal = true;
  impl_->result = 0;
  // Only a failed creation gives -1 here; the flag is taken back so that a later Create shows the
  // window normally.
  if (!IsWindow() && !Create()) {
    impl_->modal = false;
    return -1;
  }
  QPointer<QWidget> w = impl_->widget;
  w->setWindowModality(Qt::ApplicationModal);
  w->show();
  QEventLoop loop;
  impl_->loop = &loop;
  if (hooks::modalShown) {
    THandle h = handle_;
    // The hook runs from inside the loop, after the window is shown, and looks the window up again
    // in case it has been destroyed meanwhile.
    QTimer::singleShot(0, &loop, [h] {
      if (TWindow* self = GetWindowPtr(h)) hooks::modalShown(*self);
    });
  }
  // Showing the window can already destroy it, and a loop started after that would have nobody to
  // end it. Destroy ends the loop through impl_->loop. The object itself must outlive this call,
  // as the result is read from it afterwards.
  if (IsWindow()) loop.exec();
  impl_->loop = nullptr;
  impl_->modal = false;
  return impl_->result;
}

void TWindow::DestroyScreenObject() {
  // The flag stops a second run when CleanupWindow or a child leads back here.
  if (!IsWindow() || impl_->destroying) return;
  impl_->destroying = true;
  // Children go first, while this window's flag is set; that tells them to leave their widgets to
  // the parent's widget.
  for (TWindow* c : children_) c->DestroyScreenObject();
  // Called while the handle and the widget still exist, so an override can still read its
  // controls.
  CleanupWindow();
  for (auto& t : impl_->timers) {
    t.second->stop();
    t.second->deleteLater();  // may be the timer whose tick is running
  }
  impl_->timers.clear();
  RemoveWindowHandle(handle_);
  if (QWidget* w = impl_->widget) {
    w->setProperty(WL_TAG("Handle"), QVariant());
    // A child widget is deleted together with its parent's widget. It is deleted separately only
    // when the child goes alone, and a top-level one always is.
    if (!(Attr.Style & WS_CHILD) || !parent_ || !parent_->impl_->destroying) {
      // Deleted later: the call may come from inside one of its own events.
      w->hide();
      w->deleteLater();
    }
  }
  impl_->widget = nullptr;
  // With no handle and no widget the object is back in the state before Create, which may be
  // called again.
  handle_ = kNoHandle;
  impl_->destroying = false;
}

void TWindow::Destroy(int retVal) {
  impl_->result = retVal;
  // Leaving the loop is only requested here; Execute goes on once control is back in the loop, and
  // by then the screen object is gone.
  if (impl_->loop) impl_->loop->exit(retVal);
  DestroyScreenObject();
}

bool TWindow::CanClose() {
  // The first child that refuses keeps the whole window open. Destroy does not ask, so CloseWindow
  // is the way that respects a refusal.
  for (TWindow* c : children_)
    if (c->IsWindow() && !c->CanClose()) return false;
  return true;
}

void TWindow::CloseWindow(int retVal) {
  if (CanClose()) Destroy(retVal);
}

bool TWindow::IdleAction(long idleCount) {
  bool more = false;
  // The operator |= always evaluates the call, so each child gets its idle time even after another
  // one has asked for more.
  for (size_t i = 0; i < children_.size(); ++i) more |= children_[i]->IdleAction(idleCount);
  return more;
}

bool TWindow::SetToolTipUtf8(const std::string& text) {
  QWidget* w = impl_->widget;
  if (!w) return false;
  w->setToolTip(FromUtf8(text));
  return true;
}

bool TWindow::SetToolTip(const std::string& text) {
  QWidget* w = impl_->widget;
  if (!w) return false;
  w->setToolTip(FromCp(text));
  return true;
}

void TWindow::Paint(TDC&, bool, TRect&) {}
void TWindow::EvTimer(unsigned) {}
void TWindow::EvSize(unsigned, const TSize&) {}
void TWindow::EvEnterIdle(unsigned, THandle) {}

void TWindow::EvCommandEnable(TCommandEnabler& ce) {
  TEventInfo ev{TResponseEntry::CommandEnable, WM_COMMAND, ce.GetId(), 0, nullptr};
  if (Find(ev)) ev.entry->enabler(*this, ce);
}

LRESULT TWindow::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // Clicks and notifications of controls stay with the control's parent.
  if (control != kNoHandle) return 0;
  // A command not handled by a child climbs to the parent's WindowProc, with the control handle
  // left at 0, and so on up to a window without such a parent. There the application's table is
  // tried last.
  if ((Attr.Style & WS_CHILD) && parent_ && parent_->IsWindow())
    return parent_->WindowProc(WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), static_cast<uint16_t>(notifyCode)), 0);
  if (TApplication* app = GetApplicationObject()) {
    TEventInfo ev{TResponseEntry::Command, WM_COMMAND, id, 0, nullptr};
    if (app->Find(ev)) return ev.entry->handler(*this, 0, 0);
  }
  return 0;
}

LRESULT TWindow::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    unsigned id = LoWord(wParam), code = HiWord(wParam);
    TEventInfo ev{TResponseEntry::Notify, msg, id, code, nullptr};
    // A nonzero lParam is a control's handle, and the entry for its exact notification code wins.
    // With wParam 0x03000065 the id is 101 and the code 768.
    if (lParam != 0 && Find(ev)) return ev.entry->handler(*this, wParam, lParam);
    ev = {TResponseEntry::Command, msg, id, 0, nullptr};
    // Codes 0 and 1 are clicks, menu choices and accelerator keys, which count as commands. Higher
    // codes, such as 768, are notifications only and go on to EvCommand.
    if (code <= 1 && Find(ev)) return ev.entry->handler(*this, wParam, lParam);
    return EvCommand(id, static_cast<THandle>(lParam), code);
  }
  TEventInfo ev{TResponseEntry::Message, msg, 0, 0, nullptr};
  if (Find(ev)) return ev.entry->handler(*this, wParam, lParam);
  return DefaultProcessing(msg, wParam, lParam);
}

LRESULT TWindow::DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER: EvTimer(static_cast<unsigned>(wParam)); return 0;
    // Asks CanClose first, so a message to close may leave the window open.
    case WM_CLOSE: CloseWindow(); return 0;
    case WM_SIZE:
      EvSize(static_cast<unsigned>(wParam), TSize(LoWord(static_cast<uintptr_t>(lParam)), HiWord(static_cast<uintptr_t>(lParam))));
      return 0;
    case WM_ENTERIDLE: EvEnterIdle(static_cast<unsigned>(wParam), static_cast<THandle>(lParam)); return 0;
    default: return 0;
  }
}

LRESULT TWindow::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Runs the handler at once and returns its result; without a screen object the result is 0 and
  // nothing is called.
  return IsWindow() ? WindowProc(msg, wParam, lParam) : 0;
}

bool TWindow::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return wl::PostMessage(handle_, msg, wParam, lParam);
}

bool TWindow::SetTimer(unsigned timerId, unsigned periodMs) {
  if (!IsWindow()) return false;
  // Makes an empty entry for a new id. A known id keeps its timer, which is started again with the
  // new period, so an id never has two timers.
  QTimer*& t = impl_->timers[timerId];
  if (!t) {
    t = new QTimer;
    t->setProperty(WL_TAG("TimerHwnd"), QVariant::fromValue(handle_));
    t->setProperty(WL_TAG("TimerId"), QVariant::fromValue(timerId));
    THandle h = handle_;
    QObject::connect(t, &QTimer::timeout, [h, timerId] { wl::SendMessage(h, WM_TIMER, timerId, 0); });
  }
  // A period of 0 is raised to 1 millisecond.
  t->start(static_cast<int>(std::max(1u, periodMs)));
  return true;
}

bool TWindow::KillTimer(unsigned timerId) {
  auto it = impl_->timers.find(timerId);
  if (it == impl_->timers.end()) return false;
  it->second->stop();
  // Deleted later because a window may stop a timer from within that timer's own tick.
  it->second->deleteLater();
  impl_->timers.erase(it);
  return true;
}

// The window text: a control's label or contents, a window's caption.
void TWindow::SetCaption(const char* title) {
  // The title is kept in the program's code page even without a widget, so a top-level window can
  // get it in Create.
  title_ = title ? title : "";
  QWidget* w = impl_->widget;
  if (!w) return;
  QString t = FromCp(title_);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
  else {
    w->setWindowTitle(t);
    // A title is not visible on an embedded widget, but the window may draw it itself, so it is
    // repainted.
    if (!w->isWindow()) w->update();
  }
}

std::string TWindow::GetCaption() const {
  QWidget* w = impl_->widget;
  // The stored title is used only without a widget. Otherwise the widget is read, as the user may
  // have edited its text.
  if (!w) return title_;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return ToCp(b->text());
  if (auto* l = qobject_cast<QLabel*>(w)) return ToCp(l->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return ToCp(e->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return ToCp(g->title());
  return ToCp(w->windowTitle());
}

TRect TWindow::GetWindowRect() const {
  QWidget* w = impl_->widget;
  if (!w) return TRect();
  // A top-level window counts with its frame, a child without one; both are in screen coordinates.
  if (w->isWindow()) return FromQRect(w->frameGeometry());
  return TRect(TPoint(w->mapToGlobal(QPoint(0, 0)).x(), w->mapToGlobal(QPoint(0, 0)).y()), TSize(w->width(), w->height()));
}

TRect TWindow::GetClientRect() const {
  QWidget* w = impl_->widget;
  if (!w) return TRect();
  // Shown scroll bars are not part of the client area.
  const TSize bars = ShownScrollBars(*this);
  return TRect(0, 0, std::max(0, w->width() - bars.cx), std::max(0, w->height() - bars.cy));
}

TPoint TWindow::ClientToScreen(TPoint p) const {
  QWidget* w = impl_->widget;
  if (!w) return p;
  QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

TPoint TWindow::ScreenToClient(TPoint p) const {
  QWidget* w = impl_->widget;
  if (!w) return p;
  QPoint l = w->mapFromGlobal(QPoint(p.x, p.y));
  return {l.x(), l.y()};
}

bool TWindow::SetCursor(TModule* module, unsigned resId) {
  // Remembered before anything can fail, so GetCursorId gives the requested id even without a
  // widget or a picture.
  impl_->cursor = resId;
  QWidget* w = impl_->widget;
  if (!w) return false;
  if (resId == 0) {
    w->unsetCursor();
    return true;
  }
  if (resId == kHandCursor) {
    w->setCursor(Qt::PointingHandCursor);
    return true;
  }
  if (resId == kSizeWECursor) {
    w->setCursor(Qt::SizeHorCursor);
    return true;
  }
  const std::string path = module && module->Pack() ? module->Pack()->PicturePath(resId) : std::string();
  QPixmap picture;
  if (!path.empty() && picture.load(QString::fromStdString(path))) {
    w->setCursor(QCursor(picture, 0, 0));
    return true;
  }
  // A picture that cannot be found or loaded leaves a cross, and the false result tells the caller
  // so.
  w->setCursor(Qt::CrossCursor);
  return false;
}

unsigned TWindow::GetCursorId() const { return impl_->cursor; }

void TWindow::MoveWindow(const TRect& r, bool repaint) {
  QWidget* w = impl_->widget;
  if (!w) return;
  if (w->isWindow()) {
    QRect frame = w->frameGeometry(), inner = w->geometry();
    // The rectangle includes the frame but resize takes the inside. With a frame of 816 by 639
    // around 800 by 600, a request for 400 by 300 gives an inside of 384 by 261.
    int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    w->move(r.left, r.top);
    w->resize(std::max(0, r.Width() - dw), std::max(0, r.Height() - dh));
  } else {
    w->setGeometry(ToQRect(r));
  }
  if (repaint) w->update();
}

void TWindow::SetWindowPos(int x, int y, int cx, int cy, unsigned flags) {
  QWidget* w = impl_->widget;
  if (!w) return;
  if (!(flags & SWP_NOMOVE)) w->move(x, y);
  if (!(flags & SWP_NOSIZE)) {
    QRect frame = w->frameGeometry(), inner = w->geometry();
    int dw = w->isWindow() ? frame.width() - inner.width() : 0, dh = w->isWindow() ? frame.height() - inner.height() : 0;
    w->resize(std::max(0, cx - dw), std::max(0, cy - dh));
  }
  // Showing comes after moving and resizing, so the window appears in its new place at once.
  if (flags & SWP_SHOWWINDOW) w->show();
  if (flags & SWP_HIDEWINDOW) w->hide();
}

bool TWindow::GetWindowPlacement(TPlacement& p) const {
  QWidget* w = impl_->widget;
  if (!w) return false;
  p.showCmd = w->isMinimized() ? SW_MINIMIZE : w->isMaximized() ? SW_MAXIMIZE : SW_SHOWNORMAL;
  // For a maximised or minimised window this is the rectangle it returns to, not the one it covers
  // now.
  p.normal = w->isWindow() ? (w->isMaximized() || w->isMinimized() ? FromQRect(w->normalGeometry()) : GetWindowRect())
                           : FromQRect(w->geometry());
  return true;
}

bool TWindow::SetWindowPlacement(const TPlacement& p) {
  QWidget* w = impl_->widget;
  if (!w) return false;
  // The normal rectangle is set before the window is maximised or minimised, so that restoring it
  // later leads back there.
  MoveWindow(p.normal);
  if (p.showCmd == SW_MAXIMIZE) w->showMaximized();
  else if (p.showCmd == SW_MINIMIZE) w->showMinimized();
  return true;
}

void TWindow::Show(int cmd) {
  // The style follows every call, so that calling this before Create decides whether Create shows
  // the window.
  if (cmd == SW_HIDE) Attr.Style &= ~WS_VISIBLE;
  else Attr.Style |= WS_VISIBLE;
  QWidget* w = impl_->widget;
  if (!w) return;
  switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_MAXIMIZE: w->showMaximized(); break;
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_RESTORE: w->showNormal(); break;
    case SW_SHOWNA:
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      w->show();
      break;
    default: w->show(); break;
  }
}

bool TWindow::IsWindowVisible() const {
  QWidget* w = impl_->widget;
  return w && w->isVisible();
}

void TWindow::EnableWindow(bool enable) {
  if (enable) Attr.Style &= ~WS_DISABLED;
  else Attr.Style |= WS_DISABLED;
  if (QWidget* w = impl_->widget) w->setEnabled(enable);
}

bool TWindow::IsWindowEnabled() const {
  QWidget* w = impl_->widget;
  // Without a widget the style bit answers, the same one that EnableWindow keeps up to date.
  return w ? w->isEnabled() : !(Attr.Style & WS_DISABLED);
}

void TWindow::SetFocus() {
  if (QWidget* w = impl_->widget) w->setFocus(Qt::OtherFocusReason);
}

void TWindow::Invalidate(bool) {
  if (QWidget* w = impl_->widget) w->update();
}

void TWindow::InvalidateRect(const TRect& r, bool) {
  if (QWidget* w = impl_->widget) w->update(ToQRect(r));
}

void TWindow::UpdateWindow() {
  // Paints before returning, while Invalidate only queues a repaint; long work without an event
  // loop needs this one to show progress.
  if (QWidget* w = impl_->widget) w->repaint();
}

void TWindow::BringToForeground() {
  if (QWidget* w = impl_->widget) {
    w->raise();
    w->activateWindow();
  }
}

void TWindow::ModifyExStyle(uint32_t remove, uint32_t add) {
  uint32_t old = Attr.ExStyle;
  // Bits are removed first and added second, so a bit named in both ends up set.
  Attr.ExStyle = (Attr.ExStyle & ~remove) | add;
  QWidget* w = impl_->widget;
  if (!w || !w->isWindow() || old == Attr.ExStyle) return;
  bool visible = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, Attr.ExStyle & WS_EX_TOPMOST);
  w->setWindowFlag(Qt::WindowContextHelpButtonHint, Attr.ExStyle & WS_EX_CONTEXTHELP);
  if (visible) w->show();  // a change of window flags hides the window
}

// Stands for a window known by handle only. It has no parent and creates no widget; OwnerWidget
// and RealWindow see through it to the window behind the handle.
TTempWindow::TTempWindow(THandle hwnd) : TWindow(nullptr, nullptr, nullptr), wrapped_(hwnd) {}
TTempWindow::~TTempWindow() = default;

}  // namespace wl
