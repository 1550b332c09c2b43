#include "wl/glyph.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace {

// Draws the glyph in black on white and compares every pixel of the area
// around it with the bitmap.
void ExpectExactCover(const std::vector<uint8_t>& bits, int width, int height, int drawnRows) {
  const int stride = (width + 7) / 8;
  wl::TMemoryDC dc(width + 4, height + 4);
  dc.SelectObject(wl::TPen(wl::Rgb(0, 0, 0)));
  dc.SelectObject(wl::TBrush(wl::Rgb(0, 0, 0)));
  DrawGlyphRects(dc, {2, 2}, bits.data(), width, height);
  for (int y = 0; y < height + 4; ++y) {
    for (int x = 0; x < width + 4; ++x) {
      int gx = x - 2, gy = y - 2;
      bool set = gx >= 0 && gy >= 0 && gx < width && gy < drawnRows &&
                 ((bits[gy * stride + gx / 8] >> (7 - gx % 8)) & 1);
      EXPECT_EQ(dc.GetPixel(x, y) == wl::Rgb(0, 0, 0), set) << "pixel " << gx << "," << gy;
    }
  }
}

}  // namespace

TEST(DrawGlyphRects, CoversExactlyTheSetPixels) {
  // A letter-like shape: shared vertical strokes, a bar, single pixels, and
  // a row whose runs differ from its neighbours.
  const std::vector<uint8_t> letter = {
      0b10000010, 0b10000000,  //
      0b10000010, 0b10000000,  //
      0b11111110, 0b10000000,  //
      0b10000010, 0b00000000,  //
      0b10101010, 0b11000000,  //
      0b00000000, 0b00000000,  //
      0b11111111, 0b11000000,  //
  };
  ExpectExactCover(letter, 10, 7, 7);
}

TEST(DrawGlyphRects, StopsAtSixtyBytes) {
  // One byte a row: 61 rows given, 60 drawn.
  std::vector<uint8_t> column(61, 0x80);
  ExpectExactCover(column, 1, 61, 60);
}
