// Vector icons: the sample polygon's icons traced and drawn on an offscreen
// image at 100 % and 200 % give the pixels of their bit planes; a region
// that touches itself at a corner is traced at twice the size; the cases of
// tracing that decide what is drawn.
#include "Se/composition/VectorIcon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "Se/composition/IconFont.h"
#include "qzlib/text_utils.h"
#include "wl/dc.h"

namespace {

namespace fs = std::filesystem;
using Raster = std::array<uint8_t, 32>;

// A raster from eight rows of colour digits ('.' is 0).
Raster FromRows(const std::array<const char*, 8>& rows) {
  Raster r{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const char c = rows[y][x];
      const int colour = c == '.' ? 0 : c <= '9' ? c - '0' : c - 'A' + 10;
      for (int plane = 0; plane < 4; ++plane)
        if (colour & (1 << plane)) r[plane * 8 + y] |= static_cast<uint8_t>(0x80 >> x);
    }
  return r;
}

int ColourAt(const Raster& r, int x, int y) {
  int c = 0;
  for (int plane = 0; plane < 4; ++plane)
    if (r[plane * 8 + y] & (0x80 >> x)) c |= 1 << plane;
  return c;
}

// A paper colour that no palette entry has.
const wl::TColor kPaper = wl::Rgb(1, 2, 3);

// Draws the icon at `percent` with its cell at logical (2, 3) on a white
// image.
std::unique_ptr<wl::TMemoryDC> Draw(const VectorIconSet& set, uint8_t number, int percent, int repeat = 1) {
  auto dc = std::make_unique<wl::TMemoryDC>(64, 48, kPaper);
  if (percent != 100) {
    dc->SetMapMode(wl::MM_ANISOTROPIC);
    dc->SetWindowExt(wl::TSize(100, 100));
    dc->SetViewportExt(wl::TSize(percent, percent));
  }
  const VectorIconDescriptor* d = set.Find(number);
  EXPECT_NE(d, nullptr) << number;
  if (d) DrawVectorIcon(set, *dc, wl::TPoint(2, 3), *d, repeat);
  return dc;
}

// The device pixel (x, y) of the image, read with unit extents.
wl::TColor DevicePixel(wl::TMemoryDC& dc, int x, int y) {
  dc.SetMapMode(wl::MM_TEXT);
  return dc.GetPixel(x, y);
}

// Compares the image with the raster at `zoom` (1 or 2) whose cell
// corner is device (2 zoom, 3 zoom): which pixels are set, and with
// `colours` their colours too.
void ExpectRaster(wl::TMemoryDC& dc, const Raster& raster, int zoom, bool colours, const std::string& what) {
  int wrong = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const int rx = x / zoom - 2, ry = y / zoom - 3;
      const bool inCell = x >= 2 * zoom && y >= 3 * zoom && rx < 8 && ry < 8;
      const int colour = inCell ? ColourAt(raster, rx, ry) : 0;
      const wl::TColor got = DevicePixel(dc, x, y);
      const bool set = got != kPaper;
      if (set != (colour != 0) || (colours && set && got != PaletteColor(static_cast<uint32_t>(colour)))) {
        if (++wrong <= 5) ADD_FAILURE() << what << ": device pixel " << x << "," << y << " drawn " << set;
      }
    }
  EXPECT_EQ(wrong, 0) << what;
}

// At twice the size a slanted border is a straight edge between the zoomed
// corners instead of the raster's steps: every drawn pixel lies at most one
// device pixel from the zoomed raster, and every pixel of the raster has
// its block drawn on.
void ExpectSmoothedRaster(wl::TMemoryDC& dc, const Raster& raster, const std::string& what) {
  const auto rasterSet = [&raster](int x, int y) {
    const int rx = x / 2 - 2, ry = y / 2 - 3;
    return x >= 4 && y >= 6 && rx < 8 && ry < 8 && ColourAt(raster, rx, ry) != 0;
  };
  int wrong = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      if (DevicePixel(dc, x, y) == kPaper) continue;
      bool near = false;
      for (int k = 0; k < 9 && !near; ++k) near = rasterSet(x + k % 3 - 1, y + k / 3 - 1);
      if (!near && ++wrong <= 5) ADD_FAILURE() << what << ": device pixel " << x << "," << y << " far from the raster";
    }
  for (int ry = 0; ry < 8; ++ry)
    for (int rx = 0; rx < 8; ++rx) {
      if (ColourAt(raster, rx, ry) == 0) continue;
      int drawn = 0;
      for (int k = 0; k < 4; ++k) drawn += DevicePixel(dc, 2 * (rx + 2) + k % 2, 2 * (ry + 3) + k / 2) != kPaper;
      if (drawn == 0 && ++wrong <= 5) ADD_FAILURE() << what << ": raster pixel " << rx << "," << ry << " not drawn";
    }
  EXPECT_EQ(wrong, 0) << what;
}

