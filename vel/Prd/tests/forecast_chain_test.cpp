// One train's chain (route, normative path, parent events) and the
// conflict search that places them.
#include <gtest/gtest.h>

#include <cstring>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Prd/ForecastRestrictions.h"
#include "forecast_support.h"
#include "qzlib/Packed.h"

namespace {

using namespace forecast_test;

class ForecastChains : public ForecastDistrict {
 protected:
  void SetUp() override {
    ForecastDistrict::SetUp();
    st_.real = &copy_;
    st_.norm = &HEM_global().vNorm;
    st_.start = kT0 - 1800;
  }
  // The parent events of thread `index` of the copy.
  std::vector<HemEvent> Parents(int32_t index) {
    TForecast r(st_);
    r.initFromThread(*copy_.At(index));
    r.buildParentEvents(kS1, kS4, -1);
    return r.parentEvents;
  }
  static std::string Kinds(const std::vector<HemEvent>& events) {
    std::string s;
    for (const HemEvent& e : events)
      s += std::to_string(e.Cat) + "@" + std::to_string(e.ESR) + "+" + std::to_string(e.Moment - kT0) + " ";
    return s;
  }
  static WarningRecord Closure(int32_t a, int32_t b, int32_t way, int32_t start, int32_t end) {
    WarningRecord w = FreshWarningRecord();
    w.Type = 1;
    w.EsrOne = a;
    w.EsrTwo = b;
    w.Way = way;
    w.TimeStart = start;
    w.TimeEnd = end;
    return w;
  }

  Vect_thread copy_{HEM_global().ids};
  ForecastRunState st_;
};

TEST_F(ForecastChains, AStandingTrainLeavesWhenItsPlannedStopIsOverAndAPassingTrainGetsNoStart) {
  struct Case {
    const char* what;
    bool dwellNorm;
    std::vector<HemEvent> events;
    std::string parents;
  } cases[] = {
      {"stop still due", true, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2)},
       "35@10020+120 36@10030+480 34@10040+840 "},
      {"stop over", true, {Ev(ha_START, kT0 - 900, kS1), Ev(ha_STOP, kT0 - 500, kS2), Ev(ha_STOP, kT0, kS2)},
       "35@10020+0 36@10030+360 34@10040+720 "},
      {"passed", false, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_THROUGH, kT0, kS2)}, "36@10030+300 34@10040+660 "},
  };
  for (const Case& c : cases) {
    ForecastDwellNorms().Load(c.dwellNorm ? "# 10020\r\n10010,0,0,2,1\r\n@\r\n" : "");
    copy_.Clear(false);
    const int32_t i = AddThread(copy_, 2001, c.events);
    EXPECT_EQ(Kinds(Parents(i)), c.parents) << c.what;
    EXPECT_EQ(qz::Value(copy_.At(i)->forecast.stopStation), kS4) << c.what;
  }
}

TEST_F(ForecastChains, TheRouteEndsBeforeAStationWithoutRunningTimesAndAnArrivedTrainHasNone) {
  THemGlobal& g = HEM_global();
  const std::vector<HemEvent> events{Ev(ha_START, kT0 - 400, kS1), Ev(ha_THROUGH, kT0, kS2)};
  const int32_t i = AddThread(copy_, 2001, events);
  g.runTimes.pop_back();  // no norms between kS3 and kS4
  EXPECT_EQ(ForecastRoute(*copy_.At(i), kS1, kS4), (std::vector<int32_t>{kS2, kS3}));
  EXPECT_EQ(Kinds(Parents(i)), "34@10030+360 ");
  g.runTimes.pop_back();  // none beyond the current station
  EXPECT_TRUE(ForecastRoute(*copy_.At(i), kS1, kS4).empty());
  EXPECT_TRUE(Parents(i).empty());

  // The index names the current station (its code without the check digit).
  g.runTimes.push_back(Pair(kS2, kS3));
  HemThread& t = *copy_.At(i);
  t.forecast.stopStation = 0;  // the chain above chose one
  std::memcpy(t.ident.index, "1001 123 1002", 13);
  EXPECT_TRUE(ForecastRoute(t, kS1, kS4).empty());
  std::memcpy(t.ident.index, "1001 123 1003", 13);
  EXPECT_EQ(ForecastRoute(t, kS1, kS4), (std::vector<int32_t>{kS2, kS3}));
}

