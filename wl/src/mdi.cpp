// The MDI frame, client and children on the toolkit's main window and MDI
// area.
#include "wl/mdi.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "impl.h"
#include "menu_qt.h"
#include "wl/geometry.h"

namespace wl {

// Ties Qt's main window, MDI area and sub-windows to window messages. Qt events caught in the
// private widget classes become WM_ messages to a handle, and the DefaultProcessing methods turn
// messages back into widget calls. The client needs its widget before a child can create one,
// because children are added to the client's area. Commands from menus and shortcuts are posted to
// the frame, which offers them to the active child's client window, the child and then the client.
// A child that closes itself waits in a shared list until the event loop runs again, unless
// something deletes it sooner.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenFacts().ScreenSize().cx;
    case SM_CYSCREEN: return ScreenFacts().ScreenSize().cy;
    case SM_CXVSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CMONITORS: {
      EnsureToolkit();
      return static_cast<int>(QGuiApplication::screens().size());
    }
    default: return 0;
  }
}

namespace {

// The width or x goes in the low word and the height or y in the high word, each cut to 16 bits:
// 800 by 600 gives 600 * 65536 + 800 = 39322400.
LPARAM PackSize(int w, int h) { return static_cast<LPARAM>((w & 0xFFFF) | ((h & 0xFFFF) << 16)); }

// Child windows closed by the user are deleted once the loop runs again:
// the close may come from inside one of their own handlers.
std::vector<TWindow*> g_condemned;

// Queues a window at most once, so one batch cannot delete it twice. Each queued window starts its
// own timer; the first to fire takes the whole list and the later ones find it empty.
void Condemn(TWindow* w) {
  if (std::find(g_condemned.begin(), g_condemned.end(), w) != g_condemned.end()) return;
  g_condemned.push_back(w);
  QTimer::singleShot(0, [] {
    std::vector<TWindow*> doomed;
    // The list is emptied before the deletes because a child's destructor calls Pardon, which
    // erases from g_condemned and would otherwise change the vector being walked.
    doomed.swap(g_condemned);
    for (TWindow* d : doomed) delete d;
  });
}

// Takes a window off the list so that the pending timer leaves it alone. Code that deletes a
// queued window by another path needs this first; a window that is not queued changes nothing.
void Pardon(TWindow* w) { g_condemned.erase(std::remove(g_condemned.begin(), g_condemned.end(), w), g_condemned.end()); }

class FrameWidget : public QMainWindow {
 public:
  FrameWidget(THandle h, QWidget* parent) : QMainWindow(parent), handle_(h) {}
  // Permission for one maximize, set by TMDIFrame::DefaultProcessing just before showMaximized.
  bool allowMaximize = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Ignoring the event keeps Qt from closing the frame; what happens next is up to whoever
    // handles WM_CLOSE.
    e->ignore();
    SendMessage(handle_, WM_CLOSE);
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    // The state code is 2 for maximized, 1 for minimized and 0 otherwise.
    SendMessage(handle_, WM_SIZE, isMaximized() ? 2 : isMinimized() ? 1 : 0, PackSize(width(), height()));
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
      // A click on the maximize button arrives with the flag false, so the frame goes back to
      // normal and SC_MAXIMIZE is posted. When that command reaches DefaultProcessing, it sets the
      // flag and maximizes again, and this branch is skipped.
      if (isMaximized() && !allowMaximize) {
        // The window system maximised the frame by itself: the program
        // decides through its system command.
        showNormal();
        PostMessage(handle_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      }
      // Cleared on every state change, so a permission does not carry over to a later maximize by
      // the window system.
      allowMaximize = false;
    } else if (e->type() == QEvent::ActivationChange) {
      WPARAM state = isActiveWindow() ? WA_ACTIVE : WA_INACTIVE;
      // The low word tells active from inactive and the high word is 1 while the frame is
      // minimized.
      SendMessage(handle_, WM_ACTIVATE, MakeWParam(static_cast<uint16_t>(state), isMinimized() ? 1 : 0), 0);
    }
  }

