// Station stops: which trains take their stop from the normative graph, the
// stop found there, and the departure time of a train after its stop.
#include "Hem/HemGlobal.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Packed.h"
#include "spy_support.h"

namespace {

TEST(SpyDeparture, ADepartureIsDatedBackToTheEndOfTheStopButNoMoreThanTwoMinutes) {
  constexpr int32_t kArrival = 36000;  // 10:00:00
  struct Case {
    int32_t now, departure;
  } cases[] = {
      {kArrival + 1200, kArrival + 1080},  // 10:20:00 -> 10:18:00
      {kArrival + 360, kArrival + 300},    // 10:06:00 -> 10:05:00
      {kArrival + 240, kArrival + 240},    // 10:04:00 -> now
      {kArrival + 300, kArrival + 300},    // the stop ends now
      {kArrival + 420, kArrival + 300},    // exactly two minutes after its end
      {kArrival + 421, kArrival + 301},
  };
  for (const Case& c : cases) EXPECT_EQ(SpyDepartureTime(kArrival, 300, c.now), c.departure) << c.now;
}

TEST(SpyDeparture, OnlyTheNormativeNumberRangesHaveNormativeStops) {
  for (const int32_t n : {1, 999, 6001, 6500, 6999}) EXPECT_TRUE(SpyHasNormativeStops(n)) << n;
  for (const int32_t n : {0, -5, 1000, 1500, 6000, 7000}) EXPECT_FALSE(SpyHasNormativeStops(n)) << n;
}

// A span track's parity is bit 7 of its approach's STAGE_END (set: even).
// Only a span of several tracks has a wrong one; an unknown movement
// parity is never wrong.
TEST(SpyWrongWay, AMovementAgainstTheTracksParityIsWrongOnlyOnASpanOfSeveralTracks) {
  struct Case {
    int tracks, parity;
    uint8_t stageEnd;
    bool wrong;
  } cases[] = {
      {2, 2, 0x80, true},  {2, 1, 0x00, true},  {2, 1, 0x80, false}, {2, 2, 0x00, false},
      {2, 2, 0x81, true},  {2, 1, 0x7F, true},  {2, 0, 0x80, false}, {2, 0, 0x00, false},
      {1, 2, 0x80, false}, {1, 1, 0x00, false}, {0, 2, 0x80, false}, {3, 1, 0x01, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpyWrongWay(c.tracks, c.parity, c.stageEnd), c.wrong)
        << c.tracks << " tracks, parity " << c.parity << ", STAGE_END " << int{c.stageEnd};
}

using NormativeStopTest = SpyGameTest;

HemEvent Event(uint32_t cat, time_t moment, int32_t esr) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = esr;
  return e;
}

void AddNormative(int32_t number, std::vector<HemEvent> events) {
  HemThread t;
  t.Init(static_cast<int32_t>(events.size()), 0, events.data());
  t.ident.numberTrain = number;
  ASSERT_GE(HEM_global().vNorm.Add(t), 0);
}

TEST_F(NormativeStopTest, TheStopIsTheNormativeThreadsStopFollowedByAStartAtTheStation) {
  AddNormative(6500, {Event(ha_ENTER, kTen - 60, 12340), Event(ha_STOP, kTen, 12340),
                      Event(ha_START, kTen + 300, 12340)});
  AddNormative(1500, {Event(ha_STOP, kTen, 12340), Event(ha_START, kTen + 300, 12340)});
  AddNormative(6501, {Event(ha_START, kTen, 12340), Event(ha_STOP, kTen + 300, 12340)});
  AddNormative(6502, {Event(ha_STOP, kTen, 12340), Event(ha_START, kTen + 300, 12350)});
  int32_t start = -1, duration = -1;
  ASSERT_TRUE(SpyNormativeStop(6500, 12340, start, duration));
  EXPECT_EQ(start, kTen + 300);
  EXPECT_EQ(duration, 300);
  EXPECT_FALSE(SpyNormativeStop(6500, 12350, start, duration));
  EXPECT_FALSE(SpyNormativeStop(1500, 12340, start, duration));
  EXPECT_FALSE(SpyNormativeStop(6501, 12340, start, duration));
  EXPECT_FALSE(SpyNormativeStop(6502, 12340, start, duration));
  EXPECT_FALSE(SpyNormativeStop(6503, 12340, start, duration));
}


// A station track of the test's station with a number board, and the
// train that comes onto it from the span.
class SpyStationTrackTest : public SpyGameTest {
 protected:
  void SetUp() override {
    SpyGameTest::SetUp();
    Process();
    board_ = Element("№3", 11, 0, 2);
    track_ = Element("3П'3", 3, 1, 3);
    approach_ = Element("Ч1П'2", 1, 1, 4);
    exit_ = Element("1СП", 3, 1, 5);
    Member(board_, track_);
  }
  static void Member(recstore::DbAddr owner, recstore::DbAddr member) {
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::SLAVE_SET, owner), recstore::kOk);
    ASSERT_EQ(recstore::SetCurrentRecord(member), recstore::kOk);
    ASSERT_EQ(recstore::Connect(recstore::SLAVE_SET), recstore::kOk);
  }
  recstore::DbAddr Train(int32_t number, int kind) {
    return PlaceUnit({.number = number, .kind = kind, .on = track_});
  }
  recstore::DbAddr board_ = 0, track_ = 0, approach_ = 0, exit_ = 0;
};

