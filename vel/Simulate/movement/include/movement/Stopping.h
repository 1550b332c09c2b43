#pragma once
// Stopping a unit and the passage of its head through switches. The stop
// itself is CPe::Stop (src/Stopping.cpp); the halt of the movement events
// (OnStop, type 7), the stop close to a unit ahead (type 8) and the switch
// events (types 1, 2, 17) are declared with the other handlers
// (movement/MovementEvents.h).
#include <cstdint>
#include <vector>

#include "movement/CPe.h"
#include "movement/SpeedProfile.h"
#include "movement/StoppingServices.h"
#include "recstore/schema.h"

// CAUSE_LIMIT reasons the stop reads besides those of the profile.
inline constexpr int32_t kLimitKeptAtStop = 0x0080;
inline constexpr int32_t kLimitWorkWindow = 0x1000;

// The train-graph report of a stop: 34 after the head came off a haul
// before it passed a station point, 12 at the end of a haul before a
// closed signal or the end (no unit ahead, no work window), else 0.
int StopReportKind(const CPe& unit);

// The side into which a trailed switch is forced: 1 into minus for a
// switch standing in position 2, else 2 into plus; and the fault template
// of a side ("ВЗРЕЗ_В_МИНУС" for 1, "ВЗРЕЗ_В_ПЛЮС" for 2).
int TrailSide(int position);
const char* TrailFaultTemplate(int side);

// The side of a switch node from which a joint code enters it: -1 for a
// code that is neither of its joint codes, 255 when either code is 31, 1
// for the second joint code, 2 for the first.
int SwitchNodeSide(const SwitchWayNode& node, int code);
// The branch a switch's position selects: 0 for position 2, else 1.
int SelectedBranch(recstore::DbAddr sw);
// The way through a section's tree: from the entry node up to the root,
// then down from the root along the branches the switches are set to.
std::vector<int> SwitchWay(const SwitchWayTree& tree);
// The node whose joint codes hold the code; -1 none.
int SwitchNodeByJoint(const SwitchWayTree& tree, int code);
// The node of the switch on the way, looked for after the node the code
// names (from the start of the way without one); -1 none.
int SwitchNodeOnWay(const SwitchWayTree& tree, recstore::DbAddr sw, int fromJoint);

// The switches under a unit, from the head backwards, with their distance
// from the head in metres.
class UnitSwitchWalk {
 public:
  struct Item {
    recstore::DbAddr sw = 0;
    int32_t distance = -1;
  };
  explicit UnitSwitchWalk(const CPe& unit) { Start(unit); }
  void Start(const CPe& unit);
  bool HasMore() const { return current_.sw != 0 && section_ != end_; }
  Item Current() const { return current_; }
  void Next();

 private:
  recstore::DbAddr section_ = 0, behind_ = 0, head_ = 0, tail_ = 0, end_ = 0;
  int32_t length_ = 0, covered_ = 0, total_ = 0;
  Item current_;
  SwitchWayTree tree_;
  std::vector<int> way_;
  size_t position_ = 0;
};
