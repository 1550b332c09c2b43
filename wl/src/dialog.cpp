// Dialogs from templates and the controls of dialogs.
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QIcon>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QPointer>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QValidator>

#include "impl.h"
#include "qzlib/error.h"
#include "wl/animate.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/listview.h"
#include "wl/scrollbar.h"
#include "wl/updown.h"
#include "wl/validator.h"

namespace wl {

// ---------------------------------------------------------------------------
// TDialog

TDialog::TDialog(TWindow* parent, const TDialogTemplate* tpl, TModule* module) {
  Init(parent, nullptr, module);
  if (tpl) {
    // The template is copied, so the caller's may go away after construction.
    tpl_ = *tpl;
    hasTemplate_ = true;
  }
  // The child style is removed, which makes a dialog a window of its own. Setting WS_CHILD again
  // before creation selects the embedded layout in CreateScreenObject.
  Attr.Style = tpl_.style & ~WS_CHILD;
  Attr.ExStyle = tpl_.exStyle;
}

// An unknown id or a module without a pack yields a null template. Construction still succeeds,
// and Create or Execute then refuses.
TDialog::TDialog(TWindow* parent, TResId resId, TModule* module)
    : TDialog(parent, module && module->Pack() ? module->Pack()->FindDialog(resId) : nullptr, module) {}

TDialog::~TDialog() = default;

DEFINE_RESPONSE_TABLE1(TDialog, TWindow,
  wl::EvCommand(IDOK, &TDialog::CmOk),
  wl::EvCommand(IDCANCEL, &TDialog::CmCancel))

bool TDialog::Create() {
  // Without a template there are neither controls nor a size to build from.
  if (!hasTemplate_) {
    LogError("Диалог без шаблона не может быть создан");
    return false;
  }
  return TWindow::Create();
}

int TDialog::Execute() {
  if (!hasTemplate_) {
    LogError("Диалог без шаблона не может быть создан");
    // -1 marks a dialog that never ran, as opposed to the id a dialog ends with.
    return -1;
  }
  return TWindow::Execute();
}

void TDialog::Destroy(int retVal) { TWindow::Destroy(retVal); }
void TDialog::SetupWindow() { TWindow::SetupWindow(); }
bool TDialog::IdleAction(long idleCount) { return TWindow::IdleAction(idleCount); }
bool TDialog::PerformDlgInit() { return true; }
void TDialog::CmOk() { CloseWindow(IDOK); }
void TDialog::CmCancel() { Destroy(IDCANCEL); }
bool TDialog::IsModal() const { return Impl()->modal; }

namespace {

// Starts from the interface font and overrides only what the template states, so an empty face or
// a size of zero keeps the default.
QFont TemplateFont(const TDialogTemplate& t) {
  QFont f = InterfaceFont();
  if (!t.fontFace.empty()) f.setFamily(QString::fromStdString(t.fontFace));
  if (t.fontSize > 0) f.setPointSize(t.fontSize);
  return f;
}

// Dialog base units of a font, as the classic dialog manager measures them.
QSize BaseUnits(const QFont& f) {
  QFontMetrics fm(f);
  int avg = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Average letter width, rounded: the 52 letters are divided by 26, then by 2 after adding 1. An
  // advance of 364 gives 14, and (14 + 1) / 2 = 7.
  return QSize((avg / 26 + 1) / 2, fm.height());
}

}  // namespace

TRect TDialog::MapDialogRect(const TRect& du) const {
  EnsureToolkit();
  QWidget* w = Impl()->widget;
  // Before the widget exists the template's font serves, afterwards the widget's own, so both must
  // agree for the same units to come out.
  QSize b = BaseUnits(w ? w->font() : TemplateFont(tpl_));
  // A horizontal unit is a quarter of the average width, a vertical one an eighth of the height.
  // The edges are scaled separately, not the size: with a base width of 7, left 10 and right 60
  // become 17 and 105, so the width is 88, while scaling 50 alone would give 87. Items that share
  // an edge in the template still share it in pixels.
  auto mx = [&](int v) { return v * b.width() / 4; };
  auto my = [&](int v) { return v * b.height() / 8; };
  return TRect(mx(du.left), my(du.top), mx(du.right), my(du.bottom));
}

void TDialog::CreateScreenObject() {
  QWidget* owner = OwnerWidget(GetParent());
  auto* w = new TDialogWidget(this, owner);
  // The font goes in before the widget is published below, because MapDialogRect measures with the
  // widget's font from then on.
  w->setFont(TemplateFont(tpl_));
  w->setWindowTitle(FromUtf8(tpl_.caption));
  Impl()->widget = w;
  TRect client = MapDialogRect(TRect(tpl_.x, tpl_.y, tpl_.x + tpl_.cx, tpl_.y + tpl_.cy));
  Attr.W = client.Width();
  Attr.H = client.Height();
  // A template's position is relative to the client area of the parent; without an owner it counts
  // from the screen's corner.
  TPoint origin = owner ? GetParent()->ClientToScreen(TPoint(0, 0)) : TPoint(0, 0);
  // A temporary parent only wraps a handle. If a real window object stands behind that handle, its
  // origin is used.
  if (auto* temp = dynamic_cast<TTempWindow*>(GetParent()))
    if (TWindow* real = GetWindowPtr(temp->Wrapped())) origin = real->ClientToScreen(TPoint(0, 0));
  Attr.X = origin.x + client.left;
  Attr.Y = origin.y + client.top;
  if ((Attr.Style & WS_CHILD) && owner) {
    // Made a child before its creation: a plain widget of the parent's
    // client area at the template's place.
    w->setWindowFlags(Qt::Widget);
    // A child is placed in its parent's coordinates, so the screen origin added above has to be
    // left out again.
    Attr.X = client.left;
    Attr.Y = client.top;
  }
  // The controls come before PerformDlgInit, so an override of it can already fill them.
  CreateTemplateControls();
  PerformDlgInit();
}

void TDialog::CreateTemplateControls() {
  // Radio buttons that go checked one at a time: from an item with the
  // group style to the next such item, as the template's groups run.
  // Without any group style in the template all of them are one set.
  QButtonGroup* radios = nullptr;
  for (const TDialogItem& item : tpl_.items) {
    // A new group starts at any item with the style, not just at a radio button. The dialog's
    // widget owns the group object.
    if (item.style & WS_GROUP) radios = new QButtonGroup(Impl()->widget.data());
    TControl* bound = nullptr;
    for (TWindow* c : Children()) {
      auto* ctl = dynamic_cast<TControl*>(c);
      // Looks for a control object that the program made for this template id. One that is already
      // a window is passed over, so two items with the same id bind to two different objects in
      // the order of the children.
      if (ctl && ctl->FromTemplate() && !ctl->IsWindow() && ctl->Attr.Id == static_cast<int>(item.id)) {
        bound = ctl;
        break;
      }
    }
    // Nothing declared for the item: a control is made by class and button type, so it exists and
    // takes part even if the program never refers to it.
    if (!bound) {
      int id = static_cast<int>(item.id);
      // These low style bits name a button type only for the button class; other classes use them
      // for their own styles.
      uint32_t type = item.style & BS_TYPEMASK;
      if (item.cls == "button") {
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
          bound = new TCheckBox(this, id);
        else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
          bound = new TRadioButton(this, id);
        else if (type == BS_GROUPBOX)
          bound = new TGroupBox(this, id);
        else
          bound = new TButton(this, id);
      } else if (item.cls == "edit") {
        bound = new TEdit(this, id);
      } else if (item.cls == "listbox") {
        bound = new TListBox(this, id);
      } else if (item.cls == "combobox") {
        bound = new TComboBox(this, id);
      } else if (QString::fromStdString(item.cls).compare(QLatin1String("msctls_updown32"), Qt::CaseInsensitive) == 0) {
        bound = new TUpDown(this, id);
      } else if (QString::fromStdString(item.cls).compare(QLatin1String("SysListView32"), Qt::CaseInsensitive) == 0) {
        bound = new TListView(this, id);
      } else if (QString::fromStdString(item.cls).compare(QLatin1String("SysTabControl32"), Qt::CaseInsensitive) == 0) {
        bound = new TTabControl(this, id);
      } else if (QString::fromStdString(item.cls).compare(QLatin1String("msctls_trackbar32"), Qt::CaseInsensitive) == 0) {
        bound = new TTrackBar(this, id);
      } else if (QString::fromStdString(item.cls).compare(QLatin1String("SysAnimate32"), Qt::CaseInsensitive) == 0) {
        bound = new TAnimateCtrl(this, id);
      } else if (QString::fromStdString(item.cls).compare(QLatin1String("SysDateTimePick32"), Qt::CaseInsensitive) == 0) {
        // Class names of the window system compare without case.
        bound = new TDateTimePicker(this, id);
      } else {
        // A class not recognised above still gets a static, so the item's text and place are kept.
        bound = new TStatic(this, id);
      }
    }
    // Style, place and text must reach the control before Create, which builds the widget from
    // them.
    bound->TakeTemplateItem(item, MapDialogRect(TRect(item.x, item.y, item.x + item.cx, item.y + item.cy)));
    bound->Create();
    // Radio buttons that aren't auto-exclusive are left out, since a group would uncheck the
    // others on its own. Before the first group style there is no group object, and Qt keeps
    // sibling buttons exclusive by itself.
    if (auto* radio = qobject_cast<QRadioButton*>(bound->Impl()->widget.data()); radio && radios && radio->autoExclusive())
      radios->addButton(radio);
    // Notes the default button of the template; if several carry the style, the last one counts.
    if (item.cls == "button" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defaultId_ = static_cast<int>(item.id);
  }
}

void TDialog::SetDefaultId(int id) {
  defaultId_ = id;
  for (TWindow* c : Children()) {
    // Children without a push button widget are skipped. Clearing the flag on the others leaves
    // one default button at a time.
    auto* b = qobject_cast<QPushButton*>(c->Impl()->widget.data());
    if (b) b->setDefault(c->Attr.Id == id);
  }
}

// ---------------------------------------------------------------------------
// Controls

TControl::TControl(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module)
    : TWindow(parent, text, module) {
  // For controls made by code, which bring their own geometry and are tab stops unless a derived
  // class removes the style.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = w;
  Attr.H = h;
  Attr.Id = id;
}

// For controls that stand for a template item. They have no geometry yet: CreateTemplateControls
// finds them by id and fills in the rest through TakeTemplateItem.
TControl::TControl(TWindow* parent, int resourceId, TModule* module) : TWindow(parent, nullptr, module), fromTemplate_(true) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.Id = resourceId;
}

void TControl::TakeTemplateItem(const TDialogItem& item, const TRect& pixels) {
  // The template's style replaces the one set by the constructor. Only the child style is forced,
  // since a control can't stand alone.
  Attr.Style = item.style | WS_CHILD;
  Attr.ExStyle = item.exStyle;
  Attr.X = pixels.left;
  Attr.Y = pixels.top;
  Attr.W = pixels.Width();
  Attr.H = pixels.Height();
  initialTextUtf8_ = item.text;
  // Marks the text as UTF-8. It then takes precedence over the title given in the constructor,
  // which is in the narrow code page.
  hasInitialUtf8_ = true;
}

void TControl::CreateScreenObject() {
  // Derived classes build their Qt widget in MakeWidget and store it in Impl; visibility is
  // settled here for them together.
  MakeWidget();
  if (QWidget* w = Impl()->widget) w->setVisible(Attr.Style & WS_VISIBLE);
}

namespace {
// Picks the source of the first text: the template's in UTF-8 or the constructor's in the code
// page. Mixing up the two decodings would garble non-Latin text.
QString InitialText(bool utf8, const std::string& u8, const std::string& narrow) { return utf8 ? FromUtf8(u8) : FromCp(narrow); }
}  // namespace

TStatic::TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, unsigned textLimit, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module), textLimit_(textLimit) {
  Attr.Style &= ~WS_TABSTOP;
}

