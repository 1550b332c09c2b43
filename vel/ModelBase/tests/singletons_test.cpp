/*
 * Checks objects that are made once and shared by the whole process. Because they outlive a test,
 * what one test writes is seen by the next, so the order of the tests matters and the last one
 * puts the parameters back to zero.
 */
#include "Simulate/ModelSingletons.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The checks for empty values hold only if nothing in the process has used these objects before.
TEST(ModelSingletonsTest, EachIsMadeOnceOnFirstUseAndStartsEmpty) {
  ApproachZoneMap* builder = ApproachZoneBuilder();
  ASSERT_NE(builder, nullptr);
  EXPECT_TRUE(builder->Zones().empty());
  builder->Zones()[7].push_back(9);
  EXPECT_EQ(ApproachZoneBuilder(), builder);
  EXPECT_EQ(ApproachZoneBuilder()->Zones().at(7).front(), 9u);

  SimulationParameterRecord& p = SimulationParameters();
  EXPECT_EQ(p.TimeValue, 0.0f);
  EXPECT_EQ(p.Values[2], 0);
  EXPECT_EQ(p.Values[3], 0);
  p.Values[2] = 5;
  SimulationParameterRecord* other = nullptr;
  // A second thread must get the same record, not one of its own.
  std::thread([&] { other = &SimulationParameters(); }).join();
  EXPECT_EQ(other, &p);
  EXPECT_EQ(other->Values[2], 5);
}

TEST(SingletonsTest, SimulationParametersByVariant) {
  struct Case {
    bool display, layout;
    float length;
    int32_t mass, locoLength, stopMargin, throwSeconds, slowApproach;
  } cases[] = {{true, true, 14.5f, 0, 30, 0, 3, 0},
               {false, true, 28.0f, 22, 20, 7, 6, 30},
               {false, false, 15.0f, 22, 30, 7, 3, 30}};
  for (const Case& c : cases) {
    // Refills the shared record in place, so each variant must overwrite what the one before it
    // left.
    InitSimulationParameters(c.display, c.layout);
    const SimulationParameterRecord& p = SimulationParameters();
    EXPECT_EQ(p.Factor, 1.0f);
    EXPECT_EQ(p.TimeValue, c.length);
    EXPECT_EQ(p.Values[0], c.mass);
    EXPECT_EQ(p.Values[1], c.locoLength);
    EXPECT_EQ(p.Values[2], 40);
    EXPECT_EQ(p.Values[3], c.stopMargin);
    EXPECT_EQ(p.Values[4], c.throwSeconds);
    EXPECT_EQ(p.Values[7], c.slowApproach);
  }
  SimulationParameters() = SimulationParameterRecord{};
}

}  // namespace
