// Control bars with button gadgets (see controlbar.h).
#include "wl/controlbar.h"

#include <algorithm>
#include <chrono>

#include "impl.h"
#include "wl/tooltip.h"

namespace wl {

namespace {

// Pixels between neighbouring gadgets and between a gadget and the long sides of the bar. Widget
// creation, LayoutSession and FloatAt all take the bar's thickness as a button plus two of these
// gaps, so the three must stay in step.
constexpr int kGap = 2;

// Both halves go through int16_t so that coordinates left of or above the bar come out negative: a
// low word of 0xFFFB gives x = -5, not 65531. A drag that ends outside the bar depends on this.
TPoint PointOf(LPARAM lParam) {
  const auto packed = static_cast<uintptr_t>(lParam);
  return {static_cast<int16_t>(LoWord(packed)), static_cast<int16_t>(HiWord(packed))};
}

// The frame a bar sits in: the decorated frame among its parents.
TDecoratedMDIFrame* FrameOf(const TWindow* bar) {
  // The walk starts at the parent, so windows nested between bar and frame are stepped over. The
  // result is null when no ancestor is a decorated frame, and callers test for it.
  for (TWindow* w = bar ? bar->GetParent() : nullptr; w; w = w->GetParent())
    if (auto* f = dynamic_cast<TDecoratedMDIFrame*>(w)) return f;
  return nullptr;
}

}  // namespace

TControlBar::TControlBar(TWindow* parent, const TFont* font, TModule* module)
    : TWindow(parent, nullptr, module), font_(font ? *font : TFont("DejaVu Sans", -12)) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
}

// The window goes first, while items_ and font_ still exist; members are destroyed only after this
// body.
TControlBar::~TControlBar() { DestroyScreenObject(); }

void TControlBar::CreateScreenObject() {
  auto* w = new TWindowWidget(this, OwnerWidget(GetParent()));
  // The thickness of a horizontal bar. LayoutSession lifts this limit and fixes the width instead
  // once the bar is vertical.
  w->setFixedHeight(kButtonSide + 2 * kGap);
  w->setMouseTracking(false);
  Impl()->widget = w;
}

void TControlBar::SetupWindow() {
  TWindow::SetupWindow();
  if (!(Attr.Style & WS_VISIBLE)) Show(SW_HIDE);
}

void TControlBar::Insert(std::unique_ptr<TButtonGadget> gadget, int width) {
  InsertAt(items_.size(), std::move(gadget), width);
}

void TControlBar::InsertSeparator(int width) { InsertSeparatorAt(items_.size(), width); }

// A null gadget makes the item a separator, since an item without a button is treated as one
// everywhere.
void TControlBar::InsertAt(size_t index, std::unique_ptr<TButtonGadget> gadget, int width) {
  Item item;
  item.button = std::move(gadget);
  item.width = width;
  InsertItem(index, std::move(item));
}

void TControlBar::InsertSeparatorAt(size_t index, int width) {
  Item item;
  item.width = width;
  InsertItem(index, std::move(item));
}

void TControlBar::InsertItem(size_t index, Item item) {
  // An index past the end appends: index 9 in a bar of three items inserts at position 3.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
  // Before the window exists the item is only stored; its bounds are set by a later layout.
  if (IsWindow()) LayoutSession();
}

// Erasing the item destroys its gadget, so pointers obtained earlier from GadgetWithId for it must
// not be used afterwards.
bool TControlBar::RemoveAt(size_t index) {
  if (index >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  if (IsWindow()) LayoutSession();
  return true;
}

// Takes out the first gadget with this id only. Separators have no button and so never match.
bool TControlBar::Remove(unsigned id) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [id](const Item& i) { return i.button && i.button->GetId() == id; });
  if (it == items_.end()) return false;
  items_.erase(it);
  if (IsWindow()) LayoutSession();
  return true;
}

