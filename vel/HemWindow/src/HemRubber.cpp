#include "HemWindow/HemRubber.h"

#include <algorithm>

#include "Hem/HemAxis.h"
#include "Hem/HemGlobal.h"

namespace {

bool IsSpan(const THemGlobal& g, int32_t row) {
  return row >= 0 && row < int32_t(g.stationRows.size()) && g.stationRows[size_t(row)].SecondESR != 0;
}
bool IsStation(const THemGlobal& g, int32_t row) {
  return row >= 0 && row < int32_t(g.stationRows.size()) && g.stationRows[size_t(row)].SecondESR == 0;
}

}  // namespace

std::optional<HemZoomRange> HemZoomRows(const THemGlobal& g, int32_t top, int32_t bottom) {
  if (bottom <= top) return std::nullopt;
  int32_t b = g.StationRowAt(top), d = g.StationRowAt(bottom);
  if (b < 0 || d < 0) return std::nullopt;
  if (b > d) std::swap(b, d);
  const int32_t count = int32_t(g.stationRows.size());
  if (d - b < 2) {
    if (IsSpan(g, b)) {
      --b;
      ++d;
    } else if (IsSpan(g, b + 1) && IsStation(g, b + 2)) {
      d = b + 2;
    } else if (b >= 2 && IsSpan(g, b - 1) && IsStation(g, b - 2)) {
      b -= 2;
    } else {
      return std::nullopt;
    }
  }
  if (IsSpan(g, b)) {
    if (b == 0) return std::nullopt;
    --b;
  }
  if (IsSpan(g, d)) {
    if (d == count - 1) return std::nullopt;
    ++d;
  }
  if (b < 0 || d >= count) return std::nullopt;
  // The sheet: from the first shown separator row up to the row before the
  // next separator.
  HemZoomRange range{b, d, 0, count - 1};
  int32_t start = -1;
  for (int32_t i = 0; i < count; ++i) {
    const HemStationRow& r = g.stationRows[size_t(i)];
    if (!(r.flags & kRowGroupStart)) continue;
    if (start < 0) {
      if (r.y >= 0) start = i;
      continue;
    }
    range.sheetLast = i - 1;
    break;
  }
  range.sheetFirst = std::max(start, 0);
  return range;
}
