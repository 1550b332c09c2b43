// The train graph's possession and speed-warning marks as a forecast run
// collects them from its copy of the threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dspr/SpanTable.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemStationLayout.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "Prd/ForecastRestrictions.h"
#include "Prd/SpanSpeed.h"
#include "Prd/StationWays.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

constexpr int32_t kA = 12340, kB = 12350;
constexpr int32_t kT = 1725256800;

class ForecastInputsMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(folder_.path().string());
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[подход]\r\nось_12340=100\r\nось_12350=103\r\n").c_str()));
    THemGlobal& g = HEM_global();
    g.programMode |= kGraphOnlyMode;
    HemStationRow row;
    row.FirstESR = kA;
    g.stationRows.push_back(row);
    g.trackRows.push_back({kA, 1, 4, 0xFE});
    const HemStationLayout layout = HemBuildStationLayout(g);
    ForecastStationWays().AddStation(g, layout, kA);
    // Two tracks between the stations for the speed intervals.
    std::string block;
    for (uint8_t way : {1, 2}) {
      SpanRecord r{};
      r.stationA = kA;
      r.stationB = kB;
      r.way = way;
      block.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    std::string error;
    ASSERT_TRUE(SpanTableRestoreBlock(block, error)) << error;
  }
  // A mark thread of warning `number` in the copy, its record kept by the
  // graph.
  void Mark(const HemWarningRecord& w) {
    THemGlobal::RestoredWarning stored;
    HemWriteWarningRecord(w, stored.bytes);
    HEM_global().restoredWarnings.push_back(stored);
    HemThread shell;
    shell.PeDBA = kHemWarningPseudoBase + w.number;
    const int32_t i = copy_.AddRaw(shell, false);
    const auto event = [](uint32_t cat, int32_t moment) {
      HemEvent e;
      e.Cat = cat;
      e.Moment = moment;
      return e;
    };
    std::vector<HemEvent> events{event(ha_WARN_ON, w.start), event(ha_WARN_OFF, w.end), event(ha_WARN_INFO, 0)};
    if (!w.HasSpeedLimit()) events.push_back(event(ha_WIND_INFO, w.factualEnd));
    copy_.LoadEvents(i, std::span<const HemEvent>(events), int32_t(events.size()));
  }
  static HemWarningRecord Window(int16_t number, int32_t first, int32_t second, int32_t way, int32_t start, int32_t end,
                                 int32_t factualEnd = 0) {
    HemWarningRecord w;
    w.number = number;
    w.kind = 1;
    w.firstPlace = first;
    w.secondPlace = second;
    w.way = way;
    w.start = start;
    w.end = end;
    w.factualEnd = factualEnd;
    return w;
  }
  testsupport::TempFolder folder_{"forecastmarks"};
  GameSlots game_;
  Vect_thread copy_{HEM_global().ids};
};

TEST_F(ForecastInputsMarks, WindowsAndWarningsGoWhereTheRunAsksForThem) {
  // A station window of park 0 on way 4: the way of park 1.
  HemWarningRecord station = Window(1, kA, 0, 0, kT - 600, kT + 600);
  station.distanceTo = 4;
  Mark(station);
  // A span window on track 1 whose other track loses its block against the
  // usual direction, ended by its factual end before the start: nothing.
  HemWarningRecord ended = Window(2, kA, kB, 1, kT - 3600, kT + 3600, kT - 60);
  ended.flags = 0x20;
  Mark(ended);
  HemWarningRecord span = Window(3, kA, kB, 1, kT, kT + 3600);
  span.flags = 0x20;
  Mark(span);
  // Speed warnings: one ending at the start is ignored, one in force on
  // track 2 is laid into the intervals.
  HemWarningRecord over = Window(4, kA, kB, 2, kT - 600, kT);
  over.speedFreight = over.speedPassenger = 15;
  Mark(over);
  HemWarningRecord slow = Window(5, kA, kB, 2, kT, kT + 600);
  slow.speedFreight = slow.speedPassenger = 25;
  Mark(slow);

  const int32_t liveThreads = HEM_global().vReal.Count();
  ForecastWarningList().clear();
  CollectForecastRestrictions(copy_, kT);
  EXPECT_EQ(HEM_global().vReal.Count(), liveThreads) << "the live graph is not touched";

  const std::vector<WayOccupancy>& way = ForecastStationWays().Find(kA)->Find(1, 4)->occupancy;
  ASSERT_EQ(way.size(), 1u);
  EXPECT_EQ(qz::Value(way[0].from), kT - 600);
  EXPECT_EQ(qz::Value(way[0].to), kT + 600);

  ASSERT_EQ(ForecastWarningList().size(), 1u);
  EXPECT_EQ(qz::Value(ForecastWarningList()[0].Id), 3);
  ASSERT_EQ(ForecastSpanClosures().Windows().size(), 1u);
  EXPECT_TRUE(ForecastSpanClosures().IsClosed(kB, kA, 2, kT + 100, kT + 200, true));
  EXPECT_FALSE(ForecastSpanClosures().IsClosed(kB, kA, 2, kT + 100, kT + 200, false));

  const SpanSpeedTable& speeds = ForecastSpanSpeedTable();
  ASSERT_EQ(speeds.Entries().size(), 2u);
  for (const SpanSpeedEntry& e : speeds.Entries()) {
    SCOPED_TRACE(e.track);
    ASSERT_FALSE(e.slices.empty());
    float lowest = 1000;
    for (const SpeedSlice& s : e.slices)
      for (const SpeedInterval& i : s.intervals) lowest = std::min(lowest, i.limit[0]);
    if (e.track == 2)
      EXPECT_FLOAT_EQ(lowest, 25 * kKmhToMs);
    else
      EXPECT_GT(lowest, 25 * kKmhToMs);
  }

  // A second collection starts the windows afresh.
  CollectForecastRestrictions(copy_, kT + 7200);
  EXPECT_TRUE(ForecastSpanClosures().Windows().empty());
}

}  // namespace
