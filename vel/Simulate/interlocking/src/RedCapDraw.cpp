// Red caps in the station windows: the rectangle of a switch, its
// invalidation and the translucent red box with its frame.
#include <algorithm>
#include <cstring>

#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/RedCaps.h"
#include "wl/dc.h"
#include "wl/window.h"

namespace {

// Red, as the 32-bit pixels of the box hold it, and the box's constant
// source alpha (of 255).
constexpr wl::TColor kRedCapColor = wl::Rgb(255, 0, 0);
constexpr int kRedCapAlpha = 76;

}  // namespace

wl::TRect SwitchRectangle(const std::string& name) {
  if (name.empty()) return {};
  const StationRecord* station = SeGlobal().Station(static_cast<uint8_t>(name.back()));
  if (!station) return {};
  bool any = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  for (const char sign : {'+', '-', '!'}) {
    const recstore::DbAddr address = FindObjectRecordByName(sign + name);
    if (address == 0) {
      if (sign != '!' || station->RouteButtonMode == 0) return {};
      continue;
    }
    // The element's position relative to its station.
    const o_base element(address);
    const int x = element.OBJ_X, y = element.OBJ_Y;
    left = any ? std::min(left, x) : x;
    top = any ? std::min(top, y) : y;
    right = any ? std::max(right, x) : x;
    bottom = any ? std::max(bottom, y) : y;
    any = true;
  }
  return wl::TRect(8 * left, 8 * top, 8 * right + 9, 8 * bottom + 8);
}

void InvalidateStationRect(int station, const wl::TRect& rect) {
  const StationRecord* s = SeGlobal().Station(station);
  if (!s || rect.IsEmpty()) return;
  wl::TWindow* window = StationWindow(*s);
  if (!window) return;
  wl::TWindowDC dc(*window);
  CellToWindow(*s, dc, 0, 0);
  const wl::TPoint a = dc.LPtoDP(wl::TPoint(rect.left, rect.top));
  const wl::TPoint b = dc.LPtoDP(wl::TPoint(rect.right, rect.bottom));
  window->InvalidateRect(wl::TRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)),
                         true);
}

void DrawRedCap(wl::TDC& dc, int station, const wl::TRect& paint) {
  std::vector<RedCapItem>* items = RedCapList::Instance().Items(station);
  if (!items) return;
  for (RedCapItem& item : *items) {
    const wl::TRect r = SwitchRectangle(std::string(item.Name, strnlen(item.Name, sizeof item.Name)));
    if (r.IsEmpty()) continue;
    if ((r & paint).IsEmpty()) continue;
    // A picture of the rectangle's size in red, blended over it; a failed
    // blend still gets its frame.
    wl::TMemoryDC box(r.Width(), r.Height(), kRedCapColor);
    dc.AlphaBlend(r, box, kRedCapAlpha);
    dc.FrameRect(r, wl::TBrush(kRedCapColor));
    item.Mark = 0;
  }
}
