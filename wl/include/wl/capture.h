#pragma once
// The mouse capture of a window (every mouse event goes to it, wherever the
// pointer is, until it is released) and the translucency of a top-level
// window (a layered window's constant alpha).
#include <cstdint>

#include "wl/window.h"

namespace wl {

void SetMouseCapture(TWindow& window);
// Only the window that holds the capture releases it.
void ReleaseMouseCapture(TWindow& window);
bool HasMouseCapture(const TWindow& window);
// 0 invisible .. 255 opaque; a child window is not changed.
void SetWindowAlpha(TWindow& window, uint8_t alpha);

}  // namespace wl
