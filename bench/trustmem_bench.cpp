// The checked copy against the plain run-time copy: the checks must cost
// next to nothing, since nearly every copy of the program goes through them.
// The counter "ratio" is QZ_memcpy's time over memcpy's on the same buffers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "against_baseline.h"
#include "qzlib/QZ_TrustMem.h"

namespace {

void BM_QZ_memcpy(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<char> a(n), b(n, 'x');
  // The length passes through a barrier, so that neither copy is compiled
  // for a known constant length.
  uint32_t length = static_cast<uint32_t>(n);
  benchmark::DoNotOptimize(length);
  bench::RunAgainstBaseline(
      state, 1000,
      [&] {
        QZ_memcpy(a.data(), b.data(), length);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
      },
      [&] {
        std::memcpy(a.data(), b.data(), length);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
      });
  state.SetBytesProcessed(state.iterations() * 1000 * state.range(0));
}

}  // namespace

BENCHMARK(BM_QZ_memcpy)->Arg(7)->Arg(64)->Arg(4096)->UseManualTime();
BENCHMARK_MAIN();
