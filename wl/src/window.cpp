// Windows, handles, messages, timers, idle turns and the application.
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "impl.h"
#include "wl/langpack.h"
#include "wl/msgbox.h"

namespace wl {

TRect TRect::operator&(const TRect& o) const {
  TRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
  if (r.IsEmpty()) return TRect();
  return r;
}

TResId::TResId(const char* name) {
  std::string s = name ? name : "";
  bool digits = !s.empty() && s.size() < 6 && s.find_first_not_of("0123456789") == std::string::npos;
  if (digits && std::stoul(s) < 65536) {
    id_ = static_cast<unsigned>(std::stoul(s));
  } else {
    name_ = s.empty() ? std::string("#") : s;
  }
}

namespace hooks {
std::function<void(TWindow&)> modalShown;
}

// ---------------------------------------------------------------------------
// Handles

namespace {

std::mutex g_handleMutex;
std::unordered_map<THandle, TWindow*> g_handles;
std::vector<THandle> g_topLevelOrder;  // creation order of top-level windows
THandle g_nextHandle = 1;
TApplication* g_app = nullptr;

// Posted messages travel as events to one dispatcher object of the GUI thread.
constexpr QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::User + 0x51);

struct PostedEvent : QEvent {
  TMsg msg;
  uint64_t seq;
  void (*undelivered)(LPARAM) = nullptr;  // called unless the window got the message
  PostedEvent(const TMsg& m, uint64_t s, void (*u)(LPARAM) = nullptr) : QEvent(kPostedType), msg(m), seq(s), undelivered(u) {}
  ~PostedEvent() override {
    if (undelivered) undelivered(msg.lParam);
  }
};

std::atomic<QObject*> g_dispatcher{nullptr};
std::atomic<uint64_t> g_postSeq{1};
// Posted messages in [0x10, 0x20D] with a sequence below this are dropped.
std::atomic<uint64_t> g_flushBelow{0};

long g_idleCount = 0;
bool g_inIdle = false;
bool g_idleScheduled = false;
const QEvent* g_lastFiltered = nullptr;

bool PreFilter(TMsg& msg) {
  g_idleCount = 0;
  return g_app && g_app->ProcessAppMsg(msg);
}

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kPostedType) return QObject::event(e);
    auto* pe = static_cast<PostedEvent*>(e);
    if (pe->seq < g_flushBelow.load() && pe->msg.message >= 0x0010 && pe->msg.message <= 0x020D) return true;
    TMsg m = pe->msg;
    // While the window is there the program takes the message (its
    // pre-filter or the window's handler), and with it what the message
    // carries; for a window that is gone the event's end hands it back.
    if (GetWindowPtr(m.hwnd)) pe->undelivered = nullptr;
    if (PreFilter(m)) return true;
    if (TWindow* w = GetWindowPtr(m.hwnd)) w->WindowProc(m.message, m.wParam, m.lParam);
    return true;
  }
};

unsigned VirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

// Shows every message of the GUI thread to the application's pre-filter:
// posted messages (in the dispatcher), window timers, keys and mouse buttons.
class AppFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e == g_lastFiltered) return false;  // the same event propagating to a parent
    TMsg m;
    switch (e->type()) {
      case QEvent::Timer: {
        QVariant h = obj->property("wlTimerHwnd");
        if (!h.isValid()) return false;
        m = {h.value<THandle>(), WM_TIMER, obj->property("wlTimerId").value<unsigned>(), 0};
        break;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        TWindow* w = WindowOfWidget(obj);
        if (!w) return false;
        m = {w->GetHandle(), e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP, VirtualKey(ke->key()), 1};
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        TWindow* w = WindowOfWidget(obj);
        if (!w) return false;
        int base = me->button() == Qt::RightButton ? WM_RBUTTONDOWN : me->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        int step = e->type() == QEvent::MouseButtonPress ? 0 : e->type() == QEvent::MouseButtonRelease ? 1 : 2;
        QPoint p = me->position().toPoint();
        m = {w->GetHandle(), static_cast<uint32_t>(base + step), 0,
             static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16))};
        break;
      }
      default:
        return false;
    }
    g_lastFiltered = e;
    return PreFilter(m);
  }
};

AppFilter* g_filter = nullptr;
int g_argc = 1;
char g_arg0[] = "vel";
char* g_argv[] = {g_arg0, nullptr};

void ScheduleIdle() {
  if (g_idleScheduled) return;
  g_idleScheduled = true;
  QTimer::singleShot(0, [] {
    g_idleScheduled = false;
    RunIdleTurn();
  });
}

}  // namespace

