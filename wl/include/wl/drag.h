#pragma once
// Moving a window by dragging it with the left mouse button anywhere in its
// client area (windows without a caption bar, such as the floating clock).
#include "wl/window.h"

namespace wl {

// Takes effect for the window's screen object that exists now.
void EnableMouseDrag(TWindow& window);

}  // namespace wl
