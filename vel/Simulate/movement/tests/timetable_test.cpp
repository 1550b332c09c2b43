// The timetable taken in from the normative graph's paths, and a timetable
// train kept at its station after it stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"
#include "movement/StoppingServices.h"
#include "movement/Timetable.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"

namespace {

constexpr int32_t kBerezino = 12340, kOzernaya = 12350, kThird = 12360;
constexpr int32_t kDay = 86400;
constexpr int32_t H(int32_t hours, int32_t minutes) { return hours * 3600 + minutes * 60; }

HemEvent At(uint32_t kind, int32_t station, time_t moment) {
  HemEvent e;
  e.Cat = kind;
  e.ESR = station;
  e.Moment = moment;
  return e;
}

// A path of the normative graph of the game in hand.
void AddPath(int32_t number, std::vector<HemEvent> events) {
  HemThread t;
  t.Init(static_cast<int32_t>(events.size()), 0, events.data());
  t.ident.numberTrain = number;
  ASSERT_GE(HEM_global().vNorm.Add(t), 0);
}

class TimetableTest : public ::testing::Test {
 protected:
  void SetUp() override { game_.Install(); }
  GameSlots game_;
};

TEST_F(TimetableTest, StopsComeFromTheArrivalsAndDeparturesOfEachPath) {
  // Train 5 stops at Березино on the game's second day, leaves, and ends
  // at Озёрная; it leaves a third station without a stop there.
  AddPath(5, {At(ha_STOP, kBerezino, kDay + H(10, 0)), At(ha_START, kBerezino, kDay + H(10, 5)),
              At(ha_START, kThird, kDay + H(10, 20)), At(ha_STOP, kOzernaya, kDay + H(10, 30))});
  AddPath(2001, {At(ha_STOP, kBerezino, H(9, 0)), At(ha_START, kBerezino, H(9, 30))});
  struct Case {
    const char* what;
    int32_t number, station;
    bool found;
    int32_t arrival, departure;
  } cases[] = {
      {"a stop, as seconds of the day", 5, kBerezino, true, H(10, 0), H(10, 5)},
      {"a departure without an arrival", 5, kThird, true, 0, H(10, 20)},
      {"an arrival without a departure", 5, kOzernaya, true, H(10, 30), 0},
      {"a station the path does not stop at", 5, 99999, false, -1, -1},
      {"a freight train has no timetable", 2001, kBerezino, false, -1, -1},
      {"a train without a path", 7, kBerezino, false, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t arrival = -1, departure = -1;
    EXPECT_EQ(TimetableLookup(c.number, c.station, arrival, departure), c.found) << c.what;
    EXPECT_EQ(arrival, c.arrival) << c.what;
    EXPECT_EQ(departure, c.departure) << c.what;
  }
  // A later path of a train already taken in changes nothing.
  AddPath(5, {At(ha_STOP, kBerezino, H(12, 0)), At(ha_START, kBerezino, H(12, 1))});
  int32_t arrival = 0, departure = 0;
  ASSERT_TRUE(TimetableLookup(5, kBerezino, arrival, departure));
  EXPECT_EQ(arrival, H(10, 0));
  EXPECT_EQ(departure, H(10, 5));
  EXPECT_EQ(Timetable::Instance().TrainCount(), 1u);
}

// Train 5 of the timetable (arrival 10:00, departure 10:05 at Березино)
// stands at Березино's IП.
class TimetableStopTest : public TrackFixture {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    AddPath(5, {At(ha_STOP, kBerezino, H(10, 0)), At(ha_START, kBerezino, H(10, 5))});
  }
  GameSlots game_;
};

TEST_F(TimetableStopTest, ATrainKeepsItsTimetabledDwellFromItsActualStop) {
  struct Case {
    const char* what;
    int32_t stopped, now;
    bool goesOn;
    int32_t departs;
  } cases[] = {
      {"ten minutes late: five minutes from the stop", H(10, 10), H(10, 11), false, H(10, 15)},
      {"early: at the timetabled departure", H(9, 50), H(9, 51), false, H(10, 5)},
      {"its dwell is over", H(10, 10), H(10, 15), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovementEventQueue::Instance().Clear();
    SimSecond() = c.now;
    recstore::PeRec pe = OnSection("IП", "1СП", "", 100, 20);
    pe.NOMER_PE = 5;
    pe.TIMEORIGSTOP = c.stopped;
    const DbAddr at = Create(pe);
    CPe unit(at);
    EXPECT_EQ(TimetableStopEnd(unit), c.goesOn);
    const std::vector<MovementEvent>& events = MovementEventQueue::Instance().Events();
    if (c.goesOn) {
      EXPECT_TRUE(events.empty());
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(qz::Value(events[0].type), 11) << "the end of the stop";
      EXPECT_EQ(qz::Value(events[0].second), c.departs);
    }
    RemoveUnitFromModel(unit, 0, true);
  }
}

// The exit signal counts as closed for a timetable train until the train
// graph has its arrival at the signal's station: train 5 stands on 3П
// heading east, the exit signal Н3 at the track's end; its executed path
// (the unit's thread with its index) says whether it has arrived.
class TimetableSignalTest : public TimetableStopTest {
 protected:
  static constexpr const char* kIndex = "1234-001-0005";
  DbAddr Train(int32_t number) {
    recstore::PeRec pe = OnSection("3П", "3СП", "", 400, 20);
    pe.NOMER_PE = number;
    std::strcpy(pe.INDEX_PE, kIndex);
    return Create(pe);
  }
  // The unit's executed thread: `fact` events done, then `forecast` more.
  static void Executed(DbAddr unit, const char* index, std::vector<HemEvent> events, int32_t forecast = 0) {
    HemThread t;
    t.Init(static_cast<int32_t>(events.size()) - forecast, forecast, events.data());
    t.ident.numberTrain = 5;
    std::strncpy(t.ident.index, index, sizeof t.ident.index - 1);
    t.PeDBA = static_cast<int32_t>(unit);
    ASSERT_GE(HEM_global().vReal.Add(t), 0);
  }
};

TEST_F(TimetableSignalTest, TheTrainStopsAtTheExitSignalUntilItHasArrived) {
  HemEvent forecastStop = At(ha_STOP, kBerezino, H(10, 0));
  forecastStop.Ops |= TE_TEMP;
  const HemEvent entered = At(ha_ENTER, kBerezino, H(9, 58));
  struct Case {
    const char* what;
    int32_t number;
    const char* signal;
    bool path;
    const char* index;
    std::vector<HemEvent> events;
    int32_t forecast;
    bool stops;
  } cases[] = {
      {"entered, not arrived", 5, "Н3", true, kIndex, {entered}, 0, true},
      {"a path without events", 5, "Н3", true, kIndex, {}, 0, true},
      {"arrived", 5, "Н3", true, kIndex, {entered, At(ha_STOP, kBerezino, H(10, 0))}, 0, false},
      {"formed there", 5, "Н3", true, kIndex, {At(ha_FORMED, kBerezino, H(9, 0))}, 0, false},
      {"arrived at another station", 5, "Н3", true, kIndex, {At(ha_STOP, kOzernaya, H(9, 0))}, 0, true},
      {"the arrival only forecast", 5, "Н3", true, kIndex, {entered, forecastStop}, 1, true},
      {"the arrival marked temporary", 5, "Н3", true, kIndex, {entered, forecastStop}, 0, true},
      {"the unit's path has another index", 5, "Н3", true, "1234-001-0099", {entered}, 0, false},
      {"the unit has no path", 5, "Н3", false, kIndex, {}, 0, false},
      {"a train the timetable has no stop for", 7, "Н3", true, kIndex, {entered}, 0, false},
      {"a freight train", 2001, "Н3", true, kIndex, {entered}, 0, false},
      {"the entry signal Ч, on its approach section", 5, "Ч", true, kIndex, {entered}, 0, false},
      {"Н1, on IП that its number board owns", 5, "Н1", true, kIndex, {entered}, 0, false},
      {"the shunting signal М1", 5, "М1", true, kIndex, {entered}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HEM_global().vReal.Clear(true);
    const DbAddr at = Train(c.number);
    if (c.path) {
      ASSERT_NO_FATAL_FAILURE(Executed(at, c.index, c.events, c.forecast));
    }
    EXPECT_EQ(StopsHereByTimetable(CPe(at), A(c.signal)), c.stops);
    CPe unit(at);
    RemoveUnitFromModel(unit, 0, true);
  }
}

// The restriction profile takes the open exit signal as closed while the
// train has to stop there, and as open once it has arrived.
TEST_F(TimetableSignalTest, TheProfileEndsAtTheOpenExitSignalUntilTheArrival) {
  Live("Н3") = 1;
  const DbAddr at = Train(5);
  CPe unit(at);
  RestrictionProfile profile;
  ASSERT_NO_FATAL_FAILURE(Executed(at, kIndex, {At(ha_ENTER, kBerezino, H(9, 58))}));
  RebuildRestrictionProfile(unit, profile);
  EXPECT_EQ(qz::Value(profile.blocks.blocks[0].aspect), 0) << "closed for the train";

  HEM_global().vReal.Clear(true);
  ASSERT_NO_FATAL_FAILURE(Executed(at, kIndex, {At(ha_STOP, kBerezino, H(10, 0))}));
  RebuildRestrictionProfile(unit, profile);
  EXPECT_EQ(qz::Value(profile.blocks.blocks[0].signal), A("Н3"));
  EXPECT_NE(qz::Value(profile.blocks.blocks[0].aspect), 0) << "open once it has arrived";
}

}  // namespace
