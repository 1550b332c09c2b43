// The layout's unassigned sections: listed once, in the order they came,
// and the rest keep their order when one leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Layout/Spotting.h"

namespace {

TEST(UnassignedSections, EachSectionOnceInTheOrderItCame) {
  UnassignedSections list;
  for (const uint32_t s : {7u, 3u, 7u, 0u, 9u, 3u}) list.Add(s);
  EXPECT_EQ(list.Sections(), (std::vector<uint32_t>{7, 3, 9})) << "no duplicates, no section 0";
  list.Remove(3);
  EXPECT_EQ(list.Sections(), (std::vector<uint32_t>{7, 9}));
  list.Remove(5);
  EXPECT_EQ(list.Sections(), (std::vector<uint32_t>{7, 9})) << "an unlisted section changes nothing";
  EXPECT_TRUE(list.Contains(9));
  EXPECT_FALSE(list.Contains(3));
}

}  // namespace
