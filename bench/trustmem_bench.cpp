// The checked copies against the plain run-time copy: the checks must cost
// next to nothing, since nearly every copy of the program goes through them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "qzlib/QZ_TrustMem.h"

static void BM_QZ_memcpy(benchmark::State& state) {
  std::vector<char> a(state.range(0)), b(state.range(0), 'x');
  for (auto _ : state) {
    QZ_memcpy(a.data(), b.data(), static_cast<uint32_t>(a.size()));
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

static void BM_memcpy(benchmark::State& state) {
  std::vector<char> a(state.range(0)), b(state.range(0), 'x');
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_QZ_memcpy)->Arg(7)->Arg(64)->Arg(4096);
BENCHMARK(BM_memcpy)->Arg(7)->Arg(64)->Arg(4096);
BENCHMARK_MAIN();