// The sample polygon's icon file, built as scripts/run builds it.
class SampleIcons : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path out = fs::temp_directory_path() / ("vel-vectoricon-" + std::to_string(::getpid()));
    fs::create_directories(out);
    const std::string command = std::string("'") + VEL_MKCOMPOSITION + "' '" +
                                (fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt").string() + "' '" + out.string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    icons_ = new IconSet;
    LoadIconFile(*icons_, (out / "sample.ico").string());
    fs::remove_all(out);
  }
  static void TearDownTestSuite() {
    delete icons_;
    icons_ = nullptr;
  }
  static Raster RasterOf(char code) {
    Raster r{};
    const uint8_t* icon = icons_->IconOf(static_cast<uint8_t>(code));
    EXPECT_NE(icon, nullptr) << code;
    if (icon) std::copy(icon, icon + 32, r.begin());
    return r;
  }
  static IconSet* icons_;
};
IconSet* SampleIcons::icons_ = nullptr;

struct IconCase {
  char code;
  bool colours;   // no region lies inside another: every colour shows
  bool straight;  // only horizontal and vertical borders
};

// The sample's icons other than the two whose frames enclose background
// (a region inside an earlier polygon is not traced: the frame's polygon
// fills it).
const IconCase kIconCases[] = {
    {'-', true, true},  {'|', true, true},  {'[', true, true},  {']', true, true},  {'/', true, false},
    {'\\', true, false}, {'Y', true, false}, {'y', true, false}, {'Z', true, false}, {'z', true, false},
    {'S', true, false}, {'s', true, false}, {'H', true, false}, {'B', false, true}, {'b', false, true},
    {'M', false, true}, {'A', false, true}, {'L', false, false},
};

TEST_F(SampleIcons, AtFullSizeTheDrawingIsTheRaster) {
  ASSERT_TRUE(icons_->Vectors.Built);
  for (const IconCase& c : kIconCases) {
    auto dc = Draw(icons_->Vectors, static_cast<uint8_t>(c.code), 100);
    ExpectRaster(*dc, RasterOf(c.code), 1, c.colours, std::string("100 % icon ") + c.code);
  }
}

TEST_F(SampleIcons, AtTwiceTheSizeStraightBordersKeepTheRaster) {
  for (const IconCase& c : kIconCases) {
    const Raster raster = RasterOf(c.code);
    auto dc = Draw(icons_->Vectors, static_cast<uint8_t>(c.code), 200);
    const std::string what = std::string("200 % icon ") + c.code;
    if (c.straight) {
      ExpectRaster(*dc, raster, 2, c.colours, what);
      continue;
    }
    ExpectSmoothedRaster(*dc, raster, what);
  }
}

TEST_F(SampleIcons, EnclosedRegionsAreNotTraced) {
  // The route button: a cyan frame around a region of colour 3.
  const VectorIconDescriptor* d = icons_->Vectors.Find('B');
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->PolygonCount, 1);
  std::vector<IconPolygon> polygons;
  ASSERT_TRUE(DescriptorPolygons(icons_->Vectors, *d, polygons));
  EXPECT_EQ(polygons[0].Colour, 0xBu);
  // The signal: the mast and the head are two polygons.
  d = icons_->Vectors.Find('S');
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->PolygonCount, 2);
}

TEST(VectorIcon, RegionsTouchingAtACornerAreTracedAtTwiceTheSize) {
  const Raster raster = FromRows({"........", "..5.....", "...5....", "........",  //
                                  "......7.", ".....7..", "........", "........"});
  VectorIconSet set;
  VectoriseIcon(set, 9, raster, 0);
  ASSERT_EQ(set.Descriptors.size(), 1u);
  const VectorIconDescriptor& d = set.Descriptors[0];
  EXPECT_EQ(d.Scale, 2);
  ASSERT_EQ(d.PolygonCount, 2);
  std::vector<IconPolygon> polygons;
  ASSERT_TRUE(DescriptorPolygons(set, d, polygons));
  // The points are halved back into the icon's pixels.
  for (const IconPolygon& p : polygons)
    for (const PolygonPoint& v : p.Points) {
      EXPECT_GE(int{v.x}, 0);
      EXPECT_LT(int{v.x}, 8);
      EXPECT_GE(int{v.y}, 0);
      EXPECT_LT(int{v.y}, 8);
    }
  // At full size the pixels are the raster's; at twice the size the corner
  // where the two pixels touch is bridged by the edge between them.
  ExpectRaster(*Draw(set, 9, 100), raster, 1, true, "corner regions at 100 %");
  ExpectSmoothedRaster(*Draw(set, 9, 200), raster, "corner regions at 200 %");
}

