// The station way lists built from the graph's layout, their occupancy and
// regimes, and the way choice for stopping and passing trains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemStationLayout.h"
#include "Prd/StationWays.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

// The occupancy and choice tests list only kA. kB stays unlisted in WayChoice, so that class can
// use it as a station the lists don't know.
constexpr int32_t kA = 12340, kB = 12350, kC = 12360;
constexpr int32_t kT = 1725256800;
// The two masks differ only in the lowest bit, the one that makes a way main. Ways built from them
// carry all the other categories, so specialisation doesn't rule any of them out until a test
// narrows a mask.
constexpr uint8_t kOrdinary = 0xFE, kMain = 0xFF;

// Station and Way only append rows to the global tables. Nothing reaches the way lists until List
// runs, so a test has to add its rows first, then call List, and only then use Of.
class StationWayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(folder_.path().string());
    // The profile has no regime keys at the start, so a stored regime found by a test was written
    // by that test.
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    // The graph runs without the station model: the ways are not measured.
    HEM_global().programMode |= kGraphOnlyMode;
  }
  void Station(int32_t esr) {
    HemStationRow row;
    row.FirstESR = esr;
    HEM_global().stationRows.push_back(row);
  }
  void Way(int32_t esr, int32_t park, int32_t way, uint8_t flags) {
    HEM_global().trackRows.push_back({esr, park, way, flags});
  }
  // The layout is built once from all the rows, then each of its stations is added to the lists.
  void List() {
    const HemStationLayout layout = HemBuildStationLayout(HEM_global());
    for (const HemLayoutStation& s : layout.stations) ForecastStationWays().AddStation(HEM_global(), layout, s.esr);
  }
  // Call this only for a station that has been listed. The reference is to the stored entry
  // itself, so a length, mask or way changed through it affects the choices that follow.
  StationWays& Of(int32_t esr) {
    StationWays* s = ForecastStationWays().Find(esr);
    EXPECT_NE(s, nullptr) << esr;
    return *s;
  }
  // Park 0 and way 0 name no way and leave the choice open. The final 0 in the slot marks the stay
  // as real, not virtual.
  static WayRequest Request(int32_t from, int32_t to, int32_t park = 0, int32_t way = 0, uint16_t thread = 7) {
    return WayRequest{{from, to, thread, 0}, park, way};
  }
  static HemEvent AtWay(int32_t esr, int32_t park, int32_t way, int32_t moment = kT) {
    HemEvent e;
    e.Cat = ha_STOP;
    e.ESR = esr;
    e.Park = park;
    e.Waynum = way;
    e.Moment = moment;
    return e;
  }
  // The car count is what the length check works from: 10 cars need 145 m at 14.5 m each, which
  // fits a 300 m way.
  static HemThread Train(int32_t number, int32_t cars = 10) {
    HemThread t;
    t.PeDBA = 5;
    t.ident.numberTrain = number;
    t.ident.CondLen = cars;
    return t;
  }
  testsupport::TempFolder folder_{"stationways"};
  GameSlots game_;
};

TEST_F(StationWayTest, MissingCategoriesAreGivenToEveryWayAndListingTwiceKeepsOneEntry) {
  // A: two parks, passenger ways only in park 1, no main way anywhere.
  Station(kA);
  Way(kA, 1, 1, kWayPassenger | kWayDirection1);
  Way(kA, 1, 2, kWayFreight | kWayDirection2);
  Way(kA, 2, 3, kWayFreight);
  // B: no ways; C: its main way sorts last.
  Station(kB);
  Station(kC);
  Way(kC, 1, 1, kMain);
  Way(kC, 1, 2, kOrdinary);
  List();
  // Listing again must replace or keep the entries: three stations remain, and C still has two
  // ways.
  List();
  ASSERT_EQ(ForecastStationWays().Stations().size(), 3u);
  const StationWays& a = Of(kA);
  // Across both parks, A's ways carry passenger, freight and the two directions. The other four of
  // the eight categories are missing from the whole station, so they are introduced and set on
  // each way.
  EXPECT_EQ(a.introduced, uint32_t{kWayMain | kWayOutOfGauge | kWayExplosives | kWaySuburban});
  for (const StationWay& w : a.ways) EXPECT_TRUE(w.IsMain()) << w.way;
  EXPECT_EQ(a.Find(2, 3)->mask & kWayPassenger, 0) << "a category of the first park alone is not introduced";
  // With no ways at all, every category is missing, hence all eight bits.
  EXPECT_EQ(Of(kB).introduced, 0xFFu);
  EXPECT_TRUE(Of(kB).ways.empty());
  ASSERT_EQ(Of(kC).ways.size(), 2u);
  EXPECT_EQ(Of(kC).ways[0].way, 2) << "ordinary ways first";
  EXPECT_EQ(Of(kC).ways[1].length, 0u) << "not measured without the station model";
  EXPECT_EQ(ForecastStationWays().HighestPark(kA), 2);
  // A listed station without ways answers 1, while 0 is the answer for a station that isn't
  // listed.
  EXPECT_EQ(ForecastStationWays().HighestPark(kB), 1);
  EXPECT_EQ(ForecastStationWays().HighestPark(99999), 0);
  EXPECT_TRUE(ForecastStationWays().HasWay(kA, 2, 3));
  EXPECT_FALSE(ForecastStationWays().HasWay(kA, 1, 3));
}

