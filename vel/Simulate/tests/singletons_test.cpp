/*
 * Checks that the approach-zone map and the simulation parameters are each one shared object, with
 * the inspected contents empty or zero before the first write.
 */
#include "Simulate/ModelSingletons.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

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
  // A thread-local record would have another address here; join() makes `other` set before it is
  // read.
  std::thread([&] { other = &SimulationParameters(); }).join();
  EXPECT_EQ(other, &p);
  EXPECT_EQ(other->Values[2], 5);
}

}  // namespace
