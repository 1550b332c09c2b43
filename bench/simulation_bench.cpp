// Game seconds per wall second of the simulation step at speed factor 10,
// with an empty movement-event queue and with 10 000 queued events; and on
// a line of 50 stations with 200 running trains, with the share of one
// core that following the game clock takes.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/ModelHooks.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "shell/ExchangeMode.h"

namespace {

void SimulationStepAtSpeed10(benchmark::State& state) {
  ModelMemory::Instance().SetCount(4000);
  MovementEventQueue& queue = MovementEventQueue::Instance();
  queue.Clear();
  GameClock& clock = GameClock::Instance();
  clock.Set(36000, 10);
  SimSecond() = clock.Now();
  LastSimulatedSecond() = SimSecond();
  // Events due well after the run, one type-20 event each (they accumulate).
  for (int64_t i = 0; i < state.range(0); ++i)
    queue.SmenaMS(static_cast<int32_t>(1 + i % 500), 20, SimSecond() + 100000 + static_cast<int32_t>(i % 977), -1, -1,
                  -1.0);
  const int64_t before = SimulatedSecondCount();
  for (auto _ : state) benchmark::DoNotOptimize(SimulationStep(nullptr));
  // Seconds the steps worked per wall second: what the step could follow.
  state.counters["game_s_per_wall_s"] =
      benchmark::Counter(static_cast<double>(SimulatedSecondCount() - before), benchmark::Counter::kIsRate);
  queue.Clear();
}
BENCHMARK(SimulationStepAtSpeed10)->Arg(0)->Arg(10000)->UseRealTime();

namespace fs = std::filesystem;

// The line of 50 stations (tools/mkcomposition/line-polygon: the sample's
// two stations 25 times) loaded as a simulating workstation loads its
// polygon, from a copy in a folder of its own.
bool LoadLinePolygon() {
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  const fs::path folder = fs::temp_directory_path() / "vel-bench-line50";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder / "store");
  fs::copy(VEL_LINE_POLYGON, folder, fs::copy_options::recursive);
  SetErrorFolder(folder.string());
  std::ofstream(folder / "ambrin.ini") << "[пути]\r\nВремФайлы=" << (folder / "store").string() << "\r\n";
  loaded = 0;
  if (!ProfileSetFile((folder / "ambrin.ini").c_str())) return false;
  fs::current_path(folder);
  InstallModelHooks();
  ReadStationComposition((folder / "sample.mnc").string(), false);
  BuildEventTextTable(RecordStoreInitialisedEmpty());
  LoadObjectTable(false);
  SetExchangeMode(Exchange::Local);
  loaded = SeGlobal().StationCount() == 50 ? 1 : 0;
  return loaded == 1;
}

recstore::DbAddr Section(const char* name, int station) {
  return o_base(std::string(name) + static_cast<char>(station), true).Address();
}

// 200 trains at 60 km/h on the hauls, 4 on each track of each of the 25
// hauls, 300 m long: two on the first block section, one on each other.
std::vector<recstore::DbAddr> PlaceTrains() {
  std::vector<recstore::DbAddr> placed;
  const char* tracks[2][3] = {{"Н3П", "Н2П", "Н1П"},   // the odd track, westwards
                              {"Ч3П", "Ч2П", "Ч1П"}};  // the even track, eastwards
  const struct {
    int section;
    int32_t head;
  } spots[] = {{0, 200}, {0, 1000}, {1, 600}, {2, 900}};
  int32_t number = 2001;
  for (int pair = 0; pair < 25; ++pair) {
    const int station = 2 * pair + 1;  // the haul lies on the grid of its western station
    for (const auto& track : tracks) {
      std::vector<recstore::DbAddr> line;
      for (const char* name : track) line.push_back(Section(name, station));
      for (const auto& spot : spots) {
        recstore::PeRec pe{};
        pe.NOMER_PE = number;
        number += 2;
        pe.VBAD_PE = -1;
        pe.KODF_PE = 80;
        pe.V_LIMIT = 80;
        pe.FEATURES = kPeHasLocomotive;
        pe.LEN_PE = 300;
        const size_t i = static_cast<size_t>(spot.section);
        pe.G_PE = pe.H_PE = line[i];
        pe.PG_PE = i > 0 ? line[i - 1] : 0;
        pe.SG_PE = pe.SH_PE = i + 1 < line.size() ? line[i + 1] : 0;
        pe.DISTANCEG_TO_JOINT = spot.head;
        pe.DISTANCEH_TO_JOINT = spot.head + 300;
        pe.T_BEG = SimSecond();
        pe.V_BEG = pe.V_END = 60;
        if (pe.G_PE == 0 || recstore::CreateRecord(pe) != recstore::kOk) continue;
        recstore::DbAddr at = 0;
        recstore::GetCurrentRecord(&at);
        // A locomotive as the train's member gives it traction and brakes.
        recstore::LokRec lok{};
        lok.NOMER_LOK = number;
        lok.LEN_LOK = 20;
        recstore::DbAddr member = 0;
        if (recstore::CreateRecord(lok) == recstore::kOk && recstore::GetCurrentRecord(&member) == recstore::kOk &&
            recstore::SetCurrentOwner(recstore::WL_SET, at) == recstore::kOk) {
          recstore::SetCurrentRecord(member);
          recstore::Connect(recstore::WL_SET);
        }
        HeadSectionRefresh(&pe, 0);
        CPe(at).ScheduleJointEvents(SimSecond());
        placed.push_back(at);
      }
    }
  }
  return placed;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The main timer's pace: a step every 70 ms at speed factor 10, as the
// program's cycle step runs it. game_s_per_wall_s: the game seconds the
// clock moved on per second spent in the steps (what the step could
// follow); core_share: the share of one core the steps take at factor 10.
void LineOf50StationsWith200Trains(benchmark::State& state) {
  if (!LoadLinePolygon()) {
    state.SkipWithError("the line polygon did not load");
    return;
  }
  MovementEventQueue::Instance().Clear();
  GameClock& clock = GameClock::Instance();
  clock.Set(36000, 10);
  SimSecond() = clock.Now();
  LastSimulatedSecond() = SimSecond();
  const std::vector<recstore::DbAddr> trains = PlaceTrains();
  if (trains.size() != 200) {
    state.SkipWithError("not every train could be placed");
    return;
  }
  const int32_t firstSecond = clock.Now();
  double cpu = 0, inSteps = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const double c0 = ThreadCpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(SimulationStep(nullptr));
    inSteps += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    cpu += ThreadCpuSeconds() - c0;
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["game_s_per_wall_s"] = inSteps > 0 ? (LastSimulatedSecond() - firstSecond) / inSteps : 0;
  state.counters["core_share"] = cpu / wall;
  for (recstore::DbAddr at : trains)
    if (recstore::SetCurrentRecord(at) == recstore::kOk) recstore::DeleteRecord();
  MovementEventQueue::Instance().Clear();
}
BENCHMARK(LineOf50StationsWith200Trains)->Iterations(60)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
