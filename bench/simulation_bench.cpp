// The simulation on lines of 10, 50 and 100 stations with 40, 200 and 400
// running trains (tools/mkcomposition/line-polygon: the sample polygon's two
// stations repeated along one line, 8 trains on each haul), each loaded as a
// simulating workstation loads its polygon, into a game of its own.
//
// LineSimulation/N works 600 game seconds, one second per step as fast as
// the steps go, and prints:
//   game_s_per_wall_s   game seconds per second of the thread's CPU time;
//   core_share_speed10  the share of one core that speed factor 10 costs;
//   instr_per_train_s   instructions (user space, this thread) per train and
//                       game second, from the processor's counter, or -1
//                       when the system gives no counter (said on stderr);
//   cpu_us_per_train_s  CPU time per train and game second;
//   running_share       the share of the train-seconds in which the train
//                       had a movement pending (was running): on the
//                       sample's hauls of three block sections the four
//                       trains of a track run one behind the other, wait
//                       in turn at the closed block signals and leave the
//                       polygon at the haul's end or through the station.
// SimulationStepAtSpeed10 drives the line of 50 stations as the program's
// main timer does: the game clock at speed 10 and a step every 70 ms, for
// 600 game seconds, and counts the game seconds the clock moved on.
//
// Goals printed beside the figures: 50 stations at least 5000 game seconds
// per wall second; the cost per train-second at 100 stations at most 1.2
// times that at 10.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/ModelState.h"
#include "Simulate/SimulationLoading.h"
#include "frame/ModelHooks.h"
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

namespace fs = std::filesystem;