TEST_F(ForecastChains, ATrainWithItsOwnSpeedWarningRunsNoFasterThanItAllows) {
  // Passenger train 12 of unit 78: 180 s norm and 60 s to start over 4 km.
  const std::vector<HemEvent> events{Ev(ha_START, kT0 - 400, kS1), Ev(ha_THROUGH, kT0, kS2)};
  const int32_t i = AddThread(copy_, 12, events, 78);
  EXPECT_EQ(Kinds(Parents(i)), "36@10030+180 34@10040+420 ");
  WarningEntry e{};
  e.record = FreshWarningRecord();
  e.record.Vpas = 40;
  e.record.Way = copy_.At(i)->ThId;
  e.ZoneFrom = 78;
  e.ZoneTo = 12;
  e.PlaceKind = 2;
  WarningsTableAppend(e);
  // 4 000 m at 40 km/h: 360 s.
  EXPECT_EQ(Kinds(Parents(i)), "36@10030+360 34@10040+780 ");
  // On a span too: 4 000 m still to run.
  TForecast r(st_);
  r.initFromThread(*copy_.At(i));
  const HemEvent onSpan = Ev(ha_MOVE, kT0, kS2, kS3, 0);
  EXPECT_GE(ForecastRemainingRunTime(onSpan, *copy_.At(i), ha_THROUGH, 0, &r), 360);
  ClearWarningsTable();
}

TEST_F(ForecastChains, ATrainFirstSeenOnASpanHeadsForTheEventsStationAndIsForecast) {
  // Passenger train 12, 1 000 m before kS2 coming from kS1: 1/4 of 180 s.
  const int32_t i = AddThread(copy_, 12, {Ev(ha_MOVE, kT0, kS2, kS1, 1000)}, 78);
  EXPECT_TRUE(ForecastWanted(*copy_.At(i), true, kT0 - 1800, kT0));
  EXPECT_FALSE(ForecastWanted(*copy_.At(i), true, kT0 + 1, kT0)) << "an old one is not";
  EXPECT_EQ(Kinds(Parents(i)), "36@10020+45 36@10030+225 34@10040+465 ");
}

TEST_F(ForecastChains, ANormativePathIsTakenFromJustUnderTwentyThreeAndAHalfHoursEarlyToHalfAnHourLate) {
  THemGlobal& g = HEM_global();
  const int32_t t0 = kT0;
  struct Case {
    int32_t normMoment;
    bool taken;
  } cases[] = {{t0 + 1800, false}, {t0 + 1799, true}, {t0, true}, {t0 - 84599, true}, {t0 - 84600, false}};
  for (const Case& c : cases) {
    g.vNorm.Clear(false);
    AddThread(g.vNorm, 12, {Ev(ha_START, c.normMoment, kS1), Ev(ha_STOP, c.normMoment + 400, kS2)}, 0);
    copy_.Clear(false);
    const int32_t i = AddThread(copy_, 12, {Ev(ha_START, t0, kS1), Ev(ha_ENTER, t0 + 60, kS1, kS2)}, 78);
    NormativeMatch m;
    EXPECT_EQ(FindNormativeThread(*copy_.At(i), g.vNorm, m), c.taken) << c.normMoment - t0;
  }
}

TEST_F(ForecastChains, TwoWarningsOnDifferentTracksCloseTheWholeSpanUntilTheEarlierEnd) {
  ForecastWarningList() = {Closure(kS2, kS3, 1, kT0, kT0 + 1000), Closure(kS3, kS2, 2, kT0 + 100, kT0 + 600),
                           Closure(kS3, kS4, 0, kT0, kT0 + 5000), Closure(kS2, kS3, 1, kT0 + 9000, kT0 + 9500)};
  WarningRecord w = FreshWarningRecord();
  ASSERT_TRUE(MatchSpanWarning(Ev(ha_START, kT0 + 50, kS2), Ev(ha_STOP, kT0 + 400, kS3), w));
  EXPECT_EQ(qz::Value(w.Way), 0);
  EXPECT_EQ(qz::Value(w.TimeStart), kT0);
  EXPECT_EQ(qz::Value(w.TimeEnd), kT0 + 600);
  // The same track twice: that track until the later end.
  ForecastWarningList() = {Closure(kS2, kS3, 1, kT0, kT0 + 1000), Closure(kS2, kS3, 1, kT0 + 200, kT0 + 2000)};
  ASSERT_TRUE(MatchSpanWarning(Ev(ha_START, kT0 + 50, kS2), Ev(ha_STOP, kT0 + 400, kS3), w));
  EXPECT_EQ(qz::Value(w.Way), 1);
  EXPECT_EQ(qz::Value(w.TimeEnd), kT0 + 2000);
  EXPECT_FALSE(MatchSpanWarning(Ev(ha_START, kT0 + 3000, kS2), Ev(ha_STOP, kT0 + 3400, kS3), w));
  ForecastWarningList().clear();
}