// The pointer leads into items_ and holds only until the next insertion or removal.
const TControlBar::Item* TControlBar::ItemWithId(unsigned id) const {
  // 0 stands for "no gadget" in GadgetAt and for a separator in GadgetIds, so it must never find
  // an item.
  if (id == 0) return nullptr;
  for (const Item& i : items_)
    if (i.button && i.button->GetId() == id) return &i;
  return nullptr;
}

TButtonGadget* TControlBar::GadgetWithId(unsigned id) const {
  const Item* i = ItemWithId(id);
  return i ? i->button.get() : nullptr;
}

// One entry per item in bar order, with 0 for a separator. FloatAt needs the zeros to leave room
// for separators.
std::vector<unsigned> TControlBar::GadgetIds() const {
  std::vector<unsigned> ids;
  for (const Item& i : items_) ids.push_back(i.button ? i.button->GetId() : 0);
  return ids;
}

TRect TControlBar::GadgetBounds(unsigned id) const {
  const Item* i = ItemWithId(id);
  return i ? i->bounds : TRect();
}

// Gaps, separators and the grip all give 0, which WindowProc takes as a hit on the bar itself.
unsigned TControlBar::GadgetAt(TPoint p) const {
  for (const Item& i : items_)
    if (i.button && i.bounds.Contains(p)) return i.button->GetId();
  return 0;
}

// Places the items one after another. With S for kSeparatorWidth, a horizontal bar holding a 24
// wide button and an 8 wide separator puts them at S+2 to S+26 and S+28 to S+36. In a vertical bar
// a button takes kButtonSide along the bar, and a separator's width becomes its height.
void TControlBar::LayoutSession() {
  // The first gap is the grip a dockable bar is dragged by.
  int at = kSeparatorWidth + kGap;
  for (Item& i : items_) {
    i.bounds = vertical_ ? TRect(kGap, at, kGap + std::max(i.width, kButtonSide), at + (i.button ? kButtonSide : i.width))
                         : TRect(at, kGap, at + i.width, kGap + kButtonSide);
    at += (vertical_ ? i.bounds.Height() : i.width) + kGap;
  }
  // The limits of the other orientation are lifted before the new thickness is fixed. Without
  // that, a bar turned from horizontal to vertical would keep its old fixed height and have no
  // room for its items.
  if (QWidget* w = Impl()->widget) {
    if (vertical_) {
      // Starting from the button size keeps an empty bar as thick as one with buttons.
      int widest = kButtonSide;
      for (const Item& i : items_) widest = std::max(widest, i.bounds.Width());
      w->setMinimumHeight(0);
      w->setMaximumHeight(QWIDGETSIZE_MAX);
      w->setFixedWidth(widest + 2 * kGap);
    } else {
      w->setMinimumWidth(0);
      w->setMaximumWidth(QWIDGETSIZE_MAX);
      w->setFixedHeight(kButtonSide + 2 * kGap);
    }
  }
  Invalidate();
}

void TControlBar::SetVertical(bool vertical) {
  if (vertical == vertical_) return;
  vertical_ = vertical;
  if (IsWindow()) LayoutSession();
}

