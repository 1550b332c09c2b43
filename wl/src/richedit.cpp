// The rich-text editor over a text edit of the toolkit. The document holds
// one character per line break, the program's texts two ("\r\n"): every
// position crosses between the two counts here.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "impl.h"
#include "wl/richedit.h"

namespace wl {

namespace {

// Null also when the window is of another type.
TRichEdit* EditOf(THandle handle) { return dynamic_cast<TRichEdit*>(GetWindowPtr(handle)); }

}  // namespace

// The widget hands keys, double clicks and presses to its window, found
// by handle so that a window half destroyed is never asked.
class RichEditWidget : public QTextEdit {
 public:
  RichEditWidget(THandle handle, QWidget* parent) : QTextEdit(parent), handle_(handle) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    TRichEdit* edit = EditOf(handle_);
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    // False from EvKeyDown swallows the key; true lets the editor handle it.
    if (edit && !edit->EvKeyDown(VirtualKeyOfToolkitKey(e->key()), shift)) {
      e->accept();
      return;
    }
    QTextEdit::keyPressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    TRichEdit* edit = EditOf(handle_);
    if (!edit) return;
    const int docPos = cursorForPosition(e->position().toPoint()).position();
    // The event does not go on to QTextEdit: the selection is left to the window's handler, which
    // takes a position in the program's count.
    edit->EvLButtonDblClk(TextPosition(docPos));
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The editor goes first, so the cursor is already placed when EvLButtonDown runs.
    QTextEdit::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    if (TRichEdit* edit = EditOf(handle_)) edit->EvLButtonDown();
  }

 public:
  // A position of the program's text (line breaks of two) in the document.
  int DocPosition(int textPos) const {
    const QString plain = toPlainText();
    int text = 0, doc = 0;
    while (doc < plain.size() && text < textPos) {
      text += plain[doc] == QChar('\n') ? 2 : 1;
      ++doc;
    }
    return doc;
  }
  // The way back: in the same text, document position 3 gives 4.
  int TextPosition(int docPos) const {
    const QString plain = toPlainText();
    int text = 0;
    for (int i = 0; i < docPos && i < plain.size(); ++i) text += plain[i] == QChar('\n') ? 2 : 1;
    return text;
  }

 private:
  THandle handle_;
};

namespace {

// Null while there is no widget; the callers test for it.
RichEditWidget* Widget(const TRichEdit& edit) { return dynamic_cast<RichEditWidget*>(edit.Impl()->widget.data()); }

QTextCharFormat ToQtFormat(const TCharFormat& f) {
  QTextCharFormat q;
  q.setForeground(ToQColor(f.color));
  if (!f.face.empty()) q.setFontFamilies({FromCp(f.face)});
  // A font's negative height is the character height in pixels; the
  // toolkit takes the cell's, which is about a fifth more.
  if (f.height != 0) q.setFontPointSize(std::abs(f.height) * 72.0 / 96.0);
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  q.setFontStrikeOut(f.strikeOut);
  return q;
}

TCharFormat FromQtFormat(const QTextCharFormat& q) {
  TCharFormat f;
  f.color = FromQColor(q.foreground().color());
  const QStringList families = q.fontFamilies().toStringList();
  if (!families.isEmpty()) f.face = ToCp(families.front());
  // 12 points come back as -16: the half rounds to the nearest pixel, and the sign is negative
  // whatever was set. Without a point size the height keeps its default.
  if (q.fontPointSize() > 0) f.height = -static_cast<int>(q.fontPointSize() * 96.0 / 72.0 + 0.5);
  // Any weight from Bold up counts as bold.
  f.bold = q.fontWeight() >= QFont::Bold;
  f.italic = q.fontItalic();
  f.underline = q.fontUnderline();
  f.strikeOut = q.fontStrikeOut();
  return f;
}

QString ToDocumentText(const std::string& narrow) {
  QString text = FromCp(narrow);
  // The pairs must go first: replacing each "\r" before them would turn one "\r\n" into two
  // breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

}  // namespace

TRichEdit::TRichEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style |= ES_MULTILINE | WS_VSCROLL;
}

