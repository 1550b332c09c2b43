// The forecast's restrictions from the running-time file and the graph's
// possession windows, and the planned stops of the dwell norms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prd/ForecastRestrictions.h"
#include "Hem/HemRecords.h"
#include "qzlib/GameSlots.h"

namespace {

// Closures and dwell norms are read from text sections, possession windows are added as records,
// and tables of cases check the answers. A closure from the file holds whatever the time, while a
// window holds only the other track, against the usual direction and for as long as it lasts. One
// read of the file sections refills both of the game's tables, which is why the dwell tests build
// on the closure fixture.
constexpr int32_t kA = 12345, kB = 12350;

class SpanClosures : public ::testing::Test {
 protected:
  void SetUp() override { game_.Install(); }
  // A factEnd of 0 means that no factual end is known, and the window then runs to its planned
  // end.
  static WarningRecord Window(int32_t way, int32_t flags, int32_t start, int32_t end, int32_t factEnd = 0) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = kA;
    r.EsrTwo = kB;
    r.Way = way;
    r.Flags = flags;
    r.TimeStart = start;
    r.TimeEnd = end;
    r.TimeFactEnd = factEnd;
    return r;
  }
  GameSlots game_;
};

TEST_F(SpanClosures, FileClosuresHoldTheirTrackInBothOrdersAndTrackZeroHoldsAll) {
  SpanClosureTable t;
  t.Load(
      "^ 12345\r\n"
      "12350,2\r\n"
      " 12360 , 0 trailing words\r\n"
      "12370\r\n"       // no track: skipped
      "@\r\n"
      "12380,1\r\n"     // after the section
      "^ 0\r\n"
      "12390,1\r\n");  // a header of station 0 opens none
  // Two lines survive: 12350 with track 2 and 12360 with track 0, its spaces and trailing words
  // ignored. Track 0 answers for any track asked, such as 7 below.
  ASSERT_EQ(t.Closures().size(), 2u);
  struct Case {
    int32_t a, b, track;
    bool closed;
  } cases[] = {
      {kA, kB, 2, true},  {kB, kA, 2, true},  {kA, kB, 1, false}, {12360, kA, 1, true},
      {kA, 12360, 7, true}, {kA, 12380, 1, false}, {0, 12390, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.IsClosed(c.a, c.b, c.track, 0, 100, false), c.closed) << c.a << "-" << c.b << " track " << c.track;
}

TEST_F(SpanClosures, AWindowHoldsTheOtherTrackByItsDirectionWithinItsInside) {
  SpanClosureTable t;
  t.AddWindow(Window(1, 0x20 | 0x40, 1000, 2000));
  EXPECT_TRUE(t.Windows().empty()) << "the other track's block works both ways";
  t.AddWindow(Window(1, 0x20, 1000, 2000));
  ASSERT_EQ(t.Windows().size(), 1u);
  // Touching the window's edge is not enough: 2000 to 2600 and 500 to 1000 stay open, while 500 to
  // 2600 overlaps 1000 to 2000 and is closed. A range of no length inside the window, 1999 to
  // 1999, counts too.
  struct Case {
    const char* what;
    int32_t track, t1, t2;
    bool against, closed;
  } cases[] = {
      {"against the usual direction on the other track", 2, 1500, 1600, true, true},
      {"in the usual direction", 2, 1500, 1600, false, false},
      {"the window's own track", 1, 1500, 1600, true, false},
      {"a range that begins as the window ends", 2, 2000, 2600, true, false},
      {"a range that ends as the window begins", 2, 500, 1000, true, false},
      {"a range around the window", 2, 500, 2600, true, true},
      {"the stations the other way round", 2, 1999, 1999, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.IsClosed(kB, kA, c.track, c.t1, c.t2, c.against), c.closed);
  }
  // The window's factual end counts when set; a station window adds none.
  t.ClearWindows();
  // The factual end of 1200 comes before the range from 1500, so the track is open although the
  // planned end is 2000.
  t.AddWindow(Window(1, 0x20, 1000, 2000, 1200));
  EXPECT_FALSE(t.IsClosed(kA, kB, 2, 1500, 1600, true));
  WarningRecord station = Window(1, 0, 1000, 2000);
  // A zero second station makes the record a station window, so the count stays at one.
  station.EsrTwo = 0;
  t.AddWindow(station);
  EXPECT_EQ(t.Windows().size(), 1u);
}

TEST_F(SpanClosures, TheFileSectionsReplaceTheGamesTables) {
  // Track 0 in the file closes track 1 as well, and the times asked play no part.
  ReadForecastFileSections("^ 12345\n12350,0\n@\n# 12350\n12345,0,0,3,5\n@\n");
  EXPECT_TRUE(ForecastSpanClosures().IsClosed(kB, kA, 1, 0, 0, false));
  EXPECT_EQ(ForecastDwellNorms().Stations().size(), 1u);
  ReadForecastFileSections("");
  EXPECT_FALSE(ForecastSpanClosures().IsClosed(kB, kA, 1, 0, 0, false));
  EXPECT_TRUE(ForecastDwellNorms().Stations().empty());
}

class DwellNorms : public SpanClosures {
 protected:
  static HemThread Train(int32_t number, int32_t pe = 5) {
    HemThread t;
    t.PeDBA = pe;
    t.ident.numberTrain = number;
    return t;
  }
};

TEST_F(DwellNorms, AStopIsPlannedForTrainsFromTheNormsPreviousStation) {
  // A norm gives the previous station, one that must come earlier, one that must come later, then
  // the minutes for freight and for passenger trains; 0 in the second or third place sets no
  // condition.
  ReadForecastFileSections(
      "# 12350\n"
      "12345,0,0,3,5\n"
      "12345,0,0,3\n"         // three commas: skipped
      "12360,12370,12380,1,2\n"
      "@\n"
      "# 12350\n"             // a second list of the station is never asked
      "12399,0,0,9,9\n"
      "@\n");
  // Both lists are stored, but only the first answers: a train from 12399 gets 0, not 9 minutes.
  ASSERT_EQ(ForecastDwellNorms().Stations().size(), 2u);
  EXPECT_EQ(ForecastDwellNorms().Stations()[0].norms.size(), 2u);
  const std::vector<int32_t> fromA{kA, kB, 12360};
  struct Case {
    const char* what;
    std::vector<int32_t> route;
    int32_t number, pe, seconds;
  } cases[] = {
      {"a passenger train from 12345", fromA, 50, 5, 300},
      {"a suburban train", fromA, 6001, 5, 300},
      {"a freight train", fromA, 2001, 5, 180},
      {"a passenger number without a unit", fromA, 50, -1, 180},
      {"the station first on the route", {kB, kA}, 50, 5, 0},
      {"from another station", {12399, kB}, 50, 5, 0},
      {"earlier and later where they stand", {12370, 12360, kB, 12380}, 2001, 5, 60},
      {"later missing", {12370, 12360, kB}, 2001, 5, 0},
      {"earlier after the station", {12360, kB, 12370, 12380}, 2001, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Minutes become seconds: a freight train from 12345 gets 3 * 60 = 180, passenger and suburban
    // trains 5 * 60 = 300. Number 50 without a unit falls back to the freight time.
    EXPECT_EQ(StopDuration(kB, Train(c.number, c.pe), c.route), c.seconds);
  }
  EXPECT_EQ(StopDuration(12360, Train(50), fromA), 0) << "a station without norms";
}

}  // namespace
