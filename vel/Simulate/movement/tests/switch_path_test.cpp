// The switch path of a track element over trees made by hand: the offsets
// shared out along the longest chain, the walk up and down, the needed
// positions and the answers of the switch check. The switches' positions
// and what lies beyond an end come from the test.
#include "movement/SwitchPath.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using recstore::DbAddr;

class PathOverTree : public SwitchPath {
 public:
  PathOverTree(std::vector<SwitchTreeNode> tree, int32_t length, int32_t entryEnd, std::map<DbAddr, int> positions,
               std::map<int32_t, int> beyond = {})
      : SwitchPath(std::move(tree), length, entryEnd, 1), positions_(std::move(positions)), beyond_(std::move(beyond)) {}

 protected:
  bool SwitchPosition(DbAddr sw, int& position) const override {
    const auto it = positions_.find(sw);
    if (it == positions_.end()) return false;
    position = it->second;
    return true;
  }
  bool IsGapElement() const override { return false; }
  int BeyondEnd(int32_t end) const override {
    const auto it = beyond_.find(end);
    return it == beyond_.end() ? 1 : it->second;
  }

 private:
  std::map<DbAddr, int> positions_;
  std::map<int32_t, int> beyond_;
};

SwitchTreeNode N(int32_t first, int32_t second, int branch2, int other, int parent, DbAddr sw) {
  SwitchTreeNode n;
  n.firstEnd = first;
  n.secondEnd = second;
  n.branch2 = branch2;
  n.branchOther = other;
  n.parent = parent;
  n.sw = sw;
  return n;
}

// root(0) -> A(1, switch 101) -> B(2, switch 102) -> C(3, switch 103) -> leaf(4);
// each switch's other branch is the piece that leads off the element.
std::vector<SwitchTreeNode> Chain() {
  return {
      N(0, 1, 1, -1, -1, 0),   // the root: ends 0 and 1
      N(1, 2, 2, -1, 0, 101),  // A
      N(2, 3, 3, -1, 1, 102),  // B
      N(3, 4, 4, -1, 2, 103),  // C
      N(4, 5, -1, -1, 3, 0),   // the leaf at end 5
  };
}

std::vector<int> WalkNodes(const SwitchPath& path) {
  std::vector<int> out;
  SwitchPath::Walk w;
  for (int guard = 0; guard < 20 && path.Next(w); ++guard) out.push_back(w.current);
  return out;
}

TEST(SwitchPath, AChainOfThreeSharesTheLengthFromTheEntryLeaf) {
  PathOverTree path(Chain(), 300, 5, {{101, 2}, {102, 2}, {103, 2}});
  ASSERT_TRUE(path.Usable());
  EXPECT_EQ(path.EntryNode(), 4);
  EXPECT_EQ(path.Node(3).offset, 75) << "the switch next to the entry";
  EXPECT_EQ(path.Node(2).offset, 150);
  EXPECT_EQ(path.Node(1).offset, 225);
  EXPECT_EQ(path.Node(4).offset, -75) << "the entry leaf has no switch";
  EXPECT_EQ(path.Node(1).count, 3);
  EXPECT_EQ(path.Node(3).count, 1);
  // Up through the three switches (trailing), then on from the root, which
  // has no other branch: the walk leaves the element and does not start
  // again.
  EXPECT_EQ(WalkNodes(path), (std::vector<int>{3, 2, 1, -1}));
  SwitchPath::Walk w;
  while (path.Next(w)) {
  }
  EXPECT_FALSE(path.Next(w)) << "an ended walk stays ended";
}

TEST(SwitchPath, EnteringAtTheRootFollowsTheSetPositions) {
  // Switch 102 set to its other position leads off the element at B.
  PathOverTree path(Chain(), 300, 0, {{101, 2}, {102, 1}, {103, 2}});
  EXPECT_EQ(path.EntryNode(), 0);
  EXPECT_EQ(path.Node(1).offset, 75);
  EXPECT_EQ(path.Node(2).offset, 150);
  EXPECT_EQ(path.Node(3).offset, 225);
  EXPECT_EQ(WalkNodes(path), (std::vector<int>{1, 2, -1}));
  // A switch that cannot be read ends the walk going down.
  PathOverTree unread(Chain(), 300, 0, {{101, 2}});
  EXPECT_EQ(WalkNodes(unread), (std::vector<int>{1, 2}));
}

TEST(SwitchPath, WithoutASwitchOrAnEntryThereIsNoWalk) {
  PathOverTree bare({N(0, 1, -1, -1, -1, 0)}, 300, 0, {});
  EXPECT_FALSE(bare.Usable());
  EXPECT_TRUE(WalkNodes(bare).empty());
  PathOverTree elsewhere(Chain(), 300, 9, {{101, 2}, {102, 2}, {103, 2}});
  EXPECT_EQ(elsewhere.EntryNode(), -1);
  EXPECT_FALSE(elsewhere.AssignOffsets(75));
  EXPECT_TRUE(WalkNodes(elsewhere).empty());
  EXPECT_EQ(elsewhere.Node(1).offset, -1) << "no offsets without an entry";
}

