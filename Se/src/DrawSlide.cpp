// Picture pieces drawn as a mask or as their outline polygon (DrawSlide.h).
//
// The drawing lives beside the painted elements: the core library under it
// does not reach the window layer, and the elements are its only callers.
#include "Se/DrawSlide.h"

#include <vector>

#include "qzlib/ByteImage.h"
#include "qzlib/text_utils.h"
#include "wl/dc.h"

namespace {

constexpr size_t kPolygonHeader = 7;
constexpr size_t kPolygonPoint = 10;

// The pen and brush of the caller, put back when drawing ends.
class KeepPenAndBrush {
 public:
  explicit KeepPenAndBrush(wl::TDC& dc) : dc_(dc), pen_(dc.GetPen()), brush_(dc.GetBrush()) {}
  ~KeepPenAndBrush() {
    dc_.SelectObject(pen_);
    dc_.SelectObject(brush_);
  }

 private:
  wl::TDC& dc_;
  wl::TPen pen_;
  wl::TBrush brush_;
};

// The polygon's points when the data are exactly one polygon record.
bool ReadPolygon(std::span<const uint8_t> data, std::vector<wl::TPoint>& points) {
  qz::ByteReader r(data.data(), data.size());
  const uint16_t n = r.U16();
  r.U8();   // corner flags
  r.U32();  // colour of the traced outline, not the state's
  if (!r.ok() || n == 0 || data.size() != kPolygonHeader + kPolygonPoint * n) return false;
  points.resize(n);
  for (wl::TPoint& p : points) {
    p.x = r.I32();
    p.y = r.I32();
    r.I8();
    r.I8();
  }
  return r.ok();
}

void DrawPolygon(wl::TDC& dc, wl::TPoint corner, std::vector<wl::TPoint>& points, wl::TColor colour) {
  bool oneSpot = true;
  for (wl::TPoint& p : points) {
    oneSpot = oneSpot && p == points.front();
    p.x += corner.x;
    p.y += corner.y;
  }
  if (oneSpot) {
    dc.SetPixel(points.front().x, points.front().y, colour);
    return;
  }
  dc.SelectObject(wl::TPen(colour, 0));
  dc.SelectObject(wl::TBrush(colour));
  dc.Polygon(points.data(), static_cast<int>(points.size()));
}

// The mask drawn as runs of set pixels, one logical unit each, so that a
// zoomed context scales it as it scales the polygons.
void DrawMask(wl::TDC& dc, wl::TPoint at, wl::TSize size, std::span<const uint8_t> data, wl::TColor colour) {
  const size_t rowBytes = (static_cast<size_t>(size.cx) + 7) / 8;
  const wl::TBrush brush(colour);
  for (int y = 0; y < size.cy; ++y) {
    const uint8_t* row = data.data() + rowBytes * static_cast<size_t>(y);
    auto set = [row](int x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; };
    for (int x = 0; x < size.cx;) {
      if (!set(x)) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < size.cx && set(x)) ++x;
      dc.FillRect(wl::TRect(at.x + from, at.y + y, at.x + x, at.y + y + 1), brush);
    }
  }
}

}  // namespace

bool DrawSlide(wl::TDC& dc, wl::TPoint corner, wl::TPoint offset, wl::TSize size, std::span<const uint8_t> data,
               uint32_t colour) {
  const wl::TColor rgb = PaletteColor(colour);
  KeepPenAndBrush keep(dc);
  std::vector<wl::TPoint> points;
  if (ReadPolygon(data, points)) {
    DrawPolygon(dc, corner, points, rgb);
    return true;
  }
  if (size.cx <= 0 || size.cy <= 0) return false;
  const size_t maskBytes = (static_cast<size_t>(size.cx) + 7) / 8 * static_cast<size_t>(size.cy);
  if (data.size() < maskBytes) return false;
  DrawMask(dc, wl::TPoint(corner.x + offset.x, corner.y + offset.y), size, data.first(maskBytes), rgb);
  return true;
}
