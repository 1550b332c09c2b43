/*
 * Checks what the service lookups answer with no model data loaded, and which names count as block
 * letters.
 */
#include <gtest/gtest.h>

#include "Se/SimulationServices.h"

namespace {

TEST(SimulationServicesTest, LookupsWithoutData) {
  int32_t first = -1, last = -1;
  EXPECT_FALSE(StationMemoryRange(0, first, last));
  EXPECT_FALSE(StationMemoryRange(255, first, last));
  // A failed range lookup leaves the caller's value as it was.
  EXPECT_EQ(first, -1);
  EXPECT_EQ(SharingObjectAt(4711, 0), 4711u);
  // An index of 0 or below gives back the address itself.
  EXPECT_EQ(SharingObjectAt(4711, -3), 4711u);
  EXPECT_EQ(FindStationButton(nullptr, 5), 0u);
  EXPECT_EQ(FindStationButton("ЧМ", 0), 0u);
  EXPECT_EQ(ObjectDbaByIndex(0), 0u);
}

TEST(SimulationServicesTest, BlockLetters) {
  // Lower case alone is not enough: "a" fails where "k" passes.
  struct Case {
    const char* name;
    bool block;
  } cases[] = {{"b1", true}, {"k", true}, {"zz", true}, {"B1", false}, {"a", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) EXPECT_EQ(IsBlockLetter(c.name), c.block) << (c.name ? c.name : "null");
}

}  // namespace
