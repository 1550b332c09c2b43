// The forecast's speed intervals: warnings laid into the spans' time slices
// and the running times that the norms and the warnings give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

#include "Prd/SpanSpeed.h"
#include "Dspr/SpanTable.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

constexpr int32_t kA = 12340, kB = 12350, kC = 12360;
// Березино at 100 km, Озёрная at 103 km: 3000 m apart.
constexpr int32_t kXA = 100000, kXB = 103000;
constexpr int32_t kT = 1725256800;

// Freight 5 minutes, passenger 3, one minute to start and one to stop.
const char kNorms[] = "~ 12340\n1 1 | 1 1\n3 | 3\n5 | 5\n1 1 | 1 1\n~ 12350\n@\n";

class SpanSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(folder_.path().string());
    ASSERT_TRUE(ProfileSetFile(
        folder_.Write("ambrin.ini", "[подход]\r\nось_12340=100\r\nось_12350=103\r\nось_12360=110\r\n").c_str()));
    ASSERT_TRUE(PvhReadPairs(kNorms, HEM_global().runTimes));
    // The span table: two tracks between the stations.
    std::string block;
    for (uint8_t way : {1, 2}) {
      SpanRecord r{};
      r.stationA = kA;
      r.stationB = kB;
      r.coordinateA = kXA;
      r.coordinateB = kXB;
      r.way = way;
      r.direction = 1;
      block.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    std::string error;
    ASSERT_TRUE(SpanTableRestoreBlock(block, error)) << error;
    ForecastSpanSpeedTable().SetStart(kT);
  }
  static WarningRecord Warning(int32_t from, int32_t to, int32_t passenger, int32_t freight, int32_t start = kT,
                               int32_t end = kT + 3600, int32_t way = 0) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = kA;
    r.EsrTwo = kB;
    r.Way = way;
    r.DistanceFrom = from;
    r.DistanceTo = to;
    r.Vpas = passenger;
    r.Vgr = freight;
    r.TimeStart = start;
    r.TimeEnd = end;
    return r;
  }
  static HemEvent At(uint32_t cat, int32_t station, int32_t moment = kT) {
    HemEvent e;
    e.Cat = cat;
    e.ESR = station;
    e.Moment = moment;
    return e;
  }
  static HemEvent OnSpan(int32_t station, int32_t other, int32_t metres, int32_t moment = kT) {
    HemEvent e;
    e.Cat = ha_MOVE;
    e.ESR = station;
    e.Park = other;
    e.Waynum = metres;
    e.Moment = moment;
    return e;
  }
  const SpanSpeedEntry& Entry(int32_t track) {
    for (const SpanSpeedEntry& e : ForecastSpanSpeedTable().Entries())
      if (e.track == track) return e;
    ADD_FAILURE() << "no entry of track " << track;
    return ForecastSpanSpeedTable().Entries().front();
  }
  testsupport::TempFolder folder_{"spanspeed"};
  GameSlots game_;
};

