// The intake of tracking reports into the executed graph.
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemReport.h"
#include "Hem/HemThreadOps.h"
#include "hem_support.h"
#include "qzlib/Packed.h"

namespace {

// The unit that reports come from unless a test names another; reports about a station way pass 0
// instead.
constexpr int32_t kUnit = 1234;

// Feeds single reports into the executed graph of the game that the base fixture sets up, and
// reads back the threads and events they leave. The graph keeps its state between reports, so the
// order of the calls within a test is part of the case.
class IntakeTest : public HemGameTest {
 protected:
  // Returns the answer of HemTakeReport, which is 0 for most reports even when a thread was
  // started; a release or a change of kind answers a thread's id.
  uint16_t Report(uint32_t action, time_t moment, HemPlace place = {100, 1, 3}, int type = 0, time_t now = 0,
                  int32_t unit = kUnit) {
    HemReport r;
    r.action = action;
    r.unit = unit;
    r.object = 77;
    r.moment = moment;
    r.unitType = type;
    // The kind is set both on the report and in its identification, so that the two agree.
    r.ident.type_pe = static_cast<uint8_t>(type);
    r.ident.numberTrain = 2;
    r.placed = true;
    r.place = place;
    return HemTakeReport(HEM_global(), r, now);
  }
  // Returns a copy, so a test can hold the events while later reports change the thread.
  std::vector<HemEvent> Events(int32_t index = 0) {
    auto span = HEM_global().vReal.Events(index);
    return {span.begin(), span.end()};
  }
  int32_t Threads() { return HEM_global().vReal.Count(); }
};

// Kinds 7 and 1 leave the graph empty, while 4, 0 and 10 start a thread with the first move.
TEST_F(IntakeTest, UnitKindDecidesWhetherAThreadStarts) {
  struct Case {
    int type;
    int32_t threads;
  } cases[] = {{7, 0}, {1, 0}, {4, 1}, {0, 1}, {10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The cases share one game, so each must begin with an empty graph or the thread counts would
    // add up.
    HEM_global().vReal.Clear(true);
    EXPECT_EQ(Report(ha_MOVE, 100, {100, 200, 500}, c.type), 0);
    ASSERT_EQ(Threads(), c.threads);
    if (c.threads) {
      ASSERT_EQ(Events().size(), 1u);
      EXPECT_EQ(Events()[0].Cat, ha_MOVE);
      // For a move the event's Park holds the second station of the span and Waynum the third
      // number of the place, here 500.
      EXPECT_EQ(Events()[0].Park, 200);
      EXPECT_EQ(Events()[0].Waynum, 500);
    }
  }
}

// A standing train has no known end yet, so the stop is followed by a provisional one. It is set
// at the later of the report's moment and the current time: 100 with now 500 gives 500, while 900
// with now 500 gives 900, never before the stop itself.
TEST_F(IntakeTest, StopEndsWithAnOpenDisformationAtTheLaterMoment) {
  struct Case {
    time_t moment, now, disform;
  } cases[] = {{100, 500, 500}, {900, 500, 900}};
  for (const Case& c : cases) {
    HEM_global().vReal.Clear(true);
    Report(ha_STOP, c.moment, {100, 1, 3}, 0, c.now);
    const auto e = Events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].Cat, ha_STOP);
    EXPECT_EQ(e[0].Moment, c.moment);
    EXPECT_EQ(e[1].Cat, ha_DISFORM);
    // The whole field is compared here, so no other bit may be set beside the open-end mark.
    EXPECT_EQ(e[1].Ops, TE_TEMP);
    EXPECT_EQ(e[1].Moment, c.disform);
    EXPECT_EQ(e[1].Waynum, 3);
  }
}

TEST_F(IntakeTest, TemporaryStartIsAStartWithTheOpenEndMark) {
  Report(ha_TMP_START, 100);
  const auto e = Events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Cat, ha_START);
  EXPECT_EQ(e[0].Ops & TE_TEMP, TE_TEMP);
}

// The stop leaves an open disbanding behind it. The start must replace that entry and not follow
// it, or the thread would hold an end in its middle.
TEST_F(IntakeTest, MovingOnAfterAStopContinuesTheThread) {
  Report(ha_STOP, 100, {100, 1, 3}, 0, 100);
  Report(ha_START, 200, {100, 1, 3}, 0, 200);
  Report(ha_MOVE, 260, {100, 200, 900}, 0, 260);
  const auto e = Events();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0].Cat, ha_STOP);
  EXPECT_EQ(e[1].Cat, ha_START);
  for (const HemEvent& x : e) EXPECT_NE(x.Cat, ha_DISFORM) << HemDescribeEvent(x);
}

