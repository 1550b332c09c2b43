// The station ways in the forecast: a placed pass takes a free way or waits
// for one, a start takes the way of the stay it ends, the run occupies the
// ways its trains' forecasts take and swaps a train back whose stay meets
// the way of one placed before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemStationLayout.h"
#include "Prd/ForecastInputs.h"
#include "Prd/ForecastWorker.h"
#include "Prd/StationWays.h"
#include "forecast_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"

namespace {

using namespace forecast_test;

constexpr uint8_t kOrdinary = kWayFreight | kWayPassenger | kWayDirection1 | kWayDirection2;

struct Stay {
  int32_t park, way, from, to;
  uint16_t thread;
};

class ForecastWays : public ForecastDistrict {
 protected:
  void SetUp() override {
    ForecastDistrict::SetUp();
    // The graph runs without the station model: the ways are not measured.
    HEM_global().programMode |= kGraphOnlyMode;
    copy_.reset(new Vect_thread(HEM_global().ids));
    st_.real = copy_.get();
    st_.norm = &HEM_global().vNorm;
    st_.start = kT0 - 1800;
  }
  // kS2's ways (park 1), listed again in the forecast's way lists.
  void Ways(std::vector<int32_t> ways) {
    THemGlobal& g = HEM_global();
    for (int32_t w : ways) g.trackRows.push_back({kS2, 1, w, kOrdinary});
    ForecastStationListReset(g);
    ASSERT_NE(ForecastStationWays().Find(kS2), nullptr);
  }
  static void Occupy(const Stay& s) {
    ForecastStationWays().AddOccupancy(WayRequest{{s.from, s.to, s.thread, 0}, s.park, s.way}, kS2);
  }
  // The real events of thread `index` once placed.
  std::vector<HemEvent> Placed(int32_t index) {
    st_.records.clear();
    st_.records.emplace_back(st_);
    TForecast& r = st_.records.back();
    r.initFromThread(*copy_->At(index));
    r.buildParentEvents(kS1, kS4, -1);
    r.forecastTrain();
    std::vector<HemEvent> out;
    for (int32_t i = 0; i < r.countRealEvents(); ++i) out.push_back(r.realEvents[static_cast<size_t>(i)].ev);
    return out;
  }
  static const HemEvent* At(const std::vector<HemEvent>& events, uint32_t kind, int32_t station) {
    for (const HemEvent& e : events)
      if (e.Cat == kind && e.ESR == station) return &e;
    return nullptr;
  }

