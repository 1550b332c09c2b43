// Building the images of the train graph's threads and painting them, against
// painting the same number of plain polylines into the same picture. The
// counter "ratio" is our time over the baseline's, both in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Hem/HemColors.h"
#include "Hem/HemDraw.h"
#include "Hem/HemGlobal.h"
#include "against_baseline.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "wl/dc.h"
#include "wl/window.h"

namespace {

constexpr int kThreads = 500;
constexpr int kEvents = 40;
constexpr int kStations = 21;
constexpr time_t kOrigin = 36000;

// A line of 21 stations with spans of 2 km between them, 1080 pixels high.
void SetUpAxis(THemGlobal& g) {
  g.stationRows.clear();
  const int32_t step = 1080 / (2 * kStations);
  for (int s = 0; s < kStations; ++s) {
    HemStationRow station;
    station.FirstESR = 1000 + s;
    station.y = 2 * s * step;
    g.stationRows.push_back(station);
    if (s + 1 == kStations) break;
    HemStationRow span;
    span.FirstESR = 1000 + s;
    span.SecondESR = 1001 + s;
    span.y = station.y;
    span.height = 2 * step;
    span.Data = 2000;
    g.stationRows.push_back(span);
  }
  g.options2 = GID_SHOW | GID_MASTER;
}

// Thread k: a stop and a start at each of 20 stations, starting k × 10 s
// later than the one before, down or up the line.
std::vector<std::vector<HemEvent>> Events() {
  std::vector<std::vector<HemEvent>> all(kThreads);
  for (int k = 0; k < kThreads; ++k) {
    for (int i = 0; i < kEvents; ++i) {
      HemEvent e;
      const int station = (k % 2 == 0) ? i / 2 : kStations - 1 - i / 2;
      e.Cat = i % 2 == 0 ? ha_STOP : ha_START;
      e.ESR = 1000 + station;
      e.Moment = kOrigin + k * 10 + i * 240 + (i % 2) * 60;
      all[size_t(k)].push_back(e);
    }
  }
  return all;
}

void BM_BuildAndPaintThreads(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  wl::EnsureToolkit();
  // An empty main settings file: the elements read their defaults.
  const std::filesystem::path settings = std::filesystem::temp_directory_path() / "hem_draw_bench.ini";
  std::ofstream(settings) << "[настройка]\r\n";
  ProfileSetFile(settings.c_str());
  GameSlots game;
  game.Install();
  THemGlobal& g = HEM_global();
  SetUpAxis(g);
  std::vector<std::vector<HemEvent>> events = Events();
  std::vector<HemThread> threads(kThreads);
  for (int k = 0; k < kThreads; ++k) {
    threads[size_t(k)].Init(kEvents, 0, events[size_t(k)].data());
    threads[size_t(k)].ThId = uint16_t(k + 1);
  }
  const HemGraphGeometry geo{kOrigin, 60, 60};
  const HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  wl::TMemoryDC dc(1920, 1080);
  const wl::TRect all{0, 0, 1920, 1080};
  bench::RunAgainstBaseline(
      state, 1,
      [&] {
        HemDrawModel model;
        model.options2 = g.options2;
        model.colors.CopyFrom(colors);
        model.real.reserve(kThreads);
        for (const HemThread& t : threads) model.real.push_back({t.ThId, 0, HemBuildThreadImage(g, geo, t)});
        HemDrawThreads(dc, model, all);
      },
      [&] {
        std::vector<wl::TPoint> points(kEvents);
        dc.SelectObject(wl::TPen(0, 1));
        for (const HemThread& t : threads) {
          for (int i = 0; i < kEvents; ++i) {
            const HemEvent& e = t.ArrayBody[i];
            points[size_t(i)] = {geo.TimeToX(e.Moment), (e.ESR - 1000) * 2 * (1080 / (2 * kStations))};
          }
          dc.Polyline(points.data(), kEvents);
        }
      });
  std::filesystem::remove(settings);
}
BENCHMARK(BM_BuildAndPaintThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
