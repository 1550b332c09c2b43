// Picture pieces drawn as a mask or as their outline polygon (DrawSlide.h).
//
// The drawing lives beside the painted elements: the core library under it
// does not reach the window layer, and the elements are its only callers.
#include "Se/DrawSlide.h"

#include <vector>

#include "Se/composition/VectorIcon.h"
#include "qzlib/ByteImage.h"
#include "qzlib/text_utils.h"
#include "wl/dc.h"

namespace {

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
  // The outline polygon when the data are exactly one polygon record: drawn
  // as the vector icons are, scaled around the zoomed pixels.
  IconPolygon polygon;
  size_t read = 0;
  if (ReadPolygonRecord(data, read, polygon) && read == data.size() && !polygon.Points.empty()) {
    DrawPolygonsAt(dc, {std::move(polygon)}, corner, 1, 0, colour);
    return true;
  }
  if (size.cx <= 0 || size.cy <= 0) return false;
  const size_t maskBytes = (static_cast<size_t>(size.cx) + 7) / 8 * static_cast<size_t>(size.cy);
  if (data.size() < maskBytes) return false;
  DrawMask(dc, wl::TPoint(corner.x + offset.x, corner.y + offset.y), size, data.first(maskBytes), rgb);
  return true;
}
