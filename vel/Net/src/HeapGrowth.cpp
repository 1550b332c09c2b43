#include "Net/HeapGrowth.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_HEAP_OF_THE_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_HEAP_OF_THE_SANITIZER 1
#endif
#ifdef VEL_HEAP_OF_THE_SANITIZER
// The sanitizer's run-time answers what its allocator holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <mutex>

#include "NxInternal.h"
#include "qzlib/trace.h"

namespace {

// The tracer's own lock; taken after the connection lock, given back
// before it.
std::recursive_mutex& TracerLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

HeapSummary SummariseHeapWalk(const HeapWalk& next, uintptr_t heap) {
  HeapSummary s;
  s.heap = heap;
  HeapEntry e;
  while (s.blocks < kHeapWalkMostBlocks && next && next(e)) {
    if (!e.busy) continue;
    ++s.blocks;
    s.bytes += e.size + e.overhead;
  }
  return s;
}

HeapSummary HeapWalkSummary(uintptr_t heap) {
  HeapSummary s;
  s.heap = heap;
#ifdef VEL_HEAP_OF_THE_SANITIZER
  // Under the address sanitizer its allocator is the run-time's heap.
  s.bytes = __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  s.bytes = static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#endif
  return s;
}

HeapGrowthState& ProcessHeapGrowth() {
  static HeapGrowthState state;
  return state;
}

HeapGrowthTracer::HeapGrowthTracer(const char* place, int32_t line)
    : HeapGrowthTracer(place, line, ProcessHeapGrowth(), &HeapWalkSummary, DebugTrace()) {}

HeapGrowthTracer::HeapGrowthTracer(const char* place, int32_t line, HeapGrowthState& state, Summariser summarise,
                                   D_Xprintf& trace)
    : place_(place ? place : ""), line_(line), state_(state), summarise_(summarise), trace_(trace) {
  NxConnLock().lock();
  TracerLock().lock();
  Measure(kCrtHeapId, "pre", true);
}

HeapGrowthTracer::~HeapGrowthTracer() {
  Measure(state_.heap ? state_.heap : kCrtHeapId, "aft", false);
  TracerLock().unlock();
  NxConnLock().unlock();
}

void HeapGrowthTracer::Measure(uintptr_t heap, const char* when, bool first) {
  const HeapSummary s = summarise_ ? summarise_(heap) : HeapSummary{};
  if (s.bytes <= state_.mark) return;
  // The growth in 64 bits: the counts are unsigned and a count may fall
  // while the bytes rise.
  const int64_t grown = static_cast<int64_t>(s.bytes - state_.mark);
  const int64_t moreBlocks = static_cast<int64_t>(s.blocks) - static_cast<int64_t>(state_.blocks);
  trace_.PrintFmt("mem=%9d/%-+8d  #=%5d/%-+5d   %s:%d (%3s) id==%|8|", s.bytes, grown, s.blocks, moreBlocks, place_,
                  line_, when, s.heap);
  if (first) trace_.SetFlushSize(500);
  state_.mark = s.bytes;
  state_.blocks = s.blocks;
  state_.heap = s.heap;
}
