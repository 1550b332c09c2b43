#pragma once
// The heap growth tracer: a scope object that measures the C run-time heap
// when a piece of work starts and when it ends, and writes a line to the
// debug trace whenever the heap is larger than the largest size traced so
// far, so that the trace shows which work made the heap grow. While it lives
// it holds the peer exchange's connection lock and its own, so the work in
// its scope runs serialised with the network exchange.
//
// The line, one per growth: "mem=%9d/%-+8d  #=%5d/%-+5d   %s:%d (%3s) id==%|8|"
// with the bytes in use and their growth, the block count and its growth,
// the place and line, "pre" or "aft", and the heap's id.
#include <cstdint>
#include <functional>

class D_Xprintf;

struct HeapSummary {
  uint32_t blocks = 0;  // busy blocks counted
  uint64_t bytes = 0;   // their data and overhead bytes
  uintptr_t heap = 0;   // the heap summarised
};

// One entry of a heap walk: false at the walk's end.
struct HeapEntry {
  bool busy = false;
  uint64_t size = 0;
  uint64_t overhead = 0;
};
using HeapWalk = std::function<bool(HeapEntry&)>;

// Sums the busy entries of a walk, stopping after 61440 of them.
HeapSummary SummariseHeapWalk(const HeapWalk& next, uintptr_t heap);
inline constexpr uint32_t kHeapWalkMostBlocks = 61440;

// The C run-time heap: glibc lists no busy blocks, so this reports the bytes
// in use (mallinfo2's allocated arena bytes and mapped bytes) and no count.
HeapSummary HeapWalkSummary(uintptr_t heap);
// The id under which the C run-time heap is summarised (it has no handle).
inline constexpr uintptr_t kCrtHeapId = 1;

// What the tracer has traced: the largest size and the count and heap of
// that measurement. The program has one (`ProcessHeapGrowth`); the mark only
// rises.
struct HeapGrowthState {
  uint64_t mark = 0;
  uint32_t blocks = 0;
  uintptr_t heap = 0;
};
HeapGrowthState& ProcessHeapGrowth();

class HeapGrowthTracer {
 public:
  using Summariser = HeapSummary (*)(uintptr_t heap);
  // `place` and `line` name the work in the trace's lines; the text must
  // outlive the scope.
  HeapGrowthTracer(const char* place, int32_t line);
  // The same over a state, a summariser and a trace of the caller's.
  HeapGrowthTracer(const char* place, int32_t line, HeapGrowthState& state, Summariser summarise, D_Xprintf& trace);
  ~HeapGrowthTracer();
  HeapGrowthTracer(const HeapGrowthTracer&) = delete;
  HeapGrowthTracer& operator=(const HeapGrowthTracer&) = delete;

 private:
  void Measure(uintptr_t heap, const char* when, bool first);

  const char* place_;
  int32_t line_;
  HeapGrowthState& state_;
  Summariser summarise_;
  D_Xprintf& trace_;
};
