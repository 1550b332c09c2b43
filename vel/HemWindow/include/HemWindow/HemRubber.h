#pragma once
// The zoom of the train graph to a rectangle drawn with the rubber band:
// the station rows it keeps shown.
#include <cstdint>
#include <optional>

class THemGlobal;

struct HemZoomRange {
  int32_t first = 0, last = 0;  // the rows kept, inclusive
  // The current sheet: its other rows are hidden by the zoom.
  int32_t sheetFirst = 0, sheetLast = 0;
};

// The rows of a zoom to the rectangle between graph heights `top` and
// `bottom`: at least a station, its span and the next station; a span at
// either end brings its station with it. None for an empty rectangle, a
// height on no row, or a rectangle that cannot be widened (a lone span at
// the very top or bottom, a station with no span beside it).
std::optional<HemZoomRange> HemZoomRows(const THemGlobal& g, int32_t top, int32_t bottom);
