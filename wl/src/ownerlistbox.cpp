// The owner-drawn list box of header and coloured lines.
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

#include "impl.h"
#include "wl/mdi.h"
#include "wl/ownerlistbox.h"

namespace wl {

namespace {
// The longest text drawn: longer ones are not drawn at all.
constexpr size_t kItemTextLimit = 199;
// Background of the lines whose item data is kHighlighted or more.
constexpr TColor kLightCyan = Rgb(224, 255, 255);

// Hands the characters typed into the list to its EvChar once the list has
// had them.
class TypedIntoList : public QObject {
 public:
  // Keeps the handle, not a pointer, to the list; `owner` is the Qt parent that deletes the
  // filter.
  TypedIntoList(THandle list, QObject* owner) : QObject(owner), list_(list) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const std::string typed = ToCp(static_cast<QKeyEvent*>(e)->text());
    // Arrows and similar keys carry no text and are passed over.
    if (typed.size() != 1) return false;
    const THandle list = list_;
    // Through unsigned char, so that byte 0xC0 arrives as 192 and not as a negative number
    // widened.
    const unsigned ch = static_cast<unsigned char>(typed[0]);
    // Posted, so the list handles the key first. The handle is looked up again because the list
    // may be gone by then.
    PostCall([list, ch] {
      if (auto* box = dynamic_cast<TOwnerListBox*>(GetWindowPtr(list))) box->EvChar(ch);
    });
    return false;
  }

 private:
  THandle list_;
};
}  // namespace

TOwnerListBox::TOwnerListBox(TWindow* parent, int resourceId, TModule* module) : TListBox(parent, resourceId, module) {}

void TOwnerListBox::MakeWidget() {
  // The style must be set before the base class makes the widget, and the filter can go on only
  // afterwards.
  Attr.Style |= LBS_OWNERDRAWFIXED;
  TListBox::MakeWidget();
  if (QWidget* w = Impl()->widget) w->installEventFilter(new TypedIntoList(GetHandle(), w));
}

void TOwnerListBox::DrawItem(TDC& dc, int index, const TRect& rect, bool selected) {
  const std::string text = GetString(index);
  if (text.size() > kItemTextLimit) return;
  const TColor face = GetSysColor(COLOR_BTNFACE);
  dc.FillRect(rect, TBrush(face));
  dc.SetBkMode(TRANSPARENT);
  TFont font;
  // Item 0 and every kHeaderEvery-th one after it are headers, whose face and underline run to the
  // client's right edge.
  if (index % kHeaderEvery == 0) {
    dc.SetTextColor(Rgb(0, 0, 0));
    const int right = std::max(rect.right, GetClientRect().right);
    if (right > rect.right) dc.FillRect(TRect(rect.right, rect.top, right, rect.bottom), TBrush(face));
    dc.FillRect(TRect(rect.left, rect.bottom - 1, right, rect.bottom), TBrush(Rgb(0, 0, 0)));
  } else {
    const intptr_t data = GetItemData(index);
    dc.FillRect(rect, TBrush(data < kHighlighted ? GetSysColor(COLOR_WINDOW) : kLightCyan));
    font.weight = FW_BOLD;
    // Item data holds the text colour in its low 24 bits; the mask drops what lies above, which
    // serves the highlight comparison.
    dc.SetTextColor(static_cast<TColor>(data) & 0xFFFFFF);
  }
  dc.SelectObject(font);
  dc.TextOut(rect.left, rect.top, text);
  dc.RestoreFont();
  if (selected) dc.FrameRect(rect, TBrush(Rgb(0, 0, 0)));
}

// The command goes to the MDI client, not to this list's parent. Without an application, an MDI
// main window or its client the key is dropped.
void TOwnerListBox::EvChar(unsigned ch) {
  unsigned command = 0;
  if (ch == '+' || ch == 'k') command = kPlusCommand;
  else if (ch == '-') command = kMinusCommand;
  if (!command) return;
  TApplication* app = GetApplicationObject();
  auto* frame = app ? dynamic_cast<TMDIFrame*>(app->GetMainWindow()) : nullptr;
  if (TMDIClient* client = frame ? frame->GetClientWindow() : nullptr)
    client->PostMessage(WM_COMMAND, MakeWParam(static_cast<uint16_t>(command), 1), 0);
}

}  // namespace wl