TEST_F(IntakeTest, StationWayReoccupiedWithinAMinuteContinuesItsThread) {
  struct Case {
    // The limit is inclusive: 60 seconds after the release still continue the thread, 61 start
    // another.
    time_t gap;
    int32_t threads;
  } cases[] = {{60, 1}, {61, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    HEM_global().vReal.Clear(true);
    HemPlace way{100, 1, 4};
    way.stationNumber = 2;
    // With unit 0 the way itself is the owner, and its thread carries a pseudo unit number in
    // PeDBA.
    Report(ha_EMPTY2USED, 1000, way, 0, 1000, 0);
    ASSERT_EQ(Threads(), 1);
    const int32_t live = HEM_global().vReal.At(0)->PeDBA;
    const uint16_t firstId = HEM_global().vReal.At(0)->ThId;
    Report(ha_USED2EMPTY, 1100, way, 0, 1100, 0);
    EXPECT_EQ(Events(0).back().Ops, 0) << "the release closes the open end";
    Report(ha_EMPTY2USED, 1100 + c.gap, way, 0, 1100 + c.gap, 0);
    ASSERT_EQ(Threads(), c.threads);
    if (c.threads == 1) {
      // The continued thread gets its open end back.
      EXPECT_EQ(Events(0).back().Ops, TE_TEMP);
      EXPECT_EQ(HEM_global().vReal.At(0)->PeDBA, live);
    } else {
      // The old thread's number is retagged so that the live one can pass to the successor.
      // Lookups by that number then find one thread and not two.
      EXPECT_EQ(HEM_global().vReal.At(0)->PeDBA, HemRetagPseudoPe(live, true));
      EXPECT_EQ(HEM_global().vReal.At(1)->PeDBA, live);
      EXPECT_NE(HEM_global().vReal.At(1)->ThId, firstId);
      EXPECT_EQ(Events(1).front().Cat, ha_EMPTY2USED);
    }
  }
}

// Two occupations in a row are counted, not merged. The first release only lowers the count and
// the end stays open; the second closes it at its own moment, 1030.
TEST_F(IntakeTest, SecondOccupationNeedsTwoReleases) {
  HemPlace way{100, 1, 4};
  way.stationNumber = 2;
  Report(ha_EMPTY2USED, 1000, way, 0, 1000, 0);
  Report(ha_EMPTY2USED, 1010, way, 0, 1010, 0);
  // In a station way's thread this field holds the number of occupations not yet released.
  EXPECT_EQ(qz::Value(HEM_global().vReal.At(0)->ident.WeightBrutto), 2);
  Report(ha_USED2EMPTY, 1020, way, 0, 1020, 0);
  EXPECT_EQ(Events().back().Ops, TE_TEMP);
  Report(ha_USED2EMPTY, 1030, way, 0, 1030, 0);
  EXPECT_EQ(Events().back().Ops, 0);
  EXPECT_EQ(Events().back().Moment, 1030);
}

TEST_F(IntakeTest, ActionOutsideTheTableIsLoggedOnceAndDropped) {
  EXPECT_EQ(Report(50, 100), 0);
  EXPECT_EQ(Threads(), 0);
  // A valid report in between starts a thread, so the next check shows that a dropped action adds
  // no event to an existing one either.
  Report(ha_MOVE, 100, {100, 200, 5});
  EXPECT_EQ(Report(77, 120), 0);
  EXPECT_EQ(Events().size(), 1u);
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("ha_ ?"), std::string::npos);
  EXPECT_NE(log.find("действие 50"), std::string::npos);
  EXPECT_EQ(log.find("действие 77"), std::string::npos) << "the same kind is logged once";
}

// These actions only make sense for a thread that exists, so on an empty graph they must not
// create one.
TEST_F(IntakeTest, ReportsWithoutAThreadThatCannotStartOneAreIgnored) {
  for (uint32_t a : {ha_FORGET, ha_FREEZE, ha_FREEZE_OFF, ha_WRONG_WAY, ha_USED2EMPTY}) {
    EXPECT_EQ(Report(a, 100), 0);
    EXPECT_EQ(Threads(), 0) << a;
  }
}

