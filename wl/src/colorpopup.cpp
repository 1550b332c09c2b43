// The drop-down colour picker.
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

#include "impl.h"
#include "wl/colorpopup.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/statusbar.h"
#include "wl/tooltip.h"

namespace wl {

namespace {

// With a nonzero nameId the name comes from the language texts and fixedName is null; with 0
// fixedName must be set, since ColorName uses it unchecked.
struct TableEntry {
  TColor colour;
  uint32_t nameId;        // a language text, or 0 for the fixed name
  const char* fixedName;
};

// In grid order, row by row.
constexpr TableEntry kTable[TColorChoicePopup::kColorCount] = {
    {Rgb(0x00, 0x00, 0x00), 12095, nullptr}, {Rgb(0xA5, 0x2A, 0x00), 12096, nullptr},
    {Rgb(0x00, 0x40, 0x40), 12097, nullptr}, {Rgb(0x00, 0x55, 0x00), 12098, nullptr},
    {Rgb(0x00, 0x00, 0x5E), 0, "Dark Teal"}, {Rgb(0x00, 0x00, 0x8B), 12099, nullptr},
    {Rgb(0x4B, 0x00, 0x82), 12100, nullptr}, {Rgb(0x28, 0x28, 0x28), 12101, nullptr},
    {Rgb(0x8B, 0x00, 0x00), 12102, nullptr}, {Rgb(0xFF, 0x68, 0x20), 12103, nullptr},
    {Rgb(0x8B, 0x8B, 0x00), 12104, nullptr}, {Rgb(0x00, 0x93, 0x00), 12105, nullptr},
    {Rgb(0x38, 0x8E, 0x8E), 0, "Teal"},      {Rgb(0x00, 0x00, 0xFF), 12106, nullptr},
    {Rgb(0x7B, 0x7B, 0xC0), 12107, nullptr}, {Rgb(0x66, 0x66, 0x66), 12108, nullptr},
    {Rgb(0xFF, 0x00, 0x00), 12109, nullptr}, {Rgb(0xFF, 0xAD, 0x5B), 12110, nullptr},
    {Rgb(0x32, 0xCD, 0x32), 12111, nullptr}, {Rgb(0x3C, 0xB3, 0x71), 12112, nullptr},
    {Rgb(0x7F, 0xFF, 0xD4), 12113, nullptr}, {Rgb(0x7D, 0x9E, 0xC0), 12114, nullptr},
    {Rgb(0x80, 0x00, 0x80), 12115, nullptr}, {Rgb(0x7F, 0x7F, 0x7F), 12116, nullptr},
    {Rgb(0xFF, 0xC0, 0xCB), 12117, nullptr}, {Rgb(0xFF, 0xD7, 0x00), 12118, nullptr},
    {Rgb(0xFF, 0xFF, 0x00), 12119, nullptr}, {Rgb(0x00, 0xFF, 0x00), 12120, nullptr},
    {Rgb(0x40, 0xE0, 0xD0), 12121, nullptr}, {Rgb(0xC0, 0xFF, 0xFF), 12122, nullptr},
    {Rgb(0x48, 0x00, 0x48), 12123, nullptr}, {Rgb(0xC0, 0xC0, 0xC0), 12124, nullptr},
    {Rgb(0xFF, 0xE4, 0xE1), 12125, nullptr}, {Rgb(0xD2, 0xB4, 0x8C), 12126, nullptr},
    {Rgb(0xFF, 0xFF, 0xE0), 12127, nullptr}, {Rgb(0x98, 0xFB, 0x98), 12128, nullptr},
    {Rgb(0xAF, 0xEE, 0xEE), 12129, nullptr}, {Rgb(0x68, 0x83, 0x8B), 12130, nullptr},
    {Rgb(0xE6, 0xE6, 0xFA), 12131, nullptr}, {Rgb(0xFF, 0xFF, 0xFF), 12132, nullptr},
};

// The system's three-dimensional edge, in pixels.
constexpr int kEdge = 2;
// The constructor takes the larger of this and 2 * kEdge + 7, which is 11, so cells are 18 pixels
// wide and high.
constexpr int kCellMinimum = 18;

// The shadow lines go on from where the highlight lines ended, at the top right corner, so the
// order of the calls matters. Right and bottom are exclusive, hence the - 1.
void RaisedEdge(TDC& dc, const TRect& r) {
  dc.SelectObject(TPen(GetSysColor(COLOR_BTNHIGHLIGHT)));
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  dc.SelectObject(TPen(GetSysColor(COLOR_BTNSHADOW)));
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.left, r.bottom - 1);
  dc.RestorePen();
}

// The same path as RaisedEdge with the two pens exchanged.
void SunkenEdge(TDC& dc, const TRect& r) {
  dc.SelectObject(TPen(GetSysColor(COLOR_BTNSHADOW)));
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  dc.SelectObject(TPen(GetSysColor(COLOR_BTNHIGHLIGHT)));
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.left, r.bottom - 1);
  dc.RestorePen();
}

