// Edits of a row of short fields.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include "impl.h"
#include "wl/editex.h"
#include "wl/validator.h"

namespace wl {

namespace {

// Lets the layer hand an event to a line edit's own handling, past the
// filter that turns it into messages (filters act in the application's
// delivery, not in the widget's event()).
struct StandardHandling : QLineEdit {
  static bool Run(QLineEdit* edit, QEvent* e) {
    bool (QLineEdit::*handle)(QEvent*) = &StandardHandling::event;
    return (edit->*handle)(e);
  }
};

// The keys that a one-line edit takes for itself and that the field's
// handlers may see one by one: caret moves, deletion and typed characters.
// Every other key (Enter, Escape, function keys, shortcuts) still goes its
// way to the dialog once the key-down handler let it pass.
bool IsEditingKey(const QKeyEvent* ke) {
  switch (ke->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Delete: case Qt::Key_Backspace:
      return true;
    default:
      break;
  }
  if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString t = ke->text();
  return t.size() == 1 && t[0].isPrint();
}

bool IsNavigationClusterKey(const QKeyEvent* ke) {
  if (ke->modifiers() & Qt::KeypadModifier) return false;
  switch (ke->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Insert: case Qt::Key_Delete:
      return true;
    default:
      return false;
  }
}

// The event a TEditEx's handlers are dispatched for, and whether its
// standard handling has run; saved and restored around each dispatch, so
// a handler that opens a modal loop does not confuse the next event.
struct CurrentEvent {
  QEvent* event = nullptr;
  bool done = false;
};
thread_local CurrentEvent g_current;

struct CurrentEventScope {
  explicit CurrentEventScope(QEvent* e) : saved(g_current) { g_current = {e, false}; }
  ~CurrentEventScope() { g_current = saved; }
  CurrentEvent saved;
};

}  // namespace

// Turns the line edit's input into the window's messages.
class EditExInput : public QObject {
 public:
  EditExInput(TEditEx* owner, QLineEdit* edit)
      : QObject(edit),
        handle_(owner->GetHandle()),
        edit_(edit),
        editObject_(edit),
        notifyParent_(owner->FocusNotify() && owner->GetParent() ? owner->GetParent()->GetHandle() : kNoHandle),
        id_(static_cast<uint16_t>(owner->GetId())) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    // By address: the edit may be half destroyed here (its focus leaves it
    // while its widget part ends), and no longer a line edit.
    if (watched != editObject_) return false;
    switch (e->type()) {
      case QEvent::KeyPress: return Key(static_cast<QKeyEvent*>(e));
      case QEvent::FocusIn: {
        CurrentEventScope scope(e);
        StandardHandling::Run(edit_, e);
        g_current.done = true;
        SendMessage(handle_, WM_SETFOCUS, kNoHandle, 0);
        // The focus is taken here, so the edit's own focus notice does not
        // see it: the parent that asked for notices gets this one from here.
        if (notifyParent_ != kNoHandle)
          SendMessage(notifyParent_, WM_COMMAND, MakeWParam(id_, EN_SETFOCUS), static_cast<LPARAM>(handle_));
        return true;
      }
      case QEvent::FocusOut: {
        TWindow* gets = WindowOfWidget(QApplication::focusWidget());
        SendMessage(handle_, WM_KILLFOCUS, gets ? gets->GetHandle() : kNoHandle, 0);
        return false;
      }
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton) return false;
        CurrentEventScope scope(e);
        const QPoint p = me->position().toPoint();
        SendMessage(handle_, WM_LBUTTONDBLCLK, MK_LBUTTON, static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  bool Key(QKeyEvent* ke) {
    // Tab moves between the dialog's controls before any edit sees it.
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) return false;
    auto* self = dynamic_cast<TEditEx*>(GetWindowPtr(handle_));
    if (!self) return false;
    const unsigned vk = VirtualKeyOfToolkitKey(ke->key());
    const LPARAM lp = LPARAM(ke->isAutoRepeat() ? 2 : 1) | (IsNavigationClusterKey(ke) ? kExtendedKeyBit : 0);
    const bool editing = IsEditingKey(ke);
    CurrentEventScope scope(ke);
    self->keyDownDefaulted_ = vk == 0;
    if (vk != 0) {
      MSG msg{handle_, WM_KEYDOWN, vk, lp};
      if (self->PreProcessMsg(msg)) return true;
    }
    if (vk != 0) SendMessage(handle_, WM_KEYDOWN, vk, lp);
    self = dynamic_cast<TEditEx*>(GetWindowPtr(handle_));
    if (!self) return true;  // the handler closed the edit's window
    const bool defaulted = self->keyDownDefaulted_;
    if (!editing) return !defaulted;  // the toolkit delivers a key let pass
    if (!defaulted) return true;
    const std::string typed = ToCp(ke->text());
    if (typed.size() == 1 && (ke->key() == Qt::Key_Backspace || ke->text()[0].isPrint())) {
      g_current.done = false;
      SendMessage(handle_, WM_CHAR, static_cast<unsigned char>(typed[0]), lp & ~kExtendedKeyBit);
    }
    return true;
  }