  std::unique_ptr<Vect_thread> copy_;
  ForecastRunState st_;
};

TEST_F(ForecastWays, APassTakesAFreeWayOrPassesWhenItsWayIsFree) {
  // A freight train leaving kS1 at kT0 passes kS2 at kT0 + 360 (60 s to
  // start, 300 s to run) on its way to kS4.
  struct Case {
    const char* name;
    std::vector<int32_t> ways;
    std::vector<Stay> taken;
    int32_t way;     // the way the pass takes, 0 none
    int32_t moment;  // the pass's moment after kT0
    int32_t reason;
  } cases[] = {
      {"no way listed: the pass as it is", {}, {}, 0, 360, 0},
      {"one free way", {1}, {}, 1, 360, 0},
      {"the first way taken: the second", {1, 2}, {{1, 1, kT0 + 300, kT0 + 420, 900}}, 2, 360, 0},
      {"every way taken a little longer: the pass runs slower", {1}, {{1, 1, kT0 + 300, kT0 + 400, 900}}, 1, 401, 0},
      {"every way taken long: held at kS1 to pass once the way is free", {1}, {{1, 1, kT0 + 300, kT0 + 900, 900}}, 1, 961, 0},
      {"a stay that ends before the pass", {1}, {{1, 1, kT0 + 100, kT0 + 300, 900}}, 1, 360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HEM_global().trackRows.clear();
    ForecastStationWays().ClearOccupancy();
    Ways(c.ways);
    for (const Stay& s : c.taken) Occupy(s);
    const int32_t t = AddThread(*copy_, 2001, {Ev(ha_STOP, kT0 - 60, kS1), Ev(ha_START, kT0, kS1)});
    copy_->At(t)->forecast.stopStation = kS4;
    const std::vector<HemEvent> placed = Placed(t);
    const HemEvent* pass = At(placed, ha_THROUGH, kS2);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->Moment - kT0, c.moment);
    EXPECT_EQ(ForecastEventReason(*pass), c.reason);
    if (c.way != 0) {
      EXPECT_EQ(pass->Park, 1);
      EXPECT_EQ(pass->Waynum, c.way);
    }
  }
}

TEST_F(ForecastWays, AStartTakesTheWayOfItsStayAndATrainStandingThereKeepsItsOwn) {
  // A freight train that arrived at kS2 at kT0 on way 1, forecast to leave
  // for kS4.
  struct Case {
    const char* name;
    bool virtualPath;
    std::vector<int32_t> ways;
    std::vector<Stay> taken;
    int32_t way;     // the way of the start
    int32_t moment;  // the start's moment after kT0
  } cases[] = {
      {"real, way free: keeps way 1, leaving 1 s after the stay found", false, {1, 2}, {}, 1, 1},
      {"real, its way taken by another: keeps way 1 and its moment", false, {1, 2}, {{1, 1, kT0 - 50, kT0 + 600, 900}},
       1, 0},
      {"virtual, way 1 taken: way 2 at once", true, {1, 2}, {{1, 1, kT0 - 50, kT0 + 600, 900}}, 2, 1},
      {"virtual, both ways taken: the earliest free, left at its end", true, {1, 2},
       {{1, 1, kT0 - 50, kT0 + 600, 900}, {1, 2, kT0 - 50, kT0 + 300, 901}}, 2, 301},
      {"virtual, no way listed: as it is", true, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HEM_global().trackRows.clear();
    ForecastStationWays().ClearOccupancy();
    Ways(c.ways);
    for (const Stay& s : c.taken) Occupy(s);
    const int32_t t = AddThread(*copy_, 2001, {Ev(ha_START, kT0 - 400, kS1), Ev(ha_STOP, kT0, kS2, 1, 1)});
    if (c.virtualPath) copy_->At(t)->flags_data |= TF_PREDICT;
    const std::vector<HemEvent> placed = Placed(t);
    const HemEvent* start = At(placed, ha_START, kS2);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Moment - kT0, c.moment);
    if (c.way != 0) EXPECT_EQ(start->Waynum, c.way);
  }
}

// The run over the live graph's trains by the worker.
class ForecastWayRun : public ForecastWays {
 protected:
  void SetUp() override {
    ForecastWays::SetUp();
    HEM_global().options |= PREDICT;
    now_ = GameClock::Instance().CurrentGameTime();
  }
  void TearDown() override {
    ForecastShutDown();
    ForecastWays::TearDown();
  }
  TForecastThread& RunOnce() {
    StartForecastRun();
    TForecastThread* t = ForecastThreadInstance();
    EXPECT_NE(t, nullptr);
    const int32_t target = t->handedOver;
    EXPECT_TRUE(t->WaitFinished(target, 30000)) << "waited for run " << target << ", saw " << t->finished;
    EXPECT_TRUE(ForecastApplyResults(t));
    return *t;
  }
  static const HemEvent* PredictedAt(const HemThread& t, uint32_t kind, int32_t station) {
    for (int32_t i = t.fact; i < t.UsedEvents(); ++i)
      if (t.ArrayBody[i].Cat == kind && t.ArrayBody[i].ESR == station) return &t.ArrayBody[i];
    return nullptr;
  }
  static std::vector<WayOccupancy> Occupancy(int32_t way) {
    const StationWays* s = ForecastStationWays().Find(kS2);
    const StationWay* w = s ? s->Find(1, way) : nullptr;
    return w ? w->occupancy : std::vector<WayOccupancy>{};
  }
  // Freight trains from kS1 stand 20 minutes at kS2, passenger trains pass.
  static void StandTwentyMinutesAtS2() { LoadForecastFileInputs(HEM_global(), "# 10020\r\n10010,0,0,20,0\r\n@\r\n"); }
  int32_t now_ = 0;
};

TEST_F(ForecastWayRun, TheRunOccupiesTheWayOfEachStayAndEachPass) {
  THemGlobal& g = HEM_global();
  Ways({1, 2});
  StandTwentyMinutesAtS2();
  // A freight train standing at kS2 on way 2; a passenger train passing
  // kS2 from kS1.
  const int32_t standing = AddThread(
      g.vReal, 2001, {Ev(ha_START, now_ - 410, kS1), Ev(ha_ENTER, now_ - 350, kS1, kS2), Ev(ha_STOP, now_ - 10, kS2, 1, 2)},
      77);
  const int32_t passing = AddThread(g.vReal, 14, {Ev(ha_STOP, now_ - 2000, kS1), Ev(ha_START, now_ - 5, kS1)}, 79);
  g.vReal.At(passing)->forecast.stopStation = kS4;
  RunOnce();
  const HemEvent* start = PredictedAt(*g.vReal.At(standing), ha_START, kS2);
  const HemEvent* pass = PredictedAt(*g.vReal.At(passing), ha_THROUGH, kS2);
  ASSERT_TRUE(start && pass);
  struct Expected {
    int32_t way;
    int32_t from, to;
    uint16_t thread;
  } expected[] = {
      {qz::Value(start->Waynum), now_ - 10, static_cast<int32_t>(start->Moment), g.vReal.At(standing)->ThId},
      {qz::Value(pass->Waynum), static_cast<int32_t>(pass->Moment), static_cast<int32_t>(pass->Moment) + 5,
       g.vReal.At(passing)->ThId},
  };
  EXPECT_EQ(start->Waynum, 2) << "the standing train keeps its way";
  for (const Expected& e : expected) {
    bool found = false;
    for (const WayOccupancy& o : Occupancy(e.way))
      found = found || (qz::Value(o.from) == e.from && qz::Value(o.to) == e.to && qz::Value(o.thread) == e.thread &&
                        qz::Value(o.isVirtual) == 0);
    EXPECT_TRUE(found) << "way " << e.way << " " << e.from - now_ << ".." << e.to - now_ << " thread " << e.thread;
  }
}

TEST_F(ForecastWayRun, AStayMeetingTheWayOfATrainPlacedBeforeSwapsThemBackAndHoldsTheWay) {
  THemGlobal& g = HEM_global();
  Ways({1});
  StandTwentyMinutesAtS2();
  // A freight train stands on kS2's only way; a passenger train placed
  // first (higher priority) would pass over that way while it stands.
  const int32_t standing = AddThread(
      g.vReal, 2001, {Ev(ha_START, now_ - 410, kS1), Ev(ha_ENTER, now_ - 350, kS1, kS2), Ev(ha_STOP, now_ - 10, kS2, 1, 1)},
      77);
  const int32_t passenger = AddThread(g.vReal, 12, {Ev(ha_STOP, now_ - 2000, kS1), Ev(ha_START, now_ - 5, kS1)}, 78);
  g.vReal.At(passenger)->forecast.stopStation = kS4;
  g.vReal.At(passenger)->forecast.priority = 1;
  TForecastThread& t = RunOnce();
  const HemThread& s = *g.vReal.At(standing);
  const HemThread& p = *g.vReal.At(passenger);
  const HemEvent* start = PredictedAt(s, ha_START, kS2);
  const HemEvent* pass = PredictedAt(p, ha_THROUGH, kS2);
  ASSERT_TRUE(start && pass);
  // The swap for the way, and twice more: each time the freight train's
  // departure is held behind the passenger train (which may not overtake
  // it on the span), its longer stay meets the passenger's pass again,
  // until the passenger train passes behind it.
  EXPECT_EQ(t.summary.swaps, 3) << "the swaps for the way";
  EXPECT_EQ(start->Moment, now_ - 10 + 1200) << "the freight train stands its 20 minutes on its way";
  EXPECT_EQ(start->Waynum, 1);
  EXPECT_EQ(pass->Waynum, 1);
  EXPECT_GT(pass->Moment, start->Moment) << "the passenger train passes once the way is free";
  // It waits at kS1 (its last start there), not on the standing train's way.
  int64_t held = 0;
  for (int32_t i = p.fact; i < p.UsedEvents(); ++i)
    if (p.ArrayBody[i].Cat == ha_START && p.ArrayBody[i].ESR == kS1) held = p.ArrayBody[i].Moment;
  EXPECT_GT(held, now_ + 600);
}

}  // namespace
