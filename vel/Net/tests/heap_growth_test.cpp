// The heap growth tracer: its lines over a heap whose size the test sets,
// the walk's cap, and the C run-time heap's summary.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Net/HeapGrowth.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"

namespace {

// The heap the summariser reports: the test sets its bytes and blocks.
HeapSummary g_heap;
HeapSummary TestHeap(uintptr_t heap) {
  HeapSummary s = g_heap;
  s.heap = heap;
  return s;
}

class HeapGrowthTest : public ::testing::Test {
 protected:
  std::vector<std::string> Lines() {
    trace_.Flush();
    std::vector<std::string> lines;
    std::istringstream in(testsupport::ReadFile(path_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  testsupport::TempFolder folder_{"heap-growth"};
  std::string path_ = (folder_.path() / "system.dbg").string();
  D_Xprintf trace_{path_.c_str(), 100000};
  HeapGrowthState state_;
};

// The first scope writes its "pre" line with the growth equal to the totals;
// work that does not grow the heap writes nothing; growth within a scope
// gives its "aft" line; the mark only rises.
TEST_F(HeapGrowthTest, OnlyGrowthPastTheLargestSizeTracedIsWritten) {
  g_heap = {3, 100, 0};
  {
    HeapGrowthTracer t("Задача", 7, state_, &TestHeap, trace_);
  }
  EXPECT_EQ(Lines(), std::vector<std::string>{"mem=      100/+100      #=    3/+3      Задача:7 (pre) id==       1"});
  {
    HeapGrowthTracer t("Задача", 7, state_, &TestHeap, trace_);
    g_heap = {2, 90, 0};  // the work gave memory back
  }
  EXPECT_EQ(Lines().size(), 1u) << "no growth, no line";
  {
    HeapGrowthTracer t("Другая", 12, state_, &TestHeap, trace_);
    g_heap = {5, 250, 0};
  }
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[1], "mem=      250/+150      #=    5/+2      Другая:12 (aft) id==       1")
      << "the mark stays at the largest traced (100), the count from it";
  g_heap = {1, 200, 0};
  {
    HeapGrowthTracer t("Задача", 7, state_, &TestHeap, trace_);
  }
  EXPECT_EQ(Lines().size(), 2u) << "below the mark of 250";
  EXPECT_EQ(state_.mark, 250u);
}

// The walk counts busy entries only and stops after 61440 of them.
TEST_F(HeapGrowthTest, AWalkOfMoreThanTheCapReportsTheCapAndTheirBytesOnly) {
  uint32_t visited = 0;
  const HeapSummary s = SummariseHeapWalk(
      [&](HeapEntry& e) {
        if (visited == 200000) return false;
        e.busy = visited % 2 == 0;  // every other entry is free
        e.size = 10;
        e.overhead = 2;
        ++visited;
        return true;
      },
      9);
  EXPECT_EQ(s.blocks, kHeapWalkMostBlocks);
  EXPECT_EQ(s.bytes, uint64_t{kHeapWalkMostBlocks} * 12);
  EXPECT_EQ(s.heap, 9u);
  EXPECT_EQ(SummariseHeapWalk([](HeapEntry&) { return false; }, 9).bytes, 0u) << "an empty walk";
}

// The C run-time heap's bytes in use follow what the program holds.
TEST_F(HeapGrowthTest, TheRunTimeHeapsSummaryCountsTheBytesInUse) {
  const uint64_t before = HeapWalkSummary(kCrtHeapId).bytes;
  auto block = std::make_unique<char[]>(8 << 20);
  block[0] = 1;
  const HeapSummary held = HeapWalkSummary(kCrtHeapId);
  EXPECT_GE(held.bytes, before + (8u << 20));
  EXPECT_EQ(held.heap, kCrtHeapId);
  EXPECT_EQ(held.blocks, 0u) << "glibc lists no busy blocks";
}

}  // namespace