TEST_F(IntakeTest, ForgetReleasesTheUnit) {
  Report(ha_MOVE, 100, {100, 200, 5});
  Report(ha_MOVE, 160, {100, 200, 50});
  Report(ha_STOP, 200, {100, 1, 3}, 0, 200);
  // Makes sure there is an open end before the unit is released; otherwise the last check would
  // prove nothing.
  ASSERT_EQ(Events().back().Ops & TE_TEMP, TE_TEMP);
  const uint16_t id = HEM_global().vReal.At(0)->ThId;
  // The answer is the id of the thread let go, which stays on the graph with PeDBA 0 and can no
  // longer be found by the unit.
  EXPECT_EQ(Report(ha_FORGET, 260, {100, 1, 3}, 0, 260), id);
  EXPECT_EQ(HEM_global().vReal.At(0)->PeDBA, 0);
  EXPECT_EQ(HemRealIndexOfPe(kUnit), -1);
  // Nothing moves the thread on: its open end is closed.
  const auto e = Events();
  EXPECT_EQ(e.back().Cat, ha_DISFORM);
  for (const HemEvent& x : e) EXPECT_EQ(x.Ops & TE_TEMP, 0) << HemDescribeEvent(x);
}

// Unit 4321 was lost on the span 100-200 and its thread glued onto unit
// kUnit's: the first move of kUnit on a neighbouring span gives the thread
// its pass at the station between, halfway in time; a move on the same span
// or on a span that shares no station with it gives none, nor does an
// unglued thread.
TEST_F(IntakeTest, AGluedThreadPassesTheStationBetweenItsSpans) {
  constexpr int32_t kLost = 4321;
  struct Case {
    const char* what;
    bool glued;
    HemPlace next;
    int32_t pass;  // station of the pass, 0 none
  } cases[] = {
      {"the next span", true, {200, 300, 40}, 200},
      {"the next span, counted from its far end", true, {300, 200, 9000}, 200},
      {"the same span", true, {200, 100, 40}, 0},
      {"a span two stations on", true, {300, 400, 40}, 0},
      {"not glued", false, {200, 300, 40}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HEM_global().vReal.Clear(true);
    Report(ha_MOVE, 100, {100, 200, 5}, 0, 100, kLost);
    Report(ha_MOVE, 161, {100, 200, 50}, 0, 161, kLost);
    int32_t unit = kLost;
    if (c.glued) {
      Report(ha_CHANGED, 200, {}, 0, 200);  // kUnit's thread, still empty
      // The first unit named keeps the merged thread, so the lost unit's events now belong to
      // kUnit.
      ASSERT_EQ(HemMergeUnitThreads(HEM_global(), kUnit, kLost, 200), 1);
      unit = kUnit;
    }
    Report(ha_MOVE, 401, c.next, 0, 401, unit);
    // Looked up by unit and not taken as index 0, because the glued case had two threads.
    const int32_t index = HemRealIndexOfPe(unit);
    ASSERT_GE(index, 0);
    std::vector<HemEvent> passes;
    for (const HemEvent& e : Events(index))
      if (e.Cat == ha_THROUGH) passes.push_back(e);
    const HemThread& t = *HEM_global().vReal.At(index);
    if (c.pass == 0) {
      EXPECT_TRUE(passes.empty());
      // Without a pass the glue mark stays set for a later move; once the pass is made it is
      // cleared, so a second one cannot follow from the same glue.
      EXPECT_EQ((t.flags_data & TF_GLUED) != 0, c.glued) << "the mark waits for a neighbouring span";
      continue;
    }
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].ESR, c.pass);
    // Each moment is halved before adding, so both lose their remainder: 80 + 200 = 280, where
    // halving the sum 562 would give 281.
    EXPECT_EQ(passes[0].Moment, 280) << "161 / 2 + 401 / 2, each halved";
    EXPECT_EQ(passes[0].Park, 1);
    EXPECT_EQ(passes[0].Waynum, 0);
    EXPECT_EQ(passes[0].Ops & TE_TEMP, 0);
    EXPECT_EQ(Events(index).back().Cat, ha_MOVE);
    // The pass goes in before the reported move, which stays the last event.
    EXPECT_EQ(Events(index).back().Moment, 401);
    EXPECT_EQ(t.flags_data & TF_GLUED, 0u);
  }
}

