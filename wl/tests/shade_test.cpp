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

namespace {

using namespace wl;

// The colour of band `i` of a caption of base `base`: each channel times
// i / 64, truncated.
TColor Band(TColor base, int i) {
  auto c = [&](int shift) { return static_cast<int>(((base >> shift) & 0xFF) * (i / 64.0)); };
  return Rgb(c(0), c(8), c(16));
}

// Counts the pixels of exactly `colour` within columns [from, to).
int PixelsOf(const TDib& dib, TColor colour, int from, int to) {
  int n = 0;
  for (int y = 0; y < dib.Height(); ++y)
    for (int x = from; x < std::min(to, dib.Width()); ++x) n += dib.GetPixel(x, y) == colour;
  return n;
}

TEST(ShadeCaption, BandsRunFromBlackTowardsTheBaseOneBandPerSixtyFourth) {
  const TColor base = Rgb(200, 100, 40);
  const struct {
    int width;
    int bandWidth;
  } cases[] = {{40, 1}, {63, 1}, {64, 1}, {640, 10}, {700, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShadeCaptionBandWidth(c.width), c.bandWidth) << c.width;
    const auto dib = ShadeCaptionPicture(TSize(c.width, 20), base, true, "", 0, 18);
    ASSERT_EQ(dib->Width(), c.width);
    for (int x : {0, 1, c.width / 2, c.width - 1}) {
      const int band = std::min(63, x / c.bandWidth);
      EXPECT_EQ(dib->GetPixel(x, 10), Band(base, band)) << c.width << " at " << x;
    }
  }
}

// "Title - rest": the title bold in light yellow, the rest from " -" on in
// white right after it; a text without " -" wholly in white; inactive, in
// the inactive text colour only.
TEST(ShadeCaption, TheTitleBeforeTheDashIsLightYellowAndTheRestWhite) {
  const TColor base = Rgb(0, 0, 160);
  const int w = 400, h = 22;
  {
    const auto dib = ShadeCaptionPicture(TSize(w, h), base, true, "Title - rest", 1, 18);
    const int titleEnd = [&] {
      int last = 0;
      for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
          if (dib->GetPixel(x, y) == kShadeTitleColour) last = x;
      return last;
    }();
    EXPECT_GT(titleEnd, 10) << "the title is drawn in light yellow";
    EXPECT_EQ(PixelsOf(*dib, kShadeRestColour, 0, titleEnd - 2), 0) << "no white within the title";
    EXPECT_GT(PixelsOf(*dib, kShadeRestColour, titleEnd, w - 18), 0) << "the rest follows in white";
    EXPECT_EQ(PixelsOf(*dib, kShadeTitleColour, titleEnd + 1, w), 0);
  }
  {
    const auto dib = ShadeCaptionPicture(TSize(w, h), base, true, "Title-rest without a dash", 1, 18);
    EXPECT_EQ(PixelsOf(*dib, kShadeTitleColour, 0, w), 0);
    EXPECT_GT(PixelsOf(*dib, kShadeRestColour, 0, w - 18), 0);
  }
  {
    const auto dib = ShadeCaptionPicture(TSize(w, h), base, false, "Title - rest", 1, 18);
    EXPECT_EQ(PixelsOf(*dib, kShadeTitleColour, 0, w), 0);
    EXPECT_EQ(PixelsOf(*dib, kShadeRestColour, 0, w), 0);
  }
  // The text never runs into the caption buttons' area.
  const std::string longText(200, 'W');
  const auto dib = ShadeCaptionPicture(TSize(w, h), base, true, longText, 3, 20);
  EXPECT_EQ(PixelsOf(*dib, kShadeRestColour, w - 3 * 20, w), 0);
}

// The look follows activation only while the window is enabled; the
// pictures are made again when the text's length changes or it is set.
TEST(ShadeCaption, ADisabledWindowKeepsItsInactiveLook) {
  TWindow w(nullptr, "Окно - часть");
  ASSERT_TRUE(w.Create());
  TShadeCaption caption(Rgb(0, 0, 200));
  EXPECT_FALSE(caption.IsActive());
  EXPECT_TRUE(caption.EvNcActivate(w, true));
  EXPECT_TRUE(caption.IsActive());
  EXPECT_FALSE(caption.EvNcActivate(w, true)) << "no change";
  const TDib* active = &caption.CaptionPicture(w, TSize(300, 20));
  EXPECT_EQ(active, &caption.CaptionPicture(w, TSize(300, 20))) << "reused";
  EXPECT_GT(PixelsOf(*active, kShadeTitleColour, 0, 300), 0);
  EXPECT_TRUE(caption.EvNcActivate(w, false));
  w.EnableWindow(false);
  EXPECT_FALSE(caption.EvNcActivate(w, true)) << "a disabled window is not activated";
  EXPECT_FALSE(caption.IsActive());
  EXPECT_EQ(PixelsOf(caption.CaptionPicture(w, TSize(300, 20)), kShadeTitleColour, 0, 300), 0);
  w.EnableWindow(true);
  EXPECT_TRUE(caption.EvNcActivate(w, true));
  // A longer text: drawn afresh, without the dash now.
  w.SetCaption("Окно без черты");
  EXPECT_EQ(PixelsOf(caption.CaptionPicture(w, TSize(300, 20)), kShadeTitleColour, 0, 300), 0);
}

}  // namespace
