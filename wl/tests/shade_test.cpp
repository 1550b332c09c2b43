// The diagonal band and the shaded gauge: their shapes, bands and labels.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "wl/dc.h"
#include "wl/shade.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

using namespace wl;


TEST(FillPolygon, TheBandRunsFromTheTopRightToTheBottomLeft) {
  TWindow w(nullptr, "band");
  w.Attr.W = 100;
  w.Attr.H = 60;
  ASSERT_TRUE(w.Create());
  ASSERT_EQ(w.GetClientRect(), TRect(0, 0, 100, 60));
  TMemoryDC dc(100, 60, Rgb(255, 255, 255));
  FillPolygon(w, dc, Rgb(255, 0, 0));
  const struct {
    int x, y;
    bool filled;
  } points[] = {
      {82, 1, true},  {98, 1, true},  {98, 18, true},  // near the corners (80, 0), (100, 0), (100, 20)
      {22, 58, true}, {1, 58, true},  {1, 42, true},   // near (20, 60), (0, 60), (0, 40)
      {50, 30, true},                                  // the middle of the band
      {5, 5, false},  {60, 5, false}, {95, 55, false}, {30, 58, false},
  };
  for (const auto& p : points)
    EXPECT_EQ(dc.GetPixel(p.x, p.y) == Rgb(255, 0, 0), p.filled) << p.x << "," << p.y;
}

TEST(ShadeGauge, BandsGrowWithTheValueWithinTheRange) {
  const struct {
    int min, max, value, bands;
  } cases[] = {
      {0, 1000, 0, 0}, {0, 1000, 1000, 64}, {0, 1000, 500, 32}, {100, 200, 150, 32},
      {0, 1000, 2000, 64},  // beyond the maximum: full
      {0, 1000, -5, 0},     // below the minimum: empty
      {5, 5, 5, 0},         // no range
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShadeGaugeBands(c.min, c.max, c.value), c.bands) << c.min << ".." << c.max << " at " << c.value;
}

// Whether any pixel of the picture's columns [from, to) has colour `c`.
bool HasColour(const TDib& d, int from, int to, TColor c) {
  for (int x = from; x < to; ++x)
    for (int y = 0; y < d.Height(); ++y)
      if (d.GetPixel(x, y) == c) return true;
  return false;
}

TEST(ShadeGauge, ThePictureIsDarkAtTheLeftAndTheLabelChangesColourAtTheFill) {
  const TColor bar = Rgb(0, 0, 128), face = GetSysColor(COLOR_BTNFACE);
  const TSize size(200, 30);
  auto empty = ShadeGaugePicture(size, 0, 1000, 0, bar, "");
  EXPECT_FALSE(HasColour(*empty, 0, 200, bar));
  EXPECT_EQ(empty->GetPixel(0, 15), face) << "no band at the minimum";

  auto full = ShadeGaugePicture(size, 0, 1000, 1000, bar, "");
  EXPECT_EQ(full->GetPixel(0, 15), Rgb(0, 0, 0)) << "the first band is black";
  EXPECT_EQ(full->GetPixel(199, 15), Rgb(0, 0, 127)) << "the last band is 63/64 on its way";
  EXPECT_FALSE(HasColour(*full, 0, 200, face));

  // Half filled: the label reads in the face colour over the bands and in
  // the bar colour over the rest.
  auto half = ShadeGaugePicture(size, 0, 1000, 500, bar, "WWWWWWWWWWWW");
  EXPECT_TRUE(HasColour(*half, 40, 98, face));
  EXPECT_TRUE(HasColour(*half, 102, 160, bar));
  EXPECT_FALSE(HasColour(*half, 102, 200, Rgb(0, 0, 0)));
  auto plain = ShadeGaugePicture(size, 0, 1000, 500, bar, "");
  EXPECT_FALSE(HasColour(*plain, 40, 98, face));
  EXPECT_FALSE(HasColour(*plain, 102, 160, bar));
}

TEST(ShadeGauge, TheGaugeWindowShowsItsValue) {
  TWindow parent(nullptr, "progress");
  parent.Attr.W = 300;
  parent.Attr.H = 60;
  auto* gauge = new TShadeGauge(&parent, "", 102, 10, 10, 260, 24);
  gauge->SetRange(0, 1000);
  ASSERT_TRUE(parent.Create());
  parent.Show(SW_SHOW);
  const TRect inner = gauge->InnerRect();
  const std::string shot = wltest::ScreenshotPath("shade-gauge.png");
  auto pixelAt = [&](int x) {
    EXPECT_TRUE(wt::SaveScreenshot(*gauge, shot));
    TDib d;
    EXPECT_TRUE(d.LoadFile(shot));
    return d.GetPixel(x, inner.top + inner.Height() / 2);
  };
  const int right = inner.right - 3;
  EXPECT_EQ(pixelAt(right), GetSysColor(COLOR_BTNFACE));
  gauge->SetValue(1000);
  EXPECT_NE(pixelAt(right), GetSysColor(COLOR_BTNFACE)) << "the kept picture follows the value";
  EXPECT_EQ(pixelAt(inner.left), Rgb(0, 0, 0));
}

}  // namespace
