// Message boxes, beeps and the test access of the layer.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>

#include <cstdlib>

#include "impl.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace wl {

namespace {
// Empty until a test sets one; ShowBox asks it before putting a real box on the screen.
std::function<int(const testing::BoxRecord&)> g_boxHook;
}

namespace {
int ShowBox(THandle owner, const QString& qText, const QString& qCaption, unsigned type);
}  // namespace

// Text and caption arrive in the layer's code page, and null counts as an empty string. The
// toolkit must be up first, because ShowBox creates a widget.
int MessageBox(THandle owner, const char* text, const char* caption, unsigned type) {
  EnsureToolkit();
  return ShowBox(owner, FromCp(text ? text : ""), FromCp(caption ? caption : ""), type);
}

int MessageBoxUtf8(THandle owner, const std::string& text, const std::string& caption, unsigned type) {
  EnsureToolkit();
  return ShowBox(owner, FromUtf8(text), FromUtf8(caption), type);
}

namespace {
// Both public entries end here, with their texts already converted. The record is logged only once
// the answer is known, so the log follows the order in which boxes close: a box opened while
// another is showing comes before it.
int ShowBox(THandle owner, const QString& qText, const QString& qCaption, unsigned type) {
  testing::BoxRecord rec;
  rec.caption = qCaption.toStdString();
  rec.text = qText.toStdString();
  rec.type = type;
  rec.owner = owner;
  if (g_boxHook) {
    // A non-zero answer from the hook stands in for the user and no box appears. Zero means the
    // hook declines, and the real box is shown.
    if (int answer = g_boxHook(rec)) {
      rec.answer = answer;
      testing::BoxLog().push_back(rec);
      return answer;
    }
  }
  // An owner handle that finds no window gives a box without a parent.
  TWindow* ownerWindow = GetWindowPtr(owner);
  QMessageBox box(ownerWindow ? ownerWindow->Impl()->widget.data() : nullptr);
  box.setWindowTitle(qCaption);
  box.setText(qText);
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // Pairs each Qt button with the id the caller expects. The list order also matters for the
  // default button, which is chosen by position.
  struct B { QMessageBox::StandardButton sb; int id; };
  std::vector<B> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  for (const B& b : buttons) box.addButton(b.sb);
  // The masked bits shifted down by 8 give a position in the list. With 0x100 set the result is 1,
  // which in a Yes/No/Cancel box is No. A position past the last button leaves the choice to Qt.
  size_t def = ((type & MB_DEFMASK) >> 8);
  if (def < buttons.size()) box.setDefaultButton(buttons[def].sb);
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  int pressed = box.exec();
  // The answer when exec returns none of the listed buttons: OK for a box with one button, No for
  // Yes/No, Cancel for the rest.
  int answer = buttons.size() == 1 ? IDOK : ((type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL);
  for (const B& b : buttons)
    if (pressed == b.sb) answer = b.id;
  rec.answer = answer;
  testing::BoxLog().push_back(rec);
  return answer;
}
}  // namespace

// The beep is logged even when no application object exists; the sound needs one.
void MessageBeep(unsigned type) {
  testing::BeepLog().push_back(type);
  if (QApplication::instance()) QApplication::beep();
}

namespace testing {

// Returned by reference, so a test can read the log and also clear it. Nothing here trims it.
std::vector<BoxRecord>& BoxLog() {
  static std::vector<BoxRecord> log;
  return log;
}

// Replaces the earlier hook; an empty function brings the real boxes back.
void SetMessageBoxHook(std::function<int(const BoxRecord&)> hook) { g_boxHook = std::move(hook); }

std::vector<unsigned>& BeepLog() {
  static std::vector<unsigned> log;
  return log;
}

void SetModalHook(std::function<void(TWindow&)> hook) { hooks::modalShown = std::move(hook); }

// Searches depth first, and the window itself is not tested. With duplicate ids, one nested under
// the first child wins over the second child itself. A match without a live window is passed over,
// but its children are still searched.
TWindow* FindControl(TWindow& window, int id) {
  for (TWindow* c : window.Children()) {
    if (c->Attr.Id == id && c->IsWindow()) return c;
    if (TWindow* deeper = FindControl(*c, id)) return deeper;
  }
  return nullptr;
}

// The caption must match exactly; with equal captions the first window in the list is returned.
TWindow* FindTopLevel(const std::string& captionUtf8) {
  for (TWindow* w : TopLevelWindows())
    if (QWidget* q = w->Impl()->widget; q && q->windowTitle().toStdString() == captionUtf8) return w;
  return nullptr;
}

// Focus on an inner widget counts too, such as the line edit inside an editable combo box.
bool HasFocus(TWindow& window) {
  QWidget* w = window.Impl()->widget;
  QWidget* f = QApplication::focusWidget();
  return w && f && (f == w || w->isAncestorOf(f));
}

// A button the user could not press gives false. The click runs its handlers before this returns,
// so a handler that opens a modal window holds the caller here.
bool Click(TWindow& window, int id) {
  TWindow* c = FindControl(window, id);
  auto* b = c ? qobject_cast<QAbstractButton*>(c->Impl()->widget.data()) : nullptr;
  if (!b || !b->isEnabled() || !b->isVisible()) return false;
  b->click();
  return true;
}

bool HoldDown(TWindow& window, int id, bool down) {
  TWindow* c = FindControl(window, id);
  auto* b = c ? qobject_cast<QAbstractButton*>(c->Impl()->widget.data()) : nullptr;
  if (!b) return false;
  // Changes only the look: setDown sends no pressed or clicked signal. The immediate repaint shows
  // the state without waiting for the event loop.
  b->setDown(down);
  b->repaint();
  return true;
}

// Inserts at the cursor and replaces a selection, without sending key events, so key handlers and
// event filters see nothing. A combo box takes text only when it is editable, since otherwise it
// has no line edit.
bool TypeText(TWindow& window, int id, const std::string& utf8) {
  TWindow* c = FindControl(window, id);
  if (!c) return false;
  QWidget* w = c->Impl()->widget;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->insert(QString::fromStdString(utf8));
    return true;
  }
  if (auto* box = qobject_cast<QComboBox*>(w); box && box->lineEdit()) {
    box->lineEdit()->insert(QString::fromStdString(utf8));
    return true;
  }
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->insertPlainText(QString::fromStdString(utf8));
    return true;
  }
  return false;
}