void EnsureToolkit() {
  if (!QApplication::instance()) new QApplication(g_argc, g_argv);
  if (g_dispatcher.load()) return;
  g_dispatcher.store(new Dispatcher);
  g_filter = new AppFilter;
  qApp->installEventFilter(g_filter);
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [] { RunIdleTurn(); });
}

void RunIdleTurn() {
  if (g_inIdle || !g_dispatcher.load()) return;
  g_inIdle = true;
  // The owner of an open menu or of a running modal dialog hears that the
  // loop is idle, with the kind of loop.
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    if (TWindow* owner = WindowOfWidget(menu->parentWidget()))
      owner->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  } else if (QWidget* modal = QApplication::activeModalWidget()) {
    TWindow* dlg = WindowOfWidget(modal);
    if (dlg && dlg->GetParent() && dlg->GetParent()->IsWindow())
      dlg->GetParent()->SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, static_cast<LPARAM>(dlg->GetHandle()));
  }
  bool more = false;
  if (g_app) {
    more = g_app->IdleAction(g_idleCount);
  } else {
    for (TWindow* w : TopLevelWindows()) more |= w->IdleAction(g_idleCount);
  }
  ++g_idleCount;
  g_inIdle = false;
  if (more) ScheduleIdle();
}

void FlushInputMessages() {
  if (!g_dispatcher.load()) return;
  g_flushBelow.store(g_postSeq.load());
  struct Swallow : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      switch (e->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::Wheel:
        case QEvent::Shortcut: case QEvent::ShortcutOverride: case QEvent::Close: case QEvent::Timer:
          return true;
        default:
          return false;
      }
    }
  } swallow;
  qApp->installEventFilter(&swallow);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  qApp->removeEventFilter(&swallow);
}

bool PostMessage(THandle hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return PostMessage(hwnd, msg, wParam, lParam, nullptr);
}

bool PostMessage(THandle hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam, void (*undelivered)(LPARAM)) {
  QObject* d = g_dispatcher.load();
  if (!d) return false;
  std::lock_guard<std::mutex> lock(g_handleMutex);
  if (!g_handles.count(hwnd)) return false;
  QCoreApplication::postEvent(d, new PostedEvent({hwnd, msg, wParam, lParam}, g_postSeq.fetch_add(1), undelivered));
  return true;
}

LRESULT SendMessage(THandle hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  TWindow* w = GetWindowPtr(hwnd);
  return w ? w->WindowProc(msg, wParam, lParam) : 0;
}

bool IsWindow(THandle hwnd) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  return g_handles.count(hwnd) != 0;
}

TWindow* GetWindowPtr(THandle hwnd) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  auto it = g_handles.find(hwnd);
  return it == g_handles.end() ? nullptr : it->second;
}

std::vector<TWindow*> TopLevelWindows() {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  std::vector<TWindow*> out;
  for (THandle h : g_topLevelOrder) {
    auto it = g_handles.find(h);
    if (it != g_handles.end()) out.push_back(it->second);
  }
  return out;
}

TWindow* GetActiveWindowPtr() {
  if (!QApplication::instance()) return nullptr;
  if (TWindow* w = WindowOfWidget(QApplication::focusWidget())) return w;
  if (TWindow* w = WindowOfWidget(QApplication::activeModalWidget())) return w;
  return WindowOfWidget(QApplication::activeWindow());
}

void TagWidget(QWidget* widget, THandle handle) { widget->setProperty("wlHandle", QVariant::fromValue(handle)); }

TWindow* WindowOfWidget(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    QVariant h = o->property("wlHandle");
    if (h.isValid()) return GetWindowPtr(h.value<THandle>());
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Response tables

bool FindInTable(const TResponseTable* table, TEventInfo& ev) {
  if (!table) return false;
  for (const TResponseEntry& e : table->entries) {
    if (e.kind != ev.kind) continue;
    bool match = false;
    switch (e.kind) {
      case TResponseEntry::Message: match = e.msg == ev.msg; break;
      case TResponseEntry::Command:
      case TResponseEntry::CommandEnable: match = e.id == ev.id; break;
      case TResponseEntry::Notify: match = e.id == ev.id && e.code == ev.code; break;
    }
    if (match) {
      ev.entry = &e;
      return true;
    }
  }
  for (auto base : table->bases)
    if (FindInTable(base(), ev)) return true;
  return false;
}

TResponseEntry EvSizeMsg() {
  return {TResponseEntry::Message, WM_SIZE, 0, 0,
          [](TWindow& w, WPARAM wp, LPARAM lp) -> LRESULT {
            w.EvSize(static_cast<unsigned>(wp), TSize(LoWord(static_cast<uintptr_t>(lp)), HiWord(static_cast<uintptr_t>(lp))));
            return 0;
          },
          {}};
}

// ---------------------------------------------------------------------------
// Widgets of windows

TWindowWidget::TWindowWidget(TWindow* owner, QWidget* parent) : QWidget(parent), handle_(owner->GetHandle()) {}

void TWindowWidget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  PaintThrough(handle_, p, e->rect());
}