TEST_F(SpyStationTrackTest, AStationTrackIsABoardSectionWithANumberAfterItsApostrophe) {
  const recstore::DbAddr noNumber = Element("4П'0", 3, 1, 6), plain = Element("5П", 3, 1, 7),
                         onSpan = Element("Ч'2", 1, 1, 8), noBoard = Element("6П'6", 3, 1, 9);
  for (const recstore::DbAddr s : {noNumber, plain, onSpan}) Member(board_, s);
  EXPECT_TRUE(SpyIsNumberedTrack(track_));
  for (const recstore::DbAddr s : {noNumber, plain, onSpan, noBoard, approach_, recstore::DbAddr(0)})
    EXPECT_FALSE(SpyIsNumberedTrack(s)) << s;
  EXPECT_TRUE(SpyIsBoardSection(plain));
  EXPECT_FALSE(SpyIsBoardSection(noBoard));
}

// A train from the span stops on the station track at 10:00:00 (the
// track is no neighbour of the approach here: a stop); the normative
// graph has a stop of 300 s for trains 6500 and 1500. When the train moves
// off the track, its departure is dated back to the end of the normative
// stop, but no more than two minutes; a train numbered 1500 never takes a
// normative stop and departs now.
TEST_F(SpyStationTrackTest, ADepartureAfterAStopIsDatedBackByTheNormativeStop) {
  AddNormative(6500, {Event(ha_STOP, kTen, 12340), Event(ha_START, kTen + 300, 12340)});
  AddNormative(1500, {Event(ha_STOP, kTen, 12340), Event(ha_START, kTen + 300, 12340)});
  struct Case {
    int32_t number, moves, departure;
  } cases[] = {{6500, kTen + 1200, kTen + 1080},
               {6500, kTen + 360, kTen + 300},
               {6500, kTen + 240, kTen + 240},
               {1500, kTen + 1200, kTen + 1200}};
  for (const Case& c : cases) {
    GameClock::Instance().Set(kTen, 0);
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(Train(c.number, 0)));
    u.Edit().ARRIVAL_PE = 1;  // entered from the span
    bool stops = false;
    EXPECT_EQ(SpyTrackArrival(approach_, track_, u, stops), 1) << c.number;
    EXPECT_TRUE(stops);
    EXPECT_EQ(u.Image().ARRIVAL_PE, 0);
    EXPECT_EQ(qz::Value(u.Image().TIMEG_PE), kTen);

    GameClock::Instance().Set(c.moves, 0);
    SpyTrackDeparture(track_, exit_, u, false);
    SpyUnitRecord stored;
    ASSERT_TRUE(stored.Read(u.Address()));
    EXPECT_EQ(stored.Image().DEPARTURE_PE, 1) << c.number << " " << c.moves;
    EXPECT_EQ(qz::Value(stored.Image().DEPARTURE_WAY_PE), track_);
    EXPECT_EQ(qz::Value(stored.Image().TIMEH_PE), c.departure) << c.number << " " << c.moves - kTen;
  }
}

// The entry from the span is recorded with the neighbouring station; a unit
// that is not a train is not reported nor kept pending.
TEST_F(SpyStationTrackTest, AnEntryFromTheSpanIsPendingUntilTheTrainReachesItsTrack) {
  for (const int kind : {0, 1}) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(Train(2, kind)));
    bool stops = false;
    EXPECT_EQ(SpyTrackArrival(approach_, exit_, u, stops), 1) << kind;
    EXPECT_EQ(u.Image().ARRIVAL_PE, 1);
    EXPECT_EQ(SpyTrackArrival(exit_, track_, u, stops), kind == 0 ? 1 : 0) << kind;
    EXPECT_EQ(u.Image().ARRIVAL_PE, 0);
    EXPECT_EQ(qz::Value(u.Image().ARRIVAL_WAY_PE), kind == 0 ? 0u : track_);
  }
}

}  // namespace
