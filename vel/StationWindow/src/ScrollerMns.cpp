// The scroller of a station window.
#include "StationWindow/ScrollerMns.h"

#include <algorithm>
#include <cstdlib>

#include "Se/composition/Composition.h"
#include "wl/scrollbar.h"
#include "wl/window.h"

// Scrolls a station's picture by whole cells. ScrollTo reads both scroll bars, limits the target,
// shifts the station's CellOffset, redraws, and then sets the changed bars. It does nothing until
// SetExtent has given a size.
ScrollerMns::ScrollerMns(wl::TWindow& window, StationRecord& station) : window_(window), station_(station) {}

void ScrollerMns::SetExtent(int columns, int rows) {
  columns_ = std::max(0, columns);
  rows_ = std::max(0, rows);
}

bool ScrollerMns::ScrollTo(int x, int y) {
  if (!HasExtent()) return false;
  const wl::TScrollInfo h = wl::GetScrollInfo(window_, wl::SB_HORZ), v = wl::GetScrollInfo(window_, wl::SB_VERT);
  auto limit = [](const wl::TScrollInfo& info, int extent, int to) {
    if (extent == 0) return info.pos;
    const int range = info.max - info.min + 1;
    // The last page stays filled: with a range of 0 to 99 and a page of 20, a target of 90 becomes
    // 80.
    return std::max(0, std::min(to, range - static_cast<int>(info.page)));
  };
  const int nx = limit(h, columns_, x), ny = limit(v, rows_, y);
  if (nx == h.pos && ny == v.pos) return false;
  // Going from 10 to 13 gives -3: the picture and its offset move against the scroll position.
  const int dx = h.pos - nx, dy = v.pos - ny;
  station_.CellOffset[0] = static_cast<int16_t>(station_.CellOffset[0] + dx);
  station_.CellOffset[1] = static_cast<int16_t>(station_.CellOffset[1] + dy);
  // A move by less than a page keeps what stays in view; a longer one draws
  // the whole picture again.
  if (std::abs(dx) < static_cast<int>(h.page) && std::abs(dy) < static_cast<int>(v.page))
    wl::ScrollWindow(window_, dx * station_.CellWidth, dy * station_.CellHeight);
  else
    window_.Invalidate(true);
  window_.UpdateWindow();
  if (nx != h.pos) wl::SetScrollPos(window_, wl::SB_HORZ, nx);
  if (ny != v.pos) wl::SetScrollPos(window_, wl::SB_VERT, ny);
  return true;
}