void TWindowWidget::resizeEvent(QResizeEvent*) {
  SendMessage(handle_, WM_SIZE, 0, static_cast<LPARAM>((width() & 0xFFFF) | ((height() & 0xFFFF) << 16)));
}

void TWindowWidget::closeEvent(QCloseEvent* e) {
  e->ignore();  // the window decides, and destroys itself
  SendMessage(handle_, WM_CLOSE);
}

TDialogWidget::TDialogWidget(TWindow* owner, QWidget* parent) : QDialog(parent), handle_(owner->GetHandle()) {}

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
  e->ignore();
  SendMessage(handle_, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
}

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
  SetParent(parent);
  Attr.Style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
}

TWindow::~TWindow() {
  DestroyScreenObject();
  // Children are deleted with their parent; each unlinks itself first.
  while (!children_.empty()) delete children_.back();
  SetParent(nullptr);
}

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

TApplication* TWindow::GetApplication() const { return g_app; }

TWindow* TWindow::ChildWithId(int id) const {
  for (TWindow* c : children_)
    if (c->Attr.Id == id) return c;
  return nullptr;
}

void TWindow::RegisterHandle() {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  handle_ = g_nextHandle++;
  g_handles[handle_] = this;
  if (!(Attr.Style & WS_CHILD)) g_topLevelOrder.push_back(handle_);
}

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
  bool child = (Attr.Style & WS_CHILD) && parentWidget;
  auto* w = new TWindowWidget(this, child ? parentWidget : nullptr);
  if (!child && parentWidget) {
    // An owned top-level window: kept above its owner.
    w->setParent(parentWidget, Qt::Window);
  }
  impl_->widget = w;
}

bool TWindow::Create() {
  if (IsWindow()) return true;
  EnsureToolkit();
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
    if (Attr.W > 0 || Attr.H > 0) w->setGeometry(Attr.X, Attr.Y, Attr.W, Attr.H);
  } else {
    Qt::WindowFlags f = w->windowFlags() | Qt::Window;
    if (Attr.ExStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (Attr.ExStyle & WS_EX_TOOLWINDOW) f |= Qt::Tool;
    if (!(Attr.Style & WS_CAPTION)) f |= Qt::FramelessWindowHint;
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
  SetupWindow();
  if (!IsWindow()) return false;  // destroyed during set-up
  if ((Attr.Style & WS_VISIBLE) && !impl_->modal) impl_->widget->show();
  return true;
}

void TWindow::CreateChildren() {
  for (size_t i = 0; i < children_.size(); ++i) {
    TWindow* c = children_[i];
    if (!c->IsWindow()) c->Create();
  }
}

void TWindow::SetupWindow() { CreateChildren(); }
void TWindow::CleanupWindow() {}

int TWindow::Execute() {
  impl_->modal = true;
  impl_->result = 0;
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
    QTimer::singleShot(0, &loop, [h] {
      if (TWindow* self = GetWindowPtr(h)) hooks::modalShown(*self);
    });
  }
  if (IsWindow()) loop.exec();
  impl_->loop = nullptr;
  impl_->modal = false;
  return impl_->result;
}

void TWindow::DestroyScreenObject() {
  if (!IsWindow() || impl_->destroying) return;
  impl_->destroying = true;
  for (TWindow* c : children_) c->DestroyScreenObject();
  CleanupWindow();
  for (auto& t : impl_->timers) {
    t.second->stop();
    t.second->deleteLater();  // may be the timer whose tick is running
  }
  impl_->timers.clear();
  {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    g_handles.erase(handle_);
    g_topLevelOrder.erase(std::remove(g_topLevelOrder.begin(), g_topLevelOrder.end(), handle_), g_topLevelOrder.end());
  }
  if (QWidget* w = impl_->widget) {
    w->setProperty("wlHandle", QVariant());
    if (!(Attr.Style & WS_CHILD) || !parent_ || !parent_->impl_->destroying) {
      // Deleted later: the call may come from inside one of its own events.
      w->hide();
      w->deleteLater();
    }
  }
  impl_->widget = nullptr;
  handle_ = kNoHandle;
  impl_->destroying = false;
}

