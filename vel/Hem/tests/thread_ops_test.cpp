// Moving events between whole threads: one thread's events appended to
// another, and the threads of two units joined into one.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemThreadOps.h"
#include "hem_support.h"
#include "qzlib/Packed.h"

namespace {

constexpr int32_t A = 12340, B = 12350, C = 12360;
constexpr time_t H9 = 9 * 3600;

class HemThreadOpsTest : public HemGameTest {
 protected:
  // Splits the events into facts and forecast: the first `fact` of them have happened, the rest
  // are predicted, so three events with fact 2 leave predict 1. Returns the thread's id, not its
  // index, because an index shifts when a thread before it is removed; 0 means the append failed.
  uint16_t AddThread(std::vector<HemEvent> events, int32_t fact, int32_t unit) {
    HemThread t = Thread(events.data(), fact);
    t.predict = int32_t(events.size()) - fact;
    t.PeDBA = unit;
    const int32_t i = HEM_global().vReal.Append(t);
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  // Equality covers category, moment and station only. The fourth argument given to Event, such as
  // C in the moves below, is not compared.
  struct Step {
    int64_t cat, moment, esr;
    friend bool operator==(const Step&, const Step&) = default;
  };
  // Looks the index up afresh from the id, so it still works after a join has removed other
  // threads. The result holds predicted events as well as facts.
  std::vector<Step> Steps(uint16_t id) {
    THemGlobal& g = HEM_global();
    std::vector<Step> out;
    for (const HemEvent& e : g.vReal.Events(g.vReal.IndexOf(id))) out.push_back({e.Cat, e.Moment, e.ESR});
    return out;
  }
};

TEST_F(HemThreadOpsTest, TheThreadsOfTwoUnitsBecomeTheFirstUnitsWithTheSecondsHistoryFirst) {
  THemGlobal& g = HEM_global();
  // Unit 20 ran from A to B; found again as unit 10, it runs on from B.
  const uint16_t old = AddThread({Event(ha_FORMED, H9, A), Event(ha_STOP, H9 + 600, B)}, 2, 20);
  const uint16_t found =
      AddThread({Event(ha_START, H9 + 900, B), Event(ha_MOVE, H9 + 1200, B, C), Event(ha_MOVE, H9 + 1500, B, C)}, 2, 10);
  // H9 + 1300 lies between the last fact of `found` at +1200 and its forecast at +1500. The join
  // therefore ends with 2 + 2 = 4 facts and 1 predicted event.
  ASSERT_EQ(HemMergeUnitThreads(g, 10, 20, H9 + 1300), 1);
  EXPECT_EQ(g.vReal.IndexOf(old), -1) << "the second unit's thread leaves the graph";
  HemThread* t = g.vReal.FindById(found);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->PeDBA, 10);
  EXPECT_TRUE(t->flags_data & TF_GLUED);
  EXPECT_TRUE(t->flags_data & TF_NEED_BUILD_IMAGE) << "refreshed";
  EXPECT_GE(t->reserv, 4);
  const std::vector<Step> want = {{ha_FORMED, H9, A},
                                  {ha_STOP, H9 + 600, B},
                                  {ha_START, H9 + 900, B},
                                  {ha_MOVE, H9 + 1200, B},
                                  {ha_MOVE, H9 + 1500, B}};
  EXPECT_EQ(Steps(found), want);
  EXPECT_EQ(t->fact, 4);
  EXPECT_EQ(t->predict, 1);
}

TEST_F(HemThreadOpsTest, AUnitsThreadWithoutEventsTakesAllTheOthersEvents) {
  THemGlobal& g = HEM_global();
  const uint16_t empty = AddThread({}, 0, 10);
  AddThread({Event(ha_FORMED, H9, A), Event(ha_MOVE, H9 + 300, A, B), Event(ha_MOVE, H9 + 900, A, B)}, 2, 20);
  // The split between facts and forecast comes over with the events: two facts up to +300, then
  // the prediction at +900.
  ASSERT_EQ(HemMergeUnitThreads(g, 10, 20, H9 + 400), 1);
  EXPECT_EQ(g.vReal.Count(), 1);
  const std::vector<Step> want = {{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}, {ha_MOVE, H9 + 900, A}};
  EXPECT_EQ(Steps(empty), want);
  EXPECT_EQ(g.vReal.FindById(empty)->fact, 2);
  EXPECT_EQ(g.vReal.FindById(empty)->predict, 1);
}

TEST_F(HemThreadOpsTest, MissingOrSharedThreadsJoinNothing) {
  THemGlobal& g = HEM_global();
  AddThread({Event(ha_FORMED, H9, A)}, 1, 10);
  // Unit 30 has no thread, so the join is refused whichever side it stands on. The same unit twice
  // would join a thread to itself, and 0 is not a valid unit address.
  EXPECT_EQ(HemMergeUnitThreads(g, 10, 30, H9), 0);
  EXPECT_EQ(HemMergeUnitThreads(g, 30, 10, H9), 0);
  EXPECT_EQ(HemMergeUnitThreads(g, 10, 10, H9), 0);
  EXPECT_EQ(HemMergeUnitThreads(g, 0, 10, H9), 0);
  EXPECT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(g.vReal.At(0)->fact, 1);
}

TEST_F(HemThreadOpsTest, AppendingCarriesTheFactEventsAndTheForecastAndKeepsTheSource) {
  THemGlobal& g = HEM_global();
  const uint16_t a = AddThread({Event(ha_FORMED, H9, A), Event(ha_STOP, H9 + 600, B)}, 2, 10);
  const uint16_t b =
      AddThread({Event(ha_START, H9 + 900, B), Event(ha_MOVE, H9 + 1200, B, C), Event(ha_MOVE, H9 + 1500, B, C)}, 2, 20);
  // Set on the source alone, so finding C in `a` afterwards proves that the forecast record was
  // carried over.
  g.vReal.FindById(b)->forecast.stopStation = C;
  // The moment does not cut off facts: the one at +1200 is appended although it is later than
  // +1000. The predicted event at +1500 is not taken over.
  ASSERT_EQ(HemAppendEvents(g, a, b, H9 + 1000), 1);
  const std::vector<Step> want = {
      {ha_FORMED, H9, A}, {ha_STOP, H9 + 600, B}, {ha_START, H9 + 900, B}, {ha_MOVE, H9 + 1200, B}};
  EXPECT_EQ(Steps(a), want);
  EXPECT_EQ(qz::Value(g.vReal.FindById(a)->forecast.stopStation), C);
  // Unlike the join of two units, an append leaves the source thread in the vector. A thread
  // appended to itself, or an unknown id, gives 0.
  EXPECT_NE(g.vReal.IndexOf(b), -1);
  EXPECT_EQ(HemAppendEvents(g, a, a, H9), 0);
  EXPECT_EQ(HemAppendEvents(g, a, 999, H9), 0);
}

}  // namespace