TEST_F(SpanSpeed, ASpanWithoutWarningsTakesItsNormsAndEventsOnTwoSpansNone) {
  const SpanSpeedTable& table = ForecastSpanSpeedTable();
  struct Case {
    const char* what;
    HemEvent e1, e2;
    int kind;
    int32_t seconds;
  } cases[] = {
      {"a freight train from a start to a stop", At(ha_START, kA), At(ha_STOP, kB), 0, 300 + 60 + 60},
      {"a passenger train passing both", At(ha_THROUGH, kB), At(ha_THROUGH, kA), 1, 180},
      {"the fourth kind takes the passenger norms", At(ha_START, kB), At(ha_THROUGH, kA), 3, 180 + 60},
      {"from the middle of the span to the stop", OnSpan(kA, kB, 1500), At(ha_STOP, kB), 0, 150 + 60},
      {"the middle given from the other end", OnSpan(kB, kA, 1500), At(ha_STOP, kB), 0, 150 + 60},
      {"events on two spans", OnSpan(kA, kB, 100), OnSpan(kB, kC, 100), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(table.RunningTime(c.e1, c.e2, c.kind, 0), c.seconds);
  }
  // A given time for the whole span is shared by the part run.
  EXPECT_EQ(table.RunningTime(At(ha_THROUGH, kA), At(ha_THROUGH, kB), 0, 500), 500);
  EXPECT_EQ(table.RunningTime(OnSpan(kA, kB, 1500), At(ha_THROUGH, kB), 0, 500), 250);
}

TEST_F(SpanSpeed, AWarningIsCutToTheSpanAndTheHorizonAndLaidOnItsTrack) {
  SpanSpeedTable& table = ForecastSpanSpeedTable();
  // Coordinates 0 and 0: the whole span, on track 2 only; from before T to
  // past the horizon.
  WarningRecord whole = Warning(0, 0, 40, 40, kT - 600, kT + 50000, 2);
  table.ApplyWarning(whole);
  ASSERT_EQ(table.Entries().size(), 2u) << "an entry for each track of the span";
  EXPECT_EQ(qz::Value(whole.DistanceFrom), kXA) << "the substituted coordinates are written back";
  EXPECT_EQ(qz::Value(whole.DistanceTo), kXB);
  const SpanSpeedEntry& two = Entry(2);
  ASSERT_EQ(two.slices.size(), 1u);
  EXPECT_EQ(two.slices[0].t0, kT);
  EXPECT_EQ(two.slices[0].t1, kT + kForecastHorizon);
  ASSERT_EQ(two.slices[0].intervals.size(), 1u);
  const SpeedInterval i = two.slices[0].intervals[0];
  EXPECT_EQ(i.x0, kXA);
  EXPECT_EQ(i.x1, kXB);
  EXPECT_EQ(i.limit[1], 40 * kKmhToMs) << "40 km/h as the forecast's float";
  EXPECT_FLOAT_EQ(Entry(1).slices[0].intervals[0].limit[0], 10.0f) << "track 1 keeps the norm's 3000 m in 300 s";

  // A point warning of 1 m, and one beyond the span cut to it; the first
  // ends within the horizon and splits the slice there.
  WarningRecord point = Warning(101000, 101000, 20, 20, kT, kT + 600, 1);
  table.ApplyWarning(point);
  const SpanSpeedEntry& one = Entry(1);
  ASSERT_EQ(one.slices.size(), 2u);
  EXPECT_EQ(one.slices[0].t1, kT + 600);
  EXPECT_EQ(one.slices[1].t0, kT + 600);
  EXPECT_EQ(one.slices[1].intervals.size(), 1u) << "after the warning the span is whole again";
  bool found = false;
  for (const SpeedInterval& x : one.slices[0].intervals)
    if (x.x0 == 101000) found = x.x1 == 101001 && x.limit[0] == 20 * kKmhToMs;
  EXPECT_TRUE(found);
  WarningRecord beyond = Warning(90000, 101500, 30, 30, kT, kT + 600, 1);
  table.ApplyWarning(beyond);
  int64_t covered = 0;
  for (const SpeedInterval& x : Entry(1).slices[0].intervals) {
    EXPECT_GE(x.x0, kXA);
    EXPECT_LE(x.x1, kXB);
    covered += x.x1 - x.x0;
  }
  EXPECT_EQ(covered, kXB - kXA) << "the intervals still cover the span once";

  // A warning that ended before T changes nothing.
  const std::vector<SpeedSlice> before = Entry(2).slices;
  WarningRecord old = Warning(0, 0, 5, 5, kT - 7200, kT - 60, 2);
  table.ApplyWarning(old);
  ASSERT_EQ(Entry(2).slices.size(), before.size());
  EXPECT_EQ(Entry(2).slices[0].intervals.size(), before[0].intervals.size());
}

TEST_F(SpanSpeed, OverlappingWarningsKeepTheLowerLimitOfEachKind) {
  SpanSpeedTable& table = ForecastSpanSpeedTable();
  WarningRecord first = Warning(100500, 102000, 30, 20, kT, kT + 3600, 1);
  WarningRecord second = Warning(101000, 102500, 20, 30, kT, kT + 3600, 1);
  // An electric-train limit of 0 is no limit for that kind.
  table.ApplyWarning(first);
  table.ApplyWarning(second);
  const SpanSpeedEntry& e = Entry(1);
  ASSERT_FALSE(e.slices.empty());
  struct Expect {
    int32_t x0, x1;
    float passenger, freight;
  } expected[] = {
      {kXA, 100500, 10, 10},
      {100500, 101000, 30 * kKmhToMs, 20 * kKmhToMs},
      {101000, 102000, 20 * kKmhToMs, 20 * kKmhToMs},
      {102000, 102500, 20 * kKmhToMs, 30 * kKmhToMs},
      {102500, kXB, 10, 10},
  };
  std::vector<SpeedInterval> got = e.slices[0].intervals;
  std::sort(got.begin(), got.end(), [](const SpeedInterval& a, const SpeedInterval& b) { return a.x0 < b.x0; });
  ASSERT_EQ(got.size(), std::size(expected));
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].x0, expected[k].x0);
    EXPECT_EQ(got[k].x1, expected[k].x1);
    EXPECT_FLOAT_EQ(std::min(got[k].limit[1], 10.0f), std::min(expected[k].passenger, 10.0f));
    EXPECT_FLOAT_EQ(std::min(got[k].limit[0], 10.0f), std::min(expected[k].freight, 10.0f));
    EXPECT_FALSE(got[k].x0 > kXA && got[k].x1 < kXB && !std::isnan(got[k].limit[2]) && got[k].limit[2] < 10.0f)
        << "no limit for the electric trains";
  }
  // The freight train through the span loses time in the 20 km/h stretch
  // and brakes into it.
  const int32_t freight = table.RunningTime(At(ha_THROUGH, kA), At(ha_THROUGH, kB, kT + 300), 0, 0);
  EXPECT_GT(freight, 300 + 60);
  EXPECT_LT(freight, 300 + 400);
  EXPECT_EQ(table.RunningTime(At(ha_THROUGH, kA, kT + 7200), At(ha_THROUGH, kB, kT + 7500), 0, 0), 300)
      << "a run after the warnings' end";
}

