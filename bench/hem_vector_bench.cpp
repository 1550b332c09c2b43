// The train graph's thread vector against plain per-thread vectors, and the
// thread-id allocator against a set of the ids in use. The counter "ratio"
// is our time over the baseline's, both measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "Hem/Idtf.h"
#include "Hem/VectThread.h"
#include "against_baseline.h"

namespace {

constexpr int kThreads = 500;
constexpr int kEvents = 20000;
// The room a caller asks for when a thread has none left: the shared
// array moves the later threads' events on every growth.
constexpr int kRoom = 8;

HemEvent EventNo(int k) {
  HemEvent e;
  e.Cat = ha_STOP;
  e.Moment = 1000000 + (k * 7919) % 86400;
  e.ESR = 100 + k % 50;
  return e;
}

// 20 000 events appended round the 500 threads, each thread's reserve grown
// when spent, then the earliest moment.
void BM_EventsOverThreads(benchmark::State& state) {
  bench::RunAgainstBaseline(
      state, 1,
      [] {
        Idtf_t ids;
        Vect_thread v(ids);
        for (int i = 0; i < kThreads; ++i) v.Append(HemThread());
        for (int k = 0; k < kEvents; ++k) {
          const int32_t i = k % kThreads;
          if (v.EnsureEventReserve(i, 1) == 0) v.GrowEventReserve(i, kRoom - 1);
          HemThread* t = v.At(i);
          t->ArrayBody[t->fact] = EventNo(k);
          ++t->fact;
          --t->reserv;
        }
        benchmark::DoNotOptimize(v.EarliestMoment());
      },
      [] {
        std::vector<std::vector<HemEvent>> threads(kThreads);
        for (int k = 0; k < kEvents; ++k) threads[static_cast<size_t>(k % kThreads)].push_back(EventNo(k));
        time_t earliest = INT_MAX;
        for (const auto& t : threads)
          for (const HemEvent& e : t) earliest = std::min(earliest, e.Moment);
        benchmark::DoNotOptimize(earliest);
      });
}
BENCHMARK(BM_EventsOverThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

// The live ids as the allocator's enumerator sees them: the oldest thread
// goes when a new one comes and 30 000 are held.
class LiveIds : public ThreadIdEnumerator {
 public:
  void VisitIds(bool, const Visit& visit) override {
    for (uint16_t id : live) visit(id);
  }
  std::deque<uint16_t> live;
};

constexpr int kAllocations = 60000;
constexpr size_t kLive = 30000;

void BM_IdAllocation(benchmark::State& state) {
  bench::RunAgainstBaseline(
      state, 1,
      [] {
        Idtf_t ids;
        LiveIds held;
        ids.Register(&held);
        for (int n = 0; n < kAllocations; ++n) {
          held.live.push_back(ids.Next());
          if (held.live.size() > kLive) held.live.pop_front();
        }
        ids.Unregister(&held);
        benchmark::DoNotOptimize(held.live.back());
      },
      [] {
        std::set<uint16_t> inUse;
        std::deque<uint16_t> order;
        uint16_t cursor = 1;
        for (int n = 0; n < kAllocations; ++n) {
          while (cursor == 0 || inUse.count(cursor)) ++cursor;
          inUse.insert(cursor);
          order.push_back(cursor);
          if (order.size() > kLive) {
            inUse.erase(order.front());
            order.pop_front();
          }
        }
        benchmark::DoNotOptimize(order.back());
      });
}
BENCHMARK(BM_IdAllocation)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
