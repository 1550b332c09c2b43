// Window handles, posted and sent messages, the GUI thread's pre-filter,
// timers' and input events on their way to the windows, and idle turns.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "impl.h"

namespace wl {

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
uint64_t g_activity = 0;
// The events other than repaints, and their count at the last idle turn.
// A pass of the loop that only painted changed nothing an idle action looks
// at: the loop about to wait after it runs no turn of its own.
uint64_t g_stirring = 0;
uint64_t g_stirringAtIdle = ~uint64_t(0);

// What a timer's tick and the repaints it asks for bring, and nothing else.
bool QuietEvent(QEvent::Type t) {
  switch (t) {
    case QEvent::Timer: case QEvent::UpdateRequest: case QEvent::UpdateLater: case QEvent::Paint:
      return true;
    default:
      return false;
  }
}
bool RepaintEvent(QEvent::Type t) {
  return t == QEvent::UpdateRequest || t == QEvent::UpdateLater || t == QEvent::Paint;
}
bool g_inIdle = false;
bool g_idleScheduled = false;
const QEvent* g_lastFiltered = nullptr;

bool PreFilter(TMsg& msg) {
  g_idleCount = 0;
  TApplication* app = GetApplicationObject();
  return app && app->ProcessAppMsg(msg);
}

// A call queued to the GUI thread (PostCall).
const QEvent::Type kCallType = static_cast<QEvent::Type>(QEvent::registerEventType());
struct CallEvent : QEvent {
  std::function<void()> call;
  explicit CallEvent(std::function<void()> c) : QEvent(kCallType), call(std::move(c)) {}
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == kCallType) {
      static_cast<CallEvent*>(e)->call();
      return true;
    }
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
    if (!QuietEvent(e->type())) ++g_activity;
    if (!RepaintEvent(e->type())) ++g_stirring;
    if (e == g_lastFiltered) return false;  // the same event propagating to a parent
    TMsg m;
    switch (e->type()) {
      case QEvent::Timer: {
        QVariant h = obj->property(WL_TAG("TimerHwnd"));
        if (!h.isValid()) return false;
        m = {h.value<THandle>(), WM_TIMER, obj->property(WL_TAG("TimerId")).value<unsigned>(), 0};
        break;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        TWindow* w = WindowOfWidget(obj);
        if (!w) return false;
        // A key pressed with Alt is a system key, with the context bit
        // (29) in its flags.
        const bool alt = ke->modifiers() & Qt::AltModifier;
        const bool press = e->type() == QEvent::KeyPress;
        m = {w->GetHandle(), alt ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP),
             VirtualKey(ke->key()), alt ? LPARAM(1) | LPARAM(1) << 29 : LPARAM(1)};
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

unsigned VirtualKeyOfToolkitKey(int key) { return VirtualKey(key); }

THandle AddWindowHandle(TWindow* window, bool topLevel) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  THandle handle = g_nextHandle++;
  g_handles[handle] = window;
  if (topLevel) g_topLevelOrder.push_back(handle);
  return handle;
}

void RemoveWindowHandle(THandle handle) {
  std::lock_guard<std::mutex> lock(g_handleMutex);
  g_handles.erase(handle);
  g_topLevelOrder.erase(std::remove(g_topLevelOrder.begin(), g_topLevelOrder.end(), handle), g_topLevelOrder.end());
}

namespace {

// The offscreen platform has no window manager to hand a window's size
// limits to, and Qt warns of it each time a window's layout changes them
// ("This plugin does not support propagateSizeHints()"). The limits are
// kept by the widgets all the same, so that one warning is dropped there;
// every other message goes on to the handler that was installed before.
QtMessageHandler g_previousMessageHandler = nullptr;

void DropOffscreenSizeHintWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()")) return;
  // Nor does it hand the mouse or the keyboard to one window (the colour
  // popup holds both while it runs); the toolkit routes them all the same.
  if (type == QtWarningMsg && (message == QLatin1String("This plugin does not support grabbing the mouse") ||
                               message == QLatin1String("This plugin does not support grabbing the keyboard")))
    return;
  if (g_previousMessageHandler) g_previousMessageHandler(type, context, message);
}

}  // namespace

void EnsureToolkit() {
  if (!QApplication::instance()) {
    new QApplication(g_argc, g_argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
      g_previousMessageHandler = qInstallMessageHandler(DropOffscreenSizeHintWarning);
  }
  if (g_dispatcher.load()) return;
  g_dispatcher.store(new Dispatcher);
  g_filter = new AppFilter;
  qApp->installEventFilter(g_filter);
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [] {
    if (g_stirring != g_stirringAtIdle) RunIdleTurn();
  });
}

uint64_t ActivityCount() { return g_activity; }

void RunIdleTurn() {
  if (g_inIdle || !g_dispatcher.load()) return;
  g_inIdle = true;
  g_stirringAtIdle = g_stirring;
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
  if (TApplication* app = GetApplicationObject()) {
    more = app->IdleAction(g_idleCount);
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

bool PostCall(std::function<void()> call) {
  QObject* d = g_dispatcher.load();
  if (!d || !call) return false;
  QCoreApplication::postEvent(d, new CallEvent(std::move(call)));
  return true;
}

bool WakeForIdleTurn() {
  // The call is an event like any other: the loop runs an idle turn before
  // it waits again.
  return PostCall([] {});
}

bool OnGuiThread() {
  QObject* d = g_dispatcher.load();
  return !d || d->thread() == QThread::currentThread();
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

void TagWidget(QWidget* widget, THandle handle) { widget->setProperty(WL_TAG("Handle"), QVariant::fromValue(handle)); }

TWindow* WindowOfWidget(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    QVariant h = o->property(WL_TAG("Handle"));
    if (h.isValid()) return GetWindowPtr(h.value<THandle>());
  }
  return nullptr;
}


}  // namespace wl