// The check of each switch on the way, for the way from the leaf (trailing)
// and from the root (facing), in a table.
TEST(SwitchPath, TheSwitchCheckAnswersForEachWay) {
  struct Case {
    int32_t entry;
    std::map<DbAddr, int> positions;
    std::map<int32_t, int> beyond;
    DbAddr sw;
    int32_t exit;
    int answer;
    const char* what;
  } cases[] = {
      {5, {{101, 2}, {102, 2}, {103, 2}}, {}, 103, -1, 3, "trailing, set for the way"},
      {5, {{101, 2}, {102, 2}, {103, 1}}, {}, 103, -1, 2, "trailing, set against the way"},
      {5, {{101, 2}, {102, 2}, {103, 0}}, {}, 103, -1, 1, "no position: not against the way, its other branch leads off"},
      {5, {{101, 2}, {102, 2}, {103, 0}}, {{4, 3}}, 103, -1, 3, "no position, its other branch onto a track"},
      {0, {{101, 2}, {102, 1}, {103, 2}}, {}, 102, -1, 1, "facing, the set branch leads off toward nothing"},
      {0, {{101, 2}, {102, 1}, {103, 2}}, {{3, 3}}, 102, -1, 3, "facing, the set branch leads onto a track"},
      {0, {{101, 2}, {102, 2}, {103, 2}}, {}, 102, -1, 3, "facing, the way stays inside"},
      {5, {{101, 2}, {102, 2}, {103, 2}}, {}, 999, -1, 3, "not a switch"},
      {5, {{101, 2}, {102, 2}, {103, 2}}, {}, 0, -1, 3, "no switch"},
  };
  for (const Case& c : cases) {
    PathOverTree path(Chain(), 300, c.entry, c.positions, c.beyond);
    EXPECT_EQ(path.CheckSwitch(c.sw, c.exit), c.answer) << c.what;
  }
}

TEST(SwitchPath, TheNeededPositionFollowsTheWalk) {
  PathOverTree fromLeaf(Chain(), 300, 5, {{101, 1}, {102, 1}, {103, 1}});
  int needed = -1;
  // Met from its position-2 branch going up: position 2 is needed.
  EXPECT_EQ(fromLeaf.FindSwitch(102, -1, &needed), 2);
  EXPECT_EQ(needed, 2);
  PathOverTree fromRoot(Chain(), 300, 0, {{101, 2}, {102, 1}, {103, 2}});
  EXPECT_EQ(fromRoot.FindSwitch(102, -1, &needed), 2);
  EXPECT_EQ(needed, 1) << "going down, the switch's own position";
  EXPECT_EQ(fromRoot.FindSwitch(103, -1, nullptr), -1) << "off the way";
  // An end code 31 at the entry: any position serves.
  std::vector<SwitchTreeNode> tree = Chain();
  tree[3].secondEnd = 31;
  tree[4].firstEnd = 31;
  PathOverTree any(tree, 300, 31, {{101, 2}, {102, 2}, {103, 1}});
  EXPECT_EQ(any.EntryNode(), 3);
  EXPECT_EQ(any.FindSwitch(103, -1, &needed), 3);
  EXPECT_EQ(needed, 255);
  EXPECT_NE(any.CheckSwitch(103, -1), 2) << "never set against the way";
}

TEST(SwitchPath, TwoSidesOfTheRootAddUpAndTheFarSideIsSpread) {
  // root(0): position-2 side A(1, sw 201) -> leaf(2); other side D(3, sw 202) -> leaf(4).
  std::vector<SwitchTreeNode> tree = {
      N(0, 1, 1, 3, -1, 0),  N(1, 2, 2, -1, 0, 201), N(2, 5, -1, -1, 1, 0),
      N(3, 6, 4, -1, 0, 202), N(6, 7, -1, -1, 3, 0),
  };
  PathOverTree path(tree, 300, 5, {{201, 2}, {202, 2}});
  EXPECT_EQ(path.CountSwitches(path.Root()), 2) << "the switches of the longest way from end to end";
  EXPECT_EQ(path.Node(1).offset, 100);
  EXPECT_EQ(path.Node(3).offset, 200) << "beyond the root";
}

TEST(SwitchPath, EndCodesTellTheirEnd) {
  const SwitchTreeNode n = N(3, 4, -1, -1, -1, 0);
  EXPECT_EQ(n.TestEnd(3), 2);
  EXPECT_EQ(n.TestEnd(4), 1);
  EXPECT_EQ(n.TestEnd(5), -1);
  EXPECT_EQ(N(31, 4, -1, -1, -1, 0).TestEnd(4), 255);
}

}  // namespace