// The conflict search of one train over its parent events.
class ConflictSearch : public ForecastChains {
 protected:
  // The real events of thread `index` once placed.
  std::vector<ForecastRealEvent> Placed(int32_t index) {
    st_.records.clear();
    st_.records.emplace_back(st_);
    TForecast& r = st_.records.back();
    r.initFromThread(*copy_.At(index));
    r.buildParentEvents(kS1, kS4, -1);
    r.forecastTrain();
    return std::vector<ForecastRealEvent>(r.realEvents.begin(), r.realEvents.begin() + r.countRealEvents());
  }
  static std::string Text(const std::vector<ForecastRealEvent>& events) {
    std::string s;
    for (const ForecastRealEvent& e : events)
      s += std::to_string(e.ev.Cat) + "@" + std::to_string(e.ev.ESR) + "+" + std::to_string(e.ev.Moment - kT0) + "/" +
           std::to_string(ForecastEventReason(e.ev)) + ((e.ev.Ops & TE_WRONG_WAY) ? "w" : "") + " ";
    return s;
  }
};

TEST_F(ConflictSearch, ASpanClosedOnAllTracksHoldsADepartureAndStopsAPass) {
  ForecastWarningList() = {Closure(kS2, kS3, 0, kT0 - 100, kT0 + 2000)};
  // Standing at kS2: the start waits for the end of the closure plus 1 s.
  const int32_t standing = AddThread(copy_, 2001, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2)});
  EXPECT_EQ(Text(Placed(standing)), "35@10020+2001/0 36@10030+2361/0 34@10040+2721/0 ");
  // Leaving kS1 to pass kS2: it stops at kS2 (reason 5) and leaves after
  // the closure.
  const int32_t passing = AddThread(copy_, 2003, {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_START, kT0, kS1)}, 79);
  copy_.At(passing)->forecast.stopStation = kS4;  // the dispatcher's destination
  const std::string placed = Text(Placed(passing));
  EXPECT_NE(placed.find("34@10020+420/5 35@10020+2001/5 36@10030+"), std::string::npos) << placed;
  ForecastWarningList().clear();
}

TEST_F(ConflictSearch, WithItsTrackClosedATrainWaitsSixMinutesThenTakesTheOtherTrack) {
  // Two tracks between kS2 and kS3, the train's own (1) closed for long.
  std::string block;
  for (uint8_t way : {1, 2}) {
    SpanRecord r{};
    r.stationA = kS2;
    r.stationB = kS3;
    r.way = way;
    block.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  std::string error;
  ASSERT_TRUE(SpanTableRestoreBlock(block, error)) << error;
  ForecastWarningList() = {Closure(kS2, kS3, 1, kT0 - 100, kT0 + 5000)};
  const int32_t standing = AddThread(copy_, 2001, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2)});
  // 360 s after its arrival, then 1.2 x 300 s + 60 s to start.
  const std::string placed = Text(Placed(standing));
  EXPECT_EQ(placed.substr(0, placed.find("34@")), "35@10020+360/0w 36@10030+780/0 ") << placed;
  // A train that would pass kS2 stops there (reason 6).
  const int32_t passing = AddThread(copy_, 2003, {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_START, kT0, kS1)}, 79);
  copy_.At(passing)->forecast.stopStation = kS4;  // the dispatcher's destination
  const std::string passed = Text(Placed(passing));
  EXPECT_NE(passed.find("34@10020+420/6"), std::string::npos) << passed;
  ForecastWarningList().clear();
}

class FindConfl : public ConflictSearch {};

TEST_F(FindConfl, TheFiftyFirstNestedCheckAcceptsItsEventAndSaysSo) {
  const int32_t i = AddThread(copy_, 2001, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2)});
  TForecast r(st_);
  r.initFromThread(*copy_.At(i));
  r.realEvents.assign(4, ForecastRealEvent{});
  r.realEvents[0].ev = Ev(ha_START, kT0 + 10, kS2);
  r.realEvents[0].parent = 0;
  st_.recursion = 0;
  for (int k = 0; k < kFindConflDepth; ++k) r.findConfl(0, 1);
  EXPECT_EQ(SeriousErr().find("Рекурентных"), std::string::npos);
  r.findConfl(0, 1);
  EXPECT_NE(SeriousErr().find("Рекурентных вызовов findConfl= 50"), std::string::npos) << SeriousErr();
  EXPECT_NE(SeriousErr().find("N=2001 событие ESR=10020"), std::string::npos) << SeriousErr();
  EXPECT_EQ(r.realEvents[0].ev.Moment, kT0 + 10) << "accepted as it is";
}