TEST_F(StationWayTest, RegimesAreStoredWhenTheyChange) {
  Station(kA);
  Way(kA, 1, 1, kMain);
  List();
  StationWayLists& lists = ForecastStationWays();
  lists.SetRegime(kA, 2);
  char value[16] = "";
  ProfileReadString("планирование", "режимГлПутей_12340", "", value, sizeof value);
  EXPECT_STREQ(value, "2");
  // The same regime again writes nothing: a key removed by hand stays away.
  ProfileDeleteKey("планирование", "режимГлПутей_12340");
  lists.SetRegime(kA, 2);
  EXPECT_FALSE(ProfileHasValue("планирование", "режимГлПутей_12340"));
  // 1 differs from the current 2, so this call does write the key, and the listing after it has a
  // value to read back.
  lists.SetRegime(kA, 1);
  List();
  EXPECT_EQ(Of(kA).regime, 1u) << "a new listing reads the stored regime";
  // Regime 0 is stored as the absence of the key, so setting it removes the entry and does not
  // write "0".
  lists.SetRegime(kA, 0);
  EXPECT_FALSE(ProfileHasValue("планирование", "режимГлПутей_12340"));
  // 7 is not a regime and isn't taken; the station stays at 0.
  lists.SetRegime(kA, 7);
  EXPECT_EQ(Of(kA).regime, 0u);
}

TEST_F(StationWayTest, OccupancyIsKeptInOrderOfItsEndAndShortStaysAreDropped) {
  Station(kA);
  Way(kA, 1, 1, kOrdinary);
  List();
  StationWayLists& lists = ForecastStationWays();
  lists.AddOccupancy(Request(kT, kT + 4, 1, 1), kA);
  // The stays are added out of order. Sorted by end they are thread 2 (kT + 300), the virtual
  // thread 3 (kT + 400) and thread 1 (kT + 600).
  lists.AddOccupancy(Request(kT, kT + 600, 1, 1, 1), kA);
  lists.AddOccupancy(Request(kT, kT + 300, 1, 1, 2), kA);
  lists.AddOccupancy(Request(kT, kT + 900, 1, 9), kA);  // no such way
  lists.AddVirtualStop(AtWay(kA, 1, 1, kT + 100), kT + 400, 3);
  const std::vector<WayOccupancy>& o = Of(kA).Find(1, 1)->occupancy;
  ASSERT_EQ(o.size(), 3u) << "a stay of 4 s is not kept";
  EXPECT_EQ(qz::Value(o[0].thread), 2);
  EXPECT_EQ(qz::Value(o[1].thread), 3);
  EXPECT_EQ(qz::Value(o[1].isVirtual), 1);
  EXPECT_EQ(qz::Value(o[2].thread), 1);
  // The last argument is the thread asked about. Thread 1 stays until kT + 600, so it is found at
  // kT + 500 but not at kT + 601. Thread 3 has only a virtual stay, and the answer for it is false
  // even though threads 1 and 2 hold the way at kT.
  EXPECT_TRUE(lists.IsOccupiedAt(AtWay(kA, 1, 1, kT + 500), kT + 700, 1));
  EXPECT_FALSE(lists.IsOccupiedAt(AtWay(kA, 1, 1, kT + 601), kT + 700, 1));
  EXPECT_FALSE(lists.IsOccupiedAt(AtWay(kA, 1, 1, kT), kT + 700, 3)) << "a virtual stay is no real one";
  lists.RemoveVirtualStop(AtWay(kA, 1, 1));
  // The moment given is 4 s before the end of thread 2's stay, and the stay is still removed.
  // Together the two removals leave one of the three.
  lists.RemoveThread(2, kT + 296);
  EXPECT_EQ(Of(kA).Find(1, 1)->occupancy.size(), 1u);
  lists.ClearOccupancy();
  EXPECT_TRUE(Of(kA).Find(1, 1)->occupancy.empty());
}