namespace {
// The steady clock never jumps when the system time is set, so the interval test in EnablersDue
// stays valid.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// A negative lastMs means the enablers have not been asked yet. Otherwise they are due at once
// after new activity, or without any when kTimerOnlyRefreshMs has passed: last asked at 1000, they
// are due from 1000 + kTimerOnlyRefreshMs on.
bool TControlBar::EnablersDue(uint64_t activity, int64_t nowMs, uint64_t lastActivity, int64_t lastMs) {
  return lastMs < 0 || activity != lastActivity || nowMs - lastMs >= kTimerOnlyRefreshMs;
}

bool TControlBar::UpdateButtonStates() {
  TWindow* target = GetParent();
  if (!target) return false;
  // Both stamps are taken before the enablers run, so activity counted while they run makes the
  // next idle turn ask again.
  enabledAtActivity_ = ActivityCount();
  enabledAtMs_ = SteadyMs();
  bool changed = false;
  for (Item& i : items_) {
    if (!i.button) continue;
    // This only requests a repaint; PaintItem fetches the picture. The test stands before the
    // indicator check because indicators change pictures too.
    if (i.glyphLoaded && i.glyphVersion != i.button->GlyphVersion()) changed = true;  // a new picture
    if (i.button->IsIndicator()) continue;
    TCommandEnabler ce(i.button->GetId());
    target->EvCommandEnable(ce);
    // A command nobody answers for stays enabled, as a menu item does.
    const bool enabled = ce.WasHandled() ? ce.Enabled() : true;
    if (enabled != i.button->GetEnabled()) {
      i.button->SetEnabled(enabled);
      changed = true;
    }
    // A negative check value means the enabler said nothing about it, and the button keeps its
    // state. Command buttons never take a state from here.
    if (i.button->GetButtonType() != TButtonGadget::Command && ce.Check() >= 0) {
      const auto state = ce.Check() == TCommandEnabler::Checked         ? TButtonGadget::Down
                         : ce.Check() == TCommandEnabler::Indeterminate ? TButtonGadget::Indeterminate
                                                                        : TButtonGadget::Up;
      if (state != i.button->GetButtonState()) {
        i.button->SetButtonState(state);
        changed = true;
      }
    }
  }
  if (changed) Invalidate();
  return changed;
}

// True means the command was posted, not that it has been carried out. Unknown ids, disabled
// gadgets and indicators give false.
bool TControlBar::PressGadget(unsigned id) {
  // A timer may have changed what the enablers answer since the last idle
  // turn asked them.
  UpdateButtonStates();
  TButtonGadget* g = GadgetWithId(id);
  if (!g || !g->GetEnabled() || g->IsIndicator()) return false;
  TWindow* target = GetParent();
  if (!target) return false;
  // As a menu item: the command without a control, which the frame routes.
  target->PostMessage(WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), 0), 0);
  return true;
}

std::string TControlBar::GadgetHint(unsigned) { return {}; }

bool TControlBar::IdleAction(long idleCount) {
  bool more = TWindow::IdleAction(idleCount);
  // The refresh does not alter the result, so it never asks for further idle turns by itself.
  if (IsWindow() && EnablersDue(ActivityCount(), SteadyMs(), enabledAtActivity_, enabledAtMs_)) UpdateButtonStates();
  return more;
}

void TControlBar::EvSize(unsigned, const TSize&) { LayoutSession(); }

void TControlBar::PaintItem(TDC& dc, Item& item) {
  const TRect r = item.bounds;
  if (!item.button) {
    // A gray line with a white one to its right looks like a groove: bounds from 10 to 18 put them
    // at x = 14 and 15.
    const int mid = (r.left + r.right) / 2;
    dc.SelectObject(TPen(Rgb(160, 160, 160)));
    dc.MoveTo(mid, r.top + 2);
    dc.LineTo(mid, r.bottom - 2);
    dc.SelectObject(TPen(Rgb(255, 255, 255)));
    dc.MoveTo(mid + 1, r.top + 2);
    dc.LineTo(mid + 1, r.bottom - 2);
    return;
  }
  TButtonGadget& b = *item.button;
  const bool down = b.GetButtonState() == TButtonGadget::Down || pressed_ == b.GetId();
  if (down) {
    dc.FillRect(r, TBrush(Rgb(215, 215, 215)));
    dc.SelectObject(TPen(Rgb(120, 120, 120)));
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
  }
  // The picture is fetched again only when its version changes. A missing picture is remembered as
  // well, so it is not asked for at each paint.
  if (!item.glyphLoaded || item.glyphVersion != b.GlyphVersion()) {
    item.glyph = b.GetGlyphDib();
    item.glyphLoaded = true;
    item.glyphVersion = b.GlyphVersion();
  }
  if (b.IsIndicator()) {
    // Recessed: dark above and left, light below and right.
    dc.SelectObject(TPen(Rgb(128, 128, 128)));
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    dc.SelectObject(TPen(Rgb(255, 255, 255)));
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.left, r.bottom - 1);
  }
  const bool grayed = !b.GetEnabled();
  if (item.glyph && item.glyph->IsOk()) {
    // Centred, and moved one pixel right and down while pressed: a 16 wide picture in a 24 wide
    // gadget starts 4 pixels in, or 5 when down.
    const int x = r.left + (r.Width() - item.glyph->Width()) / 2 + (down ? 1 : 0);
    const int y = r.top + (r.Height() - item.glyph->Height()) / 2 + (down ? 1 : 0);
    dc.DrawDib(TPoint(x, y), *item.glyph, grayed);
  } else {
    // No picture: a frame, so that the button can still be found and hit.
    dc.FrameRect(TRect(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3),
                 TBrush(grayed ? Rgb(170, 170, 170) : Rgb(60, 60, 60)));
  }
}

