// Append and indexed reads of registered vectors. Every growth resizes the
// block to the exact count and rebinds the vectors on its holder; the cost of
// Append must not grow with the number of other live vectors. The counter
// "ratio" is Append's time over std::vector's push_back of the same records.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "against_baseline.h"
#include "qzlib/Qz_class.h"

namespace {

struct Record {
  uint32_t key;
  uint8_t bytes[28];
};

// Other live vectors in the registry (on holders of their own), as in a
// running program.
std::vector<std::unique_ptr<qz_Vector>> LiveVectors(int n, std::vector<HeapBlock>& holders) {
  holders.assign(static_cast<size_t>(n), nullptr);
  std::vector<std::unique_ptr<qz_Vector>> live;
  for (int i = 0; i < n; ++i) live.push_back(std::make_unique<qz_Vector>(&holders[static_cast<size_t>(i)], 8));
  return live;
}

// `range(0)` appends to a fresh vector, then the block is freed; the baseline
// is the same with std::vector. `range(1)` other vectors are live meanwhile.
void BM_Append(benchmark::State& state) {
  std::vector<HeapBlock> others;
  auto live = LiveVectors(static_cast<int>(state.range(1)), others);
  const auto n = static_cast<uint32_t>(state.range(0));
  Record r{};
  bench::RunAgainstBaseline(
      state, 1,
      [&] {
        HeapBlock holder = nullptr;
        qz_Vector v(&holder, sizeof(Record));
        for (uint32_t i = 0; i < n; ++i) {
          r.key = i;
          v.Append(&r);
        }
        benchmark::DoNotOptimize(v.Data());
        v.Resize(0);
      },
      [&] {
        std::vector<Record> v;
        for (uint32_t i = 0; i < n; ++i) {
          r.key = i;
          v.push_back(r);
        }
        benchmark::DoNotOptimize(v.data());
      });
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_append"] = state.counters["ns_per_op"] / n;
}

// Checked reads by index against std::vector's unchecked ones.
void BM_At(benchmark::State& state) {
  HeapBlock holder = nullptr;
  qz_Vector v(&holder, sizeof(Record));
  const auto n = static_cast<uint32_t>(state.range(0));
  v.Resize(n);
  std::vector<Record> baseline(n);
  for (uint32_t i = 0; i < n; ++i) static_cast<Record*>(v.At(i))->key = baseline[i].key = i;
  bench::RunAgainstBaseline(
      state, 1,
      [&] {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) sum += static_cast<const Record*>(v.At(i))->key;
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) sum += baseline[i].key;
        benchmark::DoNotOptimize(sum);
      });
  state.SetItemsProcessed(state.iterations() * n);
  v.Resize(0);
}

}  // namespace

BENCHMARK(BM_Append)->Args({16, 0})->Args({1000, 0})->Args({1000, 300})->Args({1000, 3000})->UseManualTime();
BENCHMARK(BM_At)->Arg(1000)->Arg(100000)->UseManualTime();
BENCHMARK_MAIN();
