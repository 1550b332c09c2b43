// The sample's train graph drawn into an image with no window: the real
// program runs the sample lesson for 600 game seconds with Березино's
// operator setting the through train's routes (scripts/operate-sample);
// the graph file it leaves is restored here on the sample's station axis
// and drawn as the graph window draws it. Through train 2 must cross
// Березино's row and 2001 stand on way 4, in the image elements and in the
// pixels of the picture (against the same picture without threads). Texts are left out of the comparison, so the
// machine's fonts do not matter; the picture is kept in the build folder
// for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Hem/HemDraw.h"
#include "Hem/HemEvents.h"
#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "HemPlaces/HemPlaces.h"
#include "Se/ObjectTable.h"
#include "qzlib/GameSlots.h"
#include "sample_fixture.h"
#include "testsupport/support.h"
#include "wl/dc.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBerezino = 12340;
constexpr int kWidth = 480, kHeight = 300;
constexpr int kPixelsPerHour = 1200;  // 20 pixels a minute

// 08:00 of the game day of `t`.
time_t HourOf(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return t - tm.tm_min * 60 - tm.tm_sec;
}

// The pixels along a line from p1 to p2, its ends left out (a symbol or a
// neighbour's line may cover them).
std::vector<wl::TPoint> Inside(const wl::TPoint& a, const wl::TPoint& b) {
  std::vector<wl::TPoint> out;
  const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  for (int i = 3; i + 3 <= steps; ++i)
    out.push_back({a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
  return out;
}

class SampleRender : public SampleFixture {
 protected:
  void SetUp() override { game_.Install(); }
  GameSlots game_;
};

TEST_F(SampleRender, TheThroughTrainReachesBerezinoAndTheFreightTrainStandsThereThroughTheRun) {
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    if (!testsupport::OnPath(tool)) GTEST_SKIP() << tool << " is missing; scripts/deps installs it";

  // The run: 60 seconds at ten times real speed. The lesson's fault on 4СП
  // would hold the entry route if the program started slowly: it comes
  // after the run.
  const testsupport::SampleProgramCopy run(VEL_PROGRAM, "render-run");
  ASSERT_TRUE(run.ok());
  ASSERT_TRUE(run.SetGameSpeed(10));
  ASSERT_TRUE(run.MoveLessonFault("08:01", "09:00"));
  testsupport::WriteSampleWindowState(run.sample());
  const plat::CapturedRun ended = run.RunOperated(VEL_OPERATE_SAMPLE, 60);
  ASSERT_EQ(ended.end.exitCode, 0) << ended.out << ended.err;
  const std::string file = testsupport::ReadFile(run.sample() / "protocols" / kHemWorkCopyName);
  ASSERT_FALSE(file.empty());

  // The sample's axis from its settings, the ways from its composition.
  std::string settings = testsupport::ReadFile(run.sample() / "ambrin.ini");
  const std::string store = "\xC2\xF0\xE5\xEC\xD4\xE0\xE9\xEB\xFB=<inipath>\\tmp\r\n";  // "ВремФайлы=<inipath>\tmp"
  const size_t at = settings.find(store);
  ASSERT_NE(at, std::string::npos);
  // The record store goes into the test's folder (the fixture's [пути] line).
  const std::string ours = StoreSettings();
  settings.replace(at, store.size(), ours.substr(ours.find("\r\n") + 2));
  ASSERT_NO_FATAL_FAILURE(ReadSample(settings));
  LoadObjectTable(false);
  THemGlobal& g = HEM_global();
  g.SetupStationAxis(HemCollectWayRecords());
  g.options2 |= GID_SHOW | GID_MASTER;
  g.rowAreaHeight = kHeight - 40;
  g.FitStationRows(0, false);

  time_t first = 0;
  const HemRestoreResult restored = HemRestoreFromBytes(g, file, HemRestoreOptions{});
  ASSERT_EQ(restored.status, HemRestoreStatus::Restored) << restored.message;
  std::map<uint16_t, int32_t> numbers;
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    numbers[g.vReal.At(i)->ThId] = g.vReal.At(i)->ident.numberTrain;
    for (const HemEvent& e : g.vReal.Events(i)) {
      if (e.Moment <= 0) continue;
      first = first == 0 ? e.Moment : std::min(first, e.Moment);
      // 2001's thread is on Березино's way 4.
      if (g.vReal.At(i)->ident.numberTrain == 2001) {
        EXPECT_TRUE(e.ESR == kBerezino && e.Waynum == 4) << HemDescribeEvent(e);
      }
    }
  }
  ASSERT_GT(first, 0);
  const HemGraphGeometry geometry{HourOf(first), kPixelsPerHour, 60};

  // Березино's row. The sample's list ("12340-12350", no "*") shows no
  // ways: the row is one line, the span's upper edge.
  const HemStationRow* station = nullptr;
  for (const HemStationRow& r : g.stationRows)
    if (r.FirstESR == kBerezino && r.SecondESR == 0) station = &r;
  ASSERT_NE(station, nullptr);
  const int32_t top = station->y, bottom = station->y + station->height;

  // The picture, and the same without the threads: a thread's line is
  // where the two differ.
  const HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  const HemDrawModel model = HemBuildDrawModel(g, colors, geometry, kWidth, kHeight);
  HemDrawModel bare = model;
  bare.real.clear();
  wl::TMemoryDC dc(kWidth, kHeight), empty(kWidth, kHeight);
  HemPaintDrawModel(dc, model, {0, 0, kWidth, kHeight});
  HemPaintDrawModel(empty, bare, {0, 0, kWidth, kHeight});
  fs::create_directories(VEL_SCREENSHOT_DIR);
  const fs::path picture = fs::path(VEL_SCREENSHOT_DIR) / "sample_graph.png";
  EXPECT_TRUE(dc.SavePng(picture.string())) << picture;

  // The lines of a thread's image (its texts left out).
  auto lines = [&](int32_t number) {
    std::vector<HemImageElement> out;
    for (const HemDrawnThread& t : model.real)
      if (numbers[t.ThId] == number)
        for (const HemImageElement& e : t.image)
          if (e.kind == HemElementKind::Segment) out.push_back(e);
    return out;
  };
  // Along the line, never more than three pixels in a row where neither
  // the pixel nor a neighbour across the line differs from the picture
  // without threads (a dashed line has shorter gaps).
  auto drawn = [&](const HemImageElement& e) {
    auto differs = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < kWidth && y < kHeight && dc.GetPixel(x, y) != empty.GetPixel(x, y);
    };
    int gap = 0;
    for (const wl::TPoint& p : Inside(e.p1, e.p2)) {
      bool painted = false;
      for (int d = -1; d <= 1; ++d) painted = painted || differs(p.x + d, p.y) || differs(p.x, p.y + d);
      gap = painted ? 0 : gap + 1;
      if (gap > 3) return false;
    }
    return true;
  };

  // Train 2: a line from the haul up to Березино's row, which it reaches
  // at its pass, drawn in the picture.
  const std::vector<HemImageElement> train2 = lines(2);
  ASSERT_FALSE(train2.empty()) << "train 2 has a thread with lines";
  bool crosses = false;
  for (const HemImageElement& e : train2) {
    const int y1 = std::min(e.p1.y, e.p2.y), y2 = std::max(e.p1.y, e.p2.y);
    if (y1 <= top && y2 >= bottom && e.p1.x <= e.p2.x) {
      crosses = true;
      EXPECT_TRUE(drawn(e)) << "(" << e.p1.x << "," << e.p1.y << ")-(" << e.p2.x << "," << e.p2.y << ")";
    }
  }
  EXPECT_TRUE(crosses) << "train 2 crosses Березино's row " << top << ".." << bottom;
  // It comes from the span towards Озёрная, below Березино.
  bool fromSpan = false;
  for (const HemImageElement& e : train2) fromSpan = fromSpan || std::max(e.p1.y, e.p2.y) > bottom;
  EXPECT_TRUE(fromSpan);

  // Train 2001: a level line on Березино's row from the start for at least
  // eight of the run's ten game minutes (its open end follows the clock by
  // the minute), drawn in the picture.
  const std::vector<HemImageElement> train2001 = lines(2001);
  ASSERT_FALSE(train2001.empty()) << "train 2001 has a thread with lines";
  bool stays = false;
  for (const HemImageElement& e : train2001) {
    if (e.p1.y != e.p2.y || e.p1.y < top || e.p1.y > bottom) continue;
    if (e.p1.x > geometry.TimeToX(first) || e.p2.x < geometry.TimeToX(first + 8 * 60)) continue;
    stays = true;
    EXPECT_TRUE(drawn(e)) << "(" << e.p1.x << "," << e.p1.y << ")-(" << e.p2.x << "," << e.p2.y << ")";
  }
  EXPECT_TRUE(stays) << "2001 stands at Березино through the run";
  // No line of 2001 leaves Березино's row.
  for (const HemImageElement& e : train2001)
    EXPECT_TRUE(e.p1.y >= top && e.p2.y <= bottom && e.p2.y >= top && e.p1.y <= bottom);
}

}  // namespace
