#pragma once
// Runs the code under measure and its baseline side by side in one benchmark:
// batches of each in turn, so that both see the same machine load. The
// benchmark's time is that of the code under measure; the counters give the
// baseline's time per operation and the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// `ours` and `baseline` each perform one operation per call; `batch` calls of
// each make one iteration. Register the benchmark with UseManualTime().
template <typename Ours, typename Baseline>
void RunAgainstBaseline(benchmark::State& state, int batch, Ours&& ours, Baseline&& baseline) {
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, baselineSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) ours();
    auto t1 = Clock::now();
    for (int i = 0; i < batch; ++i) baseline();
    auto t2 = Clock::now();
    double mine = std::chrono::duration<double>(t1 - t0).count();
    oursSeconds += mine;
    baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(mine);
  }
  const double ops = static_cast<double>(state.iterations()) * batch;
  state.SetItemsProcessed(static_cast<int64_t>(ops));
  state.counters["ns_per_op"] = oursSeconds * 1e9 / ops;
  state.counters["baseline_ns"] = baselineSeconds * 1e9 / ops;
  state.counters["ratio"] = baselineSeconds > 0 ? oursSeconds / baselineSeconds : 0;
}

}  // namespace bench
