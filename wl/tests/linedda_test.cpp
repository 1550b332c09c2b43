// The pixel walk of a line: the points handed on, in order, the last one
// left out, for the axes, the diagonals and the slopes between.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "wl/linedda.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

Points Walk(int x1, int y1, int x2, int y2) {
  Points out;
  wl::LineDDA(x1, y1, x2, y2, [&](int x, int y) { out.emplace_back(x, y); });
  return out;
}

TEST(LineDDA, EveryPixelOfTheLineButTheLastInOrder) {
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  const Case cases[] = {
      {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {4, 2, 0, 2, {{4, 2}, {3, 2}, {2, 2}, {1, 2}}},
      {1, 5, 1, 8, {{1, 5}, {1, 6}, {1, 7}}},
      {0, 0, 3, -3, {{0, 0}, {1, -1}, {2, -2}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {0, 0, -4, -2, {{0, 0}, {-1, -1}, {-2, -1}, {-3, -2}}},
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
      {7, 7, 7, 7, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Walk(c.x1, c.y1, c.x2, c.y2), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

}  // namespace