 private:
  THandle handle_;
};

// Widget of the MDI client. Its scroll bars stay off even when a child reaches past the edge.
class AreaWidget : public QMdiArea {
 public:
  AreaWidget(THandle h, QWidget* parent) : QMdiArea(parent), handle_(h) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }

 protected:
  // A right click on the client's background is WM_RBUTTONDOWN (client
  // coordinates in lParam).
  bool viewportEvent(QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::RightButton) {
        QPoint p = me->position().toPoint();
        SendMessage(handle_, WM_RBUTTONDOWN, 0, PackSize(p.x(), p.y()));
        // Returning true ends the event here, so QMdiArea does not see the right click.
        return true;
      }
    }
    return QMdiArea::viewportEvent(e);
  }

  void resizeEvent(QResizeEvent* e) override {
    // SWP_NOMOVE says that only the size is changing. Unlike in SubWidget::Changed, the structure
    // is not read back, so the size given by the layout stands.
    TWindowPos pos{handle_, x(), y(), width(), height(), SWP_NOMOVE};
    SendMessage(handle_, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    QMdiArea::resizeEvent(e);
    SendMessage(handle_, WM_SIZE, 0, PackSize(width(), height()));
  }

 private:
  THandle handle_;
};

// Frame around one MDI child. A close by the user becomes a WM_CLOSE request, and moves and
// resizes are announced so that handlers can correct them.
class SubWidget : public QMdiSubWindow {
 public:
  explicit SubWidget(THandle h) : handle_(h) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    // Once WM_CLOSE has been accepted, Qt's own close must go through; sending WM_CLOSE again from
    // here would start the closing a second time.
    if (closingByLayer) {
      QMdiSubWindow::closeEvent(e);
      return;
    }
    e->ignore();
    SendMessage(handle_, WM_CLOSE);
  }
  void moveEvent(QMoveEvent* e) override {
    QMdiSubWindow::moveEvent(e);
    Changed(SWP_NOSIZE);
  }
  void resizeEvent(QResizeEvent* e) override {
    QMdiSubWindow::resizeEvent(e);
    Changed(SWP_NOMOVE);
  }
  void changeEvent(QEvent* e) override {
    QMdiSubWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (isMaximized() && !allowMaximize) {
      showNormal();
      PostMessage(handle_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    }
    allowMaximize = false;
  }

 public:
  // Set by TMDIChild::DefaultProcessing after CanClose agreed, before the sub-window leaves the
  // area.
  bool closingByLayer = false;
  // Set by the layer just before it maximizes the child itself; a maximize
  // from the toolkit alone is undone and asked for through WM_SYSCOMMAND.
  // The flag lives with the sub-window, which can outlive its child object.
  bool allowMaximize = false;

 private:
  // Handlers of WM_WINDOWPOSCHANGING may write into pos, and the result is applied. If the child
  // is dragged to x = -5 and a handler sets pos.x to 0, the geometry is set again with x = 0, and
  // WM_WINDOWPOSCHANGED then carries that 0.
  void Changed(unsigned flags) {
    // The sub-window can still get events when its window object is gone, hence the lookup by
    // handle. adjusting_ drops the move and resize events that setGeometry below raises, which
    // would otherwise lead back in here.
    if (adjusting_ || !GetWindowPtr(handle_)) return;
    QRect g = geometry();
    TWindowPos pos{handle_, g.x(), g.y(), g.width(), g.height(), flags};
    SendMessage(handle_, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (pos.x != g.x() || pos.y != g.y() || pos.cx != g.width() || pos.cy != g.height()) {
      adjusting_ = true;
      setGeometry(pos.x, pos.y, pos.cx, pos.cy);
      adjusting_ = false;
    }
    SendMessage(handle_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  }
  THandle handle_;
  bool adjusting_ = false;
};

// Letters, digits and F1 to F24 are consecutive in both numberings, so an offset converts them:
// 0x74 is 0x70 + 4 and gives F5. A code outside the ranges and the list gives Key_unknown, which
// SetAcceleratorTable skips.
Qt::Key QtKeyOf(unsigned vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (vk - '0'));
  if (vk >= 0x70 && vk <= 0x87) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - 0x70));
  switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x6B: return Qt::Key_Plus;
    case 0x6D: return Qt::Key_Minus;
    default: return Qt::Key_unknown;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TMDIFrame