TStatic::TStatic(TWindow* parent, int resourceId, unsigned textLimit, TModule* module)
    : TControl(parent, resourceId, module), textLimit_(textLimit) {}

namespace {
// Tells the parent of a notifying static of clicks and of the mouse
// coming over it and leaving it.
class StaticNotice : public QObject {
 public:
  // Keeps handles rather than pointers, so the filter never touches a window object directly. The
  // label owns the filter, and both end together.
  StaticNotice(THandle parent, THandle self, uint16_t id, QObject* owner)
      : QObject(owner), parent_(parent), self_(self), id_(id) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    // 0xFFFF stands for "nothing to tell"; other events pass without a message.
    uint16_t code = 0xFFFF;
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
      code = STN_CLICKED;
    else if (e->type() == QEvent::Enter)
      code = STN_MOUSEENTER;
    else if (e->type() == QEvent::Leave)
      code = STN_MOUSELEAVE;
    if (code != 0xFFFF) wl::SendMessage(parent_, WM_COMMAND, MakeWParam(id_, code), static_cast<LPARAM>(self_));
    // The event goes on to the label in every case: the notice only watches.
    return QObject::eventFilter(watched, e);
  }

 private:
  THandle parent_, self_;
  uint16_t id_;
};
}  // namespace

void TStatic::MakeWidget() {
  auto* l = new QLabel(OwnerWidget(GetParent()));
  uint32_t type = Attr.Style & SS_TYPEMASK;
  Qt::Alignment a = Qt::AlignTop | (type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
  l->setAlignment(a);
  // Plain left, centred and right statics wrap their text; the style types above them don't.
  l->setWordWrap(type <= SS_RIGHT);
  if (Attr.Style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setText(InitialText(hasInitialUtf8_, initialTextUtf8_, title_));
  if (Attr.Style & SS_NOTIFY) {
    l->installEventFilter(new StaticNotice(GetParent() ? GetParent()->GetHandle() : kNoHandle, GetHandle(),
                                           static_cast<uint16_t>(Attr.Id), l));
  }
  Impl()->widget = l;
}

void TStatic::SetTextColor(TColor color) {
  textColor_ = color;
  auto* l = qobject_cast<QLabel*>(Impl()->widget.data());
  if (!l) return;
  QPalette p = l->palette();
  // kNoTextColor returns to the colour of the style's standard palette, not to the one that was
  // set before.
  p.setColor(QPalette::WindowText, color == kNoTextColor ? l->style()->standardPalette().color(QPalette::WindowText)
                                                         : ToQColor(color));
  l->setPalette(p);
}

void TStatic::SetUnderline(bool on) {
  auto* l = qobject_cast<QLabel*>(Impl()->widget.data());
  // Leaves early if nothing would change, since setting a font makes the label lay itself out
  // again.
  if (!l || l->font().underline() == on) return;
  QFont f = l->font();
  f.setUnderline(on);
  l->setFont(f);
}

bool TStatic::IsUnderlined() const {
  auto* l = qobject_cast<QLabel*>(Impl()->widget.data());
  return l && l->font().underline();
}

TSize TStatic::TextExtent() const {
  auto* l = qobject_cast<QLabel*>(Impl()->widget.data());
  if (!l) return {};
  // The size of the text itself, with line breaks honoured but no wrapping to the label's width,
  // so it can exceed the label.
  const QSize size = QFontMetrics(l->font()).size(0, l->text());
  return {size.width(), size.height()};
}

void TStatic::SetText(const char* text) {
  std::string t = text ? text : "";
  // The limit counts a terminating zero, as for a C buffer: a limit of 21 leaves 20 bytes. Zero
  // means no limit.
  if (textLimit_ > 0 && t.size() > textLimit_ - 1) t.resize(textLimit_ - 1);
  SetCaption(t.c_str());
}

std::string TStatic::GetText() const { return GetCaption(); }

void TStatic::SetIcon(const TDib* icon) {
  auto* l = qobject_cast<QLabel*>(Impl()->widget.data());
  if (!l) return;
  if (icon && icon->IsOk()) {
    l->setPixmap(QPixmap::fromImage(icon->GetImpl()->image));
    // The centred alignment stays after the icon is cleared, until something sets another.
    l->setAlignment(Qt::AlignCenter);
  } else {
    l->clear();
  }
}

TEdit::TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, unsigned textLimit, bool multiline, TModule* module)
    : TStatic(parent, id, text, x, y, w, h, textLimit, module) {
  // Puts back the tab stop that the TStatic constructor removed, because an edit takes the focus.
  Attr.Style |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (multiline ? static_cast<uint32_t>(ES_MULTILINE) : 0u);
}

TEdit::TEdit(TWindow* parent, int resourceId, unsigned textLimit, TModule* module) : TStatic(parent, resourceId, textLimit, module) {}

TEdit::~TEdit() = default;

namespace {
// Sends the parent EN_SETFOCUS and EN_KILLFOCUS of an edit; while the
// notice of a loss is handled the window getting the focus is already the
// active one (GetActiveWindowPtr).
class EditFocusNotice : public QObject {
 public:
  EditFocusNotice(THandle parent, THandle self, uint16_t id, QObject* owner)
      : QObject(owner), parent_(parent), self_(self), id_(id) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    // One message for each direction; the event itself still reaches the edit, which needs it for
    // its cursor.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
      wl::SendMessage(parent_, WM_COMMAND, MakeWParam(id_, e->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS),
                      static_cast<LPARAM>(self_));
    return QObject::eventFilter(watched, e);
  }

 private:
  THandle parent_, self_;
  uint16_t id_;
};

// The typing check of a one-line edit: a keystroke whose text the edit's
// validator would not take is refused. Texts the program sets are not
// checked.
class EditTypingCheck : public QValidator {
 public:
  EditTypingCheck(std::shared_ptr<TValidator> validator, QObject* owner)
      : QValidator(owner), validator_(std::move(validator)) {}
  State validate(QString& input, int&) const override {
    // There is no intermediate answer, so the validator's IsValidInput must accept unfinished text
    // or the user could never type up to a complete value. Whether the final text is right is a
    // separate question, asked by IsValid.
    return validator_->IsValidInput(ToCp(input).c_str()) ? Acceptable : Invalid;
  }

 private:
  // Shared with the edit, so the validator lives as long as either of the two still holds it.
  std::shared_ptr<TValidator> validator_;
};
}  // namespace