TEST_F(ConflictSearch, RealEventIndexesOutsideThePathAreRefusedWithoutAWrite) {
  const int32_t i = AddThread(copy_, 2001, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2)});
  TForecast r(st_);
  r.initFromThread(*copy_.At(i));
  EXPECT_EQ(r.realEvent(-1).ESR, kS2);
  EXPECT_EQ(r.realEvent(-2).ESR, kS1);
  HemEvent& beyond = r.realEvent(-3);
  EXPECT_EQ(beyond.Cat, 0u);
  beyond.ESR = 4242;  // lands in the record's spare event, not in the path
  EXPECT_EQ(r.realEvent(5).ESR, 0);
  EXPECT_EQ(copy_.At(i)->ArrayBody[0].ESR, kS1);
  EXPECT_EQ(r.realSlot(0), nullptr);
}

}  // namespace

namespace {

// Trains standing on spans get their first arrival before the run's main
// loop, the train ahead on a span first whatever the priority order.
class ForecastOnSpans : public ConflictSearch {
 protected:
  // Records and items of the copy's threads `order` (item order), each
  // record built as the run builds it.
  void Prepare(const std::vector<int32_t>& order) {
    st_.records.clear();
    st_.items.clear();
    st_.records.reserve(order.size());
    for (int32_t index : order) {
      st_.records.emplace_back(st_);
      TForecast& r = st_.records.back();
      r.initFromThread(*copy_.At(index));
      r.buildParentEvents(kS1, kS4, -1);
      ForecastItem item;
      item.path = index;
      item.trainNumber = copy_.At(index)->ident.numberTrain;
      item.record = static_cast<int32_t>(st_.records.size()) - 1;
      st_.items.push_back(item);
    }
    // The pair relations of the routes, as the run sets them.
    const size_t n = st_.records.size();
    st_.pairs.assign(n, ForecastPairRow{});
    for (size_t t = 0; t < n; ++t) {
      st_.records[t].pairRow = static_cast<int32_t>(t);
      st_.pairs[t].thId = st_.records[t].ThId;
      st_.pairs[t].cells.assign(n, ForecastPairCell{});
      for (size_t u = 0; u < n; ++u)
        if (u != t)
          st_.pairs[t].cells[u] = {st_.records[u].ThId,
                                   ForecastRouteRelation(st_.records[t].route, st_.records[u].route)};
    }
  }
  // The predicted events of thread `index` as "kind@station+seconds".
  std::string Predicted(int32_t index) {
    const HemThread& t = *copy_.At(index);
    std::string s;
    for (int32_t i = t.fact; i < t.UsedEvents(); ++i)
      s += std::to_string(t.ArrayBody[i].Cat) + "@" + std::to_string(t.ArrayBody[i].ESR) + "+" +
           std::to_string(t.ArrayBody[i].Moment - kT0) + " ";
    return s;
  }
  int64_t FirstPredictedMoment(int32_t index) {
    const HemThread& t = *copy_.At(index);
    return t.predict > 0 ? t.ArrayBody[t.fact].Moment : -1;
  }
};

TEST_F(ForecastOnSpans, TheTrainAheadOnASpanArrivesFirstAndAStationTrainGetsNothingYet) {
  const std::vector<HemEvent> ahead{Ev(ha_START, kT0 - 300, kS1), Ev(ha_MOVE, kT0 - 240, kS1, kS2)};
  const std::vector<HemEvent> behind{Ev(ha_START, kT0 - 280, kS1), Ev(ha_MOVE, kT0 - 220, kS1, kS2)};
  // Alone, the train ahead arrives at kS2 at its own time.
  const int32_t alone = AddThread(copy_, 2001, ahead);
  Prepare({alone});
  TrainsOnSpansFirst(st_.records, st_.items);
  const std::string aloneText = Predicted(alone);
  ASSERT_EQ(copy_.At(alone)->predict, 1) << aloneText;
  EXPECT_EQ(aloneText.substr(0, aloneText.find('@')), std::to_string(ha_STOP)) << "a first arrival is a stop";
  EXPECT_NE(aloneText.find("@10020+"), std::string::npos) << aloneText;
  const int64_t aloneArrival = FirstPredictedMoment(alone);
  copy_.RemoveAt(copy_.IndexOf(copy_.At(alone)->ThId));

  const int32_t a = AddThread(copy_, 2001, ahead);
  const int32_t b = AddThread(copy_, 2003, behind, 79);
  const int32_t c = AddThread(copy_, 2005, {Ev(ha_START, kT0 - 400, kS4), Ev(ha_STOP, kT0, kS3)}, 81);
  // The train behind and the station train come first in the item order.
  Prepare({b, c, a});
  TrainsOnSpansFirst(st_.records, st_.items);
  EXPECT_EQ(FirstPredictedMoment(a), aloneArrival) << Predicted(a) << "| " << Predicted(b);
  EXPECT_GT(FirstPredictedMoment(b), aloneArrival) << Predicted(a) << "| " << Predicted(b);
  EXPECT_EQ(copy_.At(c)->predict, 0) << Predicted(c);
  EXPECT_FALSE(st_.records[1].realEvents.empty()) << "the station train's slots are prepared";

  // Its own forecast takes the first arrival off again; a withdrawal puts
  // it back.
  TForecast& first = st_.records[2];
  first.forecastTrain();
  EXPECT_GE(first.countRealEvents(), 1);
  EXPECT_EQ(copy_.At(a)->predict, 0);
  first.withdraw();
  EXPECT_EQ(FirstPredictedMoment(a), aloneArrival);
}

}  // namespace

