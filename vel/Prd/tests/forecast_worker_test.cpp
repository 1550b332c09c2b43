// The forecast run over all trains and its worker thread: hand-over,
// restarts, the leader's forward, the results applied to the live graph.
#include <gtest/gtest.h>

#include "Dspr/WarningRecord.h"
#include "Prd/ForecastWorker.h"
#include "forecast_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"

namespace {

using namespace forecast_test;

constexpr int kWaitMs = 30000;

class ForecastWorker : public ForecastDistrict {
 protected:
  void SetUp() override {
    ForecastDistrict::SetUp();
    HEM_global().options |= PREDICT;
    now_ = GameClock::Instance().CurrentGameTime();
  }
  void TearDown() override {
    ForecastShutDown();
    SetForecastLinks(ForecastLinks{});
    ForecastDistrict::TearDown();
  }
  // A freight train that stopped at kS2 `ago` seconds before now.
  int32_t StandingTrain(int32_t number, int32_t unit, int32_t ago = 10) {
    return AddThread(HEM_global().vReal, number,
                     {Ev(ha_START, now_ - ago - 400, kS1), Ev(ha_ENTER, now_ - ago - 340, kS1, kS2),
                      Ev(ha_STOP, now_ - ago, kS2)},
                     unit);
  }
  // Runs one forecast to its end and applies it; answers the worker.
  TForecastThread& RunOnce() {
    StartForecastRun();
    TForecastThread* t = ForecastThreadInstance();
    EXPECT_NE(t, nullptr);
    const int32_t target = t->handedOver;
    EXPECT_TRUE(t->WaitFinished(target, kWaitMs)) << "waited for run " << target << ", saw " << t->finished;
    EXPECT_TRUE(ForecastApplyResults(t));
    return *t;
  }
  static std::vector<HemEvent> Predicted(const HemThread& t) {
    return std::vector<HemEvent>(t.ArrayBody + t.fact, t.ArrayBody + t.UsedEvents());
  }
  static const HemEvent* PredictedAt(const HemThread& t, uint32_t kind, int32_t station) {
    for (int32_t i = t.fact; i < t.UsedEvents(); ++i)
      if (t.ArrayBody[i].Cat == kind && t.ArrayBody[i].ESR == station) return &t.ArrayBody[i];
    return nullptr;
  }

