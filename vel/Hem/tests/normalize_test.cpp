// A thread's event run: slots, chronology, implied stops and the clean-up
// of its fact events; predicates and texts of events.
#include <algorithm>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemSums.h"
#include "hem_support.h"
#include "qzlib/Packed.h"

namespace {

// Holds the one thread a test works on by its index in vReal. T() looks it up again on each call,
// so the helpers keep no reference while the vector or its reserve grows.
class NormalizeTest : public HemGameTest {
 protected:
  // A thread of vReal with `reserve` spare slots.
  HemThread& Fresh(int32_t reserve, int32_t pe = 1234) {
    HemThread t;
    t.PeDBA = pe;
    // A later call of Fresh within the same test adds another thread and moves index_ to it; T(),
    // Add, Kinds and Normalized then all speak of the newest thread.
    index_ = HEM_global().vReal.Add(t);
    HEM_global().vReal.EnsureEventReserve(index_, reserve);
    return *HEM_global().vReal.At(index_);
  }
  HemThread& T() { return *HEM_global().vReal.At(index_); }
  // An event at a way and with marks.
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr, int32_t park, int32_t way = 0, int32_t ops = 0) {
    HemEvent e = Event(cat, moment, esr, park);
    e.Waynum = way;
    e.Ops = ops;
    return e;
  }
  // Appends the run to a fresh thread without spare slots and normalizes it
  // once.
  void Normalized(const std::vector<HemEvent>& run) {
    // The reserve is exactly the length of the run, so appending uses up every slot and the
    // normalization starts with none to spare.
    Fresh(static_cast<int32_t>(run.size()));
    for (const HemEvent& e : run) HemAppendFactEvent(T(), e);
    // A failed assertion here leaves only this helper; the calling test still goes on to its own
    // checks.
    ASSERT_EQ(T().reserv, 0);
    int32_t stop = -1;
    // With nullptr for the event nothing is added: the pass only normalizes what already stands in
    // the thread.
    HemNormalize(T(), nullptr, stop, 1000);
  }
  bool Add(const HemEvent& e, time_t now = 0) {
    // The index that HemNormalize may write back is dropped, as callers of Add look only at the
    // thread afterwards.
    int32_t p = -1;
    return HemNormalize(T(), &e, p, now);
  }
  // Gives the kinds in the order of the run, so that one comparison checks which events are left
  // and their sequence.
  std::vector<uint32_t> Kinds() {
    std::vector<uint32_t> out;
    for (const HemEvent& e : HEM_global().vReal.Events(index_)) out.push_back(e.Cat);
    return out;
  }
  int32_t index_ = -1;
};