TMDIFrame::TMDIFrame(const char* title, TResId menuResId, TMDIClient& client, bool, TModule* module)
    : TWindow(nullptr, title, module), client_(&client), menuResId_(menuResId) {
  // The client is constructed without a parent; this link is what TMDIClient::GetFrame later
  // relies on.
  client.SetParent(this);
  client.Attr.Style = WS_CHILD | WS_VISIBLE;
}

// Takes the widget down while menu_ and the other members still exist, since members are destroyed
// after the destructor's body.
TMDIFrame::~TMDIFrame() { DestroyScreenObject(); }

// Builds a top-level window whose central widget has a vertical box without margins.
// PlaceClientArea and Layout cast the central layout back to QVBoxLayout, so its type must not
// change.
void TMDIFrame::CreateScreenObject() {
  auto* w = new FrameWidget(GetHandle(), nullptr);
  auto* central = new QWidget(w);
  auto* box = new QVBoxLayout(central);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  w->setCentralWidget(central);
  Impl()->widget = w;
}

void TMDIFrame::SetupWindow() {
  // A menu given earlier through SetMenu wins over the resource, and a numeric resource id of 0
  // means no menu.
  if (!menu_ && (menuResId_.IsInt() ? menuResId_.Int() != 0 : true)) {
    const TModule* m = GetModule();
    if (menuResId_.IsInt() && m) SetMenu(TMenu::Load(m, menuResId_.Int()));
  }
  TWindow::SetupWindow();
  // Comes after the base setup because a client without a window is left out of the layout.
  PlaceClientArea();
  DrawMenuBar();
}

void TMDIFrame::PlaceClientArea() {
  auto* w = static_cast<QMainWindow*>(Impl()->widget.data());
  if (!w || !client_ || !client_->IsWindow()) return;
  auto* box = static_cast<QVBoxLayout*>(w->centralWidget()->layout());
  QWidget* area = client_->Impl()->widget;
  // The index check keeps a repeated call from adding the area twice. The stretch of 1 gives the
  // client the spare height.
  if (box->indexOf(area) < 0) box->addWidget(area, 1);
}

bool TMDIFrame::SetMenu(std::unique_ptr<TMenu> menu) {
  menu_ = std::move(menu);
  // Marks the shown bar as out of date until DrawMenuBar stores the real change count. Before the
  // window exists nothing is drawn; SetupWindow does it later.
  shownChanges_ = ~0u;
  if (IsWindow()) DrawMenuBar();
  return true;
}

// Rebuilds the whole bar from menu_. Separators at the top level are left out, pop-ups become Qt
// menus, and plain commands become actions directly on the bar.
void TMDIFrame::DrawMenuBar() {
  auto* w = static_cast<QMainWindow*>(Impl()->widget.data());
  if (!w) return;
  QMenuBar* bar = w->menuBar();
  bar->clear();
  if (!menu_) {
    bar->hide();
    return;
  }
  bar->show();
  THandle h = GetHandle();
  for (const TMenuItem& it : menu_->Items()) {
    if (it.separator) continue;
    QString text = QString::fromUtf8(it.text.c_str());
    if (it.IsPopup()) {
      QMenu* sub = bar->addMenu(text);
      FillQtMenu(sub, it.popup, h, menu_.get());
      // Before a pop-up opens: WM_INITMENU, then the enablers of its items.
      QObject::connect(sub, &QMenu::aboutToShow, [h, sub] {
        // The connection keeps the handle, not the frame's address, so a frame that no longer
        // exists is noticed here.
        TWindow* self = GetWindowPtr(h);
        if (!self) return;
        self->SendMessage(WM_INITMENU, 0, 0);
        std::function<void(QMenu*)> apply = [&](QMenu* m) {
          ApplyEnablers(m, *self);
          for (QAction* a : m->actions())
            if (a->menu()) apply(a->menu());
        };
        apply(sub);
      });
    } else {
      QAction* a = bar->addAction(text);
      unsigned id = it.id;
      QObject::connect(a, &QAction::triggered, [h, id] { wl::PostMessage(h, WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), 0), 0); });
    }
  }
  shownChanges_ = menu_->Changes();
}

