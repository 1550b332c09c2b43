// The panel buttons of a station window by their controls' window ids.
#include <gtest/gtest.h>

#include "StationWindow/ButtonControls.h"
#include "interlocking/RouteRequestSetup.h"

namespace {

// Each boundary is probed on both sides, which pins two adjoining half-open ranges:
// kFirstStationButtonId - 1 still counts as a route button, kStationButtonIdsEnd as neither.
TEST(RouteButtonControls, RouteAndStationButtonsByTheirWindowIds) {
  struct Case {
    int id;
    bool route, station;
  } cases[] = {{kFirstRouteButtonId - 1, false, false},  {kFirstRouteButtonId, true, false},
               {kFirstStationButtonId - 1, true, false},  {kFirstStationButtonId, false, true},
               {kStationButtonIdsEnd - 1, false, true},   {kStationButtonIdsEnd, false, false},
               {0, false, false},                         {-kFirstRouteButtonId, false, false}};
  for (const Case& c : cases) {
    // Built without a parent and never created, so the id has to come from Attr, not a window
    // handle.
    wl::TWindow control(nullptr);
    control.Attr.Id = c.id;
    // The streamed id tells which row failed, since EXPECT lets the loop go on.
    EXPECT_EQ(IsRouteButtonControl(control), c.route) << c.id;
    EXPECT_EQ(IsStationButtonControl(control), c.station) << c.id;
  }
}

}  // namespace