void TEdit::SetValidator(TValidator* validator) {
  // Takes ownership, so the caller must not delete the pointer; null removes the check. Before
  // creation this is just remembered, and MakeWidget installs it.
  validator_.reset(validator);
  InstallValidator();
}

void TEdit::InstallValidator() {
  auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data());
  if (!e) return;
  if (const QValidator* old = e->validator()) {
    // Detached before it is deleted, so the line edit never points to a dead check. A multi-line
    // edit has no such check and has already left above.
    e->setValidator(nullptr);
    delete old;
  }
  if (validator_) e->setValidator(new EditTypingCheck(validator_, e));
}

bool TEdit::IsValid(bool reportError) {
  if (!validator_) return true;
  // The edit is passed along only if the validator is to report the error to the user.
  return validator_->Valid(GetText().c_str(), reportError ? this : nullptr);
}

bool TEdit::CanClose() {
  if (!TStatic::CanClose()) return false;
  // An edit that isn't created or is disabled doesn't block closing: the user couldn't correct it.
  // The order matters, since IsValid(true) may report an error and so comes last.
  if (!IsWindow() || !IsWindowEnabled() || IsValid(true)) return true;
  // Brings the user back to the field that stopped the closing.
  SetFocus();
  return false;
}

void TEdit::MakeWidget() {
  QWidget* parent = OwnerWidget(GetParent());
  QString text = InitialText(hasInitialUtf8_, initialTextUtf8_, title_);
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  // Captures handles and the id by value instead of this object. The widget is the context of the
  // connections below, so they end with it.
  auto notify = [ph, self, id] { wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, EN_CHANGE), static_cast<LPARAM>(self)); };
  if (Attr.Style & ES_MULTILINE) {
    auto* e = new QPlainTextEdit(parent);
    // The text goes in before the signal is connected, here and in the branch below, so the
    // initial text sends no EN_CHANGE.
    e->setPlainText(text);
    e->setReadOnly(Attr.Style & ES_READONLY);
    QObject::connect(e, &QPlainTextEdit::textChanged, e, notify);
    Impl()->widget = e;
  } else {
    auto* e = new QLineEdit(parent);
    e->setText(text);
    e->setReadOnly(Attr.Style & ES_READONLY);
    if (Attr.Style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
    // One less than the limit, for the same terminating zero that SetText allows for.
    if (textLimit_ > 0) e->setMaxLength(static_cast<int>(textLimit_ - 1));
    QObject::connect(e, &QLineEdit::textChanged, e, notify);
    // Read once, here: switching focus notices on after creation has no effect on this widget.
    if (focusNotify_) e->installEventFilter(new EditFocusNotice(ph, self, id, e));
    Impl()->widget = e;
    // Must follow the assignment above, because InstallValidator finds the line edit through Impl.
    InstallValidator();
  }
}