void TControlBar::Paint(TDC& dc, bool, TRect&) {
  const TRect all = GetClientRect();
  dc.FillRect(all, TBrush(Rgb(240, 240, 240)));
  // The grip: across the start of the bar.
  dc.SelectObject(TPen(Rgb(160, 160, 160)));
  if (vertical_) {
    for (int x = kGap + 2; x < all.right - kGap - 2; x += 3) {
      dc.MoveTo(x, 2);
      dc.LineTo(x, kSeparatorWidth);
    }
  } else {
    // Grip lines lie 3 pixels apart: a bar 28 high gets them at y = 4, 7 and so on up to 22.
    for (int y = kGap + 2; y < all.bottom - kGap - 2; y += 3) {
      dc.MoveTo(2, y);
      dc.LineTo(kSeparatorWidth, y);
    }
  }
  for (Item& i : items_) PaintItem(dc, i);
}

LRESULT TControlBar::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      // Refreshed first, so that the click is judged by the present enabled states and not by
      // those of the last idle turn.
      UpdateButtonStates();
      const TPoint p = PointOf(lParam);
      const unsigned id = GadgetAt(p);
      const TButtonGadget* g = GadgetWithId(id);
      // An enabled gadget takes the press. A disabled one swallows the click, unless the bar can
      // be dragged from its gadgets; then it starts a drag, as an indicator does.
      if (g && g->GetEnabled() && !(g->IsIndicator() && DragsFromGadgets())) {
        pressed_ = id;
        Invalidate();
      } else if (!g || DragsFromGadgets()) {
        EvBarButtonDown(p);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const TPoint p = PointOf(lParam);
      // Cleared before anything else runs, so the gadget is drawn released even when the command
      // is not sent.
      const unsigned was = std::exchange(pressed_, 0u);
      if (was != 0) {
        Invalidate();
        // A press counts where the button went up over the gadget it went
        // down on, as with every push button.
        if (GadgetAt(p) == was) PressGadget(was);
      } else {
        EvBarButtonUp(p);
      }
      return 0;
    }
    case WM_NOTIFY:
      if (lParam && wParam == kWindowTipTool) {
        auto& request = *reinterpret_cast<TWindowTipRequest*>(lParam);
        const unsigned id = GadgetAt(request.point);
        request.text = id ? GadgetHint(id) : std::string();
        return 0;
      }
      break;
    default:
      break;
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}

TDockableControlBar::TDockableControlBar(TWindow* parent, const TFont* font, TModule* module)
    : TControlBar(parent, font, module) {}

