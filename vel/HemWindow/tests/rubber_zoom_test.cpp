// The rows a zoom with the rubber band keeps: a station row with its span
// and the station below, the last station with the two rows above, a span
// at the very top not at all.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "Hem/HemAxis.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemRubber.h"
#include "hem_support.h"

namespace {

class HemRubberZoomTest : public HemGameTest {};

TEST_F(HemRubberZoomTest, AZoomKeepsAStationWithItsSpanAndNeighbour) {
  THemGlobal& g = HEM_global();
  // span X-A at the top, A, span A-B, B, span B-C, C.
  g.stationRows = {{0, 20, 12330, 12340}, {20, 10, 12340, 0}, {30, 20, 12340, 12350},
                   {50, 10, 12350, 0},    {60, 20, 12350, 12360}, {80, 10, 12360, 0}};
  g.stationRows[0].flags = kRowGroupStart;
  g.shownRowBegin = 0;
  g.shownRowEnd = int32_t(g.stationRows.size());
  struct Case {
    const char* what;
    int32_t top, bottom;
    std::optional<std::pair<int32_t, int32_t>> rows;
  } cases[] = {
      {"inside station A: A, its span and B", 22, 27, std::pair{1, 3}},
      {"inside the last station: it and the two above", 82, 88, std::pair{3, 5}},
      {"inside the span at the very top: nothing", 2, 10, std::nullopt},
      {"inside span A-B: both its stations", 35, 45, std::pair{1, 3}},
      {"from A to span B-C: ends at C", 25, 65, std::pair{1, 5}},
      {"an empty rectangle", 40, 40, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<HemZoomRange> r = HemZoomRows(g, c.top, c.bottom);
    ASSERT_EQ(r.has_value(), c.rows.has_value()) << c.what;
    if (!r) continue;
    EXPECT_EQ(std::pair(r->first, r->last), *c.rows) << c.what;
    EXPECT_EQ(std::pair(r->sheetFirst, r->sheetLast), std::pair(0, 5)) << c.what;
  }
}

}  // namespace
