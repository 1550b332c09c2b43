// Walks along a station's object grid. Adjacency asks for the ends of
// switch sections on every query, so the walks run many times a simulated
// second; the quick walk along unforked lines allocates nothing but its
// result, and only a fork pays for the branch walk's queue and marks.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Se/grid/ObjectGrid.h"

namespace {

// A station of `columns` cells: one long section drawn along row 1 with its
// anchor in the middle, and below it a line that forks half-way.
StationRecord LongStation(int columns) {
  StationRecord s;
  s.Columns = static_cast<int16_t>(columns);
  s.Rows = 4;
  s.ObjectGrid.assign(static_cast<size_t>(columns) * 4, objgrid::kEmptyCell);
  auto set = [&](int x, int y, uint8_t code) { s.ObjectGrid[static_cast<size_t>(y * columns + x)] = code; };
  const int anchor = columns / 2;
  for (int x = 0; x < columns; ++x) set(x, 1, x < anchor ? 0x0F : x > anchor ? 0x4F : 0x8F);
  for (int x = 0; x < columns; ++x) set(x, 3, 0x9F);
  set(0, 3, 0x8F);
  set(columns - 1, 3, 0x8F);
  set(anchor, 3, 0x41);  // two half lines, west and north-east: the walk forks there
  set(anchor + 1, 2, 0x8F);
  return s;
}

void BM_TraceUnforked(benchmark::State& state) {
  const StationRecord s = LongStation(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TraceGridLines(s, 0, 1, 4));
}
BENCHMARK(BM_TraceUnforked)->Arg(64)->Arg(256);

void BM_TraceForked(benchmark::State& state) {
  const StationRecord s = LongStation(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TraceGridLines(s, 1, 3, 4));
}
BENCHMARK(BM_TraceForked)->Arg(64)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