constexpr int32_t kRunSeconds = 600;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The processor's count of instructions retired by this thread in user
// space; unavailable where the system refuses the counter.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd_ < 0) {
      std::fprintf(stderr, "simulation bench: no instruction counter (perf_event_open refused: %s)\n",
                   std::strerror(errno));
      return;
    }
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;
  bool Available() const { return fd_ >= 0; }
  void Pause() {
    if (fd_ >= 0) ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
  }
  void Resume() {
    if (fd_ >= 0) ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  // Instructions counted since the counter was made; -1 without a counter.
  double Count() const {
    uint64_t n = 0;
    if (fd_ < 0 || read(fd_, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) return -1;
    return static_cast<double>(n);
  }

 private:
  int fd_ = -1;
};

// A game on a line polygon: its own game state, its own copy of the
// composition and its own record store, ended with the object.
class LineGame {
 public:
  explicit LineGame(int stations) : stations_(stations) {}
  ~LineGame() {
    MovementEventQueue::Instance().Clear();
    recstore::Close();
    state_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  bool Load() {
    InstallModelHooks();
    recstore::Close();
    state_ = std::make_unique<ModelState>();
    folder_ = fs::temp_directory_path() / ("vel-bench-line" + std::to_string(stations_) + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_ / "store");
    fs::copy(fs::path(VEL_LINE_POLYGONS) / ("line" + std::to_string(stations_)) / "out", folder_,
             fs::copy_options::recursive);
    SetErrorFolder(folder_.string());
    std::ofstream(folder_ / "ambrin.ini") << "[пути]\r\nВремФайлы=" << (folder_ / "store").string() << "\r\n[настройка]\r\nУправлениеПрямое=да\r\n";
    if (!ProfileSetFile((folder_ / "ambrin.ini").c_str())) return false;
    fs::current_path(folder_);
    ReadStationComposition((folder_ / "sample.mnc").string(), false);
    BuildEventTextTable(RecordStoreInitialisedEmpty());
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    // The simulation's own start, as the local simulation's loading pass
    // runs it: the block systems, the simulation objects.
    InitSimulationParameters(false, false);
    SimulationLoadingStep(true);
    return SeGlobal().StationCount() == stations_;
  }

  // 8 trains on each haul, 300 m long, at `speed` km/h: on each of its two
  // tracks two on the first block section and one on each other.
  std::vector<recstore::DbAddr> PlaceTrains(int speed) {
    std::vector<recstore::DbAddr> placed;
    const char* tracks[2][3] = {{"Н1П", "Н2П", "Н3П'2"},   // the odd track, eastwards
                                {"Ч1П'2", "Ч2П", "Ч3П"}};  // the even track, westwards
    const struct {
      int section;
      int32_t head;
    } spots[] = {{0, 200}, {0, 1000}, {1, 600}, {2, 900}};
    int32_t number = 2001;
    for (int pair = 0; pair < stations_ / 2; ++pair) {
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
          pe.V_BEG = pe.V_END = speed;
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
            // Its crew, which starts the train again after a stop.
            recstore::LbrRec crew{};
            crew.TNM_LBR = 101;
            crew.TNP_LBR = 102;
            crew.TIMENR_LBR = SimSecond();
            recstore::DbAddr crewAt = 0;
            if (recstore::CreateRecord(crew) == recstore::kOk && recstore::GetCurrentRecord(&crewAt) == recstore::kOk &&
                recstore::SetCurrentOwner(recstore::LBR_SET, member) == recstore::kOk) {
              recstore::SetCurrentRecord(crewAt);
              recstore::Connect(recstore::LBR_SET);
            }
          }
          HeadSectionRefresh(&pe, 0);
          CPe(at).ScheduleJointEvents(SimSecond());
          placed.push_back(at);
        }
      }
    }
    return placed;
  }

  // The routes of each station's copy as the sample lesson's operator sets
  // them: at Березино the entry route of Ч under auto-action and the exit
  // route of Ч2 onto the haul beyond the west end, at Озёрная the entry
  // route of Н.
  void SetRoutes() {
    for (int station = 1; station <= stations_; ++station) {
      const char* presses[3] = {"=Ч", "=Ч2", "AЧ"};
      const char* odd[1] = {"=Н"};
      const std::span<const char*> names = station % 2 == 1 ? std::span<const char*>(presses) : std::span<const char*>(odd);
      for (const char* name : names) {
        const std::string full = name + std::string(1, static_cast<char>(station));
        SimExecuteCommand(nullptr, 0, full.c_str(), 1, 1, 1, 515);
        GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
        SimulationStep(nullptr);
      }
    }
  }

  // The trains with a movement event pending: those still moving.
  static int Running(const std::vector<recstore::DbAddr>& trains) {
    std::map<int32_t, bool> pending;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events()) pending[e.unit] = true;
    int running = 0;
    for (recstore::DbAddr t : trains) running += pending.count(static_cast<int32_t>(t)) ? 1 : 0;
    return running;
  }

  // A hash of the model memory and the trains' records: the same run gives
  // the same hash, whatever the code's speed.
  static uint64_t ImageHash(const std::vector<recstore::DbAddr>& trains) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* data, size_t size) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const std::vector<uint8_t>& memory = ModelMemory::Instance().Live();
    add(memory.data(), memory.size());
    for (recstore::DbAddr t : trains) {
      recstore::PeRec pe{};
      if (recstore::SetCurrentRecord(t) == recstore::kOk && recstore::ReadRecord(pe) == recstore::kOk) add(&pe, sizeof pe);
    }
    return h;
  }

 private:
  static recstore::DbAddr Section(const char* name, int station) {
    return o_base(std::string(name) + static_cast<char>(station), true).Address();
  }

  int stations_;
  fs::path folder_;
  std::unique_ptr<ModelState> state_;
};

// The trains' speed when placed; they run on at the speeds the signals and
// the track allow. Placed slow, the leaders reach the haul's end later and
// more of the trains run through more of the 600 seconds.
constexpr int kTrainSpeed = 20;

// The cost per train-second at 10 stations, for the ratio at 100.
double g_costAt10 = 0;

// Loads the line, starts its clock at 10:00 with the routes set and places
// its trains (four a station); false, with the reason on the benchmark,
// when that fails.
bool StartLine(benchmark::State& state, LineGame& game, int stations, std::vector<recstore::DbAddr>& trains) {
  if (!game.Load()) {
    state.SkipWithError("the line polygon did not load");
    return false;
  }
  MovementEventQueue::Instance().Clear();
  GameClock::Instance().Set(36000, 0);
  SimSecond() = LastSimulatedSecond() = 36000;
  game.SetRoutes();
  trains = game.PlaceTrains(kTrainSpeed);
  if (static_cast<int>(trains.size()) != 4 * stations) {
    state.SkipWithError("not every train could be placed");
    return false;
  }
  return true;
}

