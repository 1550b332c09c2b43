// Game seconds per wall second of the simulation step at speed factor 10,
// with an empty movement-event queue and with 10 000 queued events.
#include <benchmark/benchmark.h>

#include "Se/ModelMemory.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "qzlib/GameClock.h"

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

}  // namespace
BENCHMARK_MAIN();