// What a kind change and a stop on a span leave on the graph. A unit whose
// kind changes ends its thread with a closed disbanding at the current
// second (two minutes earlier for a dropped thread) and leaves it; of a
// kind that has a thread it goes on in a new one formed a minute later
// (dropped for kind 4), whose id the report answers. A stop on a span is
// its start, an open end and the stop's information entry.
TEST_F(IntakeTest, KindChangesAndSpanStopsBecomeTheirEventSequences) {
  struct Step {
    uint32_t action;
    time_t moment;
    HemPlace place;
    int type;
  };
  struct Want {
    uint32_t cat;
    time_t moment;
    int32_t open;  // TE_TEMP or 0
  };
  struct Thread {
    bool unit, dropped;
    // When false, only the end of the thread is compared, as the events before it are not what the
    // case is about.
    bool whole;               // `events` are all of the thread's, else its last
    std::vector<Want> events;
  };
  const HemPlace way{100, 1, 3}, span{100, 200, 500};
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool newThread;  // the last report answers the new thread's id
    std::vector<Thread> threads;
  } cases[] = {
      {"kind 0 to 4",
       {{ha_STOP, 200, way, 0}, {ha_CHANGED, 500, way, 4}},
       true,
       {{false, false, false, {{ha_DISFORM, 500, 0}}},
        {true, true, true, {{ha_FORMED, 560, 0}, {ha_DISFORM, 560, TE_TEMP}}}}},
      {"kind 0 to 4 and back to 0",
       {{ha_STOP, 200, way, 0}, {ha_CHANGED, 500, way, 4}, {ha_CHANGED, 1000, way, 0}},
       true,
       {{false, false, false, {{ha_DISFORM, 500, 0}}},
        {false, true, false, {{ha_DISFORM, 880, 0}}},
        {true, false, true, {{ha_FORMED, 940, 0}, {ha_DISFORM, 940, TE_TEMP}}}}},
      {"kind 0 to 7, which has no thread",
       {{ha_STOP, 200, way, 0}, {ha_CHANGED, 500, way, 7}},
       false,
       {{false, false, false, {{ha_DISFORM, 500, 0}}}}},
      {"a stop on a span",
       {{ha_SPANSEMASTOP, 300, span, 0}},
       false,
       {{true, false, true, {{ha_SPANSEMASTOP, 300, 0}, {ha_SPANSTOP_END, 300, TE_TEMP}, {ha_SPANSTOP_INFO, 0, 0}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HEM_global().vReal.Clear(true);
    uint16_t answer = 0;
    // The report's moment is also passed as the current time, so the expected moments follow from
    // the steps alone. The answer kept is that of the last step.
    for (const Step& s : c.steps) answer = Report(s.action, s.moment, s.place, s.type, s.moment);
    ASSERT_EQ(Threads(), int32_t(c.threads.size()));
    EXPECT_EQ(answer != 0, c.newThread);
    if (c.newThread) {
      // New threads are appended, so the one just answered is the last in the vector.
      EXPECT_EQ(answer, HEM_global().vReal.At(Threads() - 1)->ThId);
    }
    for (int32_t i = 0; i < Threads(); ++i) {
      SCOPED_TRACE(i);
      const Thread& want = c.threads[size_t(i)];
      const HemThread& t = *HEM_global().vReal.At(i);
      EXPECT_EQ(t.PeDBA, want.unit ? kUnit : 0);
      EXPECT_EQ((t.flags_data & TF_DROPPED) != 0, want.dropped);
      const auto e = Events(i);
      if (want.whole) {
        ASSERT_EQ(e.size(), want.events.size());
      } else {
        ASSERT_GE(e.size(), want.events.size());
      }
      // Lines the expected events up with the end of the thread: with five events and one
      // expected, the comparison starts at index 4. The size check above keeps this from going
      // below zero.
      const size_t from = e.size() - want.events.size();
      for (size_t k = 0; k < want.events.size(); ++k) {
        const HemEvent& x = e[from + k];
        EXPECT_EQ(x.Cat, want.events[k].cat) << HemDescribeEvent(x);
        EXPECT_EQ(x.Moment, want.events[k].moment) << HemDescribeEvent(x);
        EXPECT_EQ(x.Ops & TE_TEMP, want.events[k].open) << HemDescribeEvent(x);
      }
    }
    if (c.steps.back().action == ha_SPANSEMASTOP) {
      const auto e = Events(0);
      // The open end carries the span and the position of the stop; the information entry names no
      // station.
      EXPECT_EQ(e[1].ESR, 100);
      EXPECT_EQ(e[1].Park, 200);
      EXPECT_EQ(e[1].Waynum, 500);
      EXPECT_EQ(e[2].ESR, 0);
    }
  }
}

TEST_F(IntakeTest, NumberChangeListParses) {
  std::vector<HemNumberChange> out;
  ASSERT_TRUE(HemParseNumberChanges("12345(1001-1999),23456(2001-2999)", out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].station, 23456);
  EXPECT_EQ(out[1].highest, 2999);
  // An empty list is valid and clears what the vector held before. A trailing comma is accepted
  // too.
  ASSERT_TRUE(HemParseNumberChanges("", out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(HemParseNumberChanges("101(5-7),", out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].lowest, 5);
  for (const char* bad : {"101(5+7)", "101(5-7", "101(5-7);1(1-2)", "x"}) {
    EXPECT_FALSE(HemParseNumberChanges(bad, out)) << bad;
    // One bad entry discards the whole list, including entries read before it, as with
    // "101(5-7);1(1-2)".
    EXPECT_TRUE(out.empty());
  }
  const std::string log = SeriousErr();
  // The message quotes the setting up to the character where reading failed, the plus sign.
  EXPECT_NE(log.find("[настройка] ОбязательнаяСменаНомера=101(5+ ???"), std::string::npos) << log;
}

// The range belongs to the station: 1500 lies within 1001 to 1999 and must change at 12345, while
// 2000 lies just outside and passes on.
TEST_F(IntakeTest, MandatoryNumberChangeSplitsAPassingTrain) {
  struct Case {
    int32_t number;
    bool split;
  } cases[] = {{1500, true}, {2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    HEM_global().vReal.Clear(true);
    std::vector<HemNumberChange> changes;
    ASSERT_TRUE(HemParseNumberChanges("12345(1001-1999)", changes));
    HemThread t;
    t.PeDBA = kUnit;
    t.ident.numberTrain = c.number;
    const int32_t index = HEM_global().vReal.Add(t);
    // Room for the events is made first, as HemNormalize below is handed the thread and not the
    // vector that holds it.
    HEM_global().vReal.EnsureEventReserve(index, 3);
    HemEvent move = Event(ha_MOVE, 900, 12345, 23456);
    HemEvent pass = Event(ha_THROUGH, 1000, 12345, 1);
    int32_t p = 0;
    HemNormalize(*HEM_global().vReal.At(index), &move, p, 1000);
    HemNormalize(*HEM_global().vReal.At(index), &pass, p, 1000);
    int32_t fresh = -1;
    // The pass at 1000 is taken apart: the old thread stops at 980 and is disbanded at 990, and
    // the new one is formed at 990 and starts at 1000, the moment of the pass.
    ASSERT_EQ(HemMandatoryNumberChange(HEM_global(), changes, index, 12345, fresh, 1000), c.split);
    if (!c.split) {
      EXPECT_EQ(Threads(), 1);
      continue;
    }
    const auto old = Events(index);
    const auto now = Events(fresh);
    ASSERT_GE(old.size(), 2u);
    EXPECT_EQ(old[old.size() - 2].Cat, ha_STOP);
    EXPECT_EQ(old[old.size() - 2].Moment, 980);
    EXPECT_EQ(old.back().Cat, ha_DISFORM);
    EXPECT_EQ(old.back().Moment, 990);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].Cat, ha_FORMED);
    EXPECT_EQ(now[0].Moment, 990);
    EXPECT_EQ(now[1].Cat, ha_START);
    EXPECT_EQ(now[1].Moment, 1000);
    // The new thread starts without a number, and the unit moves over to it; the old thread keeps
    // its history but has no unit.
    EXPECT_EQ(qz::Value(HEM_global().vReal.At(fresh)->ident.numberTrain), 0);
    EXPECT_EQ(HEM_global().vReal.At(fresh)->PeDBA, kUnit);
    EXPECT_EQ(HEM_global().vReal.At(index)->PeDBA, 0);
  }
}

// A unit divides at a station: the part that departs takes the thread from
// its start or pass on that way.
TEST_F(IntakeTest, UnitDivisionHandsTheRestOfTheThreadToTheDepartingUnit) {
  const HemPlace way{100, 1, 3};
  // The Event helper leaves the way number to be set here. It must be 3 to match the division's
  // way, while the third case divides on way 4 and must change nothing.
  HemEvent atWay = Event(ha_THROUGH, 1000, 100, 1);
  atWay.Waynum = 3;
  struct Case {
    const char* name;
    uint32_t kind;       // of the event at the way
    HemPlace division;   // where the unit divides
    bool split;
    std::vector<uint32_t> old, fresh;
  } cases[] = {
      {"after a pass", ha_THROUGH, way, true, {ha_MOVE, ha_STOP, ha_DISFORM}, {ha_START, ha_MOVE}},
      {"after a start", ha_START, way, true, {ha_MOVE, ha_STOP, ha_DISFORM}, {ha_START, ha_MOVE}},
      {"on another way", ha_THROUGH, HemPlace{100, 1, 4}, false, {ha_MOVE, ha_THROUGH, ha_MOVE}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HEM_global().vReal.Clear(true);
    HemThread t;
    t.PeDBA = kUnit;
    t.ident.numberTrain = 2002;
    const int32_t index = HEM_global().vReal.Add(t);
    // Four is the longest run built below: move, stop, start, move.
    HEM_global().vReal.EnsureEventReserve(index, 4);
    HemEvent stop = atWay;
    stop.Cat = ha_STOP;
    stop.Moment = 950;
    HemEvent at = atWay;
    at.Cat = c.kind;
    std::vector<HemEvent> run = {Event(ha_MOVE, 900, 200, 100)};
    // A train that starts has stood before, so this case gets a stop at 950 ahead of its start; a
    // pass has none.
    if (c.kind == ha_START) run.push_back(stop);
    run.push_back(at);
    run.push_back(Event(ha_MOVE, 1100, 100, 300));
    for (const HemEvent& e : run) HemAppendFactEvent(*HEM_global().vReal.At(index), e);
    HemTrainIdent departing;
    departing.numberTrain = 2004;
    // Unit 4321 departs from kUnit with number 2004, and the division is reported at 1500, later
    // than the events it cuts apart.
    ASSERT_EQ(HemSplitOffUnitAt(HEM_global(), HEM_global().vReal, 4321, departing, kUnit, c.division, 1500), c.split);
    auto kinds = [&](int32_t i) {
      std::vector<uint32_t> out;
      for (const HemEvent& e : Events(i)) out.push_back(e.Cat);
      return out;
    };
    if (!c.split) {
      EXPECT_EQ(Threads(), 1);
      EXPECT_EQ(kinds(index), c.old);
      continue;
    }
    ASSERT_EQ(Threads(), 2);
    const int32_t fresh = HEM_global().vReal.IndexOfPe(4321);
    ASSERT_GE(fresh, 0);
    // In both split cases the old thread ends with a stop. After a pass that stop is new, because
    // the pass was divided into a stop here and a start in the other thread; after a start it was
    // there already.
    EXPECT_EQ(kinds(index), c.old);
    EXPECT_EQ(kinds(fresh), c.fresh);
    // The part left behind is still standing, so its end is open and lies at the moment of the
    // division. The departing part keeps the original moment, 1000.
    EXPECT_EQ(Events(index).back().Moment, 1500);
    EXPECT_NE(Events(index).back().Ops & TE_TEMP, 0);
    EXPECT_EQ(Events(fresh).front().Moment, 1000);
    EXPECT_EQ(qz::Value(HEM_global().vReal.At(fresh)->ident.numberTrain), 2004);
    EXPECT_EQ(HEM_global().vReal.At(index)->PeDBA, kUnit) << "the old unit keeps its thread";
  }
}

}  // namespace

namespace {

// The switch is tested before the action is looked at: while it is off, even the unknown action 60
// leaves no message. Once it is on, the same call is logged, so the silent one has not used up the
// single message for its kind.
TEST_F(IntakeTest, ProgramEntryRecordsNothingWhileTheGraphIsOff) {
  HEM_global().graphOn = false;
  EXPECT_EQ(HemEventIntake(ha_STOP, kUnit, 5, 100, 0), 0);
  EXPECT_EQ(HemEventIntake(60, kUnit, 5, 100, 0), 0);
  EXPECT_EQ(Threads(), 0);
  EXPECT_EQ(SeriousErr().find("ha_ ?"), std::string::npos);
  HEM_global().graphOn = true;
  EXPECT_EQ(HemEventIntake(60, kUnit, 5, 100, 0), 0);
  EXPECT_NE(SeriousErr().find("действие 60"), std::string::npos);
}

}  // namespace