namespace {

// The rules between two trains on one span: a train following another may
// not overtake it there, and two trains may not meet on one track.
class IntervalRuleSpans : public ConflictSearch {
 protected:
  void TearDown() override {
    SetSpanTracks(0);
    ConflictSearch::TearDown();
  }
  // Thread `mine` placed with thread `other` (already forecast) in the run,
  // the two related by `relation` (1 same direction, 2 opposite).
  std::string PlacedBeside(int32_t mine, int32_t other, int32_t relation) {
    st_.records.clear();
    st_.records.emplace_back(st_);
    TForecast& r = st_.records.back();
    r.initFromThread(*copy_.At(mine));
    r.buildParentEvents(kS1, kS4, -1);
    ForecastItem a, b;
    a.path = mine;
    b.path = other;
    st_.items = {a, b};
    ForecastPairRow row;
    row.thId = r.ThId;
    row.cells.push_back(ForecastPairCell{copy_.At(other)->ThId, relation});
    st_.pairs = {row};
    r.pairRow = 0;
    r.forecastTrain();
    return Text(std::vector<ForecastRealEvent>(r.realEvents.begin(), r.realEvents.begin() + r.countRealEvents()));
  }
  // `tracks` main tracks between kS1 and kS2 (0: no span records).
  static void SetSpanTracks(int tracks) {
    std::string block;
    for (int way = 1; way <= tracks; ++way) {
      SpanRecord s{};
      s.stationA = kS1;
      s.stationB = kS2;
      s.way = static_cast<uint8_t>(way);
      block.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
    std::string error;
    ASSERT_TRUE(SpanTableRestoreBlock(block, error)) << error;
  }
  static HemEvent Flagged(HemEvent e, int32_t ops, uint8_t spanway) {
    e.Ops = ops;
    e.Spanway = spanway;
    return e;
  }
};

TEST_F(IntervalRuleSpans, ATrainFollowingAnotherOnASpanArrivesBehindIt) {
  // The freight train ahead leaves kS1 at +0 and stops at kS2 at +420; the
  // passenger train (its own run 60 + 180 + 60 s) ends its journey at kS2.
  const std::vector<HemEvent> ahead{Ev(ha_START, kT0, kS1), Ev(ha_STOP, kT0 + 420, kS2)};
  struct Case {
    const char* what;
    std::vector<HemEvent> mine;
    std::vector<HemEvent> other;
    bool closed;  // the running-time file closes the span's track
    std::string placed;
  } cases[] = {
      // Entering the span after it, it would arrive first: it runs slower
      // and arrives 61 s after it.
      {"leaves behind it", {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_STOP, kT0 + 100, kS1)}, ahead, false,
       "35@10010+100/0 34@10020+481/0 "},
      // Passed kS1 behind it (its last event): a start there is taken up
      // (reason 4), and the arrival moves as above.
      {"passed behind it", {Ev(ha_THROUGH, kT0 + 100, kS1)}, ahead, false, "35@10010+100/4 34@10020+481/0 "},
      // Seen on the span behind it: it arrives a headway after it.
      {"on the span behind it",
       {Ev(ha_START, kT0 + 100, kS1), Ev(ha_MOVE, kT0 + 150, kS1, kS2, 3000)}, ahead, false,
       "34@10020+480/0 "},
      // The other one entered after this one and would overtake it: this
      // one leaves after it, 61 s behind its departure.
      {"overtaken by the other",
       {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_STOP, kT0 + 100, kS1)},
       {Ev(ha_START, kT0 + 150, kS1), Ev(ha_STOP, kT0 + 300, kS2)}, false, "35@10010+211/0 34@10020+511/0 "},
      // Off the span before this one enters: nothing moves.
      {"clear of it", {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_STOP, kT0 + 500, kS1)}, ahead, false,
       "35@10010+500/0 34@10020+800/0 "},
      // With the span's track closed the trains go one at a time: 180 s
      // after the other's arrival.
      {"closed track", {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_STOP, kT0 + 100, kS1)}, ahead, true,
       "35@10010+601/0 34@10020+901/0 "},
  };
  for (const Case& c : cases) {
    ForecastSpanClosures().Load(c.closed ? "^ 10010\r\n10020, 0\r\n@\r\n" : "");
    copy_.Clear(false);
    const int32_t other = AddThread(copy_, 2001, c.other);
    const int32_t mine = AddThread(copy_, 12, c.mine, 78);
    copy_.At(mine)->forecast.stopStation = kS2;
    EXPECT_EQ(PlacedBeside(mine, other, 1), c.placed) << c.what;
  }
  ForecastSpanClosures().Load("");
}