TEST_F(SpanSpeed, ZeroSpeedsAndSlicesOutOfOrderNeitherDivideNorLoop) {
  // A limit of 0 for every kind is no limit: the run keeps its norm.
  SpanSpeedTable& table = ForecastSpanSpeedTable();
  WarningRecord zero = Warning(0, 0, 0, 0, kT, kT + 3600, 1);
  table.ApplyWarning(zero);
  EXPECT_EQ(table.RunningTime(At(ha_THROUGH, kA), At(ha_THROUGH, kB, kT + 300), 0, 0), 300);

  // A span of no length: two stations at one coordinate.
  SpanSpeedEntry flat(kA, kA, 1, kT);
  EXPECT_EQ(flat.AverageSpeed(kA, 0, 0), 0.0f);
  EXPECT_EQ(flat.RestrictionDelay(kXA, kXA, 0.0f, 0, kT, kT + 600), 0);

  // Overlapping and unordered intervals still end the walk.
  SpeedSlice odd;
  odd.intervals = {{100, 300, {5, 5, 5, 5}}, {200, 400, {6, 6, 6, 6}}, {50, 120, {7, 7, 7, 7}}};
  odd.Restrict({0, 500, {1, 1, 1, 1}}, 0);
  EXPECT_GE(odd.intervals.size(), 3u);

  // A slice that starts after the range is the log line, not a change.
  SpanSpeedEntry late(kA, kB, 1, kT + 600);
  late.RestrictTime({kXA, kXB, {1, 1, 1, 1}}, 0, kT, kT + 1200);
  ASSERT_EQ(late.slices.size(), 1u);
  EXPECT_EQ(late.slices[0].intervals[0].limit[0], 10.0f);
  EXPECT_NE(folder_.Read("serious.err").find(" список предупреждений не упорядочен"), std::string::npos);
}

TEST_F(SpanSpeed, TheCoordinateCacheAnswersFromEitherThread) {
  int32_t seen[2] = {};
  std::thread worker([&] { seen[0] = StationCoordinate(kB); });
  seen[1] = StationCoordinate(kB);
  worker.join();
  EXPECT_EQ(seen[0], kXB);
  EXPECT_EQ(seen[1], kXB);
  EXPECT_EQ(StationDistance(kB, kA), 3000);
}

}  // namespace
