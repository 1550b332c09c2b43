// The train graph's intake of tracking reports against an intake that only
// appends the events (no normalisation), in the same run: 100 000 reports
// over 200 units that run between two stations, stop, start and run on. The
// counter "ratio" is our time over the baseline's; "events_bytes" the size
// of the executed vector's records at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "against_baseline.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"

namespace {

constexpr int kReports = 100000;
constexpr int kUnits = 200;
constexpr int32_t kFirst = 100, kSecond = 200;

HemReport ReportNo(int k) {
  HemReport r;
  const int unit = k % kUnits;
  const int step = (k / kUnits) % 4;
  r.unit = 1000 + unit;
  r.unitType = 0;
  r.object = 1;
  r.moment = 1000000 + k;
  r.placed = true;
  const int32_t station = (k / kUnits / 4) % 2 ? kSecond : kFirst;
  switch (step) {
    case 0: r.action = ha_STOP; r.place = {station, 1, 3}; break;
    case 1: r.action = ha_START; r.place = {station, 1, 3}; break;
    case 2: r.action = ha_MOVE; r.place = {kFirst, kSecond, 500}; break;
    default: r.action = ha_MOVE; r.place = {kFirst, kSecond, 1500}; break;
  }
  return r;
}

int64_t VectorBytes(Vect_thread& v) { return int64_t(v.Count()) * 225 + int64_t(v.EventCount()) * 27; }

// The intake reads its settings once per game: an empty settings file.
void UseEmptySettings() {
  const auto path = std::filesystem::temp_directory_path() / "hem_intake_bench.ini";
  std::ofstream(path) << "[настройка]\r\n";
  ProfileSetFile(path.c_str());
}

void BM_Intake(benchmark::State& state) {
  UseEmptySettings();
  int64_t ours = 0, plain = 0;
  bench::RunAgainstBaseline(
      state, 1,
      [&] {
        GameSlots game;
        game.Install();
        THemGlobal& g = HEM_global();
        for (int k = 0; k < kReports; ++k) {
          HemReport r = ReportNo(k);
          HemTakeReport(g, r, r.moment);
        }
        ours = std::max(ours, VectorBytes(g.vReal));
      },
      [&] {
        GameSlots game;
        game.Install();
        Vect_thread& v = HEM_global().vReal;
        for (int k = 0; k < kReports; ++k) {
          const HemReport r = ReportNo(k);
          int32_t i = HemRealIndexOfPe(r.unit);
          if (i < 0) {
            HemThread t;
            t.PeDBA = r.unit;
            i = v.Add(t);
          }
          v.EnsureEventReserve(i, 1);
          HemEvent e;
          e.Cat = r.action;
          e.Moment = r.moment;
          e.ESR = r.place.esr;
          e.Park = r.place.park;
          e.Waynum = r.place.way;
          HemAppendFactEvent(*v.At(i), e);
        }
        plain = std::max(plain, VectorBytes(v));
      });
  state.counters["events_bytes"] = static_cast<double>(ours);
  state.counters["baseline_bytes"] = static_cast<double>(plain);
}
BENCHMARK(BM_Intake)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