TEST(VectorIcon, TracingCases) {
  VectorIconSet set;
  // All background: no descriptor.
  VectoriseIcon(set, 1, FromRows({"44444444", "44444444", "44444444", "44444444", "44444444", "44444444",
                                  "44444444", "44444444"}),
                4);
  EXPECT_TRUE(set.Descriptors.empty());
  EXPECT_TRUE(set.Built);
  // One pixel: a polygon whose points are all equal, drawn as that pixel
  // (the repeat draws it again one cell to the right).
  const Raster spot = FromRows({"........", "........", "....C...", "........", "........", "........",
                                "........", "........"});
  VectoriseIcon(set, 2, spot, 0);
  ASSERT_EQ(set.Descriptors.size(), 1u);
  std::vector<IconPolygon> polygons;
  ASSERT_TRUE(DescriptorPolygons(set, set.Descriptors[0], polygons));
  ASSERT_EQ(polygons.size(), 1u);
  for (const PolygonPoint& p : polygons[0].Points) EXPECT_EQ((std::pair{int{p.x}, int{p.y}}), (std::pair{4, 2}));
  auto dc = Draw(set, 2, 100, 2);
  EXPECT_EQ(DevicePixel(*dc, 6, 5), PaletteColor(12));
  EXPECT_EQ(DevicePixel(*dc, 14, 5), PaletteColor(12));
  EXPECT_EQ(DevicePixel(*dc, 7, 5), kPaper);
  // A block of 3 x 2: the corners alone remain, the border points that
  // lie inside are flagged.
  VectoriseIcon(set, 3, FromRows({"........", "........", "........", "........", "........", "........",
                                  "222.....", "222....."}),
                0);
  ASSERT_TRUE(DescriptorPolygons(set, *set.Find(3), polygons));
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].Points.size(), 4u);
  EXPECT_EQ(polygons[0].Corners, 1u << 3);  // (0, 7)
  EXPECT_EQ(set.Find(3)->Scale, 1);
}

TEST(VectorIcon, OutlineOfAMaskIsRelativeToItsCorner) {
  // A 10 x 2 mask: the piece's outline as the picture pass writes it.
  const uint8_t mask[] = {0xFF, 0xC0, 0xFF, 0xC0};
  IconPolygon p;
  ASSERT_TRUE(VectoriseMask(mask, 10, 2, p));
  EXPECT_EQ(p.Colour, kOutlineColour);
  ASSERT_EQ(p.Points.size(), 4u);
  int maxX = 0, maxY = 0;
  for (const PolygonPoint& v : p.Points) {
    maxX = std::max(maxX, int{v.x});
    maxY = std::max(maxY, int{v.y});
  }
  EXPECT_EQ(maxX, 9);
  EXPECT_EQ(maxY, 1);
  const uint8_t empty[] = {0, 0};
  EXPECT_FALSE(VectoriseMask(empty, 8, 2, p));
}

TEST(VectorIcon, Geometry) {
  const PolygonPoint b{0, 0}, c{4, 0};
  struct {
    PolygonPoint a;
    int orientation;
  } const orientations[] = {{{2, -1}, 1}, {{2, 1}, 0}, {{2, 0}, 2}, {{4, 0}, 2}, {{-1, 0}, 3}, {{5, 0}, 3}};
  for (const auto& o : orientations) EXPECT_EQ(Orientation(o.a, b, c), o.orientation) << o.a.x << "," << o.a.y;

  const std::vector<PolygonPoint> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_EQ(PointInPolygon(square, {2, 2}), 1);
  EXPECT_EQ(PointInPolygon(square, {4, 2}), 2);
  EXPECT_EQ(PointInPolygon(square, {5, 2}), 0);

  struct {
    PolygonPoint q;
    int cls;
  } const classes[] = {{{3, 0}, 0}, {{3, 1}, 1}, {{3, 3}, 2}, {{1, 3}, 3}, {{0, 3}, 4}, {{-3, 3}, 6},
                       {{-3, 0}, 8}, {{-3, -3}, 10}, {{0, -3}, 12}, {{3, -3}, 14}, {{0, 0}, -1}};
  for (const auto& k : classes) EXPECT_EQ(DirectionClass({0, 0}, k.q), k.cls) << k.q.x << "," << k.q.y;
}

// A point may lie anywhere in 32 bits (a picture piece's polygon comes from
// the composition): its place is cut to what a point holds, never wrapped.
TEST(VectorIcon, ScalingKeepsFarPointsAtTheEdgeOfTheRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    PolygonPoint point;
    wl::TSize target, source;
    wl::TPoint placed;
  } const cases[] = {
      {"last pixel, outer corner", {kMax, kMax, 1, 1}, {1, 1}, {1, 1}, {kMax, kMax}},
      {"last pixel, zoomed", {kMax, kMax, 0, 0}, {3, 3}, {2, 2}, {kMax, kMax}},
      {"first pixel, zoomed", {kMin, kMin, -1, -1}, {3, 3}, {1, 1}, {kMin, kMin}},
      {"near pixel, twice the size, middle", {3, 5, 0, 0}, {2, 2}, {1, 1}, {16, 20}},
      {"near pixel, twice the size, far corner", {3, 5, 1, 1}, {2, 2}, {1, 1}, {17, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IconPolygon polygon;
    polygon.Points = {c.point};
    ScalePolygon(polygon, wl::TPoint(10, 10), c.target, c.source);
    std::vector<wl::TPoint> points;
    PolygonPoints(polygon, points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, c.placed.x);
    EXPECT_EQ(points[0].y, c.placed.y);
  }
}

}  // namespace
