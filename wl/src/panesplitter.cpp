/*
 * Divides a window between two panes with a vertical bar that the mouse can drag. The bar's left
 * edge, `position_`, is the one state the layout follows: creation, dragging and resizing set or
 * clamp it, and LayoutPanes then moves both panes to fit.
 */
#include "wl/panesplitter.h"

#include <algorithm>

#include "wl/capture.h"

namespace wl {

namespace {

TPoint PointOf(LPARAM lParam) {
  // The 16-bit halves are signed: 0xFFF6 means -10, which occurs when a captured mouse goes left
  // of the window.
  return {int16_t(uint16_t(lParam & 0xFFFF)), int16_t(uint16_t((lParam >> 16) & 0xFFFF))};
}

}  // namespace

TPaneSplitter::TPaneSplitter(TWindow* parent, int id, const TRect& place) : TWindow(parent) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
  Attr.X = place.left;
  Attr.Y = place.top;
  Attr.W = place.Width();
  Attr.H = place.Height();
  Attr.Id = id;
  position_ = std::max(0, (place.Width() - kBarWidth) / 2);
}

void TPaneSplitter::SetPanes(TWindow* first, TWindow* second) {
  first_ = first;
  second_ = second;
  LayoutPanes();
}

void TPaneSplitter::MoveSplitter(int position) {
  // Before the window exists the requested width serves as the limit, and the position waits for a
  // later layout.
  const int width = IsWindow() ? GetClientRect().Width() : Attr.W;
  position_ = std::clamp(position, 0, std::max(0, width - kBarWidth));
  LayoutPanes();
}

void TPaneSplitter::LayoutPanes() {
  if (!IsWindow()) return;
  const TRect client = GetClientRect();
  position_ = std::clamp(position_, 0, std::max(0, client.Width() - kBarWidth));
  if (first_ && first_->IsWindow()) first_->MoveWindow(TRect(0, 0, position_, client.bottom), true);
  if (second_ && second_->IsWindow())
    second_->MoveWindow(TRect(std::min(position_ + kBarWidth, client.right), 0, client.right, client.bottom), true);
}

void TPaneSplitter::EvSize(unsigned sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  LayoutPanes();
}

LRESULT TPaneSplitter::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: {
      const TPoint p = PointOf(lParam);
      if (p.x < position_ || p.x >= position_ + kBarWidth) break;
      dragging_ = true;
      // Where on the bar it was gripped, so it does not jump: bar at 100, press at 103, move to
      // 150 puts it at 147.
      grab_ = p.x - position_;
      SetMouseCapture(*this);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!dragging_) break;
      MoveSplitter(PointOf(lParam).x - grab_);
      return 0;
    case WM_LBUTTONUP:
      if (!dragging_) break;
      dragging_ = false;
      MoveSplitter(PointOf(lParam).x - grab_);
      ReleaseMouseCapture(*this);
      return 0;
    default:
      break;
  }
  return TWindow::WindowProc(msg, wParam, lParam);
}

}  // namespace wl