void TDockableControlBar::DockAt(TAbsLocation edge) {
  TDecoratedMDIFrame* frame = FrameOf(this);
  if (edge == alNone) {
    if (frame && frame->IsWindow() && IsWindow()) FloatAt(ClientToScreen(TPoint(0, 0)));
    return;
  }
  if (edge != alTop && edge != alBottom && edge != alLeft && edge != alRight) edge = alTop;
  // FloatAt made the widget a top-level window, which is what isWindow() detects here.
  if (QWidget* w = Impl()->widget; w && w->isWindow()) {
    // Back from floating: a child of the frame again.
    w->setWindowFlags(Qt::Widget);
  }
  // Turned before the frame takes the bar, so that it is inserted with its final thickness.
  SetVertical(edge == alLeft || edge == alRight);
  if (frame) {
    const TDecoratedMDIFrame::TLocation where = edge == alBottom ? TDecoratedMDIFrame::Bottom
                                                : edge == alLeft ? TDecoratedMDIFrame::Left
                                                : edge == alRight ? TDecoratedMDIFrame::Right
                                                                  : TDecoratedMDIFrame::Top;
    frame->Insert(*this, where);
    // Changing window flags hides a Qt widget, so a bar coming back from floating has to be shown
    // again.
    if (QWidget* w = Impl()->widget; w && (Attr.Style & WS_VISIBLE)) w->show();
  }
  edge_ = edge;
  EvDocked(edge);
}

void TDockableControlBar::FloatAt(TPoint screen) {
  TDecoratedMDIFrame* frame = FrameOf(this);
  QWidget* w = Impl()->widget;
  if (!frame || !w) return;
  frame->RemoveChild(this);
  // A floating bar is horizontal. This must come before the length is added up, because the gadget
  // widths below are read from the new layout.
  SetVertical(false);
  // A small window of its own over the frame, kept above it.
  w->setParent(OwnerWidget(frame), Qt::Tool | Qt::FramelessWindowHint);
  // Follows the steps of LayoutSession: two 24 wide gadgets give kSeparatorWidth + 2 + 26 + 26.
  // Separators have no id to look up and count as kSeparatorWidth.
  int length = kSeparatorWidth + kGap;
  for (unsigned id : GadgetIds()) length += (id ? GadgetBounds(id).Width() : kSeparatorWidth) + kGap;
  w->resize(std::max(length, kButtonSide), kButtonSide + 2 * kGap);
  w->move(screen.x, screen.y);
  w->show();
  // With no edge recorded, a later drop at any edge counts as a change and docks the bar.
  edge_ = alNone;
}

// Top and bottom are tested first and so own the corners. In a 400 by 200 frame, y below 50 is top
// and y from 150 is bottom; between them, x below 200 is left and the rest right.
TAbsLocation TDockableControlBar::EdgeForDrop(const TRect& c, TPoint p) {
  if (!c.Contains(p)) return alNone;
  const int h = c.Height(), y = p.y - c.top;
  if (y < h / 4) return alTop;
  if (y >= h - h / 4) return alBottom;
  return p.x - c.left < c.Width() / 2 ? alLeft : alRight;
}

bool TDockableControlBar::EvDocked(TAbsLocation) { return true; }

void TDockableControlBar::EvBarButtonDown(TPoint) { dragging_ = true; }

void TDockableControlBar::EvBarButtonUp(TPoint p) {
  // A release without a drag begun on the bar itself does nothing, and the flag is cleared even
  // when no frame is found.
  if (!std::exchange(dragging_, false)) return;
  TDecoratedMDIFrame* frame = FrameOf(this);
  if (!frame || !frame->IsWindow()) return;
  // Where the button went up: over the frame it docks the bar at the edge
  // of that part of the frame, outside it the bar floats there.
  const TPoint screen = ClientToScreen(p);
  const TPoint inFrame = frame->ScreenToClient(screen);
  const TAbsLocation edge = EdgeForDrop(frame->GetClientRect(), inFrame);
  if (edge == alNone) {
    FloatAt(screen);
  } else if (edge != edge_) {
    DockAt(edge);
  }
}

}  // namespace wl