void TWindow::Destroy(int retVal) {
  impl_->result = retVal;
  if (impl_->loop) impl_->loop->exit(retVal);
  DestroyScreenObject();
}

bool TWindow::CanClose() {
  for (TWindow* c : children_)
    if (c->IsWindow() && !c->CanClose()) return false;
  return true;
}

void TWindow::CloseWindow(int retVal) {
  if (CanClose()) Destroy(retVal);
}

bool TWindow::IdleAction(long idleCount) {
  bool more = false;
  for (size_t i = 0; i < children_.size(); ++i) more |= children_[i]->IdleAction(idleCount);
  return more;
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
  if ((Attr.Style & WS_CHILD) && parent_ && parent_->IsWindow())
    return parent_->WindowProc(WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), static_cast<uint16_t>(notifyCode)), 0);
  if (g_app) {
    TEventInfo ev{TResponseEntry::Command, WM_COMMAND, id, 0, nullptr};
    if (g_app->Find(ev)) return ev.entry->handler(*this, 0, 0);
  }
  return 0;
}

LRESULT TWindow::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    unsigned id = LoWord(wParam), code = HiWord(wParam);
    TEventInfo ev{TResponseEntry::Notify, msg, id, code, nullptr};
    if (lParam != 0 && Find(ev)) return ev.entry->handler(*this, wParam, lParam);
    ev = {TResponseEntry::Command, msg, id, 0, nullptr};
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
    case WM_CLOSE: CloseWindow(); return 0;
    case WM_SIZE:
      EvSize(static_cast<unsigned>(wParam), TSize(LoWord(static_cast<uintptr_t>(lParam)), HiWord(static_cast<uintptr_t>(lParam))));
      return 0;
    case WM_ENTERIDLE: EvEnterIdle(static_cast<unsigned>(wParam), static_cast<THandle>(lParam)); return 0;
    default: return 0;
  }
}

LRESULT TWindow::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return IsWindow() ? WindowProc(msg, wParam, lParam) : 0;
}

bool TWindow::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return wl::PostMessage(handle_, msg, wParam, lParam);
}

bool TWindow::SetTimer(unsigned timerId, unsigned periodMs) {
  if (!IsWindow()) return false;
  QTimer*& t = impl_->timers[timerId];
  if (!t) {
    t = new QTimer;
    t->setProperty("wlTimerHwnd", QVariant::fromValue(handle_));
    t->setProperty("wlTimerId", QVariant::fromValue(timerId));
    THandle h = handle_;
    QObject::connect(t, &QTimer::timeout, [h, timerId] { wl::SendMessage(h, WM_TIMER, timerId, 0); });
  }
  t->start(static_cast<int>(std::max(1u, periodMs)));
  return true;
}

bool TWindow::KillTimer(unsigned timerId) {
  auto it = impl_->timers.find(timerId);
  if (it == impl_->timers.end()) return false;
  it->second->stop();
  it->second->deleteLater();
  impl_->timers.erase(it);
  return true;
}

// The window text: a control's label or contents, a window's caption.
void TWindow::SetCaption(const char* title) {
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
    if (!w->isWindow()) w->update();
  }
}

std::string TWindow::GetCaption() const {
  QWidget* w = impl_->widget;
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
  if (w->isWindow()) return FromQRect(w->frameGeometry());
  return TRect(TPoint(w->mapToGlobal(QPoint(0, 0)).x(), w->mapToGlobal(QPoint(0, 0)).y()), TSize(w->width(), w->height()));
}