TRichEdit::TRichEdit(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TRichEdit::MakeWidget() {
  auto* e = new RichEditWidget(GetHandle(), OwnerWidget(GetParent()));
  // Pasted text comes in without its formatting.
  e->setAcceptRichText(false);
  e->setLineWrapMode((Attr.Style & WS_HSCROLL) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  e->setReadOnly(Attr.Style & ES_READONLY);
  // A text set before the widget existed waits in title_, unless a UTF-8 one was given.
  e->setPlainText(hasInitialUtf8_ ? FromUtf8(initialTextUtf8_) : ToDocumentText(title_));
  Impl()->widget = e;
  // Has to follow the assignment of the widget, which the call looks up to apply the stored
  // colour.
  SetBackgroundColor(background_);
}

void TRichEdit::SetText(const char* text) {
  if (RichEditWidget* e = Widget(*this)) {
    // The text takes the format of the insertion point, as a plain-text
    // stream into the editor does.
    const QTextCharFormat format = e->currentCharFormat();
    e->clear();
    QTextCursor cursor(e->document());
    cursor.insertText(ToDocumentText(text ? text : ""), format);
    cursor.setPosition(0);
    e->setTextCursor(cursor);
    // Moving the cursor takes over the format found at its new place, so the saved one is set
    // again last.
    e->setCurrentCharFormat(format);
  } else {
    title_ = text ? text : "";
  }
  EvSetText();
}

std::string TRichEdit::GetText() const {
  RichEditWidget* e = Widget(*this);
  if (!e) return title_;
  QString text = e->toPlainText();
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return ToCp(text);
}

// Counts the bytes of the narrow text, with two for each line break.
int TRichEdit::GetTextLength() const { return static_cast<int>(GetText().size()); }

void TRichEdit::SetSelection(int start, int end) {
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  // The count includes the document's closing paragraph mark, so the last valid position is one
  // less: 0 in an empty document.
  const int last = e->document()->characterCount() - 1;
  const int from = std::min(e->DocPosition(std::max(start, 0)), last);
  // A negative end means the end of the text: (0, -1) selects everything.
  const int to = end < 0 ? last : std::min(e->DocPosition(end), last);
  QTextCursor cursor(e->document());
  cursor.setPosition(from);
  // An end before the start gives an empty selection at the start.
  cursor.setPosition(std::max(from, to), QTextCursor::KeepAnchor);
  e->setTextCursor(cursor);
}

void TRichEdit::GetSelection(int& start, int& end) const {
  start = end = 0;
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  const QTextCursor cursor = e->textCursor();
  start = e->TextPosition(cursor.selectionStart());
  end = e->TextPosition(cursor.selectionEnd());
}

// Without a selection the text is inserted at the cursor, which ends up behind it.
void TRichEdit::ReplaceSelection(const char* text) {
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  QTextCursor cursor = e->textCursor();
  cursor.insertText(ToDocumentText(text ? text : ""), e->currentCharFormat());
  e->setTextCursor(cursor);
}

// Replaces the whole format of the selection or, without one, of the text typed next.
void TRichEdit::SetSelectionFormat(const TCharFormat& format) {
  if (RichEditWidget* e = Widget(*this)) e->setCurrentCharFormat(ToQtFormat(format));
}

void TRichEdit::SetSelectionColor(TColor color) {
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  QTextCharFormat f;
  f.setForeground(ToQColor(color));
  // Merging changes the colour alone and leaves font and style as they are.
  e->mergeCurrentCharFormat(f);
}

TCharFormat TRichEdit::GetCharFormatAt(int position) const {
  RichEditWidget* e = Widget(*this);
  if (!e) return {};
  QTextCursor cursor(e->document());
  const int last = e->document()->characterCount() - 1;
  const int doc = e->DocPosition(position);
  // No character follows the end of the text, so the format of the insertion point answers for it.
  if (doc >= last) return FromQtFormat(e->currentCharFormat());
  // The cursor's format is that of the character before it.
  cursor.setPosition(doc + 1);
  return FromQtFormat(cursor.charFormat());
}

TCharFormat TRichEdit::GetSelectionFormat() const {
  RichEditWidget* e = Widget(*this);
  if (!e) return {};
  const QTextCursor cursor = e->textCursor();
  if (!cursor.hasSelection()) return FromQtFormat(e->currentCharFormat());
  // Converted to the program's count because GetCharFormatAt converts it back.
  return GetCharFormatAt(e->TextPosition(cursor.selectionStart()));
}

void TRichEdit::SetBackgroundColor(TColor color) {
  // Kept even without a widget, for MakeWidget to apply.
  background_ = color;
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  QPalette palette = e->palette();
  palette.setColor(QPalette::Base, ToQColor(color));
  e->setPalette(palette);
}

void TRichEdit::HideSelection(bool hide) {
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  QPalette palette = e->palette();
  // The selection itself stays; it is painted in the colours of ordinary text.
  if (hide) {
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
  } else {
    palette.setColor(QPalette::Highlight, QApplication::palette().color(QPalette::Highlight));
    palette.setColor(QPalette::HighlightedText, QApplication::palette().color(QPalette::HighlightedText));
  }
  e->setPalette(palette);
}

// By default each key goes on to the editor.
bool TRichEdit::EvKeyDown(unsigned, bool) { return true; }

void TRichEdit::EvLButtonDblClk(int position) { SelectWordAt(position); }

void TRichEdit::SelectWordAt(int position) {
  RichEditWidget* e = Widget(*this);
  if (!e) return;
  QTextCursor cursor(e->document());
  // Limited to the last valid position, as QTextCursor refuses one out of range.
  cursor.setPosition(std::min(e->DocPosition(position), e->document()->characterCount() - 1));
  cursor.select(QTextCursor::WordUnderCursor);
  e->setTextCursor(cursor);
}

namespace testing {

bool PressRichEditKey(TRichEdit& edit, unsigned virtualKey, bool shift) {
  RichEditWidget* e = Widget(edit);
  if (!e) return false;
  // The event takes the same path as a real key press. The result tells that it was sent, not that
  // the editor acted on it.
  QKeyEvent press(QEvent::KeyPress, ToolkitKeyOfVirtualKey(virtualKey), shift ? Qt::ShiftModifier : Qt::NoModifier);
  QApplication::sendEvent(e, &press);
  return true;
}

bool DoubleClickRichEdit(TRichEdit& edit, int position) {
  RichEditWidget* e = Widget(edit);
  if (!e) return false;
  QTextCursor cursor(e->document());
  cursor.setPosition(std::min(e->DocPosition(position), e->document()->characterCount() - 1));
  const QRect r = e->cursorRect(cursor);
  // Two pixels to the right of the cursor's place, to land on the character that follows it.
  const QPointF at(r.center().x() + 2, r.center().y());
  QWidget* viewport = e->viewport();
  const QPointF global = viewport->mapToGlobal(at);
  // The whole sequence of a real double click: the first press reaches EvLButtonDown, and the
  // third event reaches EvLButtonDblClk. The events go to the viewport, in whose coordinates
  // cursorRect answers.
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &dbl);
  QMouseEvent release2(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release2);
  return true;
}

}  // namespace testing

}  // namespace wl
