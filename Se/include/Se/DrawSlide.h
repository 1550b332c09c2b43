#pragma once
// Drawing of one picture piece's drawing data on a device context, in both
// forms a piece's data takes: the one-bit mask the composition holds (rows
// of (width + 7) / 8 bytes, bit 7 leftmost) and the single outline polygon
// the vectorising pass writes in its place (a polygon record: 16-bit point
// count n, corner flags, 32-bit colour, then n points of 32-bit x and y and
// 8-bit dx and dy, relative to the element's anchor cell corner).
//
// The data come from the composition: they are read through the bounded
// reader and drawn only when they fit one form exactly; otherwise nothing is
// drawn and the caller is told, so that it can log the damage.
#include <cstdint>
#include <span>

#include "wl/types.h"

namespace wl {
class TDC;
}

// Draws the data in the colour (a palette index 0..15 or a colour value):
// the mask at corner + offset, width x height pixels; the polygon at the
// corner (it carries the offset itself). Logical units of the context; the
// pen and brush are restored. False when the data fit neither form.
bool DrawSlide(wl::TDC& dc, wl::TPoint corner, wl::TPoint offset, wl::TSize size, std::span<const uint8_t> data,
               uint32_t colour);