void TEdit::SetText(const char* text) {
  std::string t = text ? text : "";
  // Program text is cut to the limit here, which also covers the multi-line widget, where no
  // maximum length is set. Changing the text this way sends EN_CHANGE like typing does.
  if (textLimit_ > 0 && t.size() > textLimit_ - 1) t.resize(textLimit_ - 1);
  QWidget* w = Impl()->widget;
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(FromCp(t));
  else if (auto* le = qobject_cast<QLineEdit*>(w)) le->setText(FromCp(t));
  else title_ = t;
}

void TEdit::SetTextUtf8(const std::string& text) {
  QWidget* w = Impl()->widget;
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(FromUtf8(text));
  else if (auto* le = qobject_cast<QLineEdit*>(w)) le->setText(FromUtf8(text));
}

std::string TEdit::GetTextUtf8() const {
  QWidget* w = Impl()->widget;
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().toStdString();
  if (auto* le = qobject_cast<QLineEdit*>(w)) return le->text().toStdString();
  return std::string();
}

std::string TEdit::GetText() const {
  QWidget* w = Impl()->widget;
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return ToCp(e->toPlainText());
  if (auto* le = qobject_cast<QLineEdit*>(w)) return ToCp(le->text());
  // Before creation the text lives in the title, where SetText put it.
  return title_;
}

void TEdit::GetSelection(int& start, int& end) const {
  start = end = 0;
  if (auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data())) {
    if (e->hasSelectedText()) {
      start = e->selectionStart();
      end = e->selectionEnd();
    } else {
      // With nothing selected both ends give the cursor position, so callers can treat an empty
      // selection as the place of the cursor.
      start = end = e->cursorPosition();
    }
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(Impl()->widget.data())) {
    const QTextCursor c = m->textCursor();
    start = c.selectionStart();
    end = c.selectionEnd();
  }
}

void TEdit::SetSelection(int start, int end) {
  if (auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data())) {
    // Qt wants a length here, not an end: 2 to 5 is passed as start 2, length 3.
    e->setSelection(start, end - start);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(Impl()->widget.data())) {
    QTextCursor c = m->textCursor();
    // The first move drops the old selection and sets the anchor; the second keeps the anchor and
    // extends to the end.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

void TEdit::SelectAll() {
  if (auto* e = qobject_cast<QLineEdit*>(Impl()->widget.data())) e->selectAll();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(Impl()->widget.data())) m->selectAll();
}

void TEdit::SetReadOnly(bool readOnly) {
  // The style is kept up to date too, so a call before creation still counts when MakeWidget reads
  // it.
  if (readOnly) Attr.Style |= ES_READONLY;
  else Attr.Style &= ~ES_READONLY;
  QWidget* w = Impl()->widget;
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(readOnly);
  else if (auto* le = qobject_cast<QLineEdit*>(w)) le->setReadOnly(readOnly);
}

void TEdit::SetColors(TColor background, TColor text) {
  QWidget* w = Impl()->widget;
  if (!w) return;
  // Starts from the widget's own palette, so the colours not named here keep their values.
  QPalette p = w->palette();
  p.setColor(QPalette::Base, ToQColor(background));
  p.setColor(QPalette::Text, ToQColor(text));
  w->setPalette(p);
}

TButton::TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  Attr.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

TButton::TButton(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

namespace {
// Shared by push buttons, check boxes and radio buttons: a click becomes WM_COMMAND with
// BN_CLICKED to the parent. It is the clicked signal, so a state set by the program through
// SetCheck sends nothing.
void ConnectClick(QAbstractButton* b, TWindow* ctl) {
  THandle ph = ctl->GetParent() ? ctl->GetParent()->GetHandle() : kNoHandle, self = ctl->GetHandle();
  uint16_t id = static_cast<uint16_t>(ctl->Attr.Id);
  QObject::connect(b, &QAbstractButton::clicked, b, [ph, self, id] {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, BN_CLICKED), static_cast<LPARAM>(self));
  });
}
}  // namespace

namespace {

// A push button that its TButton paints (BS_OWNERDRAW).
class OwnerDrawnButton : public QPushButton {
 public:
  OwnerDrawnButton(THandle button, const QString& text, QWidget* parent) : QPushButton(text, parent), button_(button) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // Looked up by handle on each paint, so a widget that outlives its TButton paints nothing.
    auto* button = dynamic_cast<TButton*>(GetWindowPtr(button_));
    if (!button) return;
    // The state flags are combined: a pressed button with the focus reports both.
    unsigned state = 0;
    if (isDown()) state |= TButton::ODS_SELECTED;
    if (!isEnabled()) state |= TButton::ODS_DISABLED;
    if (hasFocus()) state |= TButton::ODS_FOCUS;
    QPainter painter(this);
    // A context made for this one paint; its fresh state overwrites the painter's, which is new as
    // well.
    auto dc = MakePainterDC(painter);
    button->DrawItem(*dc, FromQRect(rect()), state);
  }

 private:
  THandle button_;
};

}  // namespace

void TButton::DrawItem(TDC&, const TRect&, unsigned) {}

