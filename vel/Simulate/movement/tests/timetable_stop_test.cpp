// The departure of a timetable train that stopped at a station: the
// timetable's dwell time counted from the actual stop, never before the
// timetabled departure, with the timetable's seconds of the day taken on
// the day of the stop.
#include <gtest/gtest.h>

#include "movement/StoppingServices.h"

namespace {

constexpr int32_t H(int32_t hours, int32_t minutes) { return hours * 3600 + minutes * 60; }

TEST(TimetableStop, DepartureSecond) {
  struct Case {
    const char* what;
    int32_t stop, arrival, departure, expected;
  } cases[] = {
      {"ten minutes late", H(10, 10), H(10, 0), H(10, 5), H(10, 15)},
      {"early", H(9, 50), H(10, 0), H(10, 5), H(10, 5)},
      {"on time", H(10, 0), H(10, 0), H(10, 5), H(10, 5)},
      {"late on the game's second day", 86400 + H(10, 10), H(10, 0), H(10, 5), 86400 + H(10, 15)},
      {"stopped after midnight for a timetable stop before it", H(0, 10), H(23, 55), H(23, 58), H(0, 13)},
      {"departure after midnight", H(23, 57), H(23, 55), H(0, 5), 86400 + H(0, 7)},
      {"no departure: a week", H(10, 0), H(10, 0), 0, 1000 + 7 * 86400},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimetableDepartureSecond(c.stop, c.arrival, c.departure, 1000), c.expected) << c.what;
}

}  // namespace
