// The periodic task queue's pass: 10 000 live tasks of which 10 are due each
// second, against the same walk over a sorted std::vector of due times (run
// the due prefix, give each its next due time, keep the vector sorted). The
// counter "ratio" is the queue's time over the baseline's. The idle case (no
// task due) must cost one comparison whatever the length of the queue.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Se/SeGlobal.h"
#include "Simulate/ModelState.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TQueueQuery.h"
#include "against_baseline.h"

namespace {

constexpr int kLive = 10000;
constexpr int kDue = 10;
constexpr int32_t kFar = 100000000;

int64_t g_runs = 0;
void Run(TQueueValue value) { g_runs += static_cast<int64_t>(value); }

// A game whose queue holds `kLive` tasks: `kDue` of them due every second,
// the others far away.
struct Game {
  Game() {
    SetExchangeMode(Exchange::Local);
    SimSecond() = 0;
    for (int i = 0; i < kLive - kDue; ++i) TQueueQuery::Instance().Add(kFar + i, Run, static_cast<TQueueValue>(i), -1);
    for (int i = 0; i < kDue; ++i) TQueueQuery::Instance().Add(1, Run, static_cast<TQueueValue>(kLive + i), -1);
  }
  ~Game() { SetExchangeMode(Exchange::Field); }
  ModelState state;
};

// The baseline: due times alone in a sorted vector.
struct SortedDueTimes {
  SortedDueTimes() {
    for (int i = 0; i < kLive - kDue; ++i) due.push_back(kFar + i);
    for (int i = 0; i < kDue; ++i) due.push_back(1);
    std::sort(due.begin(), due.end());
  }
  void Renew(int32_t now) {
    size_t boundary = 0;
    while (boundary < due.size() && due[boundary] <= now) ++boundary;
    if (boundary == 0) return;
    for (size_t i = 0; i < boundary; ++i) {
      Run(1);
      due[i] = now + 1;
    }
    std::sort(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(boundary));
    std::inplace_merge(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(boundary), due.end());
  }
  std::vector<int32_t> due;
};

void BM_RenewTenDue(benchmark::State& state) {
  Game game;
  SortedDueTimes baseline;
  int32_t now = 0, baselineNow = 0;
  bench::RunAgainstBaseline(
      state, 100,
      [&] {
        SimSecond() = ++now;
        TQueueQuery::Instance().Renew();
      },
      [&] { baseline.Renew(++baselineNow); });
  benchmark::DoNotOptimize(g_runs);
}
BENCHMARK(BM_RenewTenDue)->UseManualTime();

void BM_RenewIdle(benchmark::State& state) {
  Game game;
  SortedDueTimes baseline;
  // Every task ran at second 1; nothing is due again within the second.
  SimSecond() = 1;
  TQueueQuery::Instance().Renew();
  baseline.Renew(1);
  bench::RunAgainstBaseline(
      state, 1000, [&] { TQueueQuery::Instance().Renew(); }, [&] { baseline.Renew(1); });
}
BENCHMARK(BM_RenewIdle)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