  THandle handle_;
  QPointer<QLineEdit> edit_;
  // The edit as the object the filter watches; the filter is its child and
  // ends with it.
  const QObject* editObject_;
  THandle notifyParent_;
  uint16_t id_;
};

TEditEx::TEditEx(TWindow* parent, int id, const char* text, int x, int y, int w, int h, unsigned textLimit,
                 bool multiline, TModule* module)
    : TEdit(parent, id, text, x, y, w, h, textLimit, multiline, module) {}

TEditEx::TEditEx(TWindow* parent, int resourceId, unsigned textLimit, TModule* module)
    : TEdit(parent, resourceId, textLimit, module) {}

TEditEx::~TEditEx() = default;

namespace {
TEditEx& EditOf(TWindow& w) { return dynamic_cast<TEditEx&>(w); }
TPoint PointOf(LPARAM lp) { return TPoint(static_cast<int16_t>(LoWord(lp)), static_cast<int16_t>(HiWord(lp))); }
}  // namespace

DEFINE_RESPONSE_TABLE1(TEditEx, TEdit,
  (TResponseEntry{TResponseEntry::Message, WM_KEYDOWN, 0, 0,
                  [](TWindow& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    EditOf(w).EvKeyDown(static_cast<unsigned>(wp), LoWord(lp), HiWord(lp));
                    return 0;
                  }, {}}),
  (TResponseEntry{TResponseEntry::Message, WM_CHAR, 0, 0,
                  [](TWindow& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    EditOf(w).EvChar(static_cast<unsigned>(wp), LoWord(lp), HiWord(lp));
                    return 0;
                  }, {}}),
  (TResponseEntry{TResponseEntry::Message, WM_SETFOCUS, 0, 0,
                  [](TWindow& w, WPARAM wp, LPARAM) -> LRESULT {
                    EditOf(w).EvSetFocus(static_cast<THandle>(wp));
                    return 0;
                  }, {}}),
  (TResponseEntry{TResponseEntry::Message, WM_KILLFOCUS, 0, 0,
                  [](TWindow& w, WPARAM wp, LPARAM) -> LRESULT {
                    EditOf(w).EvKillFocus(static_cast<THandle>(wp));
                    return 0;
                  }, {}}),
  (TResponseEntry{TResponseEntry::Message, WM_LBUTTONDBLCLK, 0, 0,
                  [](TWindow& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    EditOf(w).EvLButtonDblClk(static_cast<unsigned>(wp), PointOf(lp));
                    return 0;
                  }, {}}))

void TEditEx::MakeWidget() {
  TEdit::MakeWidget();
  if (auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data())) e->installEventFilter(new EditExInput(this, e));
}

int TEditEx::CaretColumn() const {
  if (!Impl()->widget) return 0;
  int start = 0, end = 0;
  GetSelection(start, end);
  return end + 1;  // one line: the line starts at 0
}

void TEditEx::EvKeyDown(unsigned key, unsigned, unsigned) {
  if (key == VK_LEFT || key == VK_BACK) {
    int start = 0, end = 0;
    GetSelection(start, end);
    if (end == 0) {
      if (GetParent()) GetParent()->SendMessage(EditFieldStep, kFieldStepPrevious, GetId());
      return;
    }
  }
  DefaultKeyDown();
  if (key == VK_RIGHT && textLimit_ > 0 && CaretColumn() == static_cast<int>(textLimit_) && GetParent())
    GetParent()->SendMessage(EditFieldStep, kFieldStepNext, GetId());
}

