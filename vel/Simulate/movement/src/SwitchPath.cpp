/*
 * Works out how a movement passes through one element that contains switches, and whether a switch
 * on that way lies as needed. Both constructors fill the node tree, and Place then counts the
 * switches, finds the entry node and sets the offsets, last because they need both other results.
 * The queries leave the tree unchanged: Next climbs from the entry node towards the root and
 * descends by the actual switch positions, FindSwitch repeats it until a switch turns up, and
 * CheckSwitch makes a result code of that.
 */
#include "movement/SwitchPath.h"

#include <algorithm>

#include "Se/Painted.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"

namespace {

// The end code that stands for an end of any switch position.
constexpr int32_t kAnyEnd = 31;
// The needed position of an end of any position.
constexpr int kAnyPosition = 255;
constexpr int kGapElementType = 5;
constexpr int kSwitchNatureValue = 4;
constexpr int kTrackNature = 1;

}  // namespace

// The position that leads to the end: 2 for firstEnd, 1 for secondEnd, -1 when the node lacks the
// code. If either end is 31, both codes give 255, which CheckSwitch never holds against the
// switch.
int SwitchTreeNode::TestEnd(int32_t code) const {
  if (code != firstEnd && code != secondEnd) return -1;
  if (firstEnd == kAnyEnd || secondEnd == kAnyEnd) return kAnyPosition;
  return code == secondEnd ? 1 : 2;
}

SwitchPath::SwitchPath(recstore::DbAddr element, recstore::DbAddr neighbour) {
  if (element == 0) return;
  const o_base object(element);
  if (object.Address() == 0) return;
  o_spaint painted(object);
  length_ = painted.EXTENT_WAY;
  const SwitchTree tree = painted.BuildSwitchTree();
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const SwitchTree::Node& n = tree.nodes[i];
    SwitchTreeNode node;
    node.firstEnd = n.ends[0];
    node.secondEnd = n.ends[1];
    node.branch2 = n.child[0];
    node.branchOther = n.child[1];
    node.parent = n.parent;
    node.sw = n.sw;
    node.piece = i == 0 ? -1 : static_cast<int32_t>(i);
    nodes_.push_back(node);
  }
  if (!Usable()) return;
  element_ = element;
  const JoinedEnds ends = painted.JoiningEnds(neighbour);
  if (!ends.found) return;
  entryEnd_ = ends.mine;
  Place();
}

SwitchPath::SwitchPath(std::vector<SwitchTreeNode> tree, int32_t length, int32_t entryEnd, recstore::DbAddr element)
    : nodes_(std::move(tree)), length_(length), element_(element) {
  // A child index outside the tree would send the walks off it.
  const int size = static_cast<int>(nodes_.size());
  for (SwitchTreeNode& n : nodes_) {
    for (int* link : {&n.branch2, &n.branchOther, &n.parent})
      if (*link >= size) *link = -1;
  }
  if (!Usable()) {
    element_ = 0;
    return;
  }
  entryEnd_ = entryEnd;
  if (entryEnd >= 0) Place();
}

// The n switches cut the length into n + 1 steps: two switches on a length of 100 give 100 / 3 =
// 33, the remainder being dropped.
void SwitchPath::Place() {
  const int32_t n = CountSwitches(Root());
  entry_ = FindNodeByEnd(Root(), entryEnd_);
  AssignOffsets(length_ / (n + 1));
}

bool SwitchPath::Usable() const {
  return !nodes_.empty() && (nodes_[0].branch2 >= 0 || nodes_[0].branchOther >= 0);
}

int SwitchPath::FindNodeByEnd(int node, int32_t code) const {
  if (node < 0) return -1;
  if (Node(node).TestEnd(code) >= 0) return node;
  for (int b = 0; b < 2; ++b) {
    const int child = Node(node).Branch(b);
    if (child < 0) continue;
    if (Node(child).TestEnd(code) >= 0) return child;
    const int below = FindNodeByEnd(child, code);
    if (below >= 0) return below;
  }
  return -1;
}

// A node below the root returns its longest chain of switches, itself included, while the root
// adds its two branches, as a way may climb one side and descend the other. Chains of 2 and 1
// under a root without a switch give 3.
int32_t SwitchPath::CountSwitches(int node) {
  if (node < 0) return 0;
  int32_t r = 0, a = 0;
  for (int b = 0; b < 2; ++b) {
    SwitchTreeNode& n = nodes_[static_cast<size_t>(node)];
    const int child = n.Branch(b);
    const int32_t v = (n.sw != 0 ? 1 : 0) + (child >= 0 ? CountSwitches(child) : 0);
    SwitchTreeNode& again = nodes_[static_cast<size_t>(node)];
    if (again.sw != 0 && again.count < v) again.count = v;
    if (again.parent >= 0)
      r = std::max(r, v);
    else if (b == 0)
      a = v;
    else
      r = v + a;
  }
  return r;
}

// Offsets on the entry side follow count, so the entry end must be placed and the switches counted
// first. With step 100, an entry chain of two switches gets 100 and 200, and the first switch
// across a switchless root gets (2 + 1) * 100 = 300.
bool SwitchPath::AssignOffsets(int32_t step) {
  if (entry_ < 0) return false;
  int32_t b = 0;
  for (int node = entry_; node >= 0 && Node(node).parent >= 0; node = Node(node).parent) {
    SwitchTreeNode& n = nodes_[static_cast<size_t>(node)];
    n.offset = step * n.count;
    b = n.count;
  }
  SpreadOffsets(Root(), b, step);
  return true;
}

