// Vector icons: tracing, simplification and drawing (Se/composition/VectorIcon.h).
#include "Se/composition/VectorIcon.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"
#include "wl/dc.h"

namespace {

// The walking directions E, SE, S, SW, W, NW, N, NE (screen, y downwards)
// and the outside side of each: the walk keeps the region on its right.
constexpr int kStep[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
// Added to the pixel a step lands on, this gives the neighbour that must lie outside the region.
// Each straight direction shares its side with the diagonal after it: steps E and SE both look at
// the pixel above the new one.
constexpr int kOutside[8][2] = {{0, -1}, {0, -1}, {1, 0}, {1, 0}, {0, 1}, {0, 1}, {-1, 0}, {-1, 0}};
// The vertex direction of each of the 16 direction classes.
constexpr int8_t kClassDirection[16][2] = {{1, 0},  {1, 1},   {1, 1},   {1, 1},   {0, 1},  {-1, 1},
                                           {-1, 1}, {-1, 1},  {-1, 0},  {-1, -1}, {-1, -1}, {-1, -1},
                                           {0, -1}, {1, -1},  {1, -1},  {1, -1}};

int Sign(int v) { return (v > 0) - (v < 0); }

// Gives each vertex a direction pointing out of the region, halfway round from the previous vertex
// to the next, clockwise on the screen. For a filled square walked clockwise, the top left corner
// has its next vertex at E (class 0) and its previous at S (class 4): b is 16, g is 12, the class
// is 4 + 6 = 10, which is (-1, -1).
void SetVertexDirections(std::vector<PolygonPoint>& v) {
  const size_t n = v.size();
  std::vector<PolygonPoint> original = v;
  for (size_t i = 0; i < n; ++i) {
    const int c1 = DirectionClass(original[i], original[(i + 1) % n]);
    const int c0 = DirectionClass(original[i], original[(i + n - 1) % n]);
    int cls;
    // A neighbour at the same place has no direction (-1), so the other one decides; with neither,
    // class 0 stands in.
    if (c1 < 0 || c0 < 0) {
      cls = std::max(c0, c1);
      if (cls < 0) cls = 0;
    } else if (c1 == c0) {
      cls = c0;
    } else {
      const int b = c1 < c0 ? c1 + 16 : c1;
      const int g = b - c0;
      // With a gap of one or two classes one of the ends is taken instead of a middle: c0 = 4 with
      // c1 = 5 gives 5, while c0 = 5 with c1 = 6 stays 5.
      if (g > 2) cls = c0 + (g % 2 == 0 ? g + 1 : g) / 2;
      else cls = c0 % 2 == 0 ? b : c0;
    }
    // Classes counted past a full turn come back into the table: c0 = 14 with c1 = 0 gives b = 16,
    // which is class 0.
    cls %= 16;
    v[i].dx = kClassDirection[cls][0];
    v[i].dy = kClassDirection[cls][1];
  }
}

// The grid of a one-bit mask at `scale`: 255 for every set bit.
PixelGrid MaskGrid(std::span<const uint8_t> mask, int width, int height, int scale) {
  PixelGrid g;
  g.Width = width * scale;
  g.Height = height * scale;
  g.Pixels.assign(static_cast<size_t>(g.Width) * g.Height, 0);
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  for (int r = 0; r < height; ++r)
    for (int j = 0; j < width; ++j) {
      // Rows start on whole bytes, the highest bit leftmost. At width 12 a row takes 2 bytes, so
      // pixel (9, 1) is bit 0x40 of byte 3. A mask shorter than the grid reads as clear bits.
      const size_t at = rowBytes * r + j / 8;
      if (at >= mask.size() || (mask[at] & (0x80 >> (j % 8))) == 0) continue;
      for (int a = 0; a < scale; ++a)
        for (int b = 0; b < scale; ++b) g.Pixels[static_cast<size_t>(r * scale + a) * g.Width + j * scale + b] = 255;
    }
  return g;
}

// Scans row by row, so the pixel found has only notColour above it and to its left, which makes it
// a fit start for TracePolygon. When nothing is found, x and y stand past the grid and must not be
// used.
bool FirstPixel(const PixelGrid& g, uint8_t notColour, int& x, int& y) {
  for (y = 0; y < g.Height; ++y)
    for (x = 0; x < g.Width; ++x)
      if (g.At(x, y) != notColour) return true;
  return false;
}

// The largest device pixel that source pixel `x` covers when `units`
// target pixels stand for `per` source pixels, and the first.
// In 64 bits: a point of a polygon record may lie anywhere in 32 bits, and
// its next pixel or its zoomed place beyond them.
long long FirstTarget(long long x, int units, int per) {
  const long long v = x * units;
  // Rounds down for negative values too, so the pixels left of zero are spaced like those right of
  // it: -3 at 1 for 2 gives -2, where plain division would give -1.
  return v >= 0 ? v / per : -((-v + per - 1) / per);
}

// Picks the edge of the zoomed pixel that the vertex direction points to, so an outline encloses
// its outermost pixels whole. At 3 for 1, source pixel 2 covers 6 to 8: direction -1 gives 6, +1
// gives 8 and 0 gives 7.
long long CornerTarget(int x, int direction, int units, int per) {
  const long long first = FirstTarget(x, units, per);
  // When shrinking, a source pixel may cover no target pixel of its own; the maximum keeps last
  // from falling below first. At 1 for 2, pixel 2 gives 1 for both.
  const long long last = std::max(first, FirstTarget(x + 1LL, units, per) - 1);
  if (direction < 0) return first;
  if (direction > 0) return last;
  return first + (last - first) / 2;
}

// A device coordinate cut to what a point holds.
int ClampedCoordinate(long long v) {
  return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Writes 7 bytes of header and 10 for each point, so four points take 47. The order and widths
// must match ReadPolygonRecord, and the count has to fit in 16 bits.
void AppendPolygonRecord(const IconPolygon& polygon, std::vector<uint8_t>& block) {
  qz::ByteWriter w;
  w.U16(static_cast<uint16_t>(polygon.Points.size()));
  w.U8(polygon.Corners);
  w.U32(polygon.Colour);
  for (const PolygonPoint& p : polygon.Points) {
    w.I32(p.x);
    w.I32(p.y);
    w.I8(p.dx);
    w.I8(p.dy);
  }
  const std::string& bytes = w.Out();
  block.insert(block.end(), bytes.begin(), bytes.end());
}

// Moves offset past the record only on success, so successive calls walk through a block. On
// failure the polygon may already hold the new corners and colour.
bool ReadPolygonRecord(std::span<const uint8_t> block, size_t& offset, IconPolygon& polygon) {
  // Without this check the subtraction below would wrap round to a huge length.
  if (offset > block.size()) return false;
  qz::ByteReader r(block.data() + offset, block.size() - offset);
  const uint16_t n = r.U16();
  polygon.Corners = r.U8();
  polygon.Colour = r.U32();
  if (!r.ok() || block.size() - offset < kIconPolygonHeader + sizeof(PolygonPoint) * n) return false;
  polygon.Points.resize(n);
  for (PolygonPoint& p : polygon.Points) {
    p.x = r.I32();
    p.y = r.I32();
    p.dx = r.I8();
    p.dy = r.I8();
  }
  if (!r.ok()) return false;
  offset += polygon.RecordSize();
  return true;
}

// The pointer leads into Descriptors and goes stale when VectoriseIcon adds an icon or
// FreeVectorIcons runs. With a number entered twice, the first entry is found.
const VectorIconDescriptor* VectorIconSet::Find(uint8_t number) const {
  for (const VectorIconDescriptor& d : Descriptors)
    if (d.Number == number) return &d;
  return nullptr;
}

PixelGrid IconGrid(std::span<const uint8_t, 32> raster, int scale) {
  PixelGrid g;
  g.Width = g.Height = 8 * scale;
  g.Pixels.assign(static_cast<size_t>(g.Width) * g.Height, 0);
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 8; ++j) {
      uint8_t colour = 0;
      // Each plane is 8 bytes, one a row, and supplies one bit of the colour: a pixel set in
      // planes 0 and 2 has colour 1 + 4 = 5.
      for (int plane = 0; plane < 4; ++plane)
        if (raster[plane * 8 + r] & (0x80 >> j)) colour |= static_cast<uint8_t>(1 << plane);
      for (int a = 0; a < scale; ++a)
        for (int b = 0; b < scale; ++b) g.Pixels[static_cast<size_t>(r * scale + a) * g.Width + j * scale + b] = colour;
    }
  return g;
}

// Tells where a lies seen from the line b to c: 0 on its right on the screen, 1 on its left, 2 on
// the segment with its ends, 3 on the line but beyond the segment. For b (0, 0) and c (4, 0), the
// point (2, 3) gives 0, (2, 0) gives 2 and (6, 0) gives 3. When b and c coincide, only that very
// point gives 2.
int Orientation(PolygonPoint a, PolygonPoint b, PolygonPoint c) {
  const long long ux = c.x - b.x, uy = c.y - b.y, vx = a.x - b.x, vy = a.y - b.y;
  const long long cross = vy * ux - uy * vx;
  if (cross > 0) return 0;
  if (cross < 0) return 1;
  if (vx * ux < 0 || uy * vy < 0) return 3;
  return (ux * ux + uy * uy < vx * vx + vy * vy) ? 3 : 2;
}

// Gives 2 on an edge or vertex, 1 inside and 0 outside, by counting the edges that a ray to the
// right crosses.
int PointInPolygon(const std::vector<PolygonPoint>& polygon, PolygonPoint point) {
  const size_t n = polygon.size();
  int crossings = 0;
  for (size_t i = 0; i < n; ++i) {
    const PolygonPoint& a = polygon[i];
    const PolygonPoint& b = polygon[(i + 1) % n];
    const int o = Orientation(point, a, b);
    if (o == 2) return 2;
    // An edge counts with its lower end but without its upper one, so a ray through a vertex
    // between two edges going the same way counts it once. In the square (0, 0) to (4, 4), the
    // point (2, 2) meets only the right side: one crossing, inside.
    if (o == 0 && a.y < point.y && b.y >= point.y) ++crossings;
    if (o == 1 && b.y < point.y && a.y >= point.y) ++crossings;
  }
  return crossings % 2;
}

// Numbers the directions clockwise on the screen from E = 0: even classes are the exact axes and
// diagonals, odd ones the angles between. From (0, 0), the point (2, 1) is class 1, (1, 1) is 2
// and (1, 2) is 3. Equal points give -1.
int DirectionClass(PolygonPoint p, PolygonPoint q) {
  if (p.x == q.x && p.y == q.y) return -1;
  const long long dx = static_cast<long long>(q.x) - p.x, dy = static_cast<long long>(p.y) - q.y;
  const auto grade = [](long long a, long long b, int below, int equal, int above) {
    return a < b ? below : a == b ? equal : above;
  };
  if (dx > 0) {
    if (dy == 0) return 0;
    if (dy < 0) return grade(-dy, dx, 1, 2, 3);
    return grade(dy, dx, 15, 14, 13);
  }
  if (dx == 0) return dy <= 0 ? 4 : 12;
  if (dy == 0) return 8;
  if (dy < 0) return grade(-dy, -dx, 7, 6, 5);
  return grade(dy, -dx, 9, 10, 11);
}

int TraceStep(const PixelGrid& grid, int x, int y, int d, uint8_t k) {
  // The search begins one notch to the left of the current heading and turns clockwise, which
  // makes the walk hug the outside; a right-angle left turn is tried last.
  const int first = d < 0 ? 7 : (d + 7) % 8;
  for (int i = 0; i < 8; ++i) {
    const int e = (first + i) % 8;
    // Going straight back is refused, so the end of a line one pixel thick gives -1 and the
    // callers of TracePolygon retry on a doubled grid, where there is a way back.
    if (d >= 0 && e == (d + 4) % 8) continue;
    const int nx = x + kStep[e][0], ny = y + kStep[e][1];
    if (!grid.Inside(nx, ny) || grid.At(nx, ny) != k) continue;
    const int ox = nx + kOutside[e][0], oy = ny + kOutside[e][1];
    // The step must run along the border: its outside neighbour is off the grid or of another
    // colour.
    if (!grid.Inside(ox, oy) || grid.At(ox, oy) != k) return e;
  }
  return -1;
}

// Walks the border of the region of colour k clockwise and records the turns as vertices. False
// means it cannot be walked at this scale: a lone pixel, a dead end, or a walk that does not
// close. The points are then unfinished.
bool TracePolygon(const PixelGrid& grid, int startX, int startY, uint8_t k, int scale, IconPolygon& polygon) {
  polygon.Colour = k;
  polygon.Corners = 0;
  std::vector<PolygonPoint>& v = polygon.Points;
  v.assign(1, PolygonPoint{startX, startY, 0, 0});
  // A walk around any region of the grid has fewer turns than this; more
  // means the walk went round in circles.
  const size_t limit = 4 * grid.Pixels.size() + 8;
  int d = TraceStep(grid, startX, startY, -1, k);
  int x = startX, y = startY;
  for (;;) {
    if (d < 0 || v.size() > limit) return false;
    // At single size, coming to a turn already recorded means the region touches itself there; the
    // doubled grid is tried instead, where such repeats are allowed.
    if (scale == 1 && v.size() > 1 &&
        std::find(v.begin(), v.end() - 1, v.back()) != v.end() - 1)
      return false;
    int next;
    do {
      x += kStep[d][0];
      y += kStep[d][1];
      next = TraceStep(grid, x, y, d, k);
    } while (next == d);
    const PolygonPoint turn{x, y, 0, 0};
    // Only a turn at the start closes the polygon; passing straight through it does not.
    if (turn == v.front()) {
      SetVertexDirections(v);
      return true;
    }
    if (!(turn == v.back())) v.push_back(turn);
    d = next;
  }
}

// Brings a traced polygon back to source pixels and drops needless points. It needs the directions
// that TracePolygon set.
void PolygonSimplify(IconPolygon& polygon, int scale) {
  std::vector<PolygonPoint>& v = polygon.Points;
  if (scale > 1)
    for (PolygonPoint& p : v) {
      p.x /= scale;
      p.y /= scale;
    }
  // Four points or fewer skip this: a lone pixel traced at double size has four corners that all
  // divide to the same place and differ only in direction, and ScalePolygon needs all four to draw
  // it as a square.
  if (v.size() >= 5) {
    std::vector<PolygonPoint> kept;
    for (const PolygonPoint& p : v)
      if (std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
    v = std::move(kept);
  }
  if (v.size() < 3) return;
  // Straightness is judged on the outline pushed outwards by one. The four corners of a lone pixel
  // at (3, 5) become (2, 4), (4, 4), (4, 6) and (2, 6) and so all stay.
  std::vector<PolygonPoint> moved = v;
  for (PolygonPoint& p : moved) {
    p.x += p.dx;
    p.y += p.dy;
  }
  std::vector<bool> removed(moved.size(), false);
  size_t left = moved.size();
  // Stopping at two points also guarantees that the searches for a remaining neighbour end.
  for (size_t i = 0; i < moved.size() && left > 2; ++i) {
    size_t prev = (i + moved.size() - 1) % moved.size();
    while (removed[prev]) prev = (prev + moved.size() - 1) % moved.size();
    size_t next = (i + 1) % moved.size();
    while (removed[next]) next = (next + 1) % moved.size();
    if (Orientation(moved[i], moved[prev], moved[next]) == 2) {
      removed[i] = true;
      --left;
    }
  }
  std::vector<PolygonPoint> kept;
  for (size_t i = 0; i < v.size(); ++i)
    if (!removed[i]) kept.push_back(v[i]);
  v = std::move(kept);
}

// Bit i tells whether border point i lies in or on the polygon, clockwise from the middle of the
// right side. At 8 x 8 a polygon covering only pixel (0, 0) gives 0x20.
uint8_t PolygonCornerFlags(const IconPolygon& polygon, int w, int h) {
  const int a = w - 1, b = h - 1;
  const PolygonPoint border[8] = {{a, b / 2}, {a, b}, {a / 2, b}, {0, b}, {0, b / 2}, {0, 0}, {a / 2, 0}, {a, 0}};
  uint8_t flags = 0;
  for (int i = 0; i < 8; ++i)
    if (PointInPolygon(polygon.Points, border[i]) != 0) flags |= static_cast<uint8_t>(1 << i);
  return flags;
}

void VectoriseIcon(VectorIconSet& set, uint8_t number, std::span<const uint8_t, 32> raster, uint8_t background) {
  // Set even when the icon turns out to be all background and gets no descriptor, since
  // DrawVectorIcon treats an unbuilt set as a failure.
  set.Built = true;
  VectorIconDescriptor d;
  d.Number = number;
  d.Background = background;
  std::vector<IconPolygon> polygons;
  int scale = 1;
  PixelGrid grid = IconGrid(raster, scale);
  int x = 0, y = 0;
  if (!FirstPixel(grid, background, x, y)) return;
  for (bool more = true; more;) {
    IconPolygon p;
    if (!TracePolygon(grid, x, y, grid.At(x, y), scale, p)) {
      if (scale == 2) {
        // Not to be walked even at twice the size: the icon stays without
        // its vector form rather than stopping the program over a file.
        LogError("Ошибка векторизации иконы %d", number);
        return;
      }
      scale = 2;
      grid = IconGrid(raster, scale);
      // Polygons already traced are in single-size coordinates and cannot be mixed with doubled
      // ones, so the whole icon starts again.
      polygons.clear();
      FirstPixel(grid, background, x, y);
      continue;
    }
    polygons.push_back(std::move(p));
    more = false;
    for (int yy = 0; yy < grid.Height && !more; ++yy)
      for (int xx = 0; xx < grid.Width && !more; ++xx) {
        if (grid.At(xx, yy) == background) continue;
        const PolygonPoint at{xx, yy, 0, 0};
        // Any pixel in or on a traced polygon counts as covered, whatever its colour; a spot
        // enclosed by another region starts no polygon of its own.
        if (std::all_of(polygons.begin(), polygons.end(),
                        [&](const IconPolygon& q) { return PointInPolygon(q.Points, at) == 0; })) {
          x = xx;
          y = yy;
          more = true;
        }
      }
  }
  d.Scale = static_cast<uint8_t>(scale);
  // Taken before the records are appended, so it marks where this icon's first record begins.
  d.Offset = static_cast<uint16_t>(set.Polygons.size());
  for (IconPolygon& p : polygons) {
    // Simplifying comes first: the corner flags compare with the undoubled size, and the sizes
    // below depend on the final number of points.
    PolygonSimplify(p, scale);
    p.Corners = PolygonCornerFlags(p, d.Width, d.Height);
    d.LargestRecord = std::max<uint16_t>(d.LargestRecord, static_cast<uint16_t>(p.RecordSize()));
    d.PointBuffer = std::max<uint16_t>(d.PointBuffer, static_cast<uint16_t>(8 * p.Points.size() + 9));
    AppendPolygonRecord(p, set.Polygons);
  }
  d.PolygonCount = static_cast<uint8_t>(polygons.size());
  set.Descriptors.push_back(d);
}

// Traces only the region of the first set pixel; separate regions further on are not included. An
// empty mask gives false, and after any failed trace the polygon holds leftovers.
bool VectoriseMask(std::span<const uint8_t> mask, int width, int height, IconPolygon& polygon) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
  for (int scale = 1; scale <= 2; ++scale) {
    const PixelGrid grid = MaskGrid(mask, width, height, scale);
    int x = 0, y = 0;
    if (!FirstPixel(grid, 0, x, y)) return false;
    if (!TracePolygon(grid, x, y, 255, scale, polygon)) continue;
    polygon.Colour = kOutlineColour;
    PolygonSimplify(polygon, scale);
    polygon.Corners = PolygonCornerFlags(polygon, width, height);
    return true;
  }
  return false;
}

void FreeVectorIcons(VectorIconSet& set) {
  set.Descriptors.clear();
  set.Descriptors.shrink_to_fit();
  set.Polygons.clear();
  set.Polygons.shrink_to_fit();
  set.Built = false;
}

// On false, out keeps the polygons read before the bad record.
bool DescriptorPolygons(const VectorIconSet& set, const VectorIconDescriptor& d, std::vector<IconPolygon>& out) {
  out.clear();
  size_t offset = d.Offset;
  for (int i = 0; i < d.PolygonCount; ++i) {
    IconPolygon p;
    if (!ReadPolygonRecord(set.Polygons, offset, p)) return false;
    out.push_back(std::move(p));
  }
  return true;
}

void PolygonOffset(IconPolygon& polygon, int x, int y) {
  for (PolygonPoint& p : polygon.Points) {
    p.x += x;
    p.y += y;
  }
}

void PolygonPoints(const IconPolygon& polygon, std::vector<wl::TPoint>& points) {
  points.clear();
  for (const PolygonPoint& p : polygon.Points) points.emplace_back(int{p.x}, int{p.y});
}

// Each vertex goes to the side of its zoomed pixel that its direction names: at 2 for 1, x = 3
// becomes 6 or 7, plus the origin. With an empty source nothing changes, not even by the origin.
void ScalePolygon(IconPolygon& polygon, wl::TPoint origin, wl::TSize target, wl::TSize source) {
  if (source.cx <= 0 || source.cy <= 0) return;
  for (PolygonPoint& p : polygon.Points) {
    p.x = ClampedCoordinate(CornerTarget(p.x, Sign(p.dx), target.cx, source.cx) + origin.x);
    p.y = ClampedCoordinate(CornerTarget(p.y, Sign(p.dy), target.cy, source.cy) + origin.y);
  }
}

void DrawPolygonsAt(wl::TDC& dc, std::vector<IconPolygon> polygons, wl::TPoint corner, int repeat, int width,
                    std::optional<uint32_t> colour) {
  // Device pixels from here on: the polygons are scaled by the zoom here,
  // so that their outline lies around the zoomed pixels.
  const wl::TSize viewport = dc.GetViewportExt(), window = dc.GetWindowExt();
  // Must be converted before the extents are changed below, while the zoom still applies.
  const wl::TPoint device = dc.LPtoDP(corner);
  const wl::TPoint vpOrg = dc.GetViewportOrg(), winOrg = dc.GetWindowOrg();
  // With extents of one, a logical point is device - viewport origin +
  // window origin.
  const wl::TPoint origin(device.x - vpOrg.x + winOrg.x, device.y - vpOrg.y + winOrg.y);
  const bool zoomed = dc.GetMapMode() != wl::MM_TEXT;
  wl::TSize target = zoomed ? viewport : wl::TSize(1, 1), source = zoomed ? window : wl::TSize(1, 1);
  if (target.cx <= 0 || target.cy <= 0 || source.cx <= 0 || source.cy <= 0) target = source = wl::TSize(1, 1);
  const int saved = dc.SaveDC();
  if (zoomed) {
    dc.SetViewportExt(wl::TSize(1, 1));
    dc.SetWindowExt(wl::TSize(1, 1));
  }
  // Rounded up, so that repeated icons do not overlap: width 8 at 5 for 3 gives 14.
  const int step = (width * target.cx + source.cx - 1) / source.cx;
  std::vector<wl::TPoint> points;
  for (IconPolygon& polygon : polygons) {
    const wl::TColor rgb = PaletteColor(colour.value_or(polygon.Colour));
    dc.SelectObject(wl::TPen(rgb, 0));
    dc.SelectObject(wl::TBrush(rgb));
    ScalePolygon(polygon, origin, target, source);
    PolygonPoints(polygon, points);
    const bool spot = std::all_of(points.begin(), points.end(), [&](const wl::TPoint& p) { return p == points.front(); });
    for (int i = 0; i < repeat; ++i) {
      // An empty list also passes as a spot, so this must come before the first point is used.
      if (points.empty()) break;
      if (spot) {
        dc.SetPixel(points.front().x, points.front().y, rgb);
      } else {
        dc.Polygon(points.data(), static_cast<int>(points.size()));
        // Every vertex is a pixel of the region; the outline's rasteriser
        // may leave out the end pixel of a slanted edge.
        dc.SetPixels(points.data(), static_cast<int>(points.size()), rgb);
      }
      for (wl::TPoint& p : points) p.x = ClampedCoordinate(static_cast<long long>(p.x) + step);
    }
  }
  dc.RestoreDC(saved);
}

void DrawVectorIcon(const VectorIconSet& set, wl::TDC& dc, wl::TPoint corner, const VectorIconDescriptor& d,
                    int repeat) {
  if (!set.Built) SystemFailureAt("\"Нет вектора икон\"", "Vecticon", 726);
  std::vector<IconPolygon> polygons;
  // All records are read before anything is drawn, so a damaged one leaves no partial icon.
  if (!DescriptorPolygons(set, d, polygons)) {
    LogError("рисование полигона: ошибка %s %d", "Vecticon", 787);
    return;
  }
  DrawPolygonsAt(dc, std::move(polygons), corner, repeat, d.Width, std::nullopt);
}
