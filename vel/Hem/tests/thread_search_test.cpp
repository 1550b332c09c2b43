// The searches over a thread's events that the train dialogs use, and the
// record predicates.
#include <vector>

#include "Hem/HemThreadSearch.h"
#include "hem_support.h"
#include "qzlib/Packed.h"

namespace {

class ThreadSearchTest : public HemGameTest {
 protected:
  // `park` goes in as Event's fourth argument, which for a move is the next station instead, as in
  // At(ha_MOVE, 100, kA, kB).
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr, int32_t park = 0, int32_t way = 0) {
    HemEvent e = Event(cat, moment, esr, park);
    e.Waynum = way;
    return e;
  }
};

constexpr int32_t kA = 12340, kB = 12350;

TEST_F(ThreadSearchTest, StationRunNeedsTwoEventsAndSkipsLoneOnes) {
  std::vector<HemEvent> e = {
      At(ha_STOP, 100, kA),      // lone station event at A: no run
      At(ha_MOVE, 110, kA),  // a line event between
      At(ha_STOP, 200, kB),
      At(ha_START, 260, kB),
      At(ha_STOP, 400, kA),
      At(ha_STOP, 410, kA),
      At(ha_START, 500, kA),
  };
  HemThread t = Thread(e.data(), int32_t(e.size()));
  int32_t first = -1, last = -1;
  // The stop at index 0 is cut off by the move at index 1, although that move also carries kA. The
  // search goes on past it to the run at 4 to 6.
  ASSERT_TRUE(FindStationRun(t, kA, first, last));
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 6);
  ASSERT_TRUE(FindStationRun(t, kB, first, last));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);

  std::vector<HemEvent> lone = {At(ha_STOP, 100, kA)};
  HemThread one = Thread(lone.data(), 1);
  // The -7 marks the outputs, to show that a failed search leaves them untouched.
  first = last = -7;
  EXPECT_FALSE(FindStationRun(one, kA, first, last)) << "a one-event station run is no run";
  EXPECT_EQ(first, -7);
  EXPECT_FALSE(FindStationRun(t, 99999, first, last));
}

TEST_F(ThreadSearchTest, StayEndFollowsParkAndWayWithinTheRun) {
  std::vector<HemEvent> e = {
      At(ha_STOP, 100, kA, 1, 3),
      At(ha_STOP, 110, kA, 1, 3),
      At(ha_START, 200, kA, 1, 3),
      At(ha_STOP, 300, kB, 2, 5),
      At(ha_START, 360, kB, 2, 6),
  };
  HemThread t = Thread(e.data(), int32_t(e.size()));
  int32_t end = -1;
  // Indexes 0 to 2 share station, park 1 and way 3, so they form one stay ending at 2. Indexes 3
  // and 4 share station and park, but the way changes from 5 to 6, so neither has a partner.
  EXPECT_TRUE(FindStayEnd(t, 0, end));
  EXPECT_EQ(end, 2);
  EXPECT_TRUE(FindStayEnd(t, 1, end)) << "the stretch starts at the run's first matching event";
  EXPECT_EQ(end, 2);

  struct Case {
    int32_t index;
    const char* why;
  };
  for (const Case& c : {Case{3, "a lone end: way 5, then way 6"}, Case{4, "the last event of its stay"},
                         Case{-1, "before the events"}, Case{5, "past the events"}}) {
    // On failure `end` is overwritten with the index asked for, even one out of range such as -1
    // or 5. FindStationRun differs: it leaves its outputs alone.
    end = -9;
    EXPECT_FALSE(FindStayEnd(t, c.index, end)) << c.why;
    EXPECT_EQ(end, c.index) << c.why;
  }
  // The stay's own last event has no other end.
  end = -9;
  EXPECT_FALSE(FindStayEnd(t, 2, end));
  EXPECT_EQ(end, 2);
}