void SwitchPath::SpreadOffsets(int node, int32_t depth, int32_t step) {
  if (node < 0) return;
  for (int b = 0; b < 2; ++b) {
    SwitchTreeNode& n = nodes_[static_cast<size_t>(node)];
    if (n.sw != 0) n.offset = depth * step;
    const int child = n.Branch(b);
    if (child < 0) continue;
    // Under a switchless root, a child that already has a positive offset is the entry side and
    // keeps what AssignOffsets gave it.
    if (n.sw != 0 || n.parent >= 0 || Node(child).offset <= 0) SpreadOffsets(child, depth + 1, step);
  }
}

// True with current at -1 means that the way has left the element through an end, so a caller must
// test both the result and current.
bool SwitchPath::Next(Walk& w) const {
  bool up = true;
  if (!w.started) {
    w.started = true;
    w.current = entry_;
    w.previous = -1;
    w.upward = true;
    if (w.current < 0) return false;
    if (Node(w.current).sw != 0) return true;
  } else {
    // A walk that has left the element does not begin again.
    if (w.current < 0) return false;
    up = w.upward;
  }
  if (up) {
    const int parent = Node(w.current).parent;
    if (parent >= 0) {
      w.previous = w.current;
      w.current = parent;
      if (Node(w.current).sw != 0) return true;
    }
  }
  w.upward = false;
  const SwitchTreeNode& c = Node(w.current);
  if (c.sw == 0) {
    for (int b = 0; b < 2; ++b) {
      const int child = c.Branch(b);
      // The way on from a joint is the branch it did not come from. When the walk starts here
      // previous is -1, which passes over a missing branch too.
      if (child == w.previous) continue;
      w.previous = w.current;
      w.current = child;
      return true;
    }
    return false;
  }
  int position = 0;
  if (!SwitchPosition(c.sw, position)) return false;
  w.previous = w.current;
  w.current = position == 2 ? c.branch2 : c.branchOther;
  return true;
}

int SwitchPath::FindSwitch(recstore::DbAddr sw, int32_t exitEnd, int* needed) const {
  if (sw == 0) return -1;
  Walk w;
  int found = -1, q = -1;
  bool goingUp = false;
  for (;;) {
    if (!Next(w) || w.current < 0) return -1;
    if (Node(w.current).sw == sw) {
      found = w.current;
      q = w.previous;
      goingUp = w.upward;
      break;
    }
    // Once the walk descends past a node without sw, a given exit end decides the node instead.
    // That node may hold another switch, which is why CheckSwitch compares sw again.
    if (w.upward || exitEnd < 0) continue;
    if (Node(w.current).TestEnd(exitEnd) >= 0) {
      found = w.current;
      q = w.previous;
    } else {
      found = FindNodeByEnd(Root(), exitEnd);
      if (found < 0) return -1;
      q = Node(found).parent;
    }
    goingUp = false;
    break;
  }
  int position = 0;
  // At the entry node the entry end dictates the position; in a climb it is the branch come from,
  // 1 for branchOther and 2 otherwise. In a descent the present position counts as the needed one,
  // so no conflict arises.
  if (found == entry_) {
    position = Node(found).TestEnd(entryEnd_);
  } else if (goingUp) {
    position = q >= 0 && q == Node(found).branchOther ? 1 : 2;
  } else if (!SwitchPosition(sw, position)) {
    position = 0;
  }
  if (needed != nullptr) *needed = position;
  return found;
}

// Gives 2 when the switch lies against the way: entered through secondEnd it needs 1, so lying at
// 2 is a conflict. A position of 0 is not compared.
int SwitchPath::CheckSwitch(recstore::DbAddr sw, int32_t exitEnd) const {
  int position = 0;
  if (sw == 0 || !SwitchPosition(sw, position)) return 3;
  int needed = 0;
  const int d = FindSwitch(sw, exitEnd, &needed);
  if (d < 0 || Node(d).sw != sw) return 3;
  if (position != 0 && needed != kAnyPosition && position != needed) return 2;
  return CheckBranchExit(d, position != 2 ? 1 : 0);
}

int SwitchPath::CheckBranchExit(int node, int branch) const {
  if (node < 0 || node >= static_cast<int>(nodes_.size()) || Node(node).sw == 0 || element_ == 0) return 3;
  if (IsGapElement()) return 3;
  if (branch != 0 && branch != 1) return 3;
  if (Node(node).Branch(branch) >= 0) return 3;
  return BeyondEnd(branch == 0 ? Node(node).firstEnd : Node(node).secondEnd);
}

bool SwitchPath::SwitchPosition(recstore::DbAddr sw, int& position) const {
  if (sw == 0) return false;
  const o_base object(sw);
  if (object.Address() == 0 || object.OBJ_NATURE != kSwitchNatureValue) return false;
  position = o_switch(object).Position();
  return true;
}

bool SwitchPath::IsGapElement() const { return element_ != 0 && o_base(element_).OBJTYPE == kGapElementType; }

// Looks one grid step beyond the end: 3 when an object of track nature is there, 1 for another
// object, none, or an end without a direction.
int SwitchPath::BeyondEnd(int32_t endCode) const {
  if (element_ == 0 || endCode < 0) return 1;
  const o_spaint element{o_base(element_)};
  const std::optional<objgrid::EndDescriptor> end = element.EndDescriptor(endCode);
  if (!end || end->station == nullptr || (end->dx == 0 && end->dy == 0)) return 1;
  const o_spaint beyond(*end->station, end->x + end->dx, end->y + end->dy, 0, 0);
  if (beyond.Address() == 0) return 1;
  return beyond.OBJ_NATURE == kTrackNature ? 3 : 1;
}