// The sign picks the arrow and the size the number of presses: -3 sends Down three times, and 0
// sends nothing but still returns true. Each press is handled before the next one is sent.
bool StepArrows(TWindow& window, int id, int steps) {
  TWindow* c = FindControl(window, id);
  auto* spin = c ? qobject_cast<QAbstractSpinBox*>(c->Impl()->widget.data()) : nullptr;
  if (!spin) return false;
  for (int i = 0; i < std::abs(steps); ++i) {
    QKeyEvent press(QEvent::KeyPress, steps > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(spin, &press);
  }
  return true;
}

// Asks the widget by its kind and falls back to the window title. Texts come as the widget holds
// them, so a spin box includes its prefix and suffix and a button keeps its shortcut ampersand.
std::string TextOf(TWindow& window) {
  QWidget* w = window.Impl()->widget;
  if (!w) return std::string();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdString();
  return w->windowTitle().toStdString();
}

TRect PlaceOf(TWindow& control) {
  // The geometry is relative to the parent widget, not to the screen.
  QWidget* w = control.Impl()->widget;
  return w ? FromQRect(w->geometry()) : TRect();
}

// Both events are queued before either is handled. The release reports no held button, as it
// describes the state after the event.
void QueueMouseClick(TWindow& window, TPoint at) {
  QueueMouseButton(window, at, MK_LBUTTON, true, MK_LBUTTON);
  QueueMouseButton(window, at, MK_LBUTTON, false, 0);
}

// The point is in the widget's own coordinates. As in Qt, `heldAfter` includes the button on a
// press and leaves it out on a release. A button other than MK_RBUTTON counts as the left one.
void QueueMouseButton(TWindow& window, TPoint at, unsigned button, bool down, unsigned heldAfter, bool shift) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  auto qtButton = [](unsigned mk) { return mk == MK_RBUTTON ? Qt::RightButton : Qt::LeftButton; };
  Qt::MouseButtons held;
  if (heldAfter & MK_LBUTTON) held |= Qt::LeftButton;
  if (heldAfter & MK_RBUTTON) held |= Qt::RightButton;
  QPointF local(at.x, at.y), global = w->mapToGlobal(local);
  // The event must come from new, because postEvent takes ownership and deletes it after delivery.
  QCoreApplication::postEvent(w, new QMouseEvent(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                                                 global, qtButton(button), held,
                                                 shift ? Qt::ShiftModifier : Qt::NoModifier));
}

