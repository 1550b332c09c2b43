// Status bars with text gadgets and tool tips.
#include "wl/statusbar.h"

#include <QHelpEvent>
#include <QToolTip>

#include <cstring>

#include "impl.h"

namespace wl {

namespace {

constexpr unsigned kRefreshTimer = 0x5B01;  // the bar's one-second refresh of its time gadgets
constexpr int kGap = 2;

class BarWidget : public TWindowWidget {
 public:
  BarWidget(TWindow* owner, QWidget* parent) : TWindowWidget(owner, parent), handle_(owner->GetHandle()) {}

 protected:
  // Shows a tip when the pointer is inside the tool rectangle registered under a gadget's id; the
  // first such gadget wins. An empty text shows nothing but still ends the search. Anywhere else a
  // tip left on screen is hidden.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      auto* he = static_cast<QHelpEvent*>(e);
      auto* bar = dynamic_cast<TStatusBar*>(GetWindowPtr(handle_));
      if (bar) {
        TPoint p(he->pos().x(), he->pos().y());
        for (const auto& g : bar->Gadgets()) {
          if (!bar->HasTool(g->GetId()) || !bar->ToolRect(g->GetId()).Contains(p)) continue;
          std::string text = bar->RequestToolTipText(g->GetId());
          if (!text.empty()) QToolTip::showText(he->globalPos(), FromCp(text), this);
          return true;
        }
      }
      QToolTip::hideText();
      e->ignore();
      return true;
    }
    return TWindowWidget::event(e);
  }

 private:
  THandle handle_;
};

}  // namespace

// Zero means no width of its own: LayoutSession then gives the gadget a share of the space left
// over.
int TGadget::DesiredWidth(TDC&) const { return 0; }

TTextGadget::TTextGadget(int id, const char* text, int numChars, bool shrinkWrap)
    : TGadget(id), text_(text ? text : ""), numChars_(numChars), shrinkWrap_(shrinkWrap) {}

void TTextGadget::SetText(const char* text) { text_ = text ? text : ""; }

// Shrink-wrapping takes precedence over the character count. The 10 extra pixels cover the 7 that
// Paint keeps free at the sides. Eight characters averaging 7 pixels ask for 66.
int TTextGadget::DesiredWidth(TDC& dc) const {
  if (shrinkWrap_) return dc.GetTextExtent(text_).cx + 10;
  if (numChars_ > 0) return numChars_ * dc.GetTextMetrics().aveCharWidth + 10;
  return 0;
}

// The character count is 0, so without shrinkWrap the gadget is a flexible one.
TTimeGadget::TTimeGadget(int id, TimeSource source, const char* initialText, bool shrinkWrap)
    : TTextGadget(id, initialText, 0, shrinkWrap), source_(std::move(source)) {}

// Returns true only when the source delivers a different text, so an unchanged clock causes no
// repaint.
bool TTimeGadget::Refresh() {
  if (!source_) return false;
  std::string t = source_();
  if (t == text_) return false;
  text_ = t;
  return true;
}

TStatusBar::TStatusBar(TWindow* parent, TBorderStyle style, unsigned, const TFont* font, TModule* module)
    : TWindow(parent, nullptr, module), style_(style), font_(font ? *font : TFont("DejaVu Sans", -12)) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  // This flexible gadget is always the first, and SetText writes to it.
  gadgets_.push_back(std::make_unique<TTextGadget>(0, ""));
}

// The window goes while the gadgets and the font still exist; they are destroyed only after this
// body.
TStatusBar::~TStatusBar() { DestroyScreenObject(); }

void TStatusBar::CreateScreenObject() {
  auto* w = new BarWidget(this, OwnerWidget(GetParent()));
  // A one-pixel memory DC serves only to measure the font, as there is no window to ask yet.
  TMemoryDC probe(1, 1);
  probe.SelectObject(font_);
  w->setFixedHeight(probe.GetTextMetrics().height + 8);
  Impl()->widget = w;
}

void TStatusBar::SetupWindow() {
  TWindow::SetupWindow();
  LayoutSession();
  SetTimer(kRefreshTimer, 1000);
}

// Takes ownership. Before the window exists the gadget is only stored, and SetupWindow lays it
// out.
void TStatusBar::Insert(std::unique_ptr<TGadget> gadget) {
  gadgets_.push_back(std::move(gadget));
  if (IsWindow()) LayoutSession();
}

// The bar keeps ownership of the result. Null if no gadget has the id; of several with the same
// id, the first is returned.
TGadget* TStatusBar::GadgetWithId(int id) const {
  for (const auto& g : gadgets_)
    if (g->GetId() == id) return g.get();
  return nullptr;
}

// Repainting is enough here, because the first gadget's width doesn't depend on its text.
void TStatusBar::SetText(const char* text) {
  if (auto* t = dynamic_cast<TTextGadget*>(gadgets_.front().get())) t->SetText(text);
  Invalidate();
}