void LineSimulation(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  LineGame game(stations);
  std::vector<recstore::DbAddr> trains;
  if (!StartLine(state, game, stations, trains)) return;
  GameClock& clock = GameClock::Instance();
  const int32_t first = LastSimulatedSecond();
  double cpu = 0, instructions = 0, runningTrainSeconds = 0;
  for (auto _ : state) {
    InstructionCounter counter;
    for (int32_t s = 0; s < kRunSeconds; ++s) {
      clock.Set(LastSimulatedSecond() + 1, 0);
      const double c0 = ThreadCpuSeconds();
      benchmark::DoNotOptimize(SimulationStep(nullptr));
      cpu += ThreadCpuSeconds() - c0;
      counter.Pause();
      runningTrainSeconds += LineGame::Running(trains);
      counter.Resume();
    }
    instructions = counter.Count();
  }
  const double gameSeconds = LastSimulatedSecond() - first;
  const double trainSeconds = gameSeconds * static_cast<double>(trains.size());
  const double perWall = cpu > 0 ? gameSeconds / cpu : 0;
  const double perTrainSecond = instructions >= 0 ? instructions / trainSeconds : -1;
  state.counters["game_s"] = gameSeconds;
  state.counters["game_s_per_wall_s"] = perWall;
  state.counters["core_share_speed10"] = perWall > 0 ? 10 / perWall : 0;
  state.counters["instr_per_train_s"] = perTrainSecond;
  state.counters["cpu_us_per_train_s"] = cpu * 1e6 / trainSeconds;
  state.counters["running_share"] = runningTrainSeconds / trainSeconds;
  std::fprintf(stderr, "line of %d stations: model image after %g game seconds %016llx\n", stations, gameSeconds,
               static_cast<unsigned long long>(LineGame::ImageHash(trains)));
  // Without the processor's counter the cost is the thread's CPU time.
  const double cost = perTrainSecond > 0 ? perTrainSecond : cpu / trainSeconds;
  if (stations == 10) g_costAt10 = cost;
  if (stations == 50)
    std::fprintf(stderr, "goal: 50 stations >= 5000 game s per wall s: %.0f (%s)\n", perWall,
                 perWall >= 5000 ? "met" : "not met");
  if (stations == 100 && g_costAt10 > 0)
    std::fprintf(stderr, "goal: cost per train-second at 100 stations <= 1.2x that at 10 (%s): %.2fx (%s)\n",
                 perTrainSecond > 0 ? "instructions" : "CPU time", cost / g_costAt10,
                 cost <= 1.2 * g_costAt10 ? "met" : "not met");
}
BENCHMARK(LineSimulation)->ArgName("stations")->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// The program's pace: a step every 70 ms with the clock at speed factor 10,
// until the clock has moved on 600 game seconds. game_s: the seconds the
// steps simulated (the clock's own, not the step calls); game_s_per_wall_s:
// those per second spent in the steps; core_share: the share of one core
// the steps took over the run.
void SimulationStepAtSpeed10(benchmark::State& state) {
  LineGame game(50);
  std::vector<recstore::DbAddr> trains;
  if (!StartLine(state, game, 50, trains)) return;
  GameClock& clock = GameClock::Instance();
  clock.Set(LastSimulatedSecond(), 10);
  const int32_t first = LastSimulatedSecond();
  double cpu = 0, inSteps = 0, wall = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    while (LastSimulatedSecond() - first < kRunSeconds) {
      const double c0 = ThreadCpuSeconds();
      const auto w0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(SimulationStep(nullptr));
      inSteps += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      cpu += ThreadCpuSeconds() - c0;
      ++steps;
      std::this_thread::sleep_for(std::chrono::milliseconds(70));
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double gameSeconds = LastSimulatedSecond() - first;
  state.counters["game_s"] = gameSeconds;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["game_s_per_wall_s"] = inSteps > 0 ? gameSeconds / inSteps : 0;
  state.counters["core_share"] = wall > 0 ? cpu / wall : 0;
  state.counters["running_at_end"] = LineGame::Running(trains) / static_cast<double>(trains.size());
}
BENCHMARK(SimulationStepAtSpeed10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