// Shrunk by 3, a cell of 0, 0, 18, 18 becomes 3, 3, 15, 15.
TRect Shrunk(TRect r, int by) { return TRect(r.left + by, r.top + by, r.right - by, r.bottom - by); }

// The system colour dialog, fully open, any colour, starting at `initial`;
// false when it was cancelled.
bool ChooseColor(QWidget* owner, TColor initial, TColor& chosen) {
  // The top byte is masked off because `initial` may be a marker such as kDefaultColor and not a
  // plain colour.
  QColorDialog dialog(ToQColor(initial & 0xFFFFFF), owner);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen = FromQColor(dialog.selectedColor()) & 0xFFFFFF;
  return true;
}

}  // namespace

// Turns the popup widget's input into the popup's operations.
struct TColorChoicePopup::Input : QObject {
  // The widget owns this object, so the filter goes away with it. Having `this` as the
  // connection's context ends the state signal at the same time.
  Input(THandle popup, QWidget* widget) : QObject(widget), popup_(popup) {
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s != Qt::ApplicationActive)
        if (auto* p = Popup()) p->ApplicationDeactivated();
    });
  }
  // The popup is looked up by handle for each event and not kept as a pointer. A window that is
  // gone or of another type gives null, and the event is then left alone.
  TColorChoicePopup* Popup() const { return dynamic_cast<TColorChoicePopup*>(GetWindowPtr(popup_)); }
  bool eventFilter(QObject*, QEvent* e) override {
    TColorChoicePopup* p = Popup();
    if (!p) return false;
    switch (e->type()) {
      case QEvent::MouseMove: {
        // Moves are taken in widget coordinates, for finding the cell; releases below in screen
        // coordinates, for comparing with the window's rectangle.
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        p->MouseMoved(TPoint(at.x(), at.y()));
        return true;
      }
      case QEvent::MouseButtonRelease: {
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        p->MouseReleased(TPoint(at.x(), at.y()));
        return true;
      }
      case QEvent::KeyPress: {
        const unsigned vk = VirtualKeyOfToolkitKey(static_cast<QKeyEvent*>(e)->key());
        switch (vk) {
          // Enter, Space, Escape and the four arrows are consumed; other keys go on to the widget.
          case 0x0D: case 0x20: case 0x1B: case 0x25: case 0x26: case 0x27: case 0x28:
            p->KeyPressed(vk);
            return true;
          default:
            return false;
        }
      }
      case QEvent::FocusOut:
        p->FocusLost();
        // Returns false so that the widget still sees its own loss of focus.
        return false;
      default:
        return false;
    }
  }
  THandle popup_;
};

TColorChoicePopup::TColorChoicePopup(TWindow* parent, const TPoint& at, TColor initial, const char* defaultText,
                                     const char* customText)
    : TWindow(parent, nullptr),
      defaultText_(defaultText ? defaultText : ""),
      customText_(customText ? customText : ""),
      initial_(initial),
      result_(initial),
      rows_((kColorCount + kColumns - 1) / kColumns),
      cell_(std::max(kCellMinimum, 2 * kEdge + 7)),
      edge_(kEdge),
      at_(at) {
  Attr.Style = WS_POPUP | WS_VISIBLE;
  Attr.X = at.x;
  Attr.Y = at.y;
  // Needs the texts, cell size and position set above, and fills in the final place and size
  // before the window is created.
  Layout();
}

// Gives back the mouse and keyboard if the popup goes away without Accept or Cancel.
TColorChoicePopup::~TColorChoicePopup() { Capture(false); }

// An index outside the table gives 0, which is also the black of entry 0, so callers can't tell
// the two apart.
TColor TColorChoicePopup::TableColor(int index) {
  return index >= 0 && index < kColorCount ? kTable[index].colour : 0;
}

std::string TColorChoicePopup::ColorName(int index) const {
  // WindowProc passes IndexAt's answer straight in, so indices outside the table are accepted and
  // give an empty name.
  if (index < 0 || index >= kColorCount) return std::string();
  // Looked up each time, so that the names follow the interface language.
  return kTable[index].nameId ? ResourceText(kTable[index].nameId).narrow : kTable[index].fixedName;
}