// Places the gadgets from left to right. Those with a width of their own get it, and the others
// divide the rest equally. In a bar 300 wide with one flexible gadget and one of 66, fixed is 68
// and the share 300 - 68 - 2 = 230, so they span 2 to 232 and 234 to 300.
void TStatusBar::LayoutSession() {
  TMemoryDC probe(1, 1);
  probe.SelectObject(font_);
  TRect client = GetClientRect();
  int height = client.Height() > 0 ? client.Height() : probe.GetTextMetrics().height + 8;
  int fixed = 0, flexible = 0;
  std::vector<int> widths;
  for (const auto& g : gadgets_) {
    int w = g->DesiredWidth(probe);
    widths.push_back(w);
    if (w > 0) fixed += w + kGap;
    else ++flexible;
  }
  // In a bar too narrow for the fixed gadgets the share is 0, which gives flexible ones empty
  // bounds that Paint skips.
  int rest = std::max(0, client.Width() - fixed - kGap);
  int share = flexible ? rest / flexible : 0;
  int x = kGap;
  for (size_t i = 0; i < gadgets_.size(); ++i) {
    int w = widths[i] > 0 ? widths[i] : share;
    gadgets_[i]->SetBounds(TRect(x, 2, x + w, height - 2));
    x += w + kGap;
  }
  Invalidate();
}

void TStatusBar::EvSize(unsigned, const TSize&) { LayoutSession(); }

void TStatusBar::EvTimer(unsigned timerId) {
  if (timerId != kRefreshTimer) return;
  std::vector<const TGadget*> changed;
  // Every gadget is refreshed before anything is placed, so one layout takes in all the new texts.
  for (const auto& g : gadgets_)
    if (g->Refresh()) changed.push_back(g.get());
  if (changed.empty()) return;
  // A new text that keeps its gadget's width is painted in its own place
  // (the clock's, once a second); one that asks for another width places
  // the gadgets again.
  TMemoryDC probe(1, 1);
  probe.SelectObject(font_);
  for (const TGadget* g : changed) {
    const int w = g->DesiredWidth(probe);
    // A desired width of 0 belongs to a flexible gadget, whose share stays valid whatever its
    // text. LayoutSession repaints the whole bar, so no single rectangles are needed after it.
    if (g->GetBounds().IsEmpty() || (w > 0 && w != g->GetBounds().Width())) return LayoutSession();
  }
  for (const TGadget* g : changed) InvalidateRect(g->GetBounds());
}

void TStatusBar::Paint(TDC& dc, bool, TRect& rect) {
  TRect all = GetClientRect();
  dc.FillRect(all, TBrush(Rgb(240, 240, 240)));
  dc.SelectObject(font_);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(Rgb(0, 0, 0));
  for (const auto& g : gadgets_) {
    TRect r = g->GetBounds();
    // A gadget draws only within its place: one outside the painted
    // rectangle would be clipped away whole.
    if (r.IsEmpty() || (r & rect).IsEmpty()) continue;
    // Grey at the left and top and white at the right and bottom make the gadget look sunken.
    // Every style but None is drawn this way.
    if (style_ != None) {
      dc.SelectObject(TPen(Rgb(160, 160, 160)));
      dc.MoveTo(r.left, r.bottom - 1);
      dc.LineTo(r.left, r.top);
      dc.LineTo(r.right - 1, r.top);
      dc.SelectObject(TPen(Rgb(255, 255, 255)));
      dc.LineTo(r.right - 1, r.bottom - 1);
      dc.LineTo(r.left, r.bottom - 1);
    }
    TRect text(r.left + 4, r.top, r.right - 3, r.bottom);
    dc.DrawText(g->GetText(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// A known id gets its rectangle replaced, so tools_ holds each id once.
void TStatusBar::SetToolRect(unsigned toolId, const TRect& rect) {
  for (auto& t : tools_)
    if (t.first == toolId) {
      t.second = rect;
      return;
    }
  tools_.emplace_back(toolId, rect);
}

bool TStatusBar::HasTool(unsigned toolId) const {
  for (const auto& t : tools_)
    if (t.first == toolId) return true;
  return false;
}

// An unknown id gives an empty rectangle, as may a registered tool; HasTool tells them apart.
TRect TStatusBar::ToolRect(unsigned toolId) const {
  for (const auto& t : tools_)
    if (t.first == toolId) return t.second;
  return {};
}

// Asks for the text by passing a TTN_NEEDTEXT notice straight to the bar's own WindowProc. The
// call is synchronous, so the local structure can be passed by address. The last byte is set to
// zero afterwards, so a text that fills the buffer still ends within it.
std::string TStatusBar::RequestToolTipText(unsigned toolId) {
  TToolTipText info;
  info.hdr.hwndFrom = GetHandle();
  info.hdr.idFrom = toolId;
  info.hdr.code = TTN_NEEDTEXT;
  WindowProc(WM_NOTIFY, toolId, reinterpret_cast<LPARAM>(&info));
  info.szText[sizeof info.szText - 1] = 0;
  return info.szText;
}

LRESULT TStatusBar::EvNotify(unsigned, NMHDR&) { return 0; }

// A response table entry for WM_NOTIFY comes first, and EvNotify is called only if there is none.
// A notice without a structure goes to the base class, since EvNotify needs a header to refer to.
LRESULT TStatusBar::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam) {
    TEventInfo ev{TResponseEntry::Message, msg, 0, 0, nullptr};
    if (Find(ev)) return ev.entry->handler(*this, wParam, lParam);
    return EvNotify(static_cast<unsigned>(wParam), *reinterpret_cast<NMHDR*>(lParam));
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}

}  // namespace wl
