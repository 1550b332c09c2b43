#pragma once
// The scroll bars of a window (WS_HSCROLL, WS_VSCROLL): the range, page and
// position of each bar, as the window's own code sets and reads them. A bar
// counts as shown while its page is smaller than its range.
#include "wl/window.h"

namespace wl {

enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : uint32_t { WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115 };
enum : unsigned { SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5 };

struct TScrollInfo {
  int min = 0, max = 0;  // inclusive
  unsigned page = 0;
  int pos = 0;
  bool Shown() const { return static_cast<long>(page) < static_cast<long>(max) - min + 1; }
};

// Sets and reads a bar of a window; a window never set reads all zeros.
void SetScrollInfo(TWindow& window, int bar, const TScrollInfo& info);
TScrollInfo GetScrollInfo(const TWindow& window, int bar);
void SetScrollRange(TWindow& window, int bar, int min, int max);
void SetScrollPos(TWindow& window, int bar, int pos);
// The width of a vertical bar and the height of a horizontal one, pixels.
int ScrollBarExtent();
// Moves the window's contents by (dx, dy) pixels; what is uncovered is
// painted again.
void ScrollWindow(TWindow& window, int dx, int dy);

}  // namespace wl