// Stacks the default box, the colour grid and the custom box from top to bottom, leaving out a box
// whose text is empty, then fits the whole to the screen.
void TColorChoicePopup::Layout() {
  TSize text(0, 0);
  if (!defaultText_.empty() || !customText_.empty()) {
    TMemoryDC dc(1, 1);
    dc.SelectObject(font_);
    for (const std::string* t : {&defaultText_, &customText_})
      if (!t->empty()) {
        const TSize s = dc.GetTextExtent(*t);
        text.cx = std::max(text.cx, s.cx);
        text.cy = std::max(text.cy, s.cy);
      }
    // `text` is the larger extent of both labels, so the boxes share one basis. A text height of
    // 13 becomes 23 here; the default box is then 25 high and the custom box 23.
    text.cx += 2 * edge_;
    text.cy += 2 * edge_ + 2 * edge_ + 2;
  }
  int width = kColumns * cell_ + 2 * edge_, height = rows_ * cell_ + 2 * edge_;
  defaultBox_ = customBox_ = TRect();
  if (!defaultText_.empty()) {
    // A long label widens the popup beyond the grid; the cells keep their size.
    width = std::max(width, text.cx);
    defaultBox_ = TRect(edge_, edge_, width - edge_, text.cy + 2 * edge_);
    height += defaultBox_.Height() + 2 * edge_;
  }
  if (!customText_.empty()) {
    width = std::max(width, text.cx);
    customBox_ = TRect(edge_, height, edge_ + text.cx, height + text.cy);
    height += customBox_.Height() + 2 * edge_;
  }
  // Kept on the screen; one passing the bottom opens above its button.
  TRect r(at_.x, at_.y, at_.x + width, at_.y + height);
  const TSize screen = ScreenFacts().ScreenSize();
  // The left edge is corrected after the right one, so a popup wider than the screen starts at 0
  // and runs off to the right.
  if (r.right > screen.cx) r.Offset(screen.cx - r.right, 0);
  if (r.left < 0) r.Offset(-r.left, 0);
  if (r.bottom > screen.cy) {
    const int parentHeight = GetParent() && GetParent()->IsWindow() ? GetParent()->GetWindowRect().Height() : 0;
    // Moved up by its own height and the parent's. With at_ on the button's lower edge at 700, a
    // height of 200 and a button of 20, the popup covers 480 to 680 and ends at the button's top.
    r.Offset(0, -(height + parentHeight));
  }
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = width;
  Attr.H = height;
}

// Only for indices from 0 up. With a default box 25 high, the first row starts at 2 + 25 + 2 = 29,
// just under the box, which ends at 27.
TRect TColorChoicePopup::CellRect(int index) const {
  const int column = index % kColumns, row = index / kColumns;
  const int top = row * cell_ + edge_ + (defaultText_.empty() ? 0 : defaultBox_.Height() + edge_);
  const int left = column * cell_ + edge_;
  return TRect(left, top, left + cell_, top + cell_);
}

void TColorChoicePopup::SetupWindow() {
  TWindow::SetupWindow();
  QWidget* w = Impl()->widget;
  // Without tracking, moves would arrive only while a button is down, and hovering would not
  // change the highlight.
  w->setMouseTracking(true);
  w->setFocusPolicy(Qt::StrongFocus);
  input_ = new Input(GetHandle(), w);
  w->installEventFilter(input_);
  // chosen_ marks the entry in use when the popup opened; current_ is the one under the mouse or
  // the arrow keys. A colour not in the table marks the custom box if there is one, and the first
  // match wins among equal colours.
  if (initial_ == kDefaultColor && !defaultText_.empty()) {
    chosen_ = kDefaultBox;
  } else {
    chosen_ = kNone;
    for (int i = 0; i < kColorCount; ++i)
      if (kTable[i].colour == initial_) {
        chosen_ = i;
        break;
      }
    if (chosen_ == kNone && !customText_.empty()) chosen_ = kCustomBox;
  }
  // The mouse is held once the popup shows.
  const THandle self = GetHandle();
  // Posted with the handle and not the pointer, because the popup may be destroyed before the call
  // runs.
  PostCall([self] {
    if (auto* p = dynamic_cast<TColorChoicePopup*>(GetWindowPtr(self))) p->Capture(true);
  });
}

