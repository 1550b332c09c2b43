// Key upkeep of the record store: a moving train rewrites the head and tail
// section keys of its unit record at every step, and the movement code finds
// units by number all the time. Measured on a store of 100 000 units; the
// counter "ratio" is the store's time over std::map's on the same keys.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "against_baseline.h"
#include "recstore/engine.h"
#include "recstore/opening.h"

namespace {

constexpr int kUnits = 100000;
constexpr int kSections = 5000;

// The baseline: the same keys in std::map, entered in the same order. The
// section keys allow duplicates; the entry sequence tells them apart, as in
// the store.
struct Baseline {
  struct Unit {
    int32_t head = 0, tail = 0;
    uint64_t headSeq = 0, tailSeq = 0;
  };
  using SectionKey = std::pair<int32_t, uint64_t>;
  std::map<int32_t, recstore::DbAddr> numbers;
  std::map<SectionKey, uint32_t> heads, tails;
  std::vector<Unit> units;
  uint64_t nextSeq = 1;

  static void Move(std::map<SectionKey, uint32_t>& key, int32_t& value, uint64_t& seq, int32_t to,
                   uint64_t newSeq) {
    auto node = key.extract(SectionKey{value, seq});
    value = to;
    seq = newSeq;
    node.key() = SectionKey{value, seq};
    key.insert(std::move(node));
  }
  void Step(uint32_t unit, int32_t head, int32_t tail) {
    Unit& u = units[unit];
    if (u.head != head) Move(heads, u.head, u.headSeq, head, nextSeq++);
    if (u.tail != tail) Move(tails, u.tail, u.tailSeq, tail, nextSeq++);
  }
};

struct BenchStore {
  std::filesystem::path folder;
  std::vector<recstore::DbAddr> units;
  Baseline baseline;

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

      Baseline::Unit u{static_cast<int32_t>(pe.G_PE), static_cast<int32_t>(pe.H_PE), baseline.nextSeq,
                       baseline.nextSeq + 1};
      baseline.nextSeq += 2;
      baseline.numbers.emplace(pe.NOMER_PE, a);
      baseline.heads.emplace(Baseline::SectionKey{u.head, u.headSeq}, i);
      baseline.tails.emplace(Baseline::SectionKey{u.tail, u.tailSeq}, i);
      baseline.units.push_back(u);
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

constexpr int kBatch = 1000;

// The baseline's head-and-tail step, drawing its numbers as the store's does.
void BaselineStep(BenchStore& s, std::mt19937& random) {
  uint32_t unit = random() % kUnits;
  int32_t head = static_cast<int32_t>(1 + random() % kSections);
  int32_t tail = static_cast<int32_t>(1 + random() % kSections);
  s.baseline.Step(unit, head, tail);
}

// One head-and-tail step: both section keys of a unit move on.
void BM_KeyUpdateHeadAndTail(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(1), baseRandom(1);
  bench::RunAgainstBaseline(
      state, kBatch,
      [&] {
        recstore::DbAddr unit = s.units[random() % kUnits];
        recstore::DbAddr head = 1 + random() % kSections, tail = 1 + random() % kSections;
        recstore::SetCurrentRecord(unit);
        recstore::WriteField(recstore::G_PE, &head, sizeof head);
        recstore::WriteField(recstore::H_PE, &tail, sizeof tail);
      },
      [&] { BaselineStep(s, baseRandom); });
}
BENCHMARK(BM_KeyUpdateHeadAndTail)->UseManualTime();

// The whole-record form of the same step, as a unit view writes itself back.
void BM_KeyUpdateWholeRecord(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(2), baseRandom(2);
  recstore::PeRec pe{};
  bench::RunAgainstBaseline(
      state, kBatch,
      [&] {
        recstore::SetCurrentRecord(s.units[random() % kUnits]);
        recstore::ReadRecord(pe);
        pe.G_PE = 1 + random() % kSections;
        pe.H_PE = 1 + random() % kSections;
        recstore::WriteRecord(pe);
      },
      [&] { BaselineStep(s, baseRandom); });
}
BENCHMARK(BM_KeyUpdateWholeRecord)->UseManualTime();

// A unit's head step and then its tail step as the unit view writes them
// back: each step reads the record, moves one section key on to the next
// section (the other fields of the step change too) and writes the whole
// image, so that the store re-enters only the key that changed. The
// baseline moves the same two keys in std::map.
void BM_KeyUpdateUnitSteps(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(5), baseRandom(5);
  recstore::PeRec pe{};
  auto next = [](uint32_t section) { return static_cast<recstore::DbAddr>(section % kSections + 1); };
  using Section = recstore::DbAddr recstore::PeRec::*;
  // One end steps: its section moves on, the sections around it and its
  // distance follow.
  auto step = [&](Section at, Section ahead, Section behind, int32_t recstore::PeRec::*distance) {
    recstore::ReadRecord(pe);
    pe.*behind = pe.*at;
    pe.*at = next(pe.*at);
    pe.*ahead = next(pe.*at);
    pe.*distance += 299;
    recstore::WriteRecord(pe);
  };
  bench::RunAgainstBaseline(
      state, kBatch,
      [&] {
        recstore::SetCurrentRecord(s.units[random() % kUnits]);
        step(&recstore::PeRec::G_PE, &recstore::PeRec::SG_PE, &recstore::PeRec::PG_PE,
             &recstore::PeRec::DISTANCEG_TO_JOINT);
        step(&recstore::PeRec::H_PE, &recstore::PeRec::SH_PE, &recstore::PeRec::PH_PE,
             &recstore::PeRec::DISTANCEH_TO_JOINT);
      },
      [&] {
        const uint32_t unit = baseRandom() % kUnits;
        const Baseline::Unit& u = s.baseline.units[unit];
        s.baseline.Step(unit, static_cast<int32_t>(next(u.head)), u.tail);
        s.baseline.Step(unit, u.head, static_cast<int32_t>(next(u.tail)));
      });
}
BENCHMARK(BM_KeyUpdateUnitSteps)->UseManualTime();

void BM_FindByNumber(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(3), baseRandom(3);
  bench::RunAgainstBaseline(
      state, kBatch,
      [&] {
        int status = recstore::FindKey(recstore::NOMER_PE, static_cast<int32_t>(1000 + random() % kUnits));
        benchmark::DoNotOptimize(status);
      },
      [&] {
        auto it = s.baseline.numbers.find(static_cast<int32_t>(1000 + baseRandom() % kUnits));
        benchmark::DoNotOptimize(it);
      });
}
BENCHMARK(BM_FindByNumber)->UseManualTime();

// The units whose head stands on a section: a find among duplicates and a
// walk over the equal keys (the movement's walk: the store says where the
// equal keys end).
void BM_FindUnitsOnSection(benchmark::State& state) {
  BenchStore& s = Store();
  std::mt19937 random(4), baseRandom(4);
  bench::RunAgainstBaseline(
      state, kBatch / 10,
      [&] {
        int32_t section = static_cast<int32_t>(1 + random() % kSections);
        int found = 0;
        for (int status = recstore::FindKey(recstore::G_PE, section); status == recstore::kOk;
             status = recstore::NextEqualKey(recstore::G_PE))
          ++found;
        benchmark::DoNotOptimize(found);
      },
      [&] {
        int32_t section = static_cast<int32_t>(1 + baseRandom() % kSections);
        int found = 0;
        for (auto it = s.baseline.heads.lower_bound({section, 0});
             it != s.baseline.heads.end() && it->first.first == section; ++it)
          ++found;
        benchmark::DoNotOptimize(found);
      });
}
BENCHMARK(BM_FindUnitsOnSection)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