void TMDIFrame::SetIconPicture(const TModule* module, unsigned resId) {
  QWidget* w = Impl()->widget;
  // Without a widget, a module or its pack, the present icon stays; an empty picture path below
  // has the same effect.
  if (!w || !module || !module->Pack()) return;
  std::string path = module->Pack()->PicturePath(resId);
  if (!path.empty()) w->setWindowIcon(QIcon(QString::fromUtf8(path.c_str())));
}

// Routes a command through the MDI windows. Commands that come from a control skip this and go
// straight to the base class.
LRESULT TMDIFrame::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // The client's EvCommand can pass a command back up to this frame. With routing_ set, that
  // nested call goes on to TWindow::EvCommand instead of offering the command to the same windows
  // again without end.
  if (routing_ || control != kNoHandle) return TWindow::EvCommand(id, control, notifyCode);
  routing_ = true;
  LRESULT r = 0;
  bool done = false;
  TMDIChild* child = client_ ? client_->GetActiveMDIChild() : nullptr;
  // The innermost window is asked first: the child's client window, then the child. The first one
  // with a matching entry handles the command and ends the search.
  std::vector<TWindow*> chain;
  if (child && child->GetClientWindow()) chain.push_back(child->GetClientWindow());
  if (child) chain.push_back(child);
  for (TWindow* w : chain) {
    TEventInfo ev{TResponseEntry::Command, WM_COMMAND, id, 0, nullptr};
    // Only the response entries are consulted. The child's EvCommand is not called, so a command
    // without an entry here simply moves on to the next window.
    if (w->Find(ev)) {
      r = ev.entry->handler(*w, MakeWParam(static_cast<uint16_t>(id), static_cast<uint16_t>(notifyCode)), 0);
      done = true;
      break;
    }
  }
  if (!done && client_ && client_->IsWindow()) {
    TEventInfo ev{TResponseEntry::Command, WM_COMMAND, id, 0, nullptr};
    if (client_->Find(ev)) {
      r = ev.entry->handler(*client_, MakeWParam(static_cast<uint16_t>(id), static_cast<uint16_t>(notifyCode)), 0);
    } else {
      // The client's own EvCommand; what it passes up reaches the
      // application through this frame.
      r = client_->EvCommand(id, control, notifyCode);
    }
  } else if (!done) {
    r = TWindow::EvCommand(id, control, notifyCode);
  }
  // Must be cleared on the way out, or later commands would bypass the children.
  routing_ = false;
  return r;
}

// Asks the frame's own handling first, then the active child's client window, the child, the
// client and the application, and stops as soon as one has answered. EvCommand starts at the child
// instead.
void TMDIFrame::EvCommandEnable(TCommandEnabler& ce) {
  TWindow::EvCommandEnable(ce);
  TMDIChild* child = client_ ? client_->GetActiveMDIChild() : nullptr;
  if (!ce.WasHandled() && child && child->GetClientWindow()) child->GetClientWindow()->EvCommandEnable(ce);
  if (!ce.WasHandled() && child) child->EvCommandEnable(ce);
  if (!ce.WasHandled() && client_) client_->EvCommandEnable(ce);
  if (!ce.WasHandled()) {
    if (TApplication* app = GetApplication()) {
      TEventInfo ev{TResponseEntry::CommandEnable, WM_COMMAND, ce.GetId(), 0, nullptr};
      // The application's enabler runs with this frame as the window it is called for.
      if (app->Find(ev)) ev.entry->enabler(*this, ce);
    }
  }
}