// Taking hold is refused once the popup has finished, which covers the posted call arriving late.
// Letting go can be repeated and touches only grabs held by this widget.
void TColorChoicePopup::Capture(bool on) {
  QWidget* w = Impl() ? Impl()->widget.data() : nullptr;
  if (!w) return;
  if (on && !finished_) {
    w->setFocus();
    w->grabMouse();
    w->grabKeyboard();
  } else if (!on) {
    if (QWidget::mouseGrabber() == w) w->releaseMouse();
    if (QWidget::keyboardGrabber() == w) w->releaseKeyboard();
  }
}

int TColorChoicePopup::IndexAt(const TPoint& client) const {
  const TPoint p(client.x - edge_, client.y - edge_);
  if (!customText_.empty() && customBox_.Contains(p)) return kCustomBox;
  if (!defaultText_.empty() && defaultBox_.Contains(p)) return kDefaultBox;
  const int y = p.y - (defaultText_.empty() ? 0 : defaultBox_.Height());
  // Checked before dividing, because integer division rounds toward zero: -5 / 18 is 0 and would
  // pass for the first column.
  if (p.x < 0 || y < 0) return kNone;
  const int row = y / cell_, column = p.x / cell_;
  if (column >= kColumns || row >= rows_) return kNone;
  const int index = row * kColumns + column;
  // The last row may be only partly filled.
  return index < kColorCount ? index : kNone;
}

// Moves the highlight, repainting just the old and the new place, and tells the parent which
// colour to preview. The custom box has no colour yet, so it previews the initial one and leaves
// result_ alone.
void TColorChoicePopup::ChangeCurrent(int index) {
  if (index >= kColorCount) index = kCustomBox;
  auto area = [this](int i) {
    return i == kDefaultBox ? defaultBox_ : i == kCustomBox ? customBox_ : i >= 0 ? CellRect(i) : TRect();
  };
  if (IsWindow()) InvalidateRect(area(current_), false);
  current_ = index;
  if (IsWindow()) InvalidateRect(area(current_), false);
  TColor preview = initial_;
  if (index == kDefaultBox) preview = result_ = kDefaultColor;
  else if (index >= 0) preview = result_ = kTable[index].colour;
  if (GetParent()) GetParent()->SendMessage(kColorPopupPreview, preview, 0);
}

void TColorChoicePopup::MouseMoved(const TPoint& client) {
  const int i = IndexAt(client);
  // Moves within one entry send nothing, and leaving the entries keeps the last highlight.
  if (i != kNone && i != current_) ChangeCurrent(i);
}

// A release anywhere in the window accepts the highlighted entry, even if it is not over a cell;
// one outside cancels.
void TColorChoicePopup::MouseReleased(const TPoint& screen) {
  if (GetWindowRect().Contains(screen)) Accept();
  else Cancel();
}

// The entries form a ring: default box, table, custom box and round again, skipping boxes that are
// absent. With both present, Left from entry 0 goes to the default box and once more to the custom
// box. With nothing highlighted, an arrow goes to entry 0.
int TColorChoicePopup::Step(unsigned key) const {
  const bool hasD = !defaultText_.empty(), hasC = !customText_.empty();
  const int last = kColorCount - 1, i = current_;
  const int backFromStart = hasD ? kDefaultBox : hasC ? kCustomBox : last;
  const int pastEnd = hasC ? kCustomBox : hasD ? kDefaultBox : 0;
  switch (key) {
    case 0x25:  // Left
      if (i == kDefaultBox) return hasC ? kCustomBox : last;
      if (i == kCustomBox) return last;
      if (i <= 0) return i == 0 ? backFromStart : 0;
      return i - 1;
    case 0x26:  // Up
      if (i == kDefaultBox) return hasC ? kCustomBox : last;
      if (i == kCustomBox) return last;
      if (i < 0) return 0;
      // From anywhere in the top row Up leaves the grid, whatever the column.
      return i >= kColumns ? i - kColumns : backFromStart;
    case 0x27:  // Right
      if (i == kDefaultBox) return 0;
      if (i == kCustomBox) return hasD ? kDefaultBox : 0;
      if (i < 0) return 0;
      return i + 1 <= last ? i + 1 : pastEnd;
    case 0x28:  // Down
      if (i == kDefaultBox) return 0;
      if (i == kCustomBox) return hasD ? kDefaultBox : 0;
      if (i < 0) return 0;
      // Down also leaves the grid from the row above a partly filled last row when no cell lies
      // below.
      return i + kColumns <= last ? i + kColumns : pastEnd;
    default:
      return i;
  }
}

