#pragma once
// The pixel walk of a line, as the drawing of patterned lines uses it.
#include <functional>

namespace wl {

// Walks the line from (x1, y1) towards (x2, y2) pixel by pixel, the last
// point left out, and hands each pixel to `each` in order: the integer
// walk of the longer axis, the other axis rounded to the nearest pixel. A
// line whose ends are one point calls nothing.
void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int x, int y)>& each);

}  // namespace wl