void TEditEx::EvChar(unsigned ch, unsigned, unsigned) {
  DefaultChar();
  if (ch != VK_BACK && textLimit_ > 0 && CaretColumn() == static_cast<int>(textLimit_) && GetParent())
    GetParent()->PostMessage(EditFieldStep, kFieldStepNext, GetId());
}

bool TEditEx::PreProcessMsg(MSG&) { return false; }

void TEditEx::TranslateAndDispatch(const MSG& msg) {
  const THandle self = msg.hwnd;
  wl::SendMessage(self, msg.message, msg.wParam, msg.lParam);
  if (msg.message != WM_KEYDOWN || !dynamic_cast<TEditEx*>(GetWindowPtr(self))) return;
  // The character of the key being delivered, as the toolkit typed it; a
  // key-down sent by the program types its key's own character.
  auto* ke = g_current.event && g_current.event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(g_current.event)
                                                                             : nullptr;
  const std::string typed = ke ? ToCp(ke->text()) : std::string(1, static_cast<char>(msg.wParam));
  if (typed.size() != 1 || !(static_cast<unsigned char>(typed[0]) >= 0x20 || typed[0] == VK_BACK)) return;
  g_current.done = false;
  wl::SendMessage(self, WM_CHAR, static_cast<unsigned char>(typed[0]), msg.lParam & ~kExtendedKeyBit);
}

void TEditEx::EvSetFocus(THandle) {
  if (auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data())) SetSelection(0, static_cast<int>(e->text().size()));
}

void TEditEx::EvKillFocus(THandle getsFocus) {
  if (!GetValidator()) return;
  // Leaving towards Cancel (2), towards control 902 or towards another
  // program never reports the text.
  TWindow* gets = GetWindowPtr(getsFocus);
  if (!gets) return;
  const int id = gets->GetId();
  if (id == IDCANCEL || id == 902) return;
  if (!GetValidator()->IsValid(GetText().c_str())) DefaultKillFocus();
}

void TEditEx::EvLButtonDblClk(unsigned, const TPoint&) { DefaultProcessing(WM_LBUTTONDBLCLK, 0, 0); }

void TEditEx::DefaultKeyDown() { DefaultProcessing(WM_KEYDOWN, 0, 0); }
void TEditEx::DefaultChar() { DefaultProcessing(WM_CHAR, 0, 0); }

void TEditEx::DefaultKillFocus() {
  // The report waits until the focus move under way has ended, so that the
  // focus it gives back is not taken again by that move.
  const THandle self = GetHandle();
  PostCall([self] {
    auto* edit = dynamic_cast<TEditEx*>(GetWindowPtr(self));
    if (edit && !edit->IsValid(true)) edit->SetFocus();
  });
}

LRESULT TEditEx::DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data());
  if (!e || (msg != WM_KEYDOWN && msg != WM_CHAR && msg != WM_LBUTTONDBLCLK))
    return TEdit::DefaultProcessing(msg, wParam, lParam);
  QEvent* current = g_current.event;
  if (!current) {
    // A message the program sent itself: a character is typed, a key is
    // pressed as the keyboard would press it.
    if (msg == WM_CHAR) {
      if (wParam == VK_BACK) e->backspace();
      else e->insert(FromCp(std::string(1, static_cast<char>(wParam))));
    } else if (msg == WM_KEYDOWN) {
      keyDownDefaulted_ = true;
    }
    return 0;
  }
  if (msg == WM_KEYDOWN) {
    keyDownDefaulted_ = true;
    auto* ke = current->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(current) : nullptr;
    // A key that types a character (Backspace too) does its work as the
    // character; the key-down of the others moves the caret or deletes.
    if (ke && !g_current.done && IsEditingKey(ke) && ke->key() != Qt::Key_Backspace && !ke->text().size()) {
      g_current.done = true;
      StandardHandling::Run(e, ke);
    } else if (ke && !g_current.done && ke->key() == Qt::Key_Delete) {
      g_current.done = true;
      StandardHandling::Run(e, ke);
    }
    return 0;
  }
  const bool matches = (msg == WM_CHAR && current->type() == QEvent::KeyPress) ||
                       (msg == WM_LBUTTONDBLCLK && current->type() == QEvent::MouseButtonDblClick);
  if (matches && !g_current.done) {
    g_current.done = true;
    StandardHandling::Run(e, current);
  }
  return 0;
}

}  // namespace wl