TEST_F(NormalizeTest, EarlierFactEventMarksBadChronologyButInformationDoesNot) {
  // The second event is 10 seconds earlier than the first, 990 against 1000. For a move that sets
  // TF_BADCHRONO; the two information kinds may carry an earlier moment without it.
  struct Case {
    uint32_t second;
    bool bad;
  } cases[] = {{ha_MOVE, true}, {ha_SPANSTOP_INFO, false}, {ha_WIND_INFO, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    // A new thread for each case, since a flag set by one case would otherwise still stand in the
    // next.
    Fresh(2);
    Add(Event(ha_MOVE, 1000, 100, 200));
    Add(Event(c.second, 990, 100, 200));
    EXPECT_EQ((T().flags_data & TF_BADCHRONO) != 0, c.bad);
  }
}

TEST_F(NormalizeTest, SpansMeetingAtAStationImplyAStopAndAStart) {
  // The implied stop and start come as a pair or not at all: with two spare slots both are made,
  // with one neither is, not even the stop alone.
  for (int32_t spare : {2, 1}) {
    SCOPED_TRACE(spare);
    // Spans 8-9 and 1-2 share no station, so nothing is implied between them, while 1-2 and 2-3
    // meet at station 2.
    Fresh(3);
    // An earlier span, so that the pair of spans is not all the thread has.
    Add(Event(ha_MOVE, 0, 8, 9));
    Add(Event(ha_MOVE, 0, 1, 2));
    // The reserve left once the last span is in.
    HEM_global().vReal.GrowEventReserve(index_, spare + 1 - T().reserv);
    // The last move takes one slot itself, so the reserve was first brought to spare + 1. The gap
    // from 0 to 300 is then split in thirds: the stop at 100, the start at 200.
    Add(Event(ha_MOVE, 300, 2, 3));
    bool stop = false, start = false;
    for (const HemEvent& e : HEM_global().vReal.Events(index_)) {
      // Park is -1 because two span events tell the station but not the park where the unit stood.
      if (e.Cat == ha_STOP && e.ESR == 2 && e.Moment == 100 && e.Park == -1) stop = true;
      if (e.Cat == ha_START && e.ESR == 2 && e.Moment == 200) start = true;
    }
    EXPECT_EQ(stop, spare == 2);
    EXPECT_EQ(start, spare == 2);
    // Holds in both cases: the implied events must never take more slots than the thread has.
    EXPECT_GE(T().reserv, 0);
  }
}

TEST_F(NormalizeTest, SpanStopShorterThanAMinuteIsRemoved) {
  // The limit is inclusive: 1000 to 1059 is 59 seconds and the stop goes, 1000 to 1060 is a full
  // minute and it stays.
  struct Case {
    time_t length;
    bool kept;
  } cases[] = {{59, false}, {60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Six slots for five events leave one spare, and the run goes in through Add, so it is
    // normalized after each event and not once at the end.
    Fresh(6);
    Add(Event(ha_MOVE, 900, 1, 2));
    // A span stop is laid down as three events in a row: the stop, its end and an information
    // event whose moment is 0.
    Add(Event(ha_SPANSTOP, 1000, 1, 2));
    Add(Event(ha_SPANSTOP_END, 1000 + c.length, 1, 2));
    Add(Event(ha_SPANSTOP_INFO, 0, 0));
    Add(Event(ha_MOVE, 1200, 1, 2));
    const auto k = Kinds();
    const bool hasStop = std::find(k.begin(), k.end(), uint32_t(ha_SPANSTOP)) != k.end();
    EXPECT_EQ(hasStop, c.kept);
  }
}

// The clean-up walk on a run of fact events laid down as they are (no
// spare slot, so no implied stop comes between them), each case one rule.
TEST_F(NormalizeTest, CleanUpRulesFoldTheRunOfEvents) {
  // `run` is what is appended and `kinds` what must be left after one normalization. The rule's
  // number and text only label a failure.
  struct Case {
    const char* rule;
    std::vector<HemEvent> run;
    std::vector<uint32_t> kinds;
    int32_t through;  // the pass that the rule leaves, when it makes one: its index
    time_t throughAt;
    int32_t throughEsr;
  };
  // In rule 10 the entering at 100 and the leaving at 200 become one pass at 150, halfway, at
  // station 20, which both spans share. In rule 8 the stop's way decides: on the pass's own way
  // the pass goes and a start appears after the stop, on another way the pass just goes. Rule 11
  // needs a fact event after the leaving, or both events stay.
  const Case cases[] = {
      {"5: left a station and entered the next: the station events alone",
       {At(ha_STOP, 0, 10, 1, 1), At(ha_LEAVE, 100, 10, 20), At(ha_ENTER, 200, 10, 20), At(ha_STOP, 300, 20, 1, 1)},
       {ha_STOP, ha_STOP}, -1, 0, 0},
      {"8: provisional pass, then the stop on the same way",
       {At(ha_MOVE, 0, 1, 2), At(ha_THROUGH, 100, 2, 1, 1, TE_TEMP), At(ha_STOP, 150, 2, 1, 1), At(ha_MOVE, 400, 2, 3)},
       {ha_MOVE, ha_STOP, ha_START, ha_MOVE}, -1, 0, 0},
      {"8: provisional pass, then the stop on another way",
       {At(ha_MOVE, 0, 1, 2), At(ha_THROUGH, 100, 2, 1, 1, TE_TEMP), At(ha_STOP, 150, 2, 1, 2), At(ha_MOVE, 400, 2, 3)},
       {ha_MOVE, ha_STOP, ha_MOVE}, -1, 0, 0},
      {"10: entered one span and left the next: a pass between them",
       {At(ha_MOVE, 0, 10, 20), At(ha_ENTER, 100, 10, 20), At(ha_LEAVE, 200, 20, 30), At(ha_MOVE, 300, 20, 30)},
       {ha_MOVE, ha_THROUGH, ha_MOVE}, 1, 150, 20},
      {"11: entered and left the same span before the end",
       {At(ha_MOVE, 0, 10, 20), At(ha_ENTER, 100, 10, 20), At(ha_LEAVE, 200, 20, 10), At(ha_MOVE, 300, 10, 20)},
       {ha_MOVE, ha_MOVE}, -1, 0, 0},
      {"11: not when the leaving is the last fact event",
       {At(ha_MOVE, 0, 10, 20), At(ha_ENTER, 100, 10, 20), At(ha_LEAVE, 200, 10, 20)},
       {ha_MOVE, ha_ENTER, ha_LEAVE}, -1, 0, 0},
      {"18: left a span away from the start: a pass at the span's station",
       {At(ha_START, 0, 10, 1, 1), At(ha_LEAVE, 300, 20, 30), At(ha_MOVE, 400, 20, 30)},
       {ha_START, ha_THROUGH, ha_MOVE}, 1, 200, 20},
      {"25: a span stop reported again at its place is one stop",
       {At(ha_MOVE, 0, 1, 2, 700), At(ha_SPANSEMASTOP, 100, 1, 2, 700), At(ha_SPANSTOP_END, 200, 1, 2, 700),
        Event(ha_SPANSTOP_INFO, 0, 0), At(ha_SPANSEMASTOP, 210, 1, 2, 700), At(ha_SPANSTOP_END, 400, 1, 2, 700),
        Event(ha_SPANSTOP_INFO, 0, 0)},
       {ha_MOVE, ha_SPANSEMASTOP, ha_SPANSTOP_END, ha_SPANSTOP_INFO}, -1, 0, 0},
      {"25: not at another place",
       {At(ha_MOVE, 0, 1, 2, 700), At(ha_SPANSEMASTOP, 100, 1, 2, 700), At(ha_SPANSTOP_END, 200, 1, 2, 700),
        Event(ha_SPANSTOP_INFO, 0, 0), At(ha_SPANSEMASTOP, 210, 1, 2, 900), At(ha_SPANSTOP_END, 400, 1, 2, 900),
        Event(ha_SPANSTOP_INFO, 0, 0)},
       {ha_MOVE, ha_SPANSEMASTOP, ha_SPANSTOP_END, ha_SPANSTOP_INFO, ha_SPANSEMASTOP, ha_SPANSTOP_END,
        ha_SPANSTOP_INFO},
       -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each case gets its own thread, so the slots counted at the end belong to this run alone.
    Normalized(c.run);
    EXPECT_EQ(Kinds(), c.kinds);
    // A mismatch of the kinds above does not end the test, so the index is checked against the
    // actual length before it is used; -1 means that the case expects no made pass.
    if (c.through >= 0 && static_cast<size_t>(c.through) < Kinds().size()) {
      const HemEvent pass = HEM_global().vReal.Events(index_)[static_cast<size_t>(c.through)];
      EXPECT_EQ(pass.Moment, c.throughAt);
      EXPECT_EQ(pass.ESR, c.throughEsr);
      // A pass made from span events has a station but no known park.
      EXPECT_EQ(pass.Park, -1);
    }
    // Folding moves slots from fact to reserv and loses none. In rule 5 four events become two, so
    // two slots must be spare.
    EXPECT_EQ(T().fact + T().reserv, static_cast<int32_t>(c.run.size())) << "slots given back to the thread's reserve";
  }
}

// Normalizing is settled in one go: what a restore normalizes and saves
// reads back and normalizes to the same events, also when the clean-up
// folds the first events into a provisional pass.
TEST_F(NormalizeTest, ANormalizedThreadStaysAsItIsWhenNormalizedAgain) {
  // Both runs open with provisional events, marked TE_TEMP. That mark must be settled in the first
  // normalization, or the second one could fold the opening again and change what was saved.
  struct Case {
    const char* what;
    std::vector<HemEvent> run;
    std::vector<uint32_t> kinds;
  };
  // In the first case the stop and the start share moment 100, so the stay has no length and
  // becomes a pass. In the second the move between the two station events is dropped.
  const Case cases[] = {
      {"a provisional stay at one moment folds into the opening pass",
       {At(ha_STOP, 100, 10, 1, 1, TE_TEMP), At(ha_START, 100, 10, 1, 1, TE_TEMP), At(ha_MOVE, 300, 30, 40)},
       {ha_THROUGH, ha_MOVE}},
      {"a provisional opening pass before another station",
       {At(ha_THROUGH, 100, 10, 1, 1, TE_TEMP), At(ha_MOVE, 200, 10, 20), At(ha_STOP, 300, 20, 1, 1)},
       {ha_THROUGH, ha_STOP}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Normalized(c.run);
    EXPECT_EQ(Kinds(), c.kinds);
    EXPECT_FALSE(HEM_global().vReal.Events(index_)[0].Ops & TE_TEMP) << "the opening pass is a real one";
    // Copies are taken because the next call works on the thread's own events in place.
    const std::vector<HemEvent> once(HEM_global().vReal.Events(index_).begin(), HEM_global().vReal.Events(index_).end());
    int32_t stop = -1;
    HemNormalize(T(), nullptr, stop, 1000);
    const std::vector<HemEvent> twice(HEM_global().vReal.Events(index_).begin(), HEM_global().vReal.Events(index_).end());
    // Compares whole events and not only their kinds, so a moment, way or mark that shifts in the
    // second pass shows too.
    EXPECT_EQ(twice, once);
  }
}

// A station's throat time: a start or pass followed by the leaving of the
// station later than the throat takes toward that neighbour was a stay
// until then; a stop reached later than the time after the entering was
// reached at the entering.
TEST_F(NormalizeTest, ThroatTimesTurnLateLeavingsAndLateStopsIntoStays) {
  // Station 10: toward 20 five minutes, at its park 1 two; station 40: any
  // exit three (the trailing 7 has no pair).
  UseSettings("[настройка]\r\n[ОтслеживаниеВыходПоГорловине]\r\n10=20,5,1,2\r\n40=0,3,7\r\n");
  // `moments` runs parallel to `kinds`, because several cases differ only in when an event stands
  // and not in which events are left.
  struct Case {
    const char* what;
    std::vector<HemEvent> run;
    std::vector<uint32_t> kinds;
    std::vector<time_t> moments;
  };
  // Times are minutes in the settings and seconds here, and the limit itself still counts as in
  // time. Toward 20 the five minutes are 300: left at 300 the start keeps 0, left at 301 it moves
  // to 301. Station 40 gives 180 for any exit, so 181 toward 50 is late. Park 1 has 120: entered
  // at 100, a stop at 220 stays, while one at 500 goes back to 100.
  const Case cases[] = {
      {"a station without a time: the leaving folds into the start",
       {At(ha_START, 0, 30, 1, 1), At(ha_LEAVE, 600, 30, 20), At(ha_MOVE, 700, 30, 20)},
       {ha_START, ha_MOVE}, {0, 700}},
      {"left within the time", {At(ha_START, 0, 10, 1, 1), At(ha_LEAVE, 300, 10, 20), At(ha_MOVE, 700, 10, 20)},
       {ha_START, ha_MOVE}, {0, 700}},
      {"left later: the start takes the leaving's moment",
       {At(ha_START, 0, 10, 1, 1), At(ha_LEAVE, 301, 10, 20), At(ha_MOVE, 700, 10, 20)},
       {ha_START, ha_MOVE}, {301, 700}},
      {"a pass left later: a stop, then a start at the leaving",
       {At(ha_THROUGH, 0, 10, 1, 1), At(ha_LEAVE, 400, 10, 20), At(ha_MOVE, 700, 10, 20)},
       {ha_STOP, ha_START, ha_MOVE}, {0, 400, 700}},
      {"a pass left within the time", {At(ha_THROUGH, 0, 10, 1, 1), At(ha_LEAVE, 200, 10, 20), At(ha_MOVE, 700, 10, 20)},
       {ha_THROUGH, ha_MOVE}, {0, 700}},
      {"toward a point without its own time: the station's time for any exit",
       {At(ha_START, 0, 40, 1, 1), At(ha_LEAVE, 181, 40, 50), At(ha_MOVE, 700, 40, 50)},
       {ha_START, ha_MOVE}, {181, 700}},
      {"a move on the span folds without a time",
       {At(ha_START, 0, 10, 1, 1), At(ha_MOVE, 900, 10, 20), At(ha_MOVE, 1000, 10, 20)},
       {ha_START, ha_MOVE}, {0, 1000}},
      {"a stop reached later than the park's time was reached at the entering",
       {At(ha_MOVE, 0, 20, 10), At(ha_MOVE, 100, 10, 20), At(ha_STOP, 500, 10, 1, 1)},
       {ha_MOVE, ha_STOP}, {0, 100}},
      {"a stop reached within the time", {At(ha_MOVE, 0, 20, 10), At(ha_MOVE, 100, 10, 20), At(ha_STOP, 220, 10, 1, 1)},
       {ha_MOVE, ha_STOP}, {0, 220}},
      {"a pass keeps its moment", {At(ha_MOVE, 0, 20, 10), At(ha_MOVE, 100, 10, 20), At(ha_THROUGH, 500, 10, 1, 1)},
       {ha_MOVE, ha_THROUGH}, {0, 500}},
      {"a stop at a park without a time", {At(ha_MOVE, 0, 20, 10), At(ha_MOVE, 100, 10, 20), At(ha_STOP, 500, 10, 2, 1)},
       {ha_MOVE, ha_STOP}, {0, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One slot more than the run, unlike Normalized. In the test of meeting spans a single spare
    // slot was too few for the implied stop and start.
    Fresh(static_cast<int32_t>(c.run.size()) + 1);
    for (const HemEvent& e : c.run) HemAppendFactEvent(T(), e);
    int32_t stop = -1;
    HemNormalize(T(), nullptr, stop, 1000);
    EXPECT_EQ(Kinds(), c.kinds);
    std::vector<time_t> moments;
    for (const HemEvent& e : HEM_global().vReal.Events(index_)) moments.push_back(e.Moment);
    EXPECT_EQ(moments, c.moments);
  }
  // The start that a late pass gains stands at the pass's place.
  Fresh(4);
  // The way is 3 here, and the leaving carries way 0 and 20 in its park field, so the checks below
  // can tell which event the new start took its place from.
  for (const HemEvent& e : {At(ha_THROUGH, 0, 10, 1, 3), At(ha_LEAVE, 400, 10, 20), At(ha_MOVE, 700, 10, 20)})
    HemAppendFactEvent(T(), e);
  int32_t stop = -1;
  HemNormalize(T(), nullptr, stop, 1000);
  // Stops the test before the second event is read if the run has another length.
  ASSERT_EQ(Kinds().size(), 3u);
  const HemEvent start = HEM_global().vReal.Events(index_)[1];
  EXPECT_EQ(qz::Value(start.ESR), 10);
  EXPECT_EQ(qz::Value(start.Park), 1);
  EXPECT_EQ(qz::Value(start.Waynum), 3);
}

// The table is filled from the settings station by station and stays filled, so changed settings
// add to it but do not replace what it holds.
TEST_F(NormalizeTest, ThroatTimesAreReadPerStationWhenFirstAskedAndKeepTheirFirstValues) {
  YardNeckMoveTime& table = HEM_global().neckTimes;
  // False means that nothing was found for the station. The minutes are then an empty optional,
  // which differs from a time of 0.
  EXPECT_FALSE(table.LoadStation(10));
  EXPECT_FALSE(table.MinimumMinutes(10, 5).has_value());
  // A station without settings is read again at a later use.
  UseSettings("[ОтслеживаниеВыходПоГорловине]\r\n10=5,30,7\r\n");
  // No explicit load comes before this: asking for the minutes reads the station by itself.
  EXPECT_EQ(table.MinimumMinutes(10, 5), 30);
  const YardNeckTime entry = table.Find(10, 5);
  EXPECT_EQ(entry.point, 5);
  EXPECT_EQ(entry.reserved, 0);
  EXPECT_EQ(entry.minutes, 30);
  // Find answers a point that is not in the table with an entry of 0 minutes, so its result alone
  // does not tell a missing point from a time of 0.
  EXPECT_EQ(table.Find(10, 7).minutes, 0) << "a trailing single number is no pair";
  // Loading the station again keeps what was loaded first.
  UseSettings("[ОтслеживаниеВыходПоГорловине]\r\n10=5,45,6,2\r\n");
  // The second text changes 5 to 45 and adds 6. The known pair keeps its 30 and only the new pair
  // is taken in.
  EXPECT_TRUE(table.LoadStation(10));
  EXPECT_EQ(table.MinimumMinutes(10, 5), 30);
  EXPECT_EQ(table.MinimumMinutes(10, 6), 2);
  std::vector<std::string> lines;
  table.ForEach([&](int32_t a, int32_t b, int32_t c) {
    lines.push_back(std::to_string(a) + "->" + std::to_string(b) + ": " + std::to_string(c));
  });
  // The pairs come out as station, point and minutes, and the merged table holds each point once.
  EXPECT_EQ(lines, (std::vector<std::string>{"10->5: 30", "10->6: 2"}));
}

// The running sums of a unit's thread: stays and runs inside the area and
// the period, with the distances of the graph; the category of the number
// gets the same amounts.
TEST_F(NormalizeTest, SumsCountStaysRunsAndDistanceInsideTheArea) {
  // Makes a station event at park 1, way 2; the place is the same in every case so that only kind,
  // moment and station vary.
  auto way = [](uint32_t cat, time_t moment, int32_t esr) {
    HemEvent e = Event(cat, moment, esr, 1);
    e.Waynum = 2;
    return e;
  };
  // For an event on a span Waynum holds the position along it. At 500 of 2000 there are 1500 left
  // to 12350, which is the distance the last case expects.
  HemEvent onSpan = Event(ha_MOVE, 0, 12340, 12350);
  onSpan.Waynum = 500;
  // Stop from 100 to 160 gives 60, the run from 160 to 700 gives 540. An amount counts by its
  // beginning: with the period ending at 120 the stay begun at 100 counts its full 60, and the run
  // begun at 160 counts nothing.
  struct Case {
    const char* name;
    std::vector<HemEvent> run;
    uint16_t rowFlags;     // of every row
    const char* area;      // "Уч/Тех"
    time_t periodEnd;
    int32_t stop, move, distance;
  } cases[] = {
      {"a stay and a run", {way(ha_STOP, 100, 12340), way(ha_START, 160, 12340), way(ha_STOP, 700, 12350)},
       kRowInArea, "", 100000, 60, 540, 2000},
      {"rows outside the area", {way(ha_STOP, 100, 12340), way(ha_START, 160, 12340), way(ha_STOP, 700, 12350)},
       0, "", 100000, 0, 0, 0},
      {"every event outside the listed area",
       {way(ha_STOP, 100, 12340), way(ha_START, 160, 12340), way(ha_STOP, 700, 12350)}, kRowInArea,
       "[12360 - 12370]", 100000, 0, 0, 0},
      {"only the stay begins in the period",
       {way(ha_STOP, 100, 12340), way(ha_START, 160, 12340), way(ha_STOP, 700, 12350)}, kRowInArea, "", 120, 60, 0,
       0},
      {"from the span's position to the station", {onSpan, way(ha_STOP, 300, 12350)}, kRowInArea, "", 100000, 0, 300,
       1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSettings(std::string("[ГИД]\r\nрасстояние_12340-12350=2000\r\n[настройка]\r\nУч/Тех=") + c.area + "\r\n");
    THemGlobal& g = HEM_global();
    // The area is read from the settings just written, so this must follow UseSettings in each
    // case.
    g.LoadDispatcherArea();
    g.stationRows.clear();
    // A row with second station 0 is the station itself, one with both is the span. The run needs
    // all three rows, as it touches both stations and the span between them.
    for (const auto& [first, second] : {std::pair{12340, 0}, std::pair{12340, 12350}, std::pair{12350, 0}}) {
      HemStationRow row;
      row.FirstESR = first;
      row.SecondESR = second;
      row.flags = c.rowFlags;
      g.stationRows.push_back(row);
    }
    Fresh(static_cast<int32_t>(c.run.size()));
    for (const HemEvent& e : c.run) HemAppendFactEvent(T(), e);
    HemComputeSums(T(), 0, c.periodEnd, g);
    EXPECT_EQ(T().sum_T_stop, c.stop);
    EXPECT_EQ(T().sum_T_move, c.move);
    EXPECT_EQ(T().sum_L, c.distance);
    // The thread is marked as calculated also when all its sums are 0.
    EXPECT_NE(T().flags_data & TF_CALCED, 0u);
  }
}

TEST_F(NormalizeTest, SlotsRefuseBadIndexesAndKeepCounts) {
  Fresh(2);
  Add(Event(ha_MOVE, 100, 1, 2));
  // After one Add the thread has one event and one spare slot. The insertion takes that slot and
  // answers with the index of the new one.
  EXPECT_EQ(HemInsertEventSlot(T(), 0), 0);
  EXPECT_EQ(T().fact, 2);
  HemRemoveEvents(T(), 0, 1);
  EXPECT_EQ(T().fact, 1);
  EXPECT_EQ(T().reserv, 1);
  // Two events cannot be removed where one stands, nor a slot opened at 5 beyond the run. Each
  // death check runs in a child process, so the thread here stays unchanged; the empty pattern
  // accepts any message.
  EXPECT_DEATH(HemRemoveEvents(T(), 0, 2), "");
  EXPECT_DEATH(HemInsertEventSlot(T(), 5), "");
}

TEST_F(NormalizeTest, TrimAnswers) {
  HemThread& empty = Fresh(0);
  // A thread without events answers 2, the same as one whose last event lies before the moment.
  EXPECT_EQ(HemTrimBefore(empty, 100), 2);
  Fresh(1);
  Add(Event(ha_MOVE, 500, 1, 2));
  EXPECT_EQ(HemTrimBefore(T(), 100), 0) << "reserve of 1 or less is kept";
  HEM_global().vReal.GrowEventReserve(index_, 3);
  // The event at 500 is later than 100, so the thread lives on; the answer turns from 0 to 1 only
  // because there are now spare slots worth giving up.
  EXPECT_EQ(HemTrimBefore(T(), 100), 1);
  EXPECT_EQ(HemTrimBefore(T(), 1000), 2);
}

// The wipe of the oldest events over a vector: a thread still running keeps
// its events without its spare slots, one that has ended before the moment
// goes, and the threads after it are looked at all the same.
TEST_F(NormalizeTest, WipeOldestDropsEndedThreadsAndSpareSlots) {
  Vect_thread& v = HEM_global().vReal;
  // The two ended threads stand next to each other on purpose: a walk that steps on after a
  // removal would miss the second, which has slid into the first one's place.
  for (const time_t last : {50, 60, 500}) {
    HemThread& t = Fresh(4, static_cast<int32_t>(1000 + last));
    HemAppendFactEvent(t, Event(ha_MOVE, last, 1, 2));
  }
  ASSERT_EQ(v.Count(), 3);
  v.WipeOldest(100);
  ASSERT_EQ(v.Count(), 1);
  // The survivor, 1000 + 500, has moved down to index 0, so an index held from before the wipe no
  // longer points to it.
  EXPECT_EQ(v.At(0)->PeDBA, 1500);
  EXPECT_EQ(v.At(0)->reserv, 0);
  EXPECT_EQ(v.Events(0).size(), 1u);
  EXPECT_EQ(v.Events(0)[0].Moment, 500);
}

TEST(HemEventPredicates, SamePlace) {
  HemEvent info, spanStop, stop, a, b;
  info.Cat = ha_SPANSTOP_INFO;
  spanStop.Cat = ha_SPANSTOP;
  stop.Cat = ha_STOP;
  // a is the span 1-2 and b the same span written 2-1, with the station and park fields exchanged.
  a.Cat = b.Cat = ha_MOVE;
  a.ESR = b.Park = 1;
  a.Park = b.ESR = 2;
  // Two information events have no place of their own to compare, and the last argument decides
  // the answer for such a pair.
  EXPECT_TRUE(HemEventsAtSamePlace(info, info, true));
  EXPECT_FALSE(HemEventsAtSamePlace(info, info, false));
  EXPECT_TRUE(HemEventsAtSamePlace(spanStop, info, false));
  EXPECT_FALSE(HemEventsAtSamePlace(info, stop, false));
  EXPECT_TRUE(HemEventsAtSamePlace(a, b, false)) << "a span in either order";
  b.Park = 3;
  EXPECT_FALSE(HemEventsAtSamePlace(a, b, false));
}

TEST(HemEventPredicates, Describe) {
  HemEvent e;
  e.Cat = 9;
  EXPECT_EQ(HemKindName(9), "ha_?[9)");
  // The kind is set flush right in a column of 13, so a name of seven characters starts at 6, for
  // an unknown kind as for ha_STOP.
  EXPECT_EQ(HemDescribeEvent(e).find("ha_?[9)"), 13 - std::string("ha_?[9)").size());
  e.Cat = ha_STOP;
  e.ESR = 100;
  e.Park = 1;
  e.Waynum = 0;
  const std::string line = HemDescribeEvent(e);
  EXPECT_EQ(line.substr(0, 13), "      ha_STOP");
  EXPECT_EQ(line.substr(13, 6), "   100");
  EXPECT_EQ(line.substr(22, 6), "      ") << "way 0 leaves its column empty";
  char small[8];
  // The text is cut to the buffer: seven characters and the terminator in eight bytes.
  HemDescribeEvent(e, small, sizeof small);
  EXPECT_EQ(std::string(small), "      h");
  char none[2] = {'x', 'y'};
  // With a size of 1 nothing is written, not even a terminator, so a caller must not read such a
  // buffer as a string.
  HemDescribeEvent(e, none, 1);
  EXPECT_EQ(none[0], 'x');
}

TEST(HemEventPredicates, RouteFoundOnlyBackwardsComesReversed) {
  // Knows a route in one direction only, from 3 to 1. Asking for 1 to 3 therefore has to try the
  // opposite direction and turn the result round.
  const HemRouteFinder find = [](int32_t a, int32_t b) -> std::vector<int32_t> {
    if (a == 3 && b == 1) return {3, 2, 1};
    return {};
  };
  EXPECT_EQ(HemRouteBetween(1, 3, find), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(HemRouteBetween(3, 1, find), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_TRUE(HemRouteBetween(1, 4, find).empty());
}

class RowsTest : public HemGameTest {};

TEST_F(RowsTest, TrackRowY) {
  THemGlobal& g = HEM_global();
  g.trackRows = {{100, 1, 1}, {100, 1, 2}, {100, 2, 1}, {200, 1, 1}};
  // The result tells how far the search got: 0 found, 1 no such station, 2 no such park, 3 no such
  // way, with y at -1 for each failure. Rows are counted within their station: the third of
  // station 100 lies at 30, while the first of station 200 starts again at 6.
  struct Case {
    int32_t station, park, way, y;
    int result;
  } cases[] = {{100, 1, 1, 6, 0}, {100, 2, 1, 30, 0}, {200, 1, 1, 6, 0},
               {300, 1, 1, -1, 1}, {100, 3, 1, -1, 2}, {100, 1, 9, -1, 3}};
  for (const Case& c : cases) {
    // Preset to a value that is no answer, so a result left unwritten shows.
    int result = -1;
    EXPECT_EQ(g.TrackRowY(c.station, c.park, c.way, result), c.y) << c.station << c.park << c.way;
    EXPECT_EQ(result, c.result);
  }
  const std::vector<HemTrackRow> rows = g.StationRowsOf(100);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].park, 2);
  EXPECT_TRUE(g.StationRowsOf(300).empty());
}

TEST_F(RowsTest, SpeedsWithoutRunningTimeAreZero) {
  HemThread t;
  t.sum_L = 10000;
  t.sum_T_stop = 600;
  // No running time yet, so a plain division would be by zero; both functions answer 0 instead.
  EXPECT_EQ(HemRunningSpeed(t), 0.0);
  EXPECT_EQ(HemSpeedRatio(t), 0.0);
  t.sum_T_move = 600;
  // 10000 in 600 seconds is 16.67 a second, times 3.6 is 60. Running takes 600 of the 1200 seconds
  // in all, hence the ratio 0.5.
  EXPECT_DOUBLE_EQ(HemRunningSpeed(t), 60.0);
  EXPECT_DOUBLE_EQ(HemSpeedRatio(t), 0.5);
}

TEST_F(RowsTest, WhereTheThreadLastMoved) {
  HemThread t;
  t.PeDBA = 1234;
  const int32_t i = HEM_global().vReal.Add(t);
  HEM_global().vReal.EnsureEventReserve(i, 3);
  int32_t p = 0, from = -1, to = -1;
  HemEvent start = Event(ha_START, 100, 1, 1);
  HemNormalize(*HEM_global().vReal.At(i), &start, p, 100);
  // The start gives a single station, and a direction needs a second event; the move 1-2 then
  // supplies both ends.
  EXPECT_FALSE(HemFindThreadForPe(1234, 0, from, to)) << "one event shows no move";
  HemEvent move = Event(ha_MOVE, 200, 1, 2);
  HemNormalize(*HEM_global().vReal.At(i), &move, p, 200);
  ASSERT_TRUE(HemFindThreadForPe(1234, 0, from, to));
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 2);
  int32_t position = 1, second = 2, first = -1;
  EXPECT_TRUE(HEM_global().FindStationPair(HEM_global().vReal.At(i)->ThId, position, second, 0, first));
  EXPECT_EQ(first, 0);
}

}  // namespace

namespace {

TEST(HemStationPairs, CommonOtherAndReduced) {
  // A 0 stands for no station. `other` is taken from the first pair alone: 1-2 against 2-3 leaves
  // 1 and not 3. For the same span in opposite order the common pair keeps the first one's order,
  // the reduced pair the second one's.
  struct Case {
    HemStationPair x, y, common, other;
    bool reduces;
    HemStationPair reduced;
  } cases[] = {
      {{1, 2}, {2, 3}, {2, 0}, {1, 0}, false, {}},
      {{1, 2}, {2, 1}, {1, 2}, {0, 0}, true, {2, 1}},
      {{1, 2}, {3, 4}, {0, 0}, {1, 2}, false, {}},
      {{5, 0}, {5, 0}, {5, 0}, {0, 0}, true, {5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x.a << "-" << c.x.b << " / " << c.y.a << "-" << c.y.b);
    EXPECT_EQ(SpanCommonStation(c.x, c.y), c.common);
    EXPECT_EQ(SpanOtherStations(c.x, c.y), c.other);
    HemStationPair out{-1, -1};
    ASSERT_EQ(HemPairsReduce(c.x, c.y, out), c.reduces);
    // The output pair is compared only after a successful reduction; otherwise this test expects
    // nothing of it.
    if (c.reduces) {
      EXPECT_EQ(out, c.reduced);
    }
  }
}

TEST_F(NormalizeTest, NeighboursAndSameEventsStayWithinTheThread) {
  Fresh(3);
  Add(Event(ha_STOP, 100, 1, 1));
  int32_t previous = -1, next = -1;
  HemEventNeighbourStations(T(), 0, previous, next);
  EXPECT_EQ(previous, 0) << "a one-station run has no neighbours";
  EXPECT_EQ(next, 0);
  // Before the run, just past its single event and far beyond it: each must be refused, with no
  // neighbours and no event found.
  for (int32_t bad : {-1, 1, 5}) {
    HemEventNeighbourStations(T(), bad, previous, next);
    EXPECT_EQ(previous + next, 0);
    EXPECT_EQ(HemFindSameEvent(T(), Event(ha_STOP, 0, 1), bad), -1);
  }
  // The run as it stands, not normalised.
  HemThread& t = T();
  // Written straight into the slots that Fresh(3) reserved. Going through Add would normalize the
  // run and could fold the move between the two station events.
  t.ArrayBody[1] = Event(ha_MOVE, 200, 1, 2);
  t.ArrayBody[2] = Event(ha_THROUGH, 300, 2, 1);
  t.fact = 3;
  t.reserv = 1;
  HemEventNeighbourStations(T(), 2, previous, next);
  EXPECT_EQ(previous, 1);
  EXPECT_EQ(next, 0) << "the last event has none after it";
  HemEventNeighbourStations(T(), 0, previous, next);
  EXPECT_EQ(next, 2) << "the span from the station gives its other end";
  // The span is found although it is asked for as 2-1 and with another moment: neither the order
  // of its ends nor the time counts.
  EXPECT_EQ(HemFindSameEvent(T(), Event(ha_MOVE, 0, 2, 1), 0), 1);
}

}  // namespace

namespace {

// What the windows ask of a unit's thread: its identification, an event by
// index from either end with the open-end mark in the kind, and the rows
// and texts of a span.
TEST_F(NormalizeTest, UnitLookUpsAnswerByIndexFromEitherEnd) {
  Fresh(3, 4321);
  T().ident.numberTrain = 2002;
  // The provisional mark on the last event is what the look-up reports as 0x40 added to the kind.
  HemEvent open = Event(ha_DISFORM, 300, 12340, 1);
  open.Ops = TE_TEMP;
  for (const HemEvent& e : {Event(ha_FORMED, 100, 12340, 1), Event(ha_START, 200, 12340, 1), open})
    HemAppendFactEvent(T(), e);
  HemTrainIdent ident;
  ASSERT_TRUE(HemIdentOfPe(4321, ident));
  EXPECT_EQ(qz::Value(ident.numberTrain), 2002);
  EXPECT_FALSE(HemIdentOfPe(999, ident));
  // Negative indexes count from the end: -1 is the last event and -3 the first of three. Both 3
  // and -4 fall outside and give 0, as does an unknown unit.
  struct Case {
    int32_t pe, index;
    uint32_t kind;
    time_t moment;
  } cases[] = {
      {4321, 0, ha_FORMED, 100}, {4321, 1, ha_START, 200}, {4321, -1, ha_DISFORM | 0x40, 300},
      {4321, -3, ha_FORMED, 100}, {4321, 3, 0, 0},         {4321, -4, 0, 0},
      {999, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pe) + " " + std::to_string(c.index));
    HemEvent out;
    EXPECT_EQ(HemUnitEventAt(c.pe, c.index, out), c.kind);
    if (c.kind != 0) {
      // The mark is in the copied event's kind as well as in the return value, so a caller
      // comparing kinds has to allow for it.
      EXPECT_EQ(out.Cat, c.kind);
      EXPECT_EQ(out.Moment, c.moment);
    }
  }
  THemGlobal& g = HEM_global();
  g.stationRows.clear();
  for (const auto& [first, second] : {std::pair{12340, 0}, std::pair{12340, 12350}, std::pair{12350, 0}}) {
    HemStationRow row;
    row.FirstESR = first;
    row.SecondESR = second;
    g.stationRows.push_back(row);
  }
  // The span row is stored as 12340-12350 and found from the opposite order too; the index counts
  // the station rows before it.
  EXPECT_EQ(g.SpanRowIndex(12350, 12340), 1);
  EXPECT_EQ(g.SpanRowIndex(12340, 0), -1) << "a station row is no span row";
  EXPECT_EQ(HemPairText({12340, 12350}), "12340-12350");
  EXPECT_EQ(HemPairDistance({12340, 12350}), 10000) << "no distance set";
}

}  // namespace