TEST_F(IntervalRuleSpans, TrainsAgainstEachOtherDoNotMeetOnOneTrack) {
  // The other train comes from kS2 to kS1, arriving at +360; this one, a
  // freight train standing at kS1, would leave at +0 for kS2.
  const std::vector<HemEvent> mine{Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_STOP, kT0, kS1)};
  const HemEvent stop2 = Ev(ha_STOP, kT0 - 60, kS2);
  struct Case {
    const char* what;
    int tracks;
    std::vector<HemEvent> other;
    std::string placed;
  } cases[] = {
      // One track: it leaves once the other one has arrived at kS1.
      {"single track", 1, {stop2, Ev(ha_START, kT0, kS2), Ev(ha_STOP, kT0 + 360, kS1)},
       "35@10010+361/0 34@10020+781/0 "},
      // The other one already on the span: it leaves after its arrival.
      {"other on the span", 1,
       {Ev(ha_START, kT0 - 60, kS2), Ev(ha_MOVE, kT0, kS2, kS1, 1000), Ev(ha_STOP, kT0 + 300, kS1)},
       "35@10010+301/0 34@10020+721/0 "},
      // Arrived before this one leaves: nothing moves.
      {"clear of it", 1, {stop2, Ev(ha_START, kT0 - 400, kS2), Ev(ha_STOP, kT0 - 40, kS1)},
       "35@10010+0/0 34@10020+420/0 "},
      // Two tracks, each train on its own: nothing moves.
      {"double track", 2, {stop2, Ev(ha_START, kT0, kS2), Ev(ha_STOP, kT0 + 360, kS1)},
       "35@10010+0/0 34@10020+420/0 "},
      // Two tracks, the other one on this one's track against its direction.
      {"double track, other against its direction", 2,
       {stop2, Flagged(Ev(ha_START, kT0, kS2), TE_WRONG_WAY, 1), Ev(ha_STOP, kT0 + 360, kS1)},
       "35@10010+361/0 34@10020+781/0 "},
      // The same track code without the flag: each on its own track.
      {"double track, same code unflagged", 2,
       {stop2, Flagged(Ev(ha_START, kT0, kS2), 0, 1), Ev(ha_STOP, kT0 + 360, kS1)}, "35@10010+0/0 34@10020+420/0 "},
  };
  for (const Case& c : cases) {
    SetSpanTracks(c.tracks);
    copy_.Clear(false);
    const int32_t other = AddThread(copy_, 2002, c.other, 79);
    const int32_t i = AddThread(copy_, 2001, mine);
    copy_.At(i)->forecast.stopStation = kS2;
    EXPECT_EQ(PlacedBeside(i, other, 2), c.placed) << c.what;
  }
}

}  // namespace