  int32_t now_ = 0;
};

TEST_F(ForecastWorker, ATrainGetsTheMarkerItsPlaceAndItsPredictedEventsInTheLiveGraph) {
  const int32_t i = StandingTrain(2001, 77);
  RunOnce();
  const HemThread& t = *HEM_global().vReal.At(i);
  ASSERT_GE(t.predict, 4);
  const std::vector<HemEvent> p = Predicted(t);
  EXPECT_EQ(p[0].Cat, uint32_t(ha_STOP));
  EXPECT_EQ(p[0].ESR, kForecastMarkerStation);
  EXPECT_EQ(p[1].ESR, kS2) << "its last position comes next";
  const HemEvent* start = PredictedAt(t, ha_START, kS2);
  const HemEvent* end = PredictedAt(t, ha_STOP, kS4);
  ASSERT_TRUE(start && end);
  EXPECT_EQ(start->Moment, now_ - 10);
  EXPECT_EQ(end->Moment, now_ - 10 + 360 + 360);
  EXPECT_EQ(t.fact, 3) << "the fact part stays";
  // A second run replaces the forecast instead of adding to it.
  RunOnce();
  EXPECT_EQ(HEM_global().vReal.At(i)->predict, t.predict);
}

TEST_F(ForecastWorker, ABurstOfStartsDuringARunDropsItsResultsAndGivesExactlyOneMoreRun) {
  const int32_t i = StandingTrain(2001, 77);
  StartForecastRun();
  TForecastThread* t = ForecastThreadInstance();
  ASSERT_NE(t, nullptr);
  for (int k = 0; k < 3; ++k) StartForecastRun();
  ASSERT_TRUE(t->WaitFinished(1, kWaitMs)) << "first run, saw " << t->finished;
  EXPECT_FALSE(ForecastApplyResults(t)) << "the superseded run writes nothing";
  EXPECT_EQ(HEM_global().vReal.At(i)->predict, 0);
  EXPECT_EQ(t->handedOver, 2);
  ASSERT_TRUE(t->WaitFinished(2, kWaitMs)) << "second run, saw " << t->finished;
  EXPECT_TRUE(ForecastApplyResults(t));
  EXPECT_GT(HEM_global().vReal.At(i)->predict, 0);
  EXPECT_EQ(t->handedOver, 2);
  EXPECT_TRUE(ForecastWorkerIdle());
  // A stale message (the same run again, or another object) changes nothing.
  EXPECT_FALSE(ForecastApplyResults(t));
  EXPECT_FALSE(ForecastApplyResults(reinterpret_cast<TForecastThread*>(&now_)));
  EXPECT_NE(SeriousErr().find("неизвестного потока прогноза"), std::string::npos);
}

TEST_F(ForecastWorker, ANonLeaderSendsOneRequestAndWithoutThePredictOptionNothingRuns) {
  static int requests;
  static int lastSignal;
  requests = 0;
  lastSignal = 0;
  ForecastLinks links;
  links.otherLeads = [] { return true; };
  links.leaderAddress = [](uint32_t& a, uint16_t& p) {
    a = 0x7F000001;
    p = 5000;
    return true;
  };
  links.signalPeer = [](uint32_t, uint16_t, int signal) {
    ++requests;
    lastSignal = signal;
  };
  SetForecastLinks(links);
  StandingTrain(2001, 77);
  StartForecastRun();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(lastSignal, kForecastRequestSignal);
  EXPECT_EQ(ForecastThreadInstance(), nullptr) << "nothing computed here";

  SetForecastLinks(ForecastLinks{});
  HEM_global().options &= ~uint32_t(PREDICT);
  StartForecastRun();
  EXPECT_EQ(ForecastThreadInstance(), nullptr);
}

TEST_F(ForecastWorker, NoTrainToForecastGivesNoResultAndAResultWhoseThreadLeftChangesNothing) {
  TForecastThread& t = RunOnce();
  EXPECT_TRUE(t.results.empty());

  const int32_t i = StandingTrain(2001, 77);
  const uint16_t id = HEM_global().vReal.At(i)->ThId;
  const int32_t other = StandingTrain(2003, 79, 4000);  // too old to be forecast
  StartForecastRun();
  ASSERT_TRUE(t.WaitFinished(t.handedOver, kWaitMs));
  HEM_global().vReal.RemoveById(id);  // the GUI thread drops the train meanwhile
  const int32_t count = HEM_global().vReal.Count();
  EXPECT_TRUE(ForecastApplyResults(&t));
  EXPECT_EQ(HEM_global().vReal.Count(), count);
  for (int32_t k = 0; k < count; ++k) EXPECT_EQ(HEM_global().vReal.At(k)->predict, 0);
  (void)other;
}

TEST_F(ForecastWorker, PriorityIsCategoryAndManualTimesHundredPlusTheOwnSpeedOrNinetyNine) {
  THemGlobal& g = HEM_global();
  const int32_t i = StandingTrain(2001, 77);
  HemThread& t = *g.vReal.At(i);
  t.forecast.priority = 2;
  t.forecast.priorityAdjust = 1;
  EXPECT_EQ(ForecastPriority(t), 399);
  WarningEntry e{};
  e.record = FreshWarningRecord();
  e.record.Vpas = 60;
  e.record.Way = t.ThId;
  e.ZoneFrom = 77;
  e.ZoneTo = 2001;
  WarningsTableAppend(e);
  EXPECT_EQ(ForecastPriority(t), 360);
  ClearWarningsTable();
}

// The run's swaps and the interval rules between its trains.
class Overtake : public ForecastWorker {};
class IntervalRules : public ForecastWorker {};

TEST_F(Overtake, TwoTrainsOfOneClassAreSwappedAndTheSecondOrderIsKept) {
  THemGlobal& g = HEM_global();
  // The first candidate came later; the one waiting longer would be held
  // behind it (all interval norms 0: same-class departures 480 s apart).
  const int32_t later = StandingTrain(2001, 77, 10);
  const int32_t earlier = StandingTrain(2003, 79, 100);
  TForecastThread& t = RunOnce();
  const HemEvent* startLater = PredictedAt(*g.vReal.At(later), ha_START, kS2);
  const HemEvent* startEarlier = PredictedAt(*g.vReal.At(earlier), ha_START, kS2);
  ASSERT_TRUE(startLater && startEarlier);
  EXPECT_EQ(startEarlier->Moment, now_ - 100) << "swapped: the train that waited longer goes first";
  EXPECT_EQ(startLater->Moment, now_ - 100 + 481);
  EXPECT_EQ(t.summary.swaps, 1);
}

TEST_F(IntervalRules, TrainsOfDifferentClassesKeepThePriorityOrderSixtySecondsApart) {
  THemGlobal& g = HEM_global();
  const int32_t freight = StandingTrain(2001, 77, 10);
  const int32_t passenger = StandingTrain(12, 78, 40);
  g.vReal.At(passenger)->forecast.priority = 1;
  TForecastThread& t = RunOnce();
  const HemEvent* p = PredictedAt(*g.vReal.At(passenger), ha_START, kS2);
  const HemEvent* f = PredictedAt(*g.vReal.At(freight), ha_START, kS2);
  ASSERT_TRUE(p && f);
  EXPECT_EQ(p->Moment, now_ - 40);
  EXPECT_EQ(f->Moment, now_ - 40 + 61) << "a freight train 60 s behind a passenger train";
  EXPECT_EQ(t.summary.swaps, 0);
}

TEST_F(ForecastWorker, ANormativeTrainAboutToStartBecomesAPredictedThreadBeginningWithTheMarker) {
  THemGlobal& g = HEM_global();
  const int32_t soon = now_ + 600;
  AddThread(g.vNorm, 12, {Ev(ha_START, soon, kS1), Ev(ha_THROUGH, soon + 240, kS2), Ev(ha_STOP, soon + 600, kS3)}, 0);
  g.vNorm.At(0)->flags_data |= TF_PREDICT;
  // One that starts past the horizon is not added.
  AddThread(g.vNorm, 14, {Ev(ha_START, now_ - 1800 + 1800 + 21600 + 1, kS1), Ev(ha_STOP, now_ + 30000, kS2)}, 0);
  g.vNorm.At(1)->flags_data |= TF_PREDICT;
  RunOnce();
  ASSERT_EQ(g.vReal.Count(), 1);
  const HemThread& t = *g.vReal.At(0);
  EXPECT_TRUE(t.flags_data & TF_PREDICT);
  EXPECT_EQ(t.ident.numberTrain, 12);
  ASSERT_GE(t.predict, 2);
  EXPECT_EQ(t.ArrayBody[t.fact].ESR, kForecastMarkerStation);
  EXPECT_EQ(t.ArrayBody[t.fact].Cat, uint32_t(ha_STOP));
  const HemEvent* end = PredictedAt(t, ha_STOP, kS3);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->Moment, soon + 600);
  EXPECT_EQ(t.idBinded, g.vNorm.At(0)->ThId);
}