TRect TWindow::GetClientRect() const {
  QWidget* w = impl_->widget;
  return w ? TRect(0, 0, w->width(), w->height()) : TRect();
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

void TWindow::MoveWindow(const TRect& r, bool repaint) {
  QWidget* w = impl_->widget;
  if (!w) return;
  if (w->isWindow()) {
    QRect frame = w->frameGeometry(), inner = w->geometry();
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
  if (flags & SWP_SHOWWINDOW) w->show();
  if (flags & SWP_HIDEWINDOW) w->hide();
}

bool TWindow::GetWindowPlacement(TPlacement& p) const {
  QWidget* w = impl_->widget;
  if (!w) return false;
  p.showCmd = w->isMinimized() ? SW_MINIMIZE : w->isMaximized() ? SW_MAXIMIZE : SW_SHOWNORMAL;
  p.normal = w->isWindow() ? (w->isMaximized() || w->isMinimized() ? FromQRect(w->normalGeometry()) : GetWindowRect())
                           : FromQRect(w->geometry());
  return true;
}

bool TWindow::SetWindowPlacement(const TPlacement& p) {
  QWidget* w = impl_->widget;
  if (!w) return false;
  MoveWindow(p.normal);
  if (p.showCmd == SW_MAXIMIZE) w->showMaximized();
  else if (p.showCmd == SW_MINIMIZE) w->showMinimized();
  return true;
}

void TWindow::Show(int cmd) {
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
  Attr.ExStyle = (Attr.ExStyle & ~remove) | add;
  QWidget* w = impl_->widget;
  if (!w || !w->isWindow() || old == Attr.ExStyle) return;
  bool visible = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, Attr.ExStyle & WS_EX_TOPMOST);
  w->setWindowFlag(Qt::WindowContextHelpButtonHint, Attr.ExStyle & WS_EX_CONTEXTHELP);
  if (visible) w->show();  // a change of window flags hides the window
}

TTempWindow::TTempWindow(THandle hwnd) : TWindow(nullptr, nullptr, nullptr), wrapped_(hwnd) {}
TTempWindow::~TTempWindow() = default;

// ---------------------------------------------------------------------------
// Modules

namespace {
std::atomic<uintptr_t> g_nextModule{2};
}

TModule::TModule(const std::string& name) : name_(name), handle_(g_nextModule.fetch_add(1)) {}

TModule::TModule(const std::string& name, const std::string& path, bool mustLoad)
    : name_(name), handle_(g_nextModule.fetch_add(1)) {
  std::string error;
  pack_ = TLangPack::Load(path, &error);
  if (!pack_ && mustLoad) {
    std::string file = name;
    char text[600];
    std::snprintf(text, sizeof text, "Unable load '%s'", file.c_str());
    MessageBox(kNoHandle, text, "Error!", MB_OK | MB_ICONERROR | MB_TOPMOST);
    std::exit(99);
  }
}

TModule::~TModule() = default;

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(const char* name) : TModule(name ? name : "") {
  EnsureToolkit();
  previous_ = g_app;
  g_app = this;
}

TApplication::~TApplication() {
  if (g_app == this) g_app = previous_;
}

const TResponseTable* TApplication::StaticResponseTable() {
  static const TResponseTable table{{}, {}};
  return &table;
}
const TResponseTable* TApplication::GetResponseTable() const { return StaticResponseTable(); }
bool TApplication::Find(TEventInfo& ev) { return FindInTable(GetResponseTable(), ev); }

bool TApplication::ProcessAppMsg(TMsg&) { return false; }

bool TApplication::IdleAction(long idleCount) {
  bool more = false;
  for (TWindow* w : TopLevelWindows()) more |= w->IdleAction(idleCount);
  return more;
}

void TApplication::InitMainWindow() {}
void TApplication::SetMainWindow(TWindow* window) { mainWindow_ = window; }

int TApplication::Run() {
  InitMainWindow();
  if (mainWindow_ && !mainWindow_->IsWindow()) {
    mainWindow_->Attr.Style |= WS_VISIBLE;
    mainWindow_->Create();
  }
  return QApplication::exec();
}

void TApplication::Quit(int status) { QApplication::exit(status); }

void TApplication::PumpWaitingMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  RunIdleTurn();
}

LRESULT TApplication::RouteCommand(unsigned id) {
  TWindow* w = GetActiveWindowPtr();
  if (!w) w = mainWindow_;
  if (w) return w->WindowProc(WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), 0), 0);
  TEventInfo ev{TResponseEntry::Command, WM_COMMAND, id, 0, nullptr};
  if (Find(ev) && mainWindow_) return ev.entry->handler(*mainWindow_, 0, 0);
  return 0;
}

void TApplication::RouteCommandEnable(TCommandEnabler& ce) {
  TWindow* w = GetActiveWindowPtr();
  if (!w) w = mainWindow_;
  for (; w && !ce.WasHandled(); w = w->GetParent()) w->EvCommandEnable(ce);
  if (!ce.WasHandled()) {
    TEventInfo ev{TResponseEntry::CommandEnable, WM_COMMAND, ce.GetId(), 0, nullptr};
    if (Find(ev) && mainWindow_) ev.entry->enabler(*mainWindow_, ce);
  }
}

TApplication* AppObjectForTables() { return g_app; }

TApplication* GetApplicationObject() { return g_app; }

}  // namespace wl