void TColorChoicePopup::KeyPressed(unsigned key) {
  if (key == 0x0D || key == 0x20) Accept();
  else if (key == 0x1B) Cancel();
  else ChangeCurrent(Step(key));
}

// Losing the focus only frees the input; the popup stays open. Leaving the application is what
// cancels it.
void TColorChoicePopup::FocusLost() { Capture(false); }

void TColorChoicePopup::ApplicationDeactivated() {
  if (IsWindow() && !finished_) Cancel();
}

void TColorChoicePopup::Accept() {
  if (finished_) return;
  // The grabs must go before the colour dialog opens, or its mouse and keyboard input would still
  // come to the popup.
  Capture(false);
  if (current_ == kCustomBox) {
    TColor picked = initial_;
    if (!ChooseColor(Impl()->widget, initial_, picked)) {
      // Cancelling the colour dialog cancels the whole popup, not just the custom choice.
      Cancel();
      return;
    }
    result_ = picked;
  }
  Finish(kColorPopupChosen, result_);
}

void TColorChoicePopup::Cancel() {
  if (finished_) return;
  Capture(false);
  result_ = initial_;
  // The initial colour is sent along so that the parent can undo the previews.
  Finish(kColorPopupCancel, initial_);
}

void TColorChoicePopup::Finish(uint32_t message, TColor colour) {
  // Set before the parent is told, so that a call to Accept or Cancel from its handler, or while
  // the window is destroyed, returns at once and only one final message goes out.
  finished_ = true;
  if (GetParent()) GetParent()->SendMessage(message, colour, 0);
  // The parent's handler may already have closed the window.
  if (IsWindow()) Destroy(0);
}

void TColorChoicePopup::Paint(TDC& dc, bool, TRect&) {
  const TColor face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  const TRect client = GetClientRect();
  dc.FillRect(client, TBrush(face));
  dc.SelectObject(font_);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  // Draws a text box. With a separator, a shadow line and a highlight line take the top two pixels
  // and the button part starts below them.
  auto box = [&](const TRect& r, int index, const std::string& text, bool separator) {
    dc.FillRect(r, TBrush(face));
    TRect top = r;
    if (separator) {
      dc.FillRect(TRect(r.left + 2 * edge_, r.top, r.right - 2 * edge_, r.top + 1), TBrush(shadow));
      dc.FillRect(TRect(r.left + 2 * edge_, r.top + 1, r.right - 2 * edge_, r.top + 2), TBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
      top.top += 2;
    }
    dc.FillRect(Shrunk(top, 1), TBrush(chosen_ == index && current_ != index ? GetSysColor(COLOR_3DLIGHT) : face));
    if (!separator) dc.FrameRect(Shrunk(top, 2 * edge_), TBrush(shadow));
    if (current_ == index) RaisedEdge(dc, top);
    if (chosen_ == index) SunkenEdge(dc, top);
    TRect t = top;
    dc.DrawText(text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  };
  if (!defaultText_.empty()) box(defaultBox_, kDefaultBox, defaultText_, false);
  for (int i = 0; i < kColorCount; ++i) {
    const TRect r = CellRect(i);
    dc.FillRect(r, TBrush(chosen_ == i && current_ != i ? GetSysColor(COLOR_BTNHIGHLIGHT) : face));
    if (current_ == i) RaisedEdge(dc, r);
    // Drawn after the raised edge, so an entry both chosen and current looks sunken.
    if (chosen_ == i) SunkenEdge(dc, r);
    // The edge of 2 and one pixel of space leave a swatch of 12 x 12 in a cell of 18.
    const TRect inner = Shrunk(r, edge_ + 1);
    dc.FillRect(inner, TBrush(kTable[i].colour));
    dc.FrameRect(inner, TBrush(shadow));
  }
  if (!customText_.empty()) box(customBox_, kCustomBox, customText_, true);
  // Last, so that no fill covers the popup's own border.
  RaisedEdge(dc, client);
  dc.RestoreFont();
}

LRESULT TColorChoicePopup::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // Each cell's tip is the colour's name.
  if (msg == WM_NOTIFY && wParam == kWindowTipTool) {
    auto* request = reinterpret_cast<TWindowTipRequest*>(lParam);
    // Other notifications fall through to the base class.
    if (request && request->hdr.code == TTN_NEEDTEXT) {
      request->text = ColorName(IndexAt(request->point));
      return 0;
    }
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}

}  // namespace wl
