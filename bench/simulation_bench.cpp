// The simulation on lines of 10, 50, 100 and 200 stations with 40, 200, 400
// and 800 running trains (bench/line_game.h: the sample polygon's two
// stations repeated along one line, 8 trains on each haul).
//
// LineSimulation/N works 600 game seconds, one second per step as fast as
// the steps go, five times at each size, each run on a game loaded afresh,
// and prints:
//   game_s_per_cpu_s    game seconds per second of the thread's CPU time in
//                       the steps;
//   game_s_per_wall_s   game seconds per wall second spent in the steps;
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
// At the end the goals, one line each ("goal: figure | value | goal |
// met"), from the medians of the runs: 50 stations at least 15 000 game
// seconds per wall second; the cost per train-second at 200 stations at
// most 1.1 times that at 10 (instructions where the counter is given, else
// CPU time); speed factor 10 on 50 stations at most 0.1 % of a core.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "line_game.h"

namespace {

using bench::LineGame;
using bench::StartLine;
using bench::StepOneSecond;

constexpr int32_t kRunSeconds = 600;
constexpr int kRepetitions = 5;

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

// The figures of each run of each size, for the medians at the end.
struct LineFigures {
  std::vector<double> perWall, cost;
  bool instructions = true;
};
std::map<int, LineFigures> g_figures;
double g_speed10Share = -1;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void LineSimulation(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  LineGame game(stations);
  std::vector<recstore::DbAddr> trains;
  if (const std::string failed = StartLine(game, stations, trains); !failed.empty())
    return state.SkipWithError(failed.c_str());
  const int32_t first = LastSimulatedSecond();
  double cpu = 0, wall = 0, instructions = 0, runningTrainSeconds = 0;
  for (auto _ : state) {
    InstructionCounter counter;
    for (int32_t s = 0; s < kRunSeconds; ++s) {
      const double c0 = ThreadCpuSeconds();
      const auto w0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(StepOneSecond());
      wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      cpu += ThreadCpuSeconds() - c0;
      counter.Pause();
      runningTrainSeconds += LineGame::Running(trains);
      counter.Resume();
    }
    instructions = counter.Count();
  }
  const double gameSeconds = LastSimulatedSecond() - first;
  const double trainSeconds = gameSeconds * static_cast<double>(trains.size());
  const double perCpu = cpu > 0 ? gameSeconds / cpu : 0;
  const double perWall = wall > 0 ? gameSeconds / wall : 0;
  const double perTrainSecond = instructions >= 0 ? instructions / trainSeconds : -1;
  state.counters["game_s"] = gameSeconds;
  state.counters["game_s_per_cpu_s"] = perCpu;
  state.counters["game_s_per_wall_s"] = perWall;
  state.counters["core_share_speed10"] = perCpu > 0 ? 10 / perCpu : 0;
  state.counters["instr_per_train_s"] = perTrainSecond;
  state.counters["cpu_us_per_train_s"] = cpu * 1e6 / trainSeconds;
  state.counters["running_share"] = runningTrainSeconds / trainSeconds;
  std::fprintf(stderr, "line of %d stations: model image after %g game seconds %016llx\n", stations, gameSeconds,
               static_cast<unsigned long long>(LineGame::ImageHash(trains)));
  // Without the processor's counter the cost is the thread's CPU time.
  LineFigures& figures = g_figures[stations];
  figures.perWall.push_back(perWall);
  figures.cost.push_back(perTrainSecond > 0 ? perTrainSecond : cpu / trainSeconds);
  figures.instructions = figures.instructions && perTrainSecond > 0;
}
BENCHMARK(LineSimulation)
    ->ArgName("stations")
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The program's pace: a step every 70 ms with the clock at speed factor 10,
// until the clock has moved on 600 game seconds. game_s: the seconds the
// steps simulated (the clock's own, not the step calls); game_s_per_wall_s:
// those per second spent in the steps; core_share: the share of one core
// the steps took over the run.
void SimulationStepAtSpeed10(benchmark::State& state) {
  LineGame game(50);
  std::vector<recstore::DbAddr> trains;
  if (const std::string failed = StartLine(game, 50, trains); !failed.empty()) return state.SkipWithError(failed.c_str());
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
  g_speed10Share = wall > 0 ? cpu / wall : -1;
}
BENCHMARK(SimulationStepAtSpeed10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintGoal(const char* figure, double value, const char* format, const char* goal, bool met) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::printf("goal: %s | %s | %s | %s\n", figure, text, goal, met ? "met" : "not met");
}

// The goals from the medians of the runs that were made (a filter may
// leave sizes out).
void PrintGoals() {
  if (const auto at50 = g_figures.find(50); at50 != g_figures.end()) {
    const double v = Median(at50->second.perWall);
    PrintGoal("line of 50 stations, game s per wall s (median)", v, "%.0f", ">= 15000", v >= 15000);
  }
  const auto at10 = g_figures.find(10), at200 = g_figures.find(200);
  if (at10 != g_figures.end() && at200 != g_figures.end()) {
    const bool instructions = at10->second.instructions && at200->second.instructions;
    const double ratio = Median(at200->second.cost) / Median(at10->second.cost);
    PrintGoal(instructions ? "cost per train-second, 200 against 10 stations (instructions, medians)"
                           : "cost per train-second, 200 against 10 stations (CPU time, medians)",
              ratio, "%.2fx", "<= 1.1x", ratio <= 1.1);
  }
  if (g_speed10Share >= 0)
    PrintGoal("line of 50 stations at speed 10, share of a core", 100 * g_speed10Share, "%.3f %%", "<= 0.1 %",
              g_speed10Share <= 0.001);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  PrintGoals();
  return 0;
}