// The move reports no held button, even when it is queued between a press and a release.
void QueueMouseMove(TWindow& window, TPoint at) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  QPointF local(at.x, at.y), global = w->mapToGlobal(local);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton,
                                                 Qt::NoModifier));
}

namespace {

// Takes virtual key codes, not characters: 'P' gives Key_P, but 'p' is 0x70 and so gives Key_F1.
// In the function key range 0x74 is four past the start and gives F5. Zero means no mapping.
int ToolkitKeyOf(unsigned vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + static_cast<int>(vk - 0x70);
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
    default: return 0;
  }
}

}  // namespace

// Queues a press without a release. A key without a mapping still carries its typed text, so
// characters outside the table can be entered.
void QueueKey(TWindow& window, unsigned virtualKey, const std::string& typedUtf8, bool control) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, ToolkitKeyOf(virtualKey),
                                               control ? Qt::ControlModifier : Qt::NoModifier,
                                               FromUtf8(typedUtf8)));
}

void QueueToolTipRequest(TWindow& window, TPoint at) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  const QPoint local(at.x, at.y);
  QCoreApplication::postEvent(w, new QHelpEvent(QEvent::ToolTip, local, w->mapToGlobal(local)));
}

// The full qualification matters: a plain call would find this function and recurse without end.
std::string ShownWindowTip() { return ::wl::ShownWindowTip(); }

std::string ToolTipOf(TWindow& window) {
  QWidget* w = window.Impl()->widget;
  return w ? w->toolTip().toStdString() : std::string();
}

void QueueContextMenu(TWindow& window, TPoint at, bool fromKeyboard) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  // A scrolling view takes the request on its viewport.
  QWidget* target = w;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) target = area->viewport();
  // The point is read in the coordinates of the target, thus of the viewport for a scrolling view.
  const QPoint local(at.x, at.y);
  QCoreApplication::postEvent(target, new QContextMenuEvent(fromKeyboard ? QContextMenuEvent::Keyboard
                                                                         : QContextMenuEvent::Mouse,
                                                            local, target->mapToGlobal(local)));
}

void Pump() {
  if (TApplication* app = GetApplicationObject()) {
    app->PumpWaitingMessages();
    return;
  }
  EnsureToolkit();
  // Without an application object one round is made by hand: queued events first, then the
  // toolkit's own, and idle work last so that it sees their effects.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  RunIdleTurn();
}

bool SaveScreenshot(TWindow& window, const std::string& path) {
  QWidget* w = window.Impl()->widget;
  if (!w) return false;
  // The widget is rendered afresh, not copied from the screen, so windows covering it do not show.
  // The format is PNG whatever the file's ending.
  return w->grab().save(QString::fromStdString(path), "PNG");
}

bool SaveScreenshotWithTopLevels(TWindow& window, const std::string& path) {
  QWidget* w = window.Impl()->widget;
  if (!w) return false;
  QPixmap picture = w->grab();
  const QPoint origin = w->mapToGlobal(QPoint(0, 0));
  QPainter painter(&picture);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == w || !top->isVisible() || top->width() <= 0 || top->height() <= 0) continue;
    // Screen positions become positions in the picture: with the window at (100, 50), a popup at
    // (130, 90) is drawn at (30, 40).
    const QRect at(top->mapToGlobal(QPoint(0, 0)) - origin, top->size());
    if (at.intersects(picture.rect())) painter.drawPixmap(at.topLeft(), top->grab());
  }
  // The painter must let go of the pixmap before it is saved.
  painter.end();
  return picture.save(QString::fromStdString(path), "PNG");
}

}  // namespace testing
}  // namespace wl

namespace wl {
// Opens the key table above, which is private to this source, to the rest of the layer; 0 still
// means no mapping.
int ToolkitKeyOfVirtualKey(unsigned virtualKey) { return testing::ToolkitKeyOf(virtualKey); }
}  // namespace wl