void TButton::MakeWidget() {
  QString text = InitialText(hasInitialUtf8_, initialTextUtf8_, title_);
  // A template may bind a TButton to a group box item. It has no click to report and isn't a push
  // button, so it leaves before the connections.
  if ((Attr.Style & BS_TYPEMASK) == BS_GROUPBOX) {
    Impl()->widget = new QGroupBox(text, OwnerWidget(GetParent()));
    return;
  }
  auto* b = (Attr.Style & BS_TYPEMASK) == BS_OWNERDRAW
                ? new OwnerDrawnButton(GetHandle(), text, OwnerWidget(GetParent()))
                : new QPushButton(text, OwnerWidget(GetParent()));
  // In a dialog Qt would otherwise let a push button become the default as it gets the focus. Here
  // the default is decided by the style and SetDefaultId alone.
  b->setAutoDefault(false);
  b->setDefault((Attr.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  ConnectClick(b, this);
  Impl()->widget = b;
}

void TButton::SetGlyph(const TDib* glyph) {
  auto* b = qobject_cast<QPushButton*>(Impl()->widget.data());
  if (!b) return;
  if (glyph && glyph->IsOk()) {
    const QPixmap picture = QPixmap::fromImage(glyph->GetImpl()->image);
    b->setIcon(QIcon(picture));
    b->setIconSize(picture.size());
    // With a picture the button loses its raised frame; without one it gets the frame back.
    b->setFlat(true);
  } else {
    b->setIcon(QIcon());
    b->setFlat(false);
  }
}

void TButton::SetStyle(uint32_t style, bool redraw) {
  // Only the type bits change, so visibility, tab stop and the rest survive.
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | (style & BS_TYPEMASK);
  if (auto* b = qobject_cast<QPushButton*>(Impl()->widget.data())) {
    b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (redraw) b->update();
  }
}

bool TButton::IsDefault() const {
  if (auto* b = qobject_cast<QPushButton*>(Impl()->widget.data())) return b->isDefault();
  // Before creation the style is the only source; afterwards the widget counts, since SetDefaultId
  // changes it without touching the style.
  return (Attr.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

void TButton::Click() {
  if (auto* b = qobject_cast<QAbstractButton*>(Impl()->widget.data())) {
    // Goes through Qt's click, so the parent gets the same BN_CLICKED as from the mouse.
    if (b->isEnabled()) b->click();
  }
}

TGroupBox::TGroupBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module) {
  // The type bits are replaced, not added: types are numbers, not flags, and combining two would
  // name a third.
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_GROUPBOX;
}

TGroupBox::TGroupBox(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TGroupBox::MakeWidget() {
  Impl()->widget = new QGroupBox(InitialText(hasInitialUtf8_, initialTextUtf8_, title_), OwnerWidget(GetParent()));
}

TCheckBox::TCheckBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module)
    : TButton(parent, id, text, x, y, w, h, false, module) {
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindow* parent, int resourceId, TModule* module) : TButton(parent, resourceId, module) {}

void TCheckBox::MakeWidget() {
  auto* b = new QCheckBox(InitialText(hasInitialUtf8_, initialTextUtf8_, title_), OwnerWidget(GetParent()));
  uint32_t type = Attr.Style & BS_TYPEMASK;
  // The third state is offered only for the two tri-state types; other check boxes cycle between
  // two.
  b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
  ConnectClick(b, this);
  Impl()->widget = b;
}

unsigned TCheckBox::GetCheck() const {
  auto* b = qobject_cast<QAbstractButton*>(Impl()->widget.data());
  // A radio button inherits this method but has no QCheckBox widget, so it falls through to the
  // plain checked test below and is never grayed.
  if (auto* cb = qobject_cast<QCheckBox*>(b)) return cb->checkState() == Qt::Checked ? BF_CHECKED : cb->checkState() == Qt::PartiallyChecked ? BF_GRAYED : BF_UNCHECKED;
  return b && b->isChecked() ? BF_CHECKED : BF_UNCHECKED;
}

void TCheckBox::SetCheck(unsigned state) {
  auto* b = qobject_cast<QAbstractButton*>(Impl()->widget.data());
  // A grayed state reaches only a real check box; on a radio button it counts as unchecked.
  if (auto* cb = qobject_cast<QCheckBox*>(b))
    cb->setCheckState(state == BF_CHECKED ? Qt::Checked : state == BF_GRAYED ? Qt::PartiallyChecked : Qt::Unchecked);
  else if (b)
    b->setChecked(state == BF_CHECKED);
}

// A grayed box becomes checked, since anything but checked turns into checked.
void TCheckBox::Toggle() { SetCheck(GetCheck() == BF_CHECKED ? BF_UNCHECKED : BF_CHECKED); }

TRadioButton::TRadioButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module)
    : TCheckBox(parent, id, text, x, y, w, h, module) {
  Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTORADIOBUTTON;
}

TRadioButton::TRadioButton(TWindow* parent, int resourceId, TModule* module) : TCheckBox(parent, resourceId, module) {}

void TRadioButton::MakeWidget() {
  auto* b = new QRadioButton(InitialText(hasInitialUtf8_, initialTextUtf8_, title_), OwnerWidget(GetParent()));
  // A plain radio button is checked by its program alone, which may also
  // clear every button of its group.
  b->setAutoExclusive((Attr.Style & BS_TYPEMASK) != BS_RADIOBUTTON);
  ConnectClick(b, this);
  Impl()->widget = b;
}

TListBox::TListBox(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  Attr.Style |= WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
}

TListBox::TListBox(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

namespace {
// Null before creation and also for a combo box, whose object derives from TListBox but has a
// different widget. The list methods rely on this test to refuse a wrong widget.
QListWidget* List(const TWindow* w) { return qobject_cast<QListWidget*>(w->Impl()->widget.data()); }
QComboBox* Combo(const TWindow* w) { return qobject_cast<QComboBox*>(w->Impl()->widget.data()); }
}  // namespace

namespace {

// Paints the items of an owner-drawn list through its DrawItem.
class OwnerDrawnItems : public QStyledItemDelegate {
 public:
  OwnerDrawnItems(THandle list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* box = dynamic_cast<TListBox*>(GetWindowPtr(list_));
    if (!box) return;
    // MakePainterDC overwrites the painter's state, and the view goes on using the same painter
    // for the next items.
    painter->save();
    painter->setClipRect(option.rect);
    auto dc = MakePainterDC(*painter);
    box->DrawItem(*dc, index.row(), FromQRect(option.rect), (option.state & QStyle::State_Selected) != 0);
    painter->restore();
  }
 private:
  THandle list_;
};

}  // namespace

void TListBox::DrawItem(TDC&, int, const TRect&, bool) {}

namespace {
// Tells the parent of a list that loses the focus.
class ListFocusNotice : public QObject {
 public:
  ListFocusNotice(THandle parent, THandle self, uint16_t id, QObject* owner)
      : QObject(owner), parent_(parent), self_(self), id_(id) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusOut)
      wl::SendMessage(parent_, WM_COMMAND, MakeWParam(id_, LBN_KILLFOCUS), static_cast<LPARAM>(self_));
    // Never takes the event, so the list handles its own loss of focus as usual.
    return false;
  }

 private:
  THandle parent_, self_;
  uint16_t id_;
};
}  // namespace

void TListBox::MakeWidget() {
  auto* l = new QListWidget(OwnerWidget(GetParent()));
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  // Must be chosen at creation: without this style the list draws its texts itself and DrawItem
  // isn't called.
  if (Attr.Style & LBS_OWNERDRAWFIXED) l->setItemDelegate(new OwnerDrawnItems(self, l));
  // Fires whenever the current row moves, by the user or by code. Methods that must stay silent,
  // such as SetSelIndex, block the list's signals.
  QObject::connect(l, &QListWidget::currentRowChanged, l, [ph, self, id](int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LBN_SELCHANGE), static_cast<LPARAM>(self));
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, l, [ph, self, id](QListWidgetItem*) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LBN_DBLCLK), static_cast<LPARAM>(self));
  });
  // Scrolling is told to the list itself, not to its parent, so a derived class can answer
  // WM_VSCROLL.
  QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged, l,
                   [self](int) { wl::SendMessage(self, WM_VSCROLL, 0, 0); });
  l->installEventFilter(new ListFocusNotice(ph, self, id, l));
  Impl()->widget = l;
}

