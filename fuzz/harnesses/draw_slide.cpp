// A picture piece's drawing data from a composition, drawn as the painted
// elements draw it: the first six bytes give the piece's width, height and
// offset (each clamped to the cells a station may have), the rest is the
// data, in either form. Data that fit neither form draw nothing.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Se/DrawSlide.h"
#include "qzlib/ByteImage.h"
#include "wl/dc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qz::ByteReader r(data, size);
  const int width = r.U16() % 512, height = r.U16() % 512;
  const int dx = r.I8(), dy = r.I8();
  if (!r.ok()) return 0;
  const std::span<const uint8_t> rest(data + r.Position(), size - r.Position());
  wl::TMemoryDC dc(64, 64);
  DrawSlide(dc, wl::TPoint(8, 8), wl::TPoint(dx, dy), wl::TSize(width, height), rest, 3);
  return 0;
}
