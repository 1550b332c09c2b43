#pragma once
// The tooltip of a window: when the toolkit asks for the tip over a window
// (the cursor rests on it), the window hears WM_NOTIFY with TTN_NEEDTEXT
// and a TWindowTipRequest; the text it leaves there (interface code page,
// lines split by "\r\n", empty for none) is shown, wrapped at 400 pixels.
// GUI thread only.
#include <string>

#include "wl/statusbar.h"
#include "wl/types.h"
#include "wl/window.h"

namespace wl {

// The tool id of a window's own tip (wParam and hdr.idFrom).
inline constexpr unsigned kWindowTipTool = 2808;
inline constexpr int kWindowTipMaxWidth = 400;

struct TWindowTipRequest {
  NMHDR hdr;
  TPoint point;  // client point under the cursor
  std::string text;
};

// Asks the window for its tip at a client point: the text it gave, or
// empty. The toolkit's tooltip request takes this road.
std::string RequestWindowTip(TWindow& window, TPoint point);

}  // namespace wl