int TListBox::GetHorizontalExtent() const {
  QListWidget* l = List(this);
  return l ? l->property(WL_TAG("HorizontalExtent")).toInt() : 0;
}

void TListBox::SetHorizontalExtent(int pixels) {
  QListWidget* l = List(this);
  if (!l) return;
  pixels = std::max(pixels, 0);
  // Kept as a property of the widget, so it lives and ends with it and GetHorizontalExtent needs
  // no field.
  l->setProperty(WL_TAG("HorizontalExtent"), pixels);
  // The bar is allowed only if the extent is wider than the visible part at the time of the call:
  // 300 in a viewport of 200 allows it, 150 turns it off.
  l->setHorizontalScrollBarPolicy(pixels > l->viewport()->width() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int TListBox::TextWidth(const char* text) const {
  QListWidget* l = List(this);
  if (!l) return 0;
  return QFontMetrics(l->font()).horizontalAdvance(FromCp(text ? text : ""));
}

int TListBox::GetTopIndex() const {
  QListWidget* l = List(this);
  if (!l || l->count() == 0) return 0;
  // The row under a point just inside the upper left corner. If no item lies there, the answer is
  // 0.
  const QModelIndex top = l->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int TListBox::SetTopIndex(int index) {
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
  return index;
}

namespace {
int AddListString(TListBox& box, const QString& t);
int AddComboString(TListBox& box, const QString& t);
}  // namespace

int TListBox::AddString(const char* text) { return AddListString(*this, FromCp(text ? text : "")); }
// A combo box takes the text as its own AddString does.
int TListBox::AddStringUtf8(const std::string& text) {
  // Needed because a combo box shares this method but keeps its items in another widget.
  if (Combo(this)) return AddComboString(*this, FromUtf8(text));
  return AddListString(*this, FromUtf8(text));
}

std::string TListBox::GetStringUtf8(int index) const {
  if (auto* c = qobject_cast<QComboBox*>(Impl()->widget.data()))
    return index >= 0 && index < c->count() ? c->itemText(index).toStdString() : std::string();
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return std::string();
  return l->item(index)->text().toStdString();
}

bool TListBox::SetItemData(int index, intptr_t data) {
  // A combo box keeps the data with its own items.
  if (auto* c = qobject_cast<QComboBox*>(Impl()->widget.data())) {
    if (index < 0 || index >= c->count()) return false;
    // Stored as a 64-bit integer, wide enough for a pointer-sized value; GetItemData converts it
    // back.
    c->setItemData(index, QVariant::fromValue<qlonglong>(data), Qt::UserRole);
    return true;
  }
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return false;
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

intptr_t TListBox::GetItemData(int index) const {
  if (auto* c = qobject_cast<QComboBox*>(Impl()->widget.data()))
    return index >= 0 && index < c->count() ? static_cast<intptr_t>(c->itemData(index, Qt::UserRole).toLongLong()) : 0;
  QListWidget* l = List(this);
  // A bad index gives 0, the same as data of zero, so callers that store zero can't tell the two
  // apart.
  if (!l || index < 0 || index >= l->count()) return 0;
  return static_cast<intptr_t>(l->item(index)->data(Qt::UserRole).toLongLong());
}

namespace {
int AddListString(TListBox& box, const QString& t) {
  QListWidget* l = List(&box);
  if (!l) return LB_ERR;
  int at = l->count();
  if (box.Attr.Style & LBS_SORT) {
    // A linear search that stops at the first greater text, ignoring case. Equal texts are passed,
    // so a new one goes after them: adding "banana" to "apple", "Banana", "cherry" gives index 2.
    at = 0;
    while (at < l->count() && QString::compare(l->item(at)->text(), t, Qt::CaseInsensitive) <= 0) ++at;
  }
  l->insertItem(at, t);
  return at;
}
}  // namespace

int TListBox::InsertString(const char* text, int index) {
  QListWidget* l = List(this);
  if (!l || index > l->count()) return LB_ERR;
  // A negative index appends. The given place is used even for a sorted list; only the add methods
  // look for one.
  if (index < 0) index = l->count();
  l->insertItem(index, FromCp(text ? text : ""));
  return index;
}

int TListBox::DeleteString(int index) {
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  // Removing the current item moves the current row, which would otherwise send LBN_SELCHANGE for
  // something the user didn't do.
  QSignalBlocker block(l);
  // takeItem hands over ownership, so the item has to be deleted here.
  delete l->takeItem(index);
  return l->count();
}

void TListBox::ClearList() {
  if (QListWidget* l = List(this)) {
    // Clearing resets the current row, so it is silenced like DeleteString.
    QSignalBlocker block(l);
    l->clear();
  }
}

int TListBox::GetCount() const {
  QListWidget* l = List(this);
  // An error value rather than 0, which tells a list not yet created from an empty one.
  return l ? l->count() : LB_ERR;
}

std::string TListBox::GetString(int index) const {
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return std::string();
  return ToCp(l->item(index)->text());
}

int TListBox::GetSelIndex() const {
  QListWidget* l = List(this);
  return l ? l->currentRow() : LB_ERR;
}

int TListBox::SetSelIndex(int index) {
  QListWidget* l = List(this);
  // Only the upper end is refused: a negative index passes and clears the current row, in line
  // with what GetSelIndex returns for none.
  if (!l || index >= l->count()) return LB_ERR;
  QSignalBlocker block(l);
  l->setCurrentRow(index);
  if (index >= 0) l->scrollToItem(l->item(index));
  return index;
}

TComboBox::TComboBox(TWindow* parent, int id, int x, int y, int w, int h, uint32_t style, unsigned textLimit, TModule* module)
    : TListBox(parent, id, x, y, w, h, module), textLimit_(textLimit) {
  // Assigns the whole style instead of adding to it. The list box constructor set LBS_NOTIFY,
  // whose bit lies within the two bits that MakeWidget reads as the kind of combo box, so leaving
  // it in would change the kind.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
}

TComboBox::TComboBox(TWindow* parent, int resourceId, unsigned textLimit, TModule* module)
    : TListBox(parent, resourceId, module), textLimit_(textLimit) {}

namespace {
// The property through which the key filter hands the pressed key to PressedKey.
constexpr const char* kComboPressedKey = "wlComboPressedKey";
// Sends the parent CBN_SETFOCUS and CBN_KILLFOCUS of a combo box. Its own
// list opening and closing moves no focus away from the box.
class ComboFocusNotice : public QObject {
 public:
  ComboFocusNotice(THandle parent, THandle self, uint16_t id, QObject* owner)
      : QObject(owner), parent_(parent), self_(self), id_(id) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The focus of the box itself; its edit field's and list's stay inside.
    // By address, and a box half destroyed (its focus leaves it while its
    // widget part ends) is no combo box any more: it tells nothing.
    QComboBox* combo = watched == comboObject_ ? qobject_cast<QComboBox*>(watched) : nullptr;
    if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) && combo) {
      // The box's own list, a window of its own on some platforms, takes
      // the focus while it is open and gives it back when it closes.
      bool ownList = false;
      // Losing the focus while the own list is open is remembered, and the next gain is taken as
      // its return. Opening and closing the list so sends neither notice.
      if (e->type() == QEvent::FocusOut && combo->view() && combo->view()->isVisible()) {
        ownList = listHasFocus_ = true;
      } else if (e->type() == QEvent::FocusIn && listHasFocus_) {
        ownList = true;
        listHasFocus_ = false;
      }
      // Focus moves caused by a popup are left out as well, since the user hasn't left the box.
      if (!ownList && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        wl::SendMessage(parent_, WM_COMMAND,
                        MakeWParam(id_, e->type() == QEvent::FocusIn ? CBN_SETFOCUS : CBN_KILLFOCUS),
                        static_cast<LPARAM>(self_));
    }
    if (e->type() == QEvent::KeyPress) {
      // Enter, Escape and Del, in the box, its edit field or its open list,
      // go to the parent first; a non-zero answer takes the key.
      const int k = static_cast<QKeyEvent*>(e)->key();
      const unsigned vk = k == Qt::Key_Return || k == Qt::Key_Enter ? VK_RETURN
                          : k == Qt::Key_Escape                     ? VK_ESCAPE
                          : k == Qt::Key_Delete                     ? VK_DELETE
                                                                    : 0u;
      // The key may arrive at the edit field or the list, so the box is taken from the stored
      // address and not from the watched object.
      QComboBox* box = qobject_cast<QComboBox*>(comboObject_);
      if (vk && box) {
        // Has to be stored before the message goes out: the message has no room for the key, and
        // the handler asks PressedKey for it.
        box->setProperty(kComboPressedKey, vk);
        if (wl::SendMessage(parent_, WM_COMMAND, MakeWParam(id_, CBN_KEYDOWN), static_cast<LPARAM>(self_)) != 0)
          return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }
  // Must be called before events arrive; until then the filter recognises no box and sends
  // nothing.
  void Watch(QComboBox* combo) { comboObject_ = combo; }

 private:
  THandle parent_, self_;
  uint16_t id_;
  // The box the filter watches: its owner, so the filter ends with it.
  QObject* comboObject_ = nullptr;
  bool listHasFocus_ = false;
};
}  // namespace

void TComboBox::MakeWidget() {
  auto* c = new QComboBox(OwnerWidget(GetParent()));
  // The low two bits are a number, not flags: simple and drop-down kinds get an edit field, the
  // drop-down list doesn't.
  uint32_t kind = Attr.Style & 3;
  c->setEditable(kind == CBS_SIMPLE || kind == CBS_DROPDOWN);
  // The line edit exists only in an editable box, so that test comes first.
  if (c->isEditable() && textLimit_ > 0) c->lineEdit()->setMaxLength(static_cast<int>(textLimit_ - 1));
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  // Sent when the user picks an item, even the one already chosen; a selection set by code doesn't
  // raise it. The list box above differs in that.
  QObject::connect(c, &QComboBox::activated, c, [ph, self, id](int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, CBN_SELCHANGE), static_cast<LPARAM>(self));
  });
  if (c->isEditable())
    QObject::connect(c, &QComboBox::editTextChanged, c, [ph, self, id](const QString&) {
      wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, CBN_EDITCHANGE), static_cast<LPARAM>(self));
    });
  auto* notice = new ComboFocusNotice(ph, self, id, c);
  notice->Watch(c);
  // One filter serves the box, its edit field and its list: the focus part answers to the box
  // alone, the key part to all three.
  c->installEventFilter(notice);
  if (c->lineEdit()) c->lineEdit()->installEventFilter(notice);
  c->view()->installEventFilter(notice);
  Impl()->widget = c;
}