TEST_F(StationWayTest, AFreeSlotIsTheAskedOneOnlyWhenTheWayIsFree) {
  const std::vector<WayOccupancy> taken{{100, 200, 1, 0}, {400, 500, 2, 0}};
  struct Case {
    const char* what;
    std::vector<WayOccupancy> list;
    int32_t from, to, dwell, answerFrom;
  } cases[] = {
      {"an empty list", {}, 100, 150, 50, 100},
      {"within a stay", taken, 150, 180, 30, 201},
      {"between the stays", taken, 250, 300, 50, 250},
      {"after the last stay", taken, 600, 650, 50, 600},
      {"into the next stay", taken, 350, 450, 100, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last second of a stay counts as taken, so the next start is its end plus one: 150 falls
    // in 100 to 200 and moves to 201. A request for 350 to 450 runs into the stay from 400 to 500
    // and moves past it to 501.
    const WayOccupancy s = WayOccupancy::FindFreeSlot(c.list, c.from, c.to, 9, 0, c.dwell);
    EXPECT_EQ(qz::Value(s.from), c.answerFrom);
    // Comparing the returned start with the asked one tells whether the way was free as asked.
    EXPECT_EQ(qz::Value(s.from) == c.from, c.answerFrom == c.from);
  }
  // 150 to 450 cuts the two stays to 150 to 200 and 400 to 450.
  const std::vector<WayOccupancy> both = OccupancyIntersect(taken, {{150, 450, 3, 0}});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(qz::Value(both[0].from), 150);
  EXPECT_EQ(qz::Value(both[1].to), 450);
  // Stays that touch are joined: 100 to 200 and 200 to 300 become 100 to 300, while 400 to 500
  // stays separate.
  const std::vector<WayOccupancy> joined = OccupancyMerge(taken, {{200, 300, 3, 0}});
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(qz::Value(joined[0].to), 300);
}

class WayChoice : public StationWayTest {
 protected:
  // Ways 1 and 2 ordinary (300 m), 3 and 5 main (1000 m).
  void SetUp() override {
    StationWayTest::SetUp();
    Station(kA);
    Way(kA, 1, 1, kOrdinary);
    Way(kA, 1, 2, kOrdinary);
    Way(kA, 1, 3, kMain);
    Way(kA, 1, 5, kMain);
    List();
    // Graph-only mode leaves each length at 0, so the lengths are set by hand, after List has
    // created the ways.
    for (StationWay& w : Of(kA).ways) w.length = w.IsMain() ? 1000 : 300;
  }
  // The default thread differs from the one in Request, so these stays belong to another train
  // than the one being placed.
  void Occupy(int32_t way, int32_t from, int32_t to, uint16_t thread = 99) {
    ForecastStationWays().AddOccupancy(Request(from, to, 1, way, thread), kA);
  }
  // The way a stopping train of 10 cars gets for [kT + from, kT + from + 300].
  WayRequest Stop(int32_t from, int32_t named = 0, int cars = 10, int32_t number = 2001) {
    // A named way is looked for in park 1; without one, both park and way are 0.
    WayRequest r = Request(kT + from, kT + from + 300, named ? 1 : 0, named);
    const HemThread t = Train(number, cars);
    // StopWay writes its answer into the request: the way chosen, and a slot that may start later
    // than asked.
    ForecastStationWays().StopWay(r, AtWay(kA, 0, 0), 300, &t, 1);
    return r;
  }
};

TEST_F(WayChoice, AStoppingTrainTakesAnOrdinaryWayWhenItIsAtMostAMinuteLate) {
  EXPECT_EQ(qz::Value(Stop(0).way), 1) << "the ordinary way of the direction's parity first";
  Occupy(1, kT, kT + 330);
  EXPECT_EQ(qz::Value(Stop(0).way), 2);
  // Way 1 is taken until kT + 330 and free from kT + 331. Way 2 is free from kT + 41, which is
  // within the minute, so the train waits for it.
  Occupy(2, kT - 100, kT + 40);
  // Both ordinary ways free 31 and 41 s late: the earlier, not a main way.
  const WayRequest late = Stop(0);
  EXPECT_EQ(qz::Value(late.way), 2);
  EXPECT_EQ(qz::Value(late.slot.from), kT + 41);
  // This moves way 2's first free second to kT + 201. Both ordinary ways are now over 60 s late,
  // and main way 3 is free at once.
  Occupy(2, kT + 40, kT + 200);
  EXPECT_EQ(qz::Value(Stop(0).way), 3) << "more than a minute late: regime 0 gives a main way";
}

TEST_F(WayChoice, RegimesKeepMainWaysFromStoppingTrainsButNotFromPassingOnes) {
  // Both ordinary ways are blocked well past the asked slot, so only the regime decides whether a
  // main way is given.
  Occupy(1, kT - 600, kT + 3600);
  Occupy(2, kT - 600, kT + 3600);
  ForecastStationWays().SetRegime(kA, 1);
  // Two main ways: one is given only while the other stays free.
  const int32_t first = Stop(0).way;
  EXPECT_TRUE(first == 3 || first == 5);
  Occupy(5, kT - 600, kT + 3600);
  const WayRequest third = Stop(0);
  EXPECT_NE(qz::Value(third.way), 3) << "3 would leave no main way free";
  // The train is not refused a time; its slot starts later than asked.
  EXPECT_NE(qz::Value(third.slot.from), kT);
  // With one main way it is never given.
  StationWays& a = Of(kA);
  // Main ways sort last, so this drops way 5 together with its occupancy and leaves 3 as the only
  // main way.
  a.ways.pop_back();
  EXPECT_NE(qz::Value(Stop(0).way), 3);

  ForecastStationWays().SetRegime(kA, 2);
  const WayRequest none = Stop(0);
  EXPECT_NE(qz::Value(none.way), 3) << "regime 2: no main way for a stopping train";
  WayRequest passing = Request(kT, kT + 5);
  const HemThread t = Train(2001);
  EXPECT_TRUE(ForecastStationWays().ThroughWay(passing, AtWay(kA, 0, 0), &t, 1));
  EXPECT_EQ(qz::Value(passing.way), 3) << "a passing train still gets the main way";
}

TEST_F(WayChoice, LengthNamedWaysAndSpecialisation) {
  // 30 cars are 435 m: too long for the ordinary ways, so a main way; a
  // passing train is not measured.
  EXPECT_EQ(qz::Value(Stop(0, 0, 30).way), 3);
  WayRequest passing = Request(kT, kT + 5);
  // 300 cars would need 4350 m, more than even the 1000 m main ways, so an answer here shows that
  // length is ignored for passing trains.
  const HemThread longTrain = Train(2001, 300);
  ASSERT_TRUE(ForecastStationWays().ThroughWay(passing, AtWay(kA, 0, 0), &longTrain, 1));
  EXPECT_EQ(qz::Value(passing.way), 3);
  // A named way is given even against its specialisation; a missing one
  // lets any suitable way be chosen.
  Of(kA).Find(1, 2)->mask = kWayMain | kWayFreight;
  // Train 50 is a passenger train and way 2 has just lost the passenger category, yet naming the
  // way overrides that.
  EXPECT_EQ(qz::Value(Stop(0, 2, 10, 50).way), 2);
  // There is no way 8, so the choice falls back to the ordinary order and gives way 1.
  EXPECT_EQ(qz::Value(Stop(0, 8, 10, 50).way), 1);
  // A passenger train is not put on a freight-only way.
  Of(kA).Find(1, 1)->mask = kWayFreight;
  // Neither ordinary way carries the passenger category now, which leaves only the main ways
  // suitable.
  EXPECT_NE(qz::Value(Stop(0, 0, 10, 50).way), 1);
  // No thread or a station not listed: no answer.
  WayRequest r = Request(kT, kT + 300);
  EXPECT_FALSE(ForecastStationWays().StopWay(r, AtWay(kA, 0, 0), 300, nullptr, 1));
  const HemThread t = Train(2001);
  EXPECT_FALSE(ForecastStationWays().StopWay(r, AtWay(kB, 0, 0), 300, &t, 1));
}

}  // namespace
