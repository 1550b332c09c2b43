// Key upkeep of the record store: a moving train rewrites the head and tail
// section keys of its unit record at every step, and the movement code finds
// units by number all the time. Measured on a store of 100 000 units.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "recstore/engine.h"
#include "recstore/opening.h"

namespace {

constexpr int kUnits = 100000;
constexpr int kSections = 5000;

struct BenchStore {
  std::filesystem::path folder;
  std::vector<recstore::DbAddr> units;

  BenchStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "recstore-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder = tmpl;
    recstore::PrepareStoreDictionary(folder);
    recstore::OpenStoreFiles(folder, true);
    units.reserve(kUnits);
    for (int i = 0; i < kUnits; ++i) {
      recstore::PeRec pe{};
      pe.NOMER_PE = 1000 + i;
      pe.G_PE = static_cast<recstore::DbAddr>(1 + i % kSections);
      pe.H_PE = static_cast<recstore::DbAddr>(1 + (i + 1) % kSections);
      recstore::CreateRecord(pe);
      recstore::DbAddr a = 0;
      recstore::GetCurrentRecord(&a);
      units.push_back(a);
    }
  }
  ~BenchStore() {
    recstore::Close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

BenchStore& Store() {
  static BenchStore store;
  return store;
}

// One head-and-tail step: both section keys of a unit move on.
void BM_KeyUpdateHeadAndTail(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(1);
  for (auto _ : state) {
    recstore::DbAddr unit = s.units[random() % kUnits];
    recstore::DbAddr head = 1 + random() % kSections, tail = 1 + random() % kSections;
    recstore::SetCurrentRecord(unit);
    recstore::WriteField(recstore::G_PE, &head, sizeof head);
    recstore::WriteField(recstore::H_PE, &tail, sizeof tail);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyUpdateHeadAndTail);

// The whole-record form of the same step, as a unit view writes itself back.
void BM_KeyUpdateWholeRecord(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(2);
  recstore::PeRec pe{};
  for (auto _ : state) {
    recstore::SetCurrentRecord(s.units[random() % kUnits]);
    recstore::ReadRecord(pe);
    pe.G_PE = 1 + random() % kSections;
    pe.H_PE = 1 + random() % kSections;
    recstore::WriteRecord(pe);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyUpdateWholeRecord);

void BM_FindByNumber(benchmark::State& state) {
  Store();
  std::mt19937 random(3);
  for (auto _ : state) {
    int status = recstore::FindKey(recstore::NOMER_PE, static_cast<int32_t>(1000 + random() % kUnits));
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByNumber);

// The units whose head stands on a section: a find among duplicates and a
// walk over the equal keys.
void BM_FindUnitsOnSection(benchmark::State& state) {
  Store();
  std::mt19937 random(4);
  for (auto _ : state) {
    int32_t section = static_cast<int32_t>(1 + random() % kSections);
    int found = 0;
    for (int status = recstore::FindKey(recstore::G_PE, section); status == recstore::kOk;
         status = recstore::NextKey(recstore::G_PE)) {
      int32_t head = 0;
      recstore::ReadField(recstore::G_PE, &head, sizeof head);
      if (head != section) break;
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindUnitsOnSection);

}  // namespace

BENCHMARK_MAIN();