namespace {
int AddComboString(TListBox& box, const QString& t) {
  QComboBox* c = Combo(&box);
  if (!c) return CB_ERR;
  int at = c->count();
  if (box.Attr.Style & CBS_SORT) {
    at = 0;
    while (at < c->count() && QString::compare(c->itemText(at), t, Qt::CaseInsensitive) <= 0) ++at;
  }
  // Inserting can change the current index and the edit text, and the parent shouldn't hear of it
  // as if the user had acted.
  QSignalBlocker block(c);
  c->insertItem(at, t);
  // Qt selects the first item put into an empty box without an edit field. This undoes it, so
  // filling the box leaves nothing selected.
  if (c->count() == 1 && !c->isEditable()) c->setCurrentIndex(-1);
  return at;
}
}  // namespace

int TComboBox::AddString(const char* text) { return AddComboString(*this, FromCp(text ? text : "")); }

int TComboBox::InsertString(const char* text, int index) {
  QComboBox* c = Combo(this);
  if (!c || index > c->count()) return CB_ERR;
  if (index < 0) index = c->count();
  QSignalBlocker block(c);
  c->insertItem(index, FromCp(text ? text : ""));
  return index;
}

int TComboBox::DeleteString(int index) {
  QComboBox* c = Combo(this);
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  QSignalBlocker block(c);
  c->removeItem(index);
  // The number of items left, as with the list box, not the index removed.
  return c->count();
}