TEST_F(ThreadSearchTest, StayEndRefusesLineEventsAndStationsWithoutRun) {
  // Index 0 is refused as a line event, index 1 because a single station event makes no run.
  std::vector<HemEvent> e = {At(ha_MOVE, 100, kA, kB), At(ha_STOP, 200, kB, 1, 1)};
  HemThread t = Thread(e.data(), int32_t(e.size()));
  for (int32_t i : {0, 1}) {
    int32_t end = -9;
    EXPECT_FALSE(FindStayEnd(t, i, end)) << i;
    EXPECT_EQ(end, i);
  }
}

TEST_F(ThreadSearchTest, StopListHoldsStaysLongerThanAMinuteOnce) {
  struct Case {
    time_t stay;
    bool listed;
  };
  // The limit is strict: 60 s is not listed, 61 s is. The stay counts from the first stop at 1000;
  // counted from the second at 1001, the 61 s case would be only 60 s and drop out.
  for (const Case& c : {Case{59, false}, Case{60, false}, Case{61, true}, Case{600, true}}) {
    std::vector<HemEvent> e = {
        At(ha_STOP, 1000, kA),
        At(ha_STOP, 1001, kA),  // a second stop in the same stay
        At(ha_START, 1000 + c.stay, kA),
        At(ha_MOVE, 1100 + c.stay, kA, kB),
    };
    HemThread t = Thread(e.data(), int32_t(e.size()));
    const std::vector<int32_t> want = c.listed ? std::vector<int32_t>{kA} : std::vector<int32_t>{};
    EXPECT_EQ(StopStationsOfThread(t), want) << c.stay << " s";
  }
  // Two stays at two stations, and a formation.
  std::vector<HemEvent> e = {
      At(ha_FORMED, 0, kB), At(ha_START, 120, kB), At(ha_MOVE, 130, kB, kA),
      At(ha_STOP, 500, kA), At(ha_START, 700, kA),
  };
  HemThread t = Thread(e.data(), int32_t(e.size()));
  // The list follows the order of travel, not the station numbers: kB stays 120 s from its
  // formation, then kA 200 s.
  EXPECT_EQ(StopStationsOfThread(t), (std::vector<int32_t>{kB, kA}));
  EXPECT_TRUE(StopStationsOfThread(HEM_global(), 4321).empty()) << "no thread of that id";
}

TEST_F(ThreadSearchTest, RecordPredicatesAtTheirBounds) {
  struct Address {
    int32_t value;
    bool valid;
  };
  // The valid range runs from 1 to 0x0FFFFFFF, both included. ThreadHasUnit must give the same
  // answer for the address stored in PeDBA.
  for (const Address& a : {Address{0x0FFFFFFF, true}, Address{1, true}, Address{0, false},
                           Address{0x10000000, false}, Address{-1, false}}) {
    EXPECT_EQ(IsValidUnitAddress(a.value), a.valid) << std::hex << a.value;
    HemThread t;
    t.PeDBA = a.value;
    EXPECT_EQ(ThreadHasUnit(t), a.valid) << std::hex << a.value;
  }
  struct Kind {
    uint32_t cat;
    bool station, line;
  };
  // 0x1F and 0x20 are the two sides of the border between line and station categories. Category 0
  // belongs to neither and marks an empty event.
  for (const Kind& k : {Kind{0, false, false}, Kind{ha_STOP, true, false}, Kind{ha_MOVE, false, true},
                        Kind{0x20, true, false}, Kind{0x1F, false, true}}) {
    HemEvent e = At(k.cat, 0, kA);
    EXPECT_EQ(IsStationEventAt(e, kA), qz::Value(k.station)) << k.cat;
    EXPECT_FALSE(IsStationEventAt(e, kB)) << "another station, " << k.cat;
    EXPECT_EQ(IsLineEvent(e), k.line) << k.cat;
    EXPECT_EQ(IsEmptyEvent(e), k.cat == 0) << k.cat;
  }
}

}  // namespace