LRESULT TMDIFrame::DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* w = static_cast<FrameWidget*>(Impl()->widget.data());
  if (msg == WM_SYSCOMMAND && w) {
    // The low four bits of a system command are not part of its code, so 0xF032 is read as 0xF030.
    switch (wParam & 0xFFF0) {
      // The flag has to be set before showMaximized; otherwise changeEvent would undo the maximize
      // and post the command again.
      case SC_MAXIMIZE: w->allowMaximize = true; w->showMaximized(); return 0;
      case SC_MINIMIZE: w->showMinimized(); return 0;
      case SC_RESTORE: w->showNormal(); return 0;
      case SC_CLOSE: SendMessage(WM_CLOSE); return 0;
      default: return 0;
    }
  }
  // A nonzero answer lets a minimized window be opened.
  if (msg == WM_QUERYOPEN) return 1;
  return TWindow::DefaultProcessing(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// TDecoratedMDIFrame

TDecoratedMDIFrame::TDecoratedMDIFrame(const char* title, TResId menuResId, TMDIClient& client, bool track,
                                       TModule* module)
    : TMDIFrame(title, menuResId, client, track, module) {}

void TDecoratedMDIFrame::Insert(TWindow& decoration, TLocation where) {
  if (decoration.GetParent() != this) decoration.SetParent(this);
  decoration.Attr.Style |= WS_CHILD;
  // Inserting a known decoration again only changes its side; it keeps its rank in the list and
  // thus its order among the bars there.
  for (auto& d : decorations_)
    if (d.first == &decoration) {
      d.second = where;
      Layout();
      return;
    }
  decorations_.emplace_back(&decoration, where);
  // Needed only when the frame is already on screen. A decoration still without a window is passed
  // over by Layout until a later call.
  if (IsWindow() && !decoration.IsWindow()) decoration.Create();
  Layout();
}

void TDecoratedMDIFrame::RemoveChild(TWindow* child) {
  decorations_.erase(std::remove_if(decorations_.begin(), decorations_.end(),
                                    [child](const auto& d) { return d.first == child; }),
                     decorations_.end());
  // The bars sit in nested rows: the layout is made again without it.
  if (child && child->IsWindow()) Layout();
}

// Replaces the base version, because here the client sits in the middle row and not directly in
// the box.
void TDecoratedMDIFrame::PlaceClientArea() { Layout(); }

// Takes the arrangement apart and builds it again from decorations_, so it can be called after any
// change. Before the frame has a widget it does nothing.
void TDecoratedMDIFrame::Layout() {
  auto* w = static_cast<QMainWindow*>(Impl()->widget.data());
  if (!w) return;
  auto* box = static_cast<QVBoxLayout*>(w->centralWidget()->layout());
  // Top bars in their order, a row of the left bars, the client and the
  // right bars, then the bottom bars. The layout's items are its own; the
  // widgets stay.
  while (QLayoutItem* item = box->takeAt(0)) delete item;
  // Adds the bars of one side in list order and passes over those without a window.
  auto add = [&](TLocation where, QBoxLayout* to) {
    for (auto& d : decorations_)
      if (d.second == where && d.first->IsWindow()) to->addWidget(d.first->Impl()->widget);
  };
  add(Top, box);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  add(Left, row);
  if (GetClientWindow() && GetClientWindow()->IsWindow()) row->addWidget(GetClientWindow()->Impl()->widget, 1);
  add(Right, row);
  // The middle row gets the spare height, while the top and bottom bars have no stretch.
  box->addLayout(row, 1);
  add(Bottom, box);
  // Applies the new arrangement now instead of at the next layout event.
  box->activate();
}

// ---------------------------------------------------------------------------
// TMDIClient

TMDIClient::TMDIClient(TModule* module) : TWindow(nullptr, nullptr, module) { Attr.Style = WS_CHILD | WS_VISIBLE; }

TMDIClient::~TMDIClient() {
  // Children waiting for deletion are taken off the list, so that the timer does not delete them
  // after the client has gone.
  for (TWindow* c : Children()) Pardon(c);
  DestroyScreenObject();
}

// Null while there is no parent or when the parent is not an MDI frame.
TMDIFrame* TMDIClient::GetFrame() const { return dynamic_cast<TMDIFrame*>(GetParent()); }

void TMDIClient::CreateScreenObject() {
  auto* area = new AreaWidget(GetHandle(), OwnerWidget(GetParent()));
  area->setBackground(QBrush(ToQColor(background_)));
  THandle h = GetHandle();
  QObject::connect(area, &QMdiArea::subWindowActivated, [h](QMdiSubWindow* sub) {
    auto* self = dynamic_cast<TMDIClient*>(GetWindowPtr(h));
    if (!self) return;
    // Qt reports a null sub-window when none is active any more; that becomes kNoHandle.
    TWindow* child = sub ? WindowOfWidget(sub) : nullptr;
    self->ChildActivated(child ? child->GetHandle() : kNoHandle);
  });
  Impl()->widget = area;
}

void TMDIClient::SetupWindow() {
  TWindow::SetupWindow();
  // A table chosen before the window existed was only stored. The null module means: keep accel_
  // and install it now.
  if (accel_) SetAcceleratorTable(nullptr, accel_->id);
}

void TMDIClient::SetBkgndColor(TColor color) {
  // Remembered as well as applied, so a colour set before creation is picked up by
  // CreateScreenObject.
  background_ = color;
  if (auto* area = qobject_cast<QMdiArea*>(Impl()->widget.data())) area->setBackground(QBrush(ToQColor(color)));
}

// Works in two steps: a module replaces the stored table, and the shortcuts are made only once
// both client and frame have windows. SetupWindow calls it again for the second step.
void TMDIClient::SetAcceleratorTable(const TModule* module, unsigned id) {
  if (module) {
    accel_ = module->Pack() ? module->Pack()->FindAccelerators(id) : nullptr;
  }
  TMDIFrame* frame = GetFrame();
  if (!accel_ || !IsWindow() || !frame || !frame->IsWindow()) return;
  QWidget* fw = frame->Impl()->widget;
  // Removes the shortcuts of the previous table. Every direct QShortcut child of the frame goes,
  // including one that other code put there.
  for (QShortcut* old : fw->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
  THandle fh = frame->GetHandle();
  for (const TAccelEntry& e : accel_->entries) {
    QKeySequence seq;
    if (e.virtKey) {
      Qt::Key k = QtKeyOf(e.key);
      // A key without a Qt counterpart drops this entry only.
      if (k == Qt::Key_unknown) continue;
      Qt::KeyboardModifiers mods;
      if (e.ctrl) mods |= Qt::ControlModifier;
      if (e.shift) mods |= Qt::ShiftModifier;
      if (e.alt) mods |= Qt::AltModifier;
      seq = QKeySequence(QKeyCombination(mods, k));
    } else {
      seq = QKeySequence(QString(QChar(static_cast<char16_t>(e.key))));
    }
    auto* sc = new QShortcut(seq, fw);
    sc->setContext(Qt::WindowShortcut);
    unsigned cmd = e.id;
    // The high word of 1 marks an accelerator; the menus post the same command with 0 there.
    QObject::connect(sc, &QShortcut::activated, [fh, cmd] { wl::PostMessage(fh, WM_COMMAND, MakeWParam(static_cast<uint16_t>(cmd), 1), 0); });
  }
}

// Returns a separate list of the children that have a window, so that CloseChildren can delete
// children while walking it.
std::vector<TMDIChild*> TMDIClient::GetMDIChildren() const {
  std::vector<TMDIChild*> out;
  for (TWindow* c : Children())
    if (auto* ch = dynamic_cast<TMDIChild*>(c); ch && ch->IsWindow()) out.push_back(ch);
  return out;
}

TMDIChild* TMDIClient::GetActiveMDIChild() const {
  auto* area = qobject_cast<QMdiArea*>(Impl()->widget.data());
  if (!area) return nullptr;
  QMdiSubWindow* sub = area->activeSubWindow();
  // activeSubWindow is null while the frame is not the active window; currentSubWindow still names
  // the child that would become active.
  if (!sub) sub = area->currentSubWindow();
  if (!sub) return dynamic_cast<TMDIChild*>(GetWindowPtr(active_));
  // The child found last time, while it is alive and still that sub-window's.
  if (sub == lastSub_)
    if (auto* child = dynamic_cast<TMDIChild*>(GetWindowPtr(lastSubChild_)); child && child->Impl()->widget.data() == sub)
      return child;
  auto* child = dynamic_cast<TMDIChild*>(WindowOfWidget(sub));
  // Remembered to spare the lookup next time. The pointer is only compared, and the check above
  // that the child still owns this widget covers a new sub-window at an old address.
  lastSub_ = sub;
  lastSubChild_ = child ? child->GetHandle() : kNoHandle;
  return child;
}

// Tells the child losing activation first, then the one gaining it, with the same parameters.
// Going from handle 5 to 7, both get wParam 5 and lParam 7. A repeated report of the same child
// ends at the first test, so Qt's signal and ActivateChild can both call this.
void TMDIClient::ChildActivated(THandle activated) {
  if (activated == active_) return;
  THandle deactivated = active_;
  // Updated before the messages go out, so a handler that leads back here with the same child
  // stops at the first test.
  active_ = activated;
  if (deactivated != kNoHandle)
    wl::SendMessage(deactivated, WM_MDIACTIVATE, deactivated, static_cast<LPARAM>(activated));
  if (activated != kNoHandle)
    wl::SendMessage(activated, WM_MDIACTIVATE, deactivated, static_cast<LPARAM>(activated));
}

void TMDIClient::ActivateChild(TMDIChild* child) {
  auto* area = qobject_cast<QMdiArea*>(Impl()->widget.data());
  if (!area || !child || !child->IsWindow()) return;
  auto* sub = qobject_cast<QMdiSubWindow*>(child->Impl()->widget.data());
  if (sub) area->setActiveSubWindow(sub);
  // Without an active frame the toolkit does not report the change.
  ChildActivated(child->GetHandle());
}

// Every child is asked before any is closed, so one refusal leaves them all open.
bool TMDIClient::CloseChildren() {
  std::vector<TMDIChild*> kids = GetMDIChildren();
  for (TMDIChild* c : kids)
    if (!c->CanClose()) return false;
  for (TMDIChild* c : kids) {
    c->SendMessage(WM_CLOSE);
    // WM_CLOSE has put the child on the deletion list; it must come off before being deleted here,
    // or the timer would delete it a second time.
    Pardon(c);
    delete c;
  }
  active_ = kNoHandle;
  return true;
}

LRESULT TMDIClient::DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MDIACTIVATE:
      // The cast of an unknown handle, or of one that is not an MDI child, gives null, and the
      // message is then ignored.
      if (auto* c = dynamic_cast<TMDIChild*>(GetWindowPtr(static_cast<THandle>(wParam)))) ActivateChild(c);
      return 0;
    case WM_MDIRESTORE:
      if (auto* c = dynamic_cast<TMDIChild*>(GetWindowPtr(static_cast<THandle>(wParam)))) c->Restore();
      return 0;
    case WM_MDIMAXIMIZE:
      if (auto* c = dynamic_cast<TMDIChild*>(GetWindowPtr(static_cast<THandle>(wParam)))) c->Maximize();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<TMinMaxInfo*>(lParam);
      if (info && IsWindow() && info->minTrackSize.x > 0)
        Impl()->widget->setMinimumSize(info->minTrackSize.x, info->minTrackSize.y);
      return 0;
    }
    default: return TWindow::DefaultProcessing(msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// TMDIChild

TMDIChild::TMDIChild(TMDIClient& parent, const char* title, TWindow* clientWnd, bool, TModule* module)
    : TWindow(&parent, title, module), clientWnd_(clientWnd) {
  // The minimize and maximize bits decide in PerformCreate which title bar buttons the sub-window
  // gets.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (clientWnd_) {
    clientWnd_->SetParent(this);
    clientWnd_->Attr.Style |= WS_CHILD | WS_VISIBLE;
  }
}

TMDIChild::~TMDIChild() {
  // The child may be deleted while still queued, for instance by its owner.
  Pardon(this);
  DestroyScreenObject();
}

TMDIClient* TMDIChild::GetMDIClient() const { return dynamic_cast<TMDIClient*>(GetParent()); }

void TMDIChild::CreateScreenObject() { PerformCreate(); }

void TMDIChild::PerformCreate() {
  TMDIClient* client = GetMDIClient();
  auto* area = client ? qobject_cast<QMdiArea*>(client->Impl()->widget.data()) : nullptr;
  if (!area) return;  // no client window: the child cannot be made
  auto* sub = new SubWidget(GetHandle());
  // Closing must not delete the widget, since the WM_CLOSE handling still works with it.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  Qt::WindowFlags f = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (Attr.Style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
  if (Attr.Style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
  sub->setWindowFlags(f);
  area->addSubWindow(sub);
  if (!title_.empty()) sub->setWindowTitle(FromCp(title_));
  Impl()->widget = sub;
  // Without a positive width and height only the position is applied and Qt chooses the size.
  if (Attr.W > 0 && Attr.H > 0) sub->setGeometry(Attr.X, Attr.Y, Attr.W, Attr.H);
  else sub->move(Attr.X, Attr.Y);
}

void TMDIChild::SetupWindow() {
  TWindow::SetupWindow();
  auto* sub = qobject_cast<QMdiSubWindow*>(Impl()->widget.data());
  // The client window can be put inside only after the base setup, and only if it has a window by
  // then.
  if (sub && clientWnd_ && clientWnd_->IsWindow()) {
    QRect g = sub->geometry();
    sub->setWidget(clientWnd_->Impl()->widget);
    sub->setGeometry(g);  // the document window takes the child's size, not the other way round
  }
  if (title_.size() && sub) sub->setWindowTitle(FromCp(title_));
}

bool TMDIChild::IsMaximized() const {
  QWidget* w = Impl()->widget;
  return w && w->isMaximized();
}

bool TMDIChild::IsMinimized() const {
  QWidget* w = Impl()->widget;
  return w && w->isMinimized();
}

void TMDIChild::Maximize() {
  if (QWidget* w = Impl()->widget) {
    // Without this the sub-window would undo the maximize and ask for it again through
    // WM_SYSCOMMAND.
    if (auto* sub = dynamic_cast<SubWidget*>(w)) sub->allowMaximize = true;
    w->showMaximized();
  }
}

void TMDIChild::Restore() {
  if (QWidget* w = Impl()->widget) w->showNormal();
}

LRESULT TMDIChild::DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE: Maximize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        case SC_MINIMIZE:
          if (QWidget* w = Impl()->widget) w->showMinimized();
          return 0;
        case SC_CLOSE: SendMessage(WM_CLOSE); return 0;
        default: return 0;
      }
    case WM_CLOSE:
      // A refusal leaves everything as it is. The result is 0 either way, so a sender cannot tell
      // from it whether the child closed.
      if (CanClose()) {
        if (auto* sub = static_cast<SubWidget*>(qobject_cast<QMdiSubWindow*>(Impl()->widget.data()))) {
          sub->closingByLayer = true;
          if (auto* area = sub->mdiArea()) area->removeSubWindow(sub);
        }
        // The client and the handle are read before Destroy, because both are needed after it.
        TMDIClient* client = GetMDIClient();
        THandle me = GetHandle();
        Destroy();
        // Forgets the child without sending WM_MDIACTIVATE to it.
        if (client && client->active_ == me) client->active_ = kNoHandle;
        // This method is still running on the object, so it is queued and not deleted here.
        Condemn(this);
      }
      return 0;
    default: return TWindow::DefaultProcessing(msg, wParam, lParam);
  }
}

}  // namespace wl