void TComboBox::ClearList() {
  if (QComboBox* c = Combo(this)) {
    QSignalBlocker block(c);
    c->clear();
  }
}

int TComboBox::GetCount() const {
  QComboBox* c = Combo(this);
  return c ? c->count() : CB_ERR;
}

std::string TComboBox::GetString(int index) const {
  QComboBox* c = Combo(this);
  if (!c || index < 0 || index >= c->count()) return std::string();
  return ToCp(c->itemText(index));
}

int TComboBox::GetSelIndex() const {
  QComboBox* c = Combo(this);
  return c ? c->currentIndex() : CB_ERR;
}

int TComboBox::SetSelIndex(int index) {
  QComboBox* c = Combo(this);
  // As in the list box, a negative index is accepted and clears the selection.
  if (!c || index >= c->count()) return CB_ERR;
  QSignalBlocker block(c);
  c->setCurrentIndex(index);
  return index;
}

bool TComboBox::GetDroppedState() const {
  QComboBox* c = Combo(this);
  return c && c->view() && c->view()->isVisible();
}

void TComboBox::ShowDropDown(bool show) {
  QComboBox* c = Combo(this);
  if (!c) return;
  if (show) c->showPopup();
  else c->hidePopup();
}

int TComboBox::GetListSelIndex() const {
  QComboBox* c = Combo(this);
  if (!c) return CB_ERR;
  // While the list is open the highlighted row can differ from the chosen one; this gives the
  // highlighted row, and the chosen one once the list is closed.
  if (GetDroppedState() && c->view()->currentIndex().isValid()) return c->view()->currentIndex().row();
  return c->currentIndex();
}

unsigned TComboBox::PressedKey() const {
  QComboBox* c = Combo(this);
  // The value stays after the handler returns, so it is meaningful only while CBN_KEYDOWN is being
  // handled. Before the first such key it is 0.
  return c ? c->property(kComboPressedKey).toUInt() : 0u;
}

std::string TComboBox::GetText() const {
  QComboBox* c = Combo(this);
  return c ? ToCp(c->currentText()) : std::string();
}

void TComboBox::SetText(const char* text) {
  QComboBox* c = Combo(this);
  if (!c) return;
  // Silent, so no CBN_EDITCHANGE follows, whereas TEdit::SetText does notify.
  QSignalBlocker block(c);
  QString t = FromCp(text ? text : "");
  if (c->isEditable()) {
    c->setEditText(t);
  } else {
    // A box without an edit field can only show one of its items: a text that isn't among them
    // gives -1 and clears the selection.
    c->setCurrentIndex(c->findText(t));
  }
}

// ---------------------------------------------------------------------------
// TGauge

struct GaugePainter : QWidget {
  // The widget holds just this handle and reads range, value and look from the TGauge at each
  // paint, so the setters need only ask for a repaint.
  THandle handle;
  explicit GaugePainter(QWidget* parent, THandle h) : QWidget(parent), handle(h) {}
  void paintEvent(QPaintEvent*) override {
    auto* g = dynamic_cast<TGauge*>(GetWindowPtr(handle));
    if (!g) return;
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QRect inner = r.adjusted(1 + g->margin_, 1 + g->margin_, -1 - g->margin_, -1 - g->margin_);
    // At least 1, so an empty or reversed range can't lead to a division by zero.
    int span = std::max(1, g->max_ - g->min_);
    // Values outside the range are drawn as empty or full; the stored value isn't changed.
    int v = std::clamp(g->value_ - g->min_, 0, span);
    QColor bar = ToQColor(g->color_);
    if (g->horizontal_) {
      // Multiplied before dividing to keep the precision: an inner width of 100, a span of 200 and
      // a value of 50 give 25 pixels.
      int full = inner.width() * v / span;
      if (g->ledSpacing_ <= 0) {
        p.fillRect(QRect(inner.left(), inner.top(), full, inner.height()), bar);
      } else {
        // The thickness is a percentage of the bar's height, at least one pixel so that the loop
        // below advances.
        int led = std::max(1, inner.height() * g->ledThick_ / 100);
        // Only whole segments are drawn. With segments of 10, a spacing of 2 and 50 pixels to fill
        // they start at 0, 12, 24 and 36; the next would end at 58 and is left out.
        for (int x = 0; x + led <= full; x += led + g->ledSpacing_) p.fillRect(QRect(inner.left() + x, inner.top(), led, inner.height()), bar);
      }
    } else {
      int full = inner.height() * v / span;
      // Grows upwards. QRect's bottom is its last row, hence the + 1: with rows 0 to 99 and 25 to
      // fill, the bar covers rows 75 to 99.
      p.fillRect(QRect(inner.left(), inner.bottom() - full + 1, inner.width(), full), bar);
    }
    QString caption = windowTitle();
    if (!caption.isEmpty()) {
      p.setPen(palette().color(QPalette::Text));
      // White combined by exclusive or inverts what lies beneath, so the caption shows over the
      // bar as well as over the background.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter, caption);
    }
  }
};

TGauge::TGauge(TWindow* parent, const char* title, int id, int x, int y, int w, int h, bool isHorizontal, int margin, TModule* module)
    : TControl(parent, id, title, x, y, w, h, module), margin_(margin), horizontal_(isHorizontal) {
  // A gauge only displays, so the Tab key passes it by.
  Attr.Style &= ~WS_TABSTOP;
}

void TGauge::MakeWidget() {
  auto* g = new GaugePainter(OwnerWidget(GetParent()), GetHandle());
  // The caption travels as the widget's window title, where paintEvent picks it up.
  g->setWindowTitle(FromCp(title_));
  Impl()->widget = g;
}

void TGauge::SetRange(int min, int max) {
  // The value isn't adjusted here; since painting clamps it, range and value may be set in either
  // order.
  min_ = min;
  max_ = max;
  Invalidate();
}

void TGauge::SetValue(int value) {
  value_ = value;
  Invalidate();
}

void TGauge::SetLed(int spacing, int thickPercent) {
  // A spacing of zero or less means a solid bar. The segments apply to the horizontal gauge; a
  // vertical one is painted solid.
  ledSpacing_ = spacing;
  ledThick_ = thickPercent;
  Invalidate();
}

void TGauge::SetColor(TColor color) {
  color_ = color;
  Invalidate();
}

}  // namespace wl
