#pragma once
// The painter of the station fonts' characters: a one-bit glyph bitmap drawn
// as few, large filled rectangles with the context's current pen and brush.
#include <cstdint>

#include "wl/dc.h"

// Rows of (width + 7) / 8 bytes, most significant bit leftmost; at most 60
// bytes in all (the rows past that are not drawn). Runs of set bits that two
// or more consecutive rows share are drawn as one rectangle over those rows;
// what is left of each row as one-row rectangles. Together the rectangles
// cover exactly the set pixels.
void DrawGlyphRects(wl::TDC& dc, wl::TPoint at, const uint8_t* bitmap, int width, int height);
