// The walks of the approach directory over small track graphs, and the
// directory's order.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Operator/ApproachDirectory.h"

namespace {

// A track graph of numbered sections: each section's first and second
// neighbour.
using Graph = std::map<uint32_t, ApproachNeighbours>;

ApproachNeighbourLookup Over(const Graph& graph) {
  return [&graph](uint32_t section) {
    const auto at = graph.find(section);
    return at != graph.end() ? at->second : ApproachNeighbours{};
  };
}

// A chain 1 - 2 - ... - n: the first neighbours lead up, the second down.
Graph Chain(uint32_t n) {
  Graph g;
  for (uint32_t s = 1; s <= n; ++s) g[s] = {s < n ? s + 1 : 0, s > 1 ? s - 1 : 0};
  return g;
}

TEST(ApproachWalk, TheEndSectionIsWhereTheFirstOrElseTheSecondNeighboursRunOut) {
  Graph ring = Chain(4);
  ring[4].first = 1;
  ring[1].second = 4;
  // The first neighbours run round a ring, the second ones end at 20.
  Graph ringThenSpur = ring;
  ringThenSpur[1].second = 20;
  ringThenSpur[20] = {1, 0};
  struct Case {
    const char* what;
    Graph graph;
    uint32_t start;
    int limit;
    uint32_t end;
  } cases[] = {
      {"three sections along the first neighbours", Chain(3), 1, 15, 3},
      {"from the far end: the first neighbours end at once", Chain(3), 3, 15, 3},
      {"a ring ends nowhere", ring, 1, 15, 0},
      {"the second walk ends when the first runs round", ringThenSpur, 1, 15, 20},
      {"sixteen sections: fifteen steps reach the end", Chain(16), 1, 15, 16},
      {"thirty sections, near the start: the second walk ends", Chain(30), 5, 15, 1},
      {"forty sections, from the middle: too long both ways", Chain(40), 20, 15, 0},
      {"a caller's shorter limit: four steps each way", Chain(9), 5, 3, 0},
      {"a caller's limit just long enough", Chain(9), 5, 4, 9},
      {"no section", Chain(3), 0, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ApproachEndSection(c.start, c.limit, Over(c.graph)), c.end);
  }
}

// The directory holds one approach per station, other station and track:
// of two spans ending there the first one inserted stays; the order is by
// the three fields.
TEST(ApproachWalk, TheDirectoryKeepsOneEntryPerStationOtherStationAndTrack) {
  ApproachSet set;
  set.insert({101, 100, 2, 12340, 12350});
  EXPECT_FALSE(set.insert({201, 200, 2, 12340, 12350}).second);
  set.insert({301, 300, 1, 12340, 12350});
  set.insert({401, 400, 1, 12340, 12330});
  set.insert({501, 500, 1, 12300, 12340});
  std::vector<uint32_t> sections;
  for (const ApproachDirectoryEntry& e : set) sections.push_back(e.section);
  EXPECT_EQ(sections, (std::vector<uint32_t>{501, 401, 301, 101}));
  ASSERT_TRUE(FindApproach(101, &set).has_value());
  EXPECT_EQ(FindApproach(101, &set)->neighbour, 100u);
  EXPECT_FALSE(FindApproach(201, &set).has_value()) << "the second span's end is no entry";
}

}  // namespace
