// Bytes as the icons and picture masks the vectorising traces: the first
// byte chooses the form and the zoom, then either a background colour and
// a 32-byte icon of an icon file, or a mask's width and height (each
// clamped to what a piece may have) and the mask's rows. The traced
// polygons are drawn at the zoom; nothing may stop or crash.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Se/composition/VectorIcon.h"
#include "qzlib/ByteImage.h"
#include "wl/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qz::ByteReader r(data, size);
  const uint8_t form = r.U8();
  if (!r.ok()) return 0;
  const int percent = 50 + 50 * (form % 8);
  wl::TMemoryDC dc(96, 96);
  if (percent != 100) {
    dc.SetMapMode(wl::MM_ANISOTROPIC);
    dc.SetWindowExt(wl::TSize(100, 100));
    dc.SetViewportExt(wl::TSize(percent, percent));
  }
  if ((form & 0x80) == 0) {
    const uint8_t background = r.U8() & 15;
    const std::string_view raster = r.View(32);
    if (!r.ok()) return 0;
    VectorIconSet set;
    VectoriseIcon(set, 7, std::span<const uint8_t, 32>(reinterpret_cast<const uint8_t*>(raster.data()), 32),
                  background);
    if (const VectorIconDescriptor* d = set.Find(7)) DrawVectorIcon(set, dc, wl::TPoint(4, 4), *d, 2);
    return 0;
  }
  const int width = r.U8() % 64 + 1, height = r.U8() % 64 + 1;
  if (!r.ok()) return 0;
  const std::span<const uint8_t> mask(data + r.Position(), size - r.Position());
  IconPolygon polygon;
  if (!VectoriseMask(mask, width, height, polygon)) return 0;
  VectorIconSet set;
  set.Built = true;
  VectorIconDescriptor d;
  d.PolygonCount = 1;
  AppendPolygonRecord(polygon, set.Polygons);
  DrawVectorIcon(set, dc, wl::TPoint(2, 2), d, 1);
  return 0;
}
