// The drawer of image elements and the spans that carry train numbers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Hem/HemDraw.h"
#include "Hem/HemTextDrawer.h"
#include "wl/dc.h"

namespace {

TEST(SpanListContains, ASpanIsFoundInEitherOrderAndOnlyWhole) {
  const std::vector<std::pair<int32_t, int32_t>> list = {{100, 200}, {300, 400}};
  struct Case {
    int32_t a, b;
    bool found;
  } const cases[] = {
      {100, 200, true}, {200, 100, true}, {400, 300, true},
      {100, 400, false},  // each end in a different pair
      {100, 100, false}, {0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SpanListContains(list, c.a, c.b), c.found) << c.a << "-" << c.b;
  EXPECT_FALSE(SpanListContains({}, 100, 200));
}

// A mark button drawn through the drawer: its face in the type's colour
// inside a raised border, laid out around its anchor for its label; the
// background colour of the context erases it; the pen of a line is its
// width times the pen scale.
TEST(HemTextDrawer, AMarkButtonShowsItsFaceAroundItsAnchorAndTheBackgroundErasesIt) {
  const wl::TColor paper = wl::Rgb(200, 200, 200), face = wl::Rgb(255, 0, 0), text = wl::Rgb(0, 0, 255);
  const HemImageElement b = HemMarkButton({50, 40}, face, text, "AB");
  EXPECT_EQ(b.flags & HIE_BUTTON, uint32_t(HIE_BUTTON));
  EXPECT_EQ(b.fillColor, text);
  EXPECT_EQ(b.Text(), "AB");
  // Two 6-pixel characters, a border and a pixel round them on each side.
  EXPECT_EQ(b.p2.x - b.p1.x, 16);
  EXPECT_LT(b.p1.x, 50);
  EXPECT_GT(b.p2.x, 50);

  wl::TMemoryDC dc(100, 100, paper);
  HemPaintContext paint;
  paint.background = wl::Rgb(10, 10, 10);
  paint.highlight = wl::Rgb(0, 255, 0);
  HemTextDrawer drawer(dc, HemTextDrawer::kButtonMode, HemMarkLabelFont(), paint.numberFont, paint);
  EXPECT_EQ(drawer.first, wl::TPoint(-1, -1));
  drawer.DrawMarkButton({50, 40}, face, text, "AB");
  EXPECT_EQ(dc.GetPixel(b.p1.x + 1, b.p1.y + 1), face);
  EXPECT_EQ(dc.GetPixel(b.p2.x + 2, b.p2.y + 2), paper) << "nothing outside";
  // The label's ink (smoothed glyphs) lies inside the border, bluer than
  // the face.
  bool labelInk = false;
  for (int y = b.p1.y + 1; y < b.p2.y - 1; ++y)
    for (int x = b.p1.x + 1; x < b.p2.x - 1; ++x) labelInk |= (dc.GetPixel(x, y) >> 16 & 0xFF) > 64;
  EXPECT_TRUE(labelInk) << "the label in the text colour";
  drawer.Draw(b, paint.background);
  EXPECT_EQ(dc.GetPixel(b.p1.x + 1, b.p1.y + 1), paint.background);

  // A label longer than a mark's is cut to its eight characters.
  EXPECT_EQ(HemMarkButton({0, 0}, face, text, "123456789").Text(), "12345678");

  paint.penScale = 3;
  HemTextDrawer thick(dc, HemTextDrawer::kButtonMode, HemMarkLabelFont(), paint.numberFont, paint);
  HemImageElement line = HemImageElement::Line(10, 80, 90, 80, 0, HIE_SEGMENT);
  line.scale = 1;
  thick.Draw(line, wl::Rgb(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(50, 80), wl::Rgb(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(50, 81), wl::Rgb(0, 0, 0)) << "three pixels wide";
}

}  // namespace