TEST_F(ForecastWorker, ForecastsRunWhileTheGuiThreadEditsTheLiveThreads) {
  THemGlobal& g = HEM_global();
  for (int k = 0; k < 6; ++k) StandingTrain(2001 + 2 * k, 77 + k, 10 + 30 * k);
  for (int round = 0; round < 5; ++round) {
    StartForecastRun();
    TForecastThread* t = ForecastThreadInstance();
    ASSERT_NE(t, nullptr);
    // The live graph changes under the running forecast.
    const int32_t added = StandingTrain(3001 + round, 200 + round);
    g.vReal.At(added)->ident.numberTrain += 1;
    g.vReal.RemoveAt(0);
    ASSERT_TRUE(t->WaitFinished(t->handedOver, kWaitMs)) << "round " << round;
    ForecastApplyResults(t);
  }
  EXPECT_TRUE(ForecastWorkerIdle());
}

}  // namespace

namespace {

// The dispatcher's planned events taken off a real train before it is
// forecast, re-timed from where the train can be.
class ForecastPrepare : public ForecastDistrict {
 protected:
  static HemEvent Planned(uint32_t cat, int64_t moment, int32_t esr) {
    HemEvent e = Ev(cat, moment, esr);
    e.Ops = kTeFixedPrediction;
    return e;
  }
  // The planned-events record of a freight train with fact events `fact`
  // and the planned events `planned` behind the planned marker.
  std::string Prepared(const std::vector<HemEvent>& fact, const std::vector<HemEvent>& planned, int32_t& left) {
    Vect_thread& v = HEM_global().vReal;
    v.Clear(false);
    std::vector<HemEvent> events = fact;
    HemEvent marker = Ev(ha_STOP, 0, kForecastMarkerStation);
    marker.Ops = kTeFixedPrediction;
    events.push_back(marker);
    events.insert(events.end(), planned.begin(), planned.end());
    const int32_t i = AddThread(v, 2001, events, 77, static_cast<int32_t>(planned.size()) + 1);
    TForecastThread th(HEM_global());
    ForecastPrepareThread(th, *v.At(i));
    left = v.At(i)->predict;
    EXPECT_EQ(th.planned.size(), 1u);
    EXPECT_EQ(th.planned.back().number, kNoResultNumber);
    std::string s;
    if (const std::vector<HemEvent>* e = th.EventsOf(th.planned.back()))
      for (const HemEvent& x : *e)
        s += std::to_string(x.Cat) + "@" + std::to_string(x.ESR) + "+" + std::to_string(x.Moment - kT0) +
             ((x.Ops & kTeFixedPrediction) ? "" : "!") + " ";
    return s;
  }
};

TEST_F(ForecastPrepare, PlannedGroupsBehindTheTrainMoveToWhereItCanBeAndThoseInTimeStay) {
  // A freight train (300 s a span) stopped at kS2 at +0.
  const std::vector<HemEvent> atS2{Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2)};
  struct Case {
    const char* what;
    std::vector<HemEvent> fact;
    std::vector<HemEvent> planned;
    std::string kept;
  } cases[] = {
      // The departure is planned after the train can leave: it stays, and
      // only that first group is kept (the forecast goes on from it).
      {"in time", atS2, {Planned(ha_START, kT0 + 600, kS2), Planned(ha_THROUGH, kT0 + 960, kS3)}, "35@10020+600 "},
      // Planned before the train arrived: each group moves to the moment the
      // train can be there, one running time after the one before.
      {"behind the train", atS2,
       {Planned(ha_START, kT0 - 200, kS2), Planned(ha_THROUGH, kT0 + 100, kS3), Planned(ha_STOP, kT0 + 500, kS4)},
       "35@10020+0 36@10030+300 34@10040+600 "},
      // A planned gap shorter than the running time is kept; the group that
      // then ends in time stops the re-timing.
      {"short planned gap", atS2,
       {Planned(ha_START, kT0 - 500, kS2), Planned(ha_THROUGH, kT0 - 400, kS3), Planned(ha_STOP, kT0 + 400, kS4),
        Planned(ha_START, kT0 + 900, kS4)},
       "35@10020+0 36@10030+100 34@10040+400 35@10040+900 "},
      // A stop and start at the next station: the group ending in time only
      // has its arrival raised; what follows it is forecast again.
      {"stay ending in time", atS2,
       {Planned(ha_START, kT0 - 300, kS2), Planned(ha_STOP, kT0 - 100, kS3), Planned(ha_START, kT0 + 200, kS3),
        Planned(ha_THROUGH, kT0 + 600, kS4)},
       "35@10020+0 34@10030+200 35@10030+200 "},
      // On the span 1 000 m before kS2: a quarter of 300 s and 60 s to stop.
      {"on the span", {Ev(ha_MOVE, kT0, kS2, kS1, 1000)},
       {Planned(ha_STOP, kT0 + 10, kS2), Planned(ha_START, kT0 + 100, kS2), Planned(ha_THROUGH, kT0 + 400, kS3)},
       "34@10020+135 35@10020+135 36@10030+435 "},
      // Nothing planned at the train's station: nothing is kept.
      {"elsewhere", atS2, {Planned(ha_START, kT0 + 600, kS3)}, ""},
  };
  for (const Case& c : cases) {
    int32_t left = -1;
    EXPECT_EQ(Prepared(c.fact, c.planned, left), c.kept) << c.what;
    EXPECT_EQ(left, 0) << c.what << ": the path keeps no predicted event";
  }
}

