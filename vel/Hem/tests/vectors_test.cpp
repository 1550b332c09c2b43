#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Hem/HemGlobal.h"
#include "hem_support.h"

namespace {

class HemVectors : public HemGameTest {
 protected:
  // Adds a thread of `count` fact events at moments base, base+1, ...
  int32_t AddThread(Vect_thread& v, int32_t count, time_t base) {
    std::vector<HemEvent> events;
    for (int32_t i = 0; i < count; ++i) events.push_back(Event(ha_STOP, base + i, 100 + i));
    return v.Add(Thread(events.data(), count));
  }
  static std::vector<time_t> Moments(Vect_thread& v, int32_t index) {
    std::vector<time_t> out;
    for (const HemEvent& e : v.Events(index)) out.push_back(e.Moment);
    return out;
  }
  Vect_thread& real() { return HEM_global().vReal; }
};

TEST_F(HemVectors, GrowingAReserveMovesTheLaterThreadsEventsUnchanged) {
  Vect_thread& v = real();
  ASSERT_EQ(AddThread(v, 2, 1000), 0);
  ASSERT_EQ(AddThread(v, 3, 2000), 1);
  ASSERT_EQ(AddThread(v, 1, 3000), 2);
  v.GrowEventReserve(0, 3);
  EXPECT_EQ(v.EventCount(), 9);
  EXPECT_EQ(v.At(0)->reserv, 3);
  EXPECT_EQ(v.At(1)->first_idx, 5);
  EXPECT_EQ(Moments(v, 1), (std::vector<time_t>{2000, 2001, 2002}));
  EXPECT_EQ(v.At(2)->first_idx, 8);
  EXPECT_EQ(Moments(v, 2), (std::vector<time_t>{3000}));
  EXPECT_EQ(Moments(v, 0), (std::vector<time_t>{1000, 1001}));
  // The spare slots are zero-filled and count for the earliest moment.
  EXPECT_EQ(v.EarliestMoment(), 0);

  // Shrinking gives the slots back; the ensure answers by what is there.
  v.GrowEventReserve(0, -2);
  EXPECT_EQ(v.At(1)->first_idx, 3);
  EXPECT_EQ(Moments(v, 1), (std::vector<time_t>{2000, 2001, 2002}));
  EXPECT_EQ(v.EnsureEventReserve(0, 1), 1);
  EXPECT_EQ(v.EventCount(), 7);
  EXPECT_EQ(v.EnsureEventReserve(1, 2), 0);
  EXPECT_EQ(v.At(1)->reserv, 2);
  EXPECT_EQ(v.At(2)->first_idx, 8);
  EXPECT_EQ(Moments(v, 2), (std::vector<time_t>{3000}));
  EXPECT_EQ(v.ThreadOfEventIndex(5), 1);
  EXPECT_EQ(v.ThreadOfEventIndex(6), -1);  // a spare slot
  EXPECT_EQ(v.ThreadOfEventIndex(8), 2);
}

TEST_F(HemVectors, RemovalKeepsTheRunsOfTheSurvivors) {
  Vect_thread& v = real();
  AddThread(v, 2, 1000);
  AddThread(v, 3, 2000);
  AddThread(v, 1, 3000);
  v.GrowEventReserve(1, 2);
  const uint16_t last = v.At(2)->ThId;
  v.RemoveAt(1);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v.EventCount(), 3);
  EXPECT_EQ(v.At(1)->ThId, last);
  EXPECT_EQ(Moments(v, 1), (std::vector<time_t>{3000}));

  v.RemoveAt(0);
  ASSERT_EQ(v.Count(), 1);
  EXPECT_EQ(v.At(0)->first_idx, 0);
  EXPECT_EQ(Moments(v, 0), (std::vector<time_t>{3000}));
  EXPECT_EQ(v.RemoveById(last), 0);
  EXPECT_EQ(v.Count(), 0);
  EXPECT_EQ(v.EventCount(), 0);
  EXPECT_EQ(v.EventBaseBound(), 0);
  EXPECT_EQ(v.EarliestMoment(), INT_MAX);
  v.RemoveById(last);  // an unknown id does nothing
}

TEST_F(HemVectors, RemovingAThreadClearsTheSelectionsThatNameIt) {
  THemGlobal& g = HEM_global();
  AddThread(g.vReal, 1, 1000);
  AddThread(g.vReal, 1, 2000);
  const uint16_t gone = g.vReal.At(0)->ThId, kept = g.vReal.At(1)->ThId;
  g.markedThreadId = gone;
  g.markedThreadRegion = 7;
  g.duplicateThreadId = gone;
  g.editPaneThreadId = kept;
  g.vReal.RemoveById(gone);
  EXPECT_EQ(g.markedThreadId, 0);
  EXPECT_EQ(g.markedThreadRegion, 0u);
  EXPECT_EQ(g.duplicateThreadId, 0);
  EXPECT_EQ(g.editPaneThreadId, kept);
}

