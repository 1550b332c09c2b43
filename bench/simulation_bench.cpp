// Game seconds per wall second of the simulation step at speed factor 10,
// with an empty movement-event queue and with 10 000 queued events; and
// game seconds per wall second with units running on the sample polygon.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "qzlib/GameClock.h"
#include "Se/Adjacency.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Station/StationLoading.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "platform/process.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"

namespace {

void SimulationStepAtSpeed10(benchmark::State& state) {
  ModelMemory::Instance().SetCount(4000);
  MovementEventQueue& queue = MovementEventQueue::Instance();
  queue.Clear();
  GameClock& clock = GameClock::Instance();
  clock.Set(36000, 10);
  SimSecond = clock.Now();
  LastSimulatedSecond = SimSecond;
  // Events due well after the run, one type-20 event each (they accumulate).
  for (int64_t i = 0; i < state.range(0); ++i)
    queue.SmenaMS(static_cast<int32_t>(1 + i % 500), 20, SimSecond + 100000 + static_cast<int32_t>(i % 977), -1, -1,
                  -1.0);
  const int64_t before = SimulatedSecondCount;
  for (auto _ : state) benchmark::DoNotOptimize(SimulationStep(nullptr));
  // Seconds the steps worked per wall second: what the step could follow.
  state.counters["game_s_per_wall_s"] =
      benchmark::Counter(static_cast<double>(SimulatedSecondCount - before), benchmark::Counter::kIsRate);
  queue.Clear();
}
BENCHMARK(SimulationStepAtSpeed10)->Arg(0)->Arg(10000)->UseRealTime();

// ---- Units running on the sample polygon ----

// The sample's composition built and loaded once into a folder of its own,
// as a simulating workstation loads it.
bool LoadSample() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("vel-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "store");
  const plat::CapturedRun run =
      plat::RunCaptured({VEL_MKCOMPOSITION, std::string(VEL_SAMPLE_POLYGON) + "/polygon.txt", folder.string()}, {},
                        60000);
  if (!run.Succeeded()) return false;
  const std::string settings = "[пути]\r\nВремФайлы=" + (folder / "store").string() + "\r\n";
  std::FILE* f = std::fopen((folder / "ambrin.ini").c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(settings.data(), 1, settings.size(), f);
  std::fclose(f);
  SetErrorFolder(folder.string());
  if (!ProfileSetFile((folder / "ambrin.ini").c_str())) return false;
  fs::current_path(folder);
  ReadStationComposition((folder / "sample.mnc").string(), false);
  LoadObjectTable(false);
  SeGlobal().SetExchangeMode(1, true);
  InitSimulationParameters(false, false);
  return SeGlobal().StationCount() > 0;
}

recstore::DbAddr Section(const char* base) { return o_base(std::string(base) + '\x01', true).Address(); }

// A train with a locomotive running at `speed` on `section` towards `ahead`.
recstore::DbAddr PlaceRunning(const char* section, const char* ahead, int32_t number, int32_t head, int32_t speed) {
  recstore::PeRec pe{};
  pe.NOMER_PE = number;
  pe.VBAD_PE = -1;
  pe.KODF_PE = pe.V_LIMIT = static_cast<int16_t>(speed);
  pe.MASSA_PE = 1000;
  pe.LEN_PE = 200;
  pe.G_PE = pe.H_PE = Section(section);
  pe.SG_PE = pe.SH_PE = Section(ahead);
  pe.PG_PE = pe.PH_PE = AdjacencyNext(pe.SG_PE, pe.G_PE);
  pe.DISTANCEG_TO_JOINT = head;
  pe.DISTANCEH_TO_JOINT = head + pe.LEN_PE;
  pe.FEATURES = kPeHasLocomotive;
  pe.V_BEG = pe.V_END = speed;
  pe.T_BEG = SimSecond;
  recstore::DbAddr at = 0;
  if (recstore::CreateRecord(pe) != 0 || recstore::GetCurrentRecord(&at) != 0) return 0;
  recstore::LokRec l{};
  l.NOMER_LOK = number;
  l.LEN_LOK = 20;
  recstore::DbAddr lok = 0;
  recstore::CreateRecord(l);
  recstore::GetCurrentRecord(&lok);
  recstore::SetCurrentOwner(recstore::WL_SET, at);
  recstore::SetCurrentRecord(lok);
  recstore::Connect(recstore::WL_SET);
  return at;
}

// The sample holds six haul sections and four station tracks; every 600
// game seconds the units are put back where they started, so that they
// keep running through the signals, block sections and stations.
void RunningUnitsAtSpeed10(benchmark::State& state) {
  static const bool loaded = LoadSample();
  if (!loaded) {
    state.SkipWithError("the sample polygon could not be loaded");
    return;
  }
  struct Start {
    const char *section, *ahead;
    int32_t head, speed;
  };
  const std::vector<Start> starts = {
      {"Н3П", "Н2П", 1200, 60}, {"Н2П", "Н1П", 900, 70}, {"Ч1П", "Ч2П", 1100, 60}, {"Ч2П", "Ч3П", 700, 80},
      {"IП", "3СП", 600, 40},   {"IIП", "4СП", 500, 40}, {"Н1П", "3СП", 1400, 30}, {"Ч3П", "4СП", 300, 50},
  };
  const size_t count = std::min<size_t>(static_cast<size_t>(state.range(0)), starts.size());
  MovementEventQueue& queue = MovementEventQueue::Instance();
  GameClock& clock = GameClock::Instance();
  std::vector<recstore::DbAddr> units;
  auto place = [&] {
    for (recstore::DbAddr u : units)
      if (recstore::SetCurrentRecord(u) == 0) recstore::DeleteRecord();
    units.clear();
    queue.Clear();
    for (size_t i = 0; i < count; ++i) {
      const recstore::DbAddr u =
          PlaceRunning(starts[i].section, starts[i].ahead, 2001 + 2 * static_cast<int32_t>(i), starts[i].head,
                       starts[i].speed);
      units.push_back(u);
      CPe unit(u);
      OnChangeSpeed(unit);
    }
  };
  clock.Set(36000, 0);
  SimSecond = LastSimulatedSecond = 36000;
  place();
  int64_t seconds = 0;
  double wall = 0;  // seconds of the steps alone
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    clock.Set(LastSimulatedSecond + 1, 0);
    benchmark::DoNotOptimize(SimulationStep(nullptr));
    if (++seconds % 600 == 0) {
      state.PauseTiming();
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      place();
      begin = std::chrono::steady_clock::now();
      state.ResumeTiming();
    }
  }
  wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  state.counters["game_s_per_wall_s"] = benchmark::Counter(static_cast<double>(seconds), benchmark::Counter::kIsRate);
  // The share of one core that speed factor 10 (ten game seconds per wall
  // second) takes, in percent: 10 / the rate × 100.
  state.counters["core_percent_at_speed_10"] = seconds > 0 ? 10 * wall / static_cast<double>(seconds) * 100 : 0;
  queue.Clear();
}
BENCHMARK(RunningUnitsAtSpeed10)->Arg(1)->Arg(8)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
