#pragma once
// The switches of a painted track element on the way of a train that
// enters it from a neighbouring object: the element's switch tree, the node
// of the entry end, an estimated distance of each switch from the entry (the
// element's EXTENT_WAY shared out evenly over the longest chain of
// switches), and a walk that yields the switches from the entry toward the
// tree's root (met from their branch side, trailing) and then along the set
// positions away from it (facing). One path serves one question; it is
// built anew each time.
#include <cstdint>
#include <vector>

#include "recstore/schema.h"

// One piece of the element between switches.
struct SwitchTreeNode {
  int32_t firstEnd = -1, secondEnd = -1;  // end codes of the piece
  int branch2 = -1;                       // child for switch position 2
  int branchOther = -1;                   // child for any other position
  int parent = -1;
  recstore::DbAddr sw = 0;  // the switch at the node's far end; 0 none
  int32_t offset = -1;      // distance of the switch from the entry; -1 unset
  int32_t count = -1;       // switches on the longest way down, its own included
  int32_t piece = -1;

  // -1 when the code is neither end; 255 when either end code is 31; 1 for
  // the second end; 2 for the first.
  int TestEnd(int32_t code) const;
  int Branch(int b) const { return b == 0 ? branch2 : branchOther; }
};

class SwitchPath {
 public:
  // The path of the element entered from the neighbour; not usable when the
  // element has no switch, and without an entry node when the neighbour
  // touches no end of it.
  SwitchPath(recstore::DbAddr element, recstore::DbAddr neighbour);
  // A path over a tree already made (node 0 the root): the entry node is the
  // node of `entryEnd`, and the offsets are assigned as for an element.
  SwitchPath(std::vector<SwitchTreeNode> tree, int32_t length, int32_t entryEnd, recstore::DbAddr element);
  virtual ~SwitchPath() = default;

  // A root with at least one branch: there is a switch to walk over.
  bool Usable() const;
  int Root() const { return nodes_.empty() ? -1 : 0; }
  int EntryNode() const { return entry_; }
  int32_t EntryEnd() const { return entryEnd_; }
  int32_t Length() const { return length_; }
  const SwitchTreeNode& Node(int i) const { return nodes_[static_cast<size_t>(i)]; }
  const std::vector<SwitchTreeNode>& Nodes() const { return nodes_; }

  // A walk's place: none before the first step; once the current node has
  // become none the walk is over and stays over.
  struct Walk {
    int current = -1, previous = -1;
    bool upward = false;
    bool started = false;
  };
  // One step; false when the walk cannot go on. The new current node may be
  // none (-1), which ends the walk.
  bool Next(Walk& walk) const;

  // The node of the switch on the way (leaving by `exitEnd` when it is not
  // negative) and the position the way needs there (255: any); -1 none.
  int FindSwitch(recstore::DbAddr sw, int32_t exitEnd, int* needed) const;
  // 2 when the switch is set against the way, 1 when its set branch leaves
  // the element toward something that is no track, 3 otherwise.
  int CheckSwitch(recstore::DbAddr sw, int32_t exitEnd) const;
  // 3 when the way goes on inside the element or leaves it onto a track; 1
  // when it leaves node's end `branch` toward nothing or something else.
  int CheckBranchExit(int node, int branch) const;

  int FindNodeByEnd(int node, int32_t code) const;
  int32_t CountSwitches(int node);
  bool AssignOffsets(int32_t step);
  void SpreadOffsets(int node, int32_t depth, int32_t step);

 protected:
  // The switch's position (0, 1 or 2) when it is a readable switch
  // (OBJ_NATURE 4); false otherwise.
  virtual bool SwitchPosition(recstore::DbAddr sw, int& position) const;
  // Whether the element is a gap element; what lies beyond its end: 3 a
  // track, 1 anything else or nothing.
  virtual bool IsGapElement() const;
  virtual int BeyondEnd(int32_t endCode) const;

 private:
  void Place();

  std::vector<SwitchTreeNode> nodes_;
  int32_t length_ = 0;
  int32_t entryEnd_ = -1;
  recstore::DbAddr element_ = 0;
  int entry_ = -1;
};
