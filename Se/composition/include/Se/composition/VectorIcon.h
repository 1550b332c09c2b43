#pragma once
// Vector icons: the 8 x 8 raster icons of an icon file and the one-bit
// masks of picture pieces turned once into polygons, so that a zoomed
// station window draws them smoothly. The records are in
// Se/composition/README.md ("Vector icons").
//
// A region of one colour is traced clockwise around its border pixels; a
// vertex carries the direction of its pixel's outer corner, so that the
// drawing can put the outline around the pixels rather than through their
// centres. A region that touches itself at a corner cannot be walked at the
// icon's own size: the icon is traced again at twice its size and the
// points are halved afterwards.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "wl/types.h"

namespace wl {
class TDC;
}

#pragma pack(push, 1)
// One point of a polygon: pixels of the source picture (y downwards) and
// the direction of the pixel's outer corner (-1, 0 or 1 each).
struct PolygonPoint {
  int32_t x = 0, y = 0;
  int8_t dx = 0, dy = 0;
  friend bool operator==(const PolygonPoint&, const PolygonPoint&) = default;
};

// The 18 bytes that describe one vectorised icon (or picture piece).
struct VectorIconDescriptor {
  uint8_t Number = 0;       // icon (cell code) within its file; a piece's position
  uint8_t Overlay = 255;    // code of an icon drawn over this one; 255 none
  uint8_t Background = 0;   // the colour that is not traced
  uint8_t Reserved[3] = {};
  uint8_t Scale = 1;        // 1, or 2 when tracing at 1 failed
  uint8_t PolygonCount = 0;
  uint16_t Offset = 0;           // of the first polygon in the polygon block
  uint16_t LargestRecord = 0;    // 7 + 10 n of the largest polygon
  uint16_t PointBuffer = 0;      // 8 n + 9 of the largest polygon
  uint16_t Width = 8;            // a piece: its x offset after vectorising
  uint16_t Height = 8;           // a piece: its y offset after vectorising
};
#pragma pack(pop)
static_assert(sizeof(PolygonPoint) == 10);
static_assert(sizeof(VectorIconDescriptor) == 18);

inline constexpr size_t kIconPolygonHeader = 7;
inline constexpr uint32_t kOutlineColour = 255;  // colour of picture outlines

// A polygon as the code works on it; in a polygon block it is the record
// n (16-bit), corner flags (8-bit), colour (32-bit), n points.
struct IconPolygon {
  uint8_t Corners = 0;  // bit i: border point i of the cell lies inside
  uint32_t Colour = 0;  // palette index 0..15, kOutlineColour for outlines
  std::vector<PolygonPoint> Points;
  size_t RecordSize() const { return kIconPolygonHeader + sizeof(PolygonPoint) * Points.size(); }
};

// Appends the polygon's record to a polygon block.
void AppendPolygonRecord(const IconPolygon& polygon, std::vector<uint8_t>& block);
// The polygon record at `offset` of a block; false (and `offset` left)
// when the bytes there are not one whole record.
bool ReadPolygonRecord(std::span<const uint8_t> block, size_t& offset, IconPolygon& polygon);

// The vectorised icons of an icon file: one descriptor per icon with at
// least one pixel other than the background, in icon order, and the block
// of all their polygons.
struct VectorIconSet {
  std::vector<VectorIconDescriptor> Descriptors;
  std::vector<uint8_t> Polygons;
  bool Built = false;  // the set has a polygon block (possibly empty)

  const VectorIconDescriptor* Find(uint8_t number) const;
};

// A picture to trace: one byte per pixel, rows of Width bytes.
struct PixelGrid {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// The icon's 32 bytes (four bit planes of 8 rows, plane 0 first, bit 7
// leftmost) as a grid of colours at `scale` (each pixel a scale x scale
// block).
PixelGrid IconGrid(std::span<const uint8_t, 32> raster, int scale);

// Geometry.
// 0 / 1: a lies left / right of the line b-c; 2: on the segment; 3: on the
// line beyond b or beyond c.
int Orientation(PolygonPoint a, PolygonPoint b, PolygonPoint c);
// 0 outside, 1 inside, 2 on an edge.
int PointInPolygon(const std::vector<PolygonPoint>& polygon, PolygonPoint point);
// The class 0..15 of the vector p -> q, clockwise from east; -1 for p = q.
int DirectionClass(PolygonPoint p, PolygonPoint q);
// The next walking direction (0..7, E, SE, ..., NE) from pixel (x, y) of
// colour k with the current direction d (-1 none); -1 when there is none.
int TraceStep(const PixelGrid& grid, int x, int y, int d, uint8_t k);
// Traces the region of colour k from its first pixel (in row order) into
// `polygon` (points in grid pixels, vertex directions set). False when the
// outline cannot be walked: a dead end, or at scale 1 a vertex met twice.
bool TracePolygon(const PixelGrid& grid, int startX, int startY, uint8_t k, int scale, IconPolygon& polygon);
// Halves the points of a scale-2 trace, drops repeated points and the
// points that lie on the line of their neighbours.
void PolygonSimplify(IconPolygon& polygon, int scale);
// The corner flags of the polygon for a cell of w x h pixels.
uint8_t PolygonCornerFlags(const IconPolygon& polygon, int w, int h);

// Vectorises one icon of a file into the set: nothing for an icon that is
// all background.
void VectoriseIcon(VectorIconSet& set, uint8_t number, std::span<const uint8_t, 32> raster, uint8_t background);
// Traces the outline of a one-bit mask (rows of (width + 7) / 8 bytes, bit
// 7 leftmost) into `polygon`, at scale 2 when scale 1 fails; the points
// are relative to the mask's corner. False when the mask has no set pixel
// or cannot be traced at either scale.
bool VectoriseMask(std::span<const uint8_t> mask, int width, int height, IconPolygon& polygon);
void FreeVectorIcons(VectorIconSet& set);

// The points of the polygons of a descriptor, in drawing order; false when
// the block does not hold them.
bool DescriptorPolygons(const VectorIconSet& set, const VectorIconDescriptor& d, std::vector<IconPolygon>& out);

// Moves every point by (x, y).
void PolygonOffset(IconPolygon& polygon, int x, int y);
// The points as (x, y) pairs.
void PolygonPoints(const IconPolygon& polygon, std::vector<wl::TPoint>& points);
// Maps the points from source units (w x h per unit of the source) to
// target units (W x H), each point placed on the outer corner of the
// target pixels its source pixel covers, then adds the origin.
void ScalePolygon(IconPolygon& polygon, wl::TPoint origin, wl::TSize target, wl::TSize source);

// Draws the icon of the descriptor with its cell corner at `corner`
// (logical units), `repeat` times side by side; the context's zoom (its
// viewport and window extents) scales it. A set without a polygon block is
// an impossible state (the fatal stop).
void DrawVectorIcon(const VectorIconSet& set, wl::TDC& dc, wl::TPoint corner, const VectorIconDescriptor& d,
                    int repeat);
// Draws polygons whose points are pixels from `corner` (logical units),
// scaled by the context's zoom, `repeat` times at steps of `width` pixels;
// in the polygons' own palette colours or in `colour`.
void DrawPolygonsAt(wl::TDC& dc, std::vector<IconPolygon> polygons, wl::TPoint corner, int repeat, int width,
                    std::optional<uint32_t> colour);