TEST_F(ForecastPrepare, AVirtualPassengerTrainWithoutDestinationHeadsForItsNormativeTrainsEnd) {
  THemGlobal& g = HEM_global();
  AddThread(g.vNorm, 12, {Ev(ha_START, kT0, kS1), Ev(ha_STOP, kT0 + 400, kS3)}, 0);
  g.vNorm.At(0)->flags_data |= TF_PREDICT;
  struct Case {
    const char* what;
    int32_t number;
    bool virtualPath;
    int32_t destination;  // before
    int32_t expected;
  } cases[] = {
      {"virtual passenger train", 12, true, 0, kS3},
      {"destination of its own", 12, true, kS2, kS2},
      {"real train", 12, false, 0, 0},
      {"other number", 14, true, 0, 0},
      {"freight number", 2001, true, 0, 0},
  };
  for (const Case& c : cases) {
    g.vReal.Clear(false);
    const int32_t i = AddThread(g.vReal, c.number, {Ev(ha_START, kT0, kS1), Ev(ha_ENTER, kT0 + 60, kS1, kS2)}, 0);
    HemThread& t = *g.vReal.At(i);
    if (c.virtualPath) t.flags_data |= TF_PREDICT;
    t.forecast.stopStation = c.destination;
    TForecastThread th(g);
    ForecastPrepareThread(th, t);
    EXPECT_EQ(qz::Value(g.vReal.At(i)->forecast.stopStation), c.expected) << c.what;
  }
}

}  // namespace