// The vector's size in the graph's accounts: threads and event slots
// (spare ones included) at their record sizes (image elements, 65 bytes
// each, come with the drawing's images).
TEST_F(HemVectors, MemorySizeCountsThreadsImagesAndEventSlots) {
  Vect_thread& v = HEM_global().vReal;
  EXPECT_EQ(v.MemorySize(), 0);
  const int32_t first = v.Add(HemThread{});
  v.Add(HemThread{});
  v.EnsureEventReserve(first, 4);
  ASSERT_GE(v.EventCount(), 4) << "the spare slots count";
  EXPECT_EQ(v.MemorySize(), 2 * 225 + int64_t(v.EventCount()) * 27);
}

TEST_F(HemVectors, AddingCopiesTheEventsAndRefreshesTheThread) {
  Vect_thread& v = real();
  AddThread(v, 2, 1000);
  // A thread added from a thread of the same vector: its events are read
  // before the shared array moves.
  const HemThread copy = *v.At(0);
  HemThread fresh = copy;
  fresh.ThId = 0;
  fresh.flags_data = TF_MUSNTTRANSFER | TF_ACCOUNT;
  fresh.reserv = 5;  // no spare slots come with an added record
  ASSERT_EQ(v.Add(fresh), 1);
  EXPECT_EQ(Moments(v, 1), (std::vector<time_t>{1000, 1001}));
  EXPECT_EQ(v.EventCount(), 4);
  const HemThread* t = v.At(1);
  EXPECT_NE(t->ThId, copy.ThId);
  EXPECT_EQ(t->reserv, 0);
  EXPECT_EQ(t->flags_data & TF_MUSNTTRANSFER, 0u);
  EXPECT_NE(t->flags_data & TF_NEED_BUILD_IMAGE, 0u);
  EXPECT_NE(t->flags_data & TF_NEED_ACCMARK, 0u);
}

TEST_F(HemVectors, ARawRecordKeepsItsIdAndBringsNoEvents) {
  Vect_thread& v = real();
  HemEvent e = Event(ha_STOP, 50, 100);
  HemThread saved = Thread(&e, 1);
  saved.ThId = 300;
  ASSERT_EQ(v.AddRaw(saved, true), 0);
  EXPECT_EQ(v.At(0)->ThId, 300);
  EXPECT_EQ(v.At(0)->fact, 0);
  EXPECT_EQ(v.EventCount(), 0);
  EXPECT_EQ(v.AddRaw(saved, true), -1);
  // Without an id the record is added as a new thread.
  saved.ThId = 0;
  EXPECT_EQ(v.AddRaw(saved, true), 1);
  EXPECT_NE(v.At(1)->ThId, 0);
  EXPECT_NE(v.At(1)->ThId, 300);
}

TEST_F(HemVectors, LoadedEventsFollowTheirRecordAndNothingElseMoves) {
  Vect_thread& v = real();
  AddThread(v, 1, 100);
  // A record that claims events it does not bring holds none.
  HemThread claimed;
  claimed.fact = 2;
  claimed.predict = 1;
  ASSERT_EQ(v.Add(claimed), 1);
  EXPECT_EQ(v.At(1)->fact + v.At(1)->predict, 0);
  AddThread(v, 1, 300);

  std::vector<HemEvent> events = {Event(ha_STOP, 200, 1), Event(ha_START, 210, 1), Event(ha_MOVE, 250, 1, 2)};
  EXPECT_FALSE(v.LoadEvents(1, events, 4));
  EXPECT_FALSE(v.LoadEvents(1, events, -1));
  ASSERT_TRUE(v.LoadEvents(1, events, 2));
  EXPECT_EQ(v.At(1)->fact, 2);
  EXPECT_EQ(v.At(1)->predict, 1);
  EXPECT_EQ(v.At(1)->reserv, 0);
  EXPECT_EQ(Moments(v, 1), (std::vector<time_t>{200, 210, 250}));
  EXPECT_EQ(Moments(v, 0), (std::vector<time_t>{100}));
  EXPECT_EQ(Moments(v, 2), (std::vector<time_t>{300}));
  EXPECT_FALSE(v.LoadEvents(1, events, 1));  // it has its events now
}

TEST_F(HemVectors, ACopyHasTheThreadsWithoutTheirAttachments) {
  THemGlobal& g = HEM_global();
  Idtf_t ids;
  Vect_thread never(ids), copy(ids);
  AddThread(copy, 1, 500);
  copy.CopyFrom(never);
  EXPECT_EQ(copy.Count(), 1);

  AddThread(g.vReal, 2, 1000);
  AddThread(g.vReal, 1, 2000);
  g.vReal.GrowEventReserve(0, 1);
  g.vReal.At(1)->specInfo = g.vReal.At(1);
  g.vReal.At(1)->hMyRegion = g.vReal.At(1);
  copy.CopyFrom(g.vReal);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.At(1)->ThId, g.vReal.At(1)->ThId);
  EXPECT_EQ(copy.At(1)->specInfo, nullptr);
  EXPECT_EQ(copy.At(1)->hMyRegion, nullptr);
  EXPECT_EQ(Moments(copy, 1), (std::vector<time_t>{2000}));
  EXPECT_NE(copy.At(1)->ArrayBody, g.vReal.At(1)->ArrayBody);
}

}  // namespace
