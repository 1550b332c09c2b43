// The stop of a unit and the passage of its head through switches: the
// stop with the tail put by the unit's length and the train-graph report,
// the halt of the movement events, the check before a head step, the wait
// of a unit outside the model, and the switch events (the head reaching a
// switch, trailing it, brake shoes running over one).
#include "interlocking/SectionOccupancy.h"
#include "movement/Stopping.h"

#include <algorithm>
#include <cmath>

#include "Hem/HemIntake.h"
#include "Layout/LayoutBinding.h"
#include "Layout/LayoutHardware.h"
#include "Operator/ApproachDirectory.h"
#include "Se/Adjacency.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/UnitsOnSection.h"
#include "qzlib/error.h"

using recstore::DbAddr;

namespace {

// Train-graph reports of a stop: at the end of a haul, and after the head
// came off a haul before it passed a station point.
constexpr int ha_STOP_AT_HAUL_END = 12, ha_STOP_AFTER_HAUL = 34;
// The layout's marker acceleration of a unit it moves itself.
constexpr int32_t kLayoutMarkerAcceleration = 1;

MovementEventQueue& Queue() { return MovementEventQueue::Instance(); }
int32_t Id(const CPe& unit) { return static_cast<int32_t>(unit.address); }

// Re-plans the unit now.
void ReplanNow(const CPe& unit) { Queue().SmenaMS(Id(unit), 6, SimSecond(), -1, -1, -1.0); }

o_switch SwitchAt(DbAddr sw) { return o_switch(o_base(sw)); }

bool ReadableSwitch(DbAddr sw) {
  obj_rec r;
  return sw != 0 && ReadObjectRecord(sw, r) && r.OBJ_NATURE == 4;
}

// The section behind `current` seen from `from`: its other neighbour.
DbAddr SectionBehind(DbAddr from, DbAddr current) {
  // Without a known `from` there is no direction, so the second neighbour is taken, or the first
  // when there is no second.
  if (from != 0) return AdjacencyNext(from, current);
  const NeighbourPair n = AdjacencyNeighbours(current);
  return n.second != 0 ? n.second : n.first;
}

// From the node's selected branch on, the first switch the head has not
// reached yet is scheduled.
void ScheduleNextBranchSwitch(CPe& unit, const SwitchWayTree& tree, int node, int32_t covered) {
  for (size_t guard = 0; node >= 0 && guard <= tree.nodes.size(); ++guard) {
    const SwitchWayNode& n = tree.nodes[static_cast<size_t>(node)];
    if (n.sw == 0) return;
    // With 380 covered, a switch at 400 is scheduled 20 ahead, while one at 350 is already passed
    // and the search goes on along its set branch.
    if (covered < 0 || covered < n.distance) {
      unit.ScheduleSwitchAt(n.sw, n.distance - covered);
      return;
    }
    if (!ReadableSwitch(n.sw)) return;
    node = n.branch[SwitchAt(n.sw).Position() == 1 ? 1 : 0];
  }
}

// Moves the unit's tail to where its length from the head puts it, when it
// lags one section behind; a tail further behind is left and logged.
void CorrectTail(CPe& unit) {
  // The tail lies this far behind the joint ahead of the head. With a length of 300, the head 50
  // from its joint and sections of 200, 350 is wanted: the head's section gives 200, the next one
  // back makes 400, so the tail belongs there.
  const int32_t wanted = unit.LEN_PE + unit.DISTANCEG_TO_JOINT;
  DbAddr from = unit.SG_PE, m = unit.G_PE;
  int32_t t = SectionLength(m);
  for (int guard = 0; t < wanted; ++guard) {
    const DbAddr behind = SectionBehind(from, m);
    if (behind == 0 || guard > 4096) return;
    from = m;
    m = behind;
    t += SectionLength(m);
  }
  if (unit.H_PE == 0 || m == unit.H_PE) return;
  // SH_PE is the section next to the tail on the head's side, the only one the tail may be moved
  // to here.
  if (m != unit.SH_PE) {
    LogError("Ошибка остановки ПЕ - хвост отстал более чем на один участок!");
    return;
  }
  const DbAddr old = unit.H_PE;
  unit.SH_PE = AdjacencyNext(old, m);
  unit.PH_PE = old;
  unit.H_PE = m;
  // In the head's own section the distance is exact; in any other the tail is put at the rear end,
  // a whole section length from the joint ahead.
  unit.DISTANCEH_TO_JOINT = m == unit.G_PE ? unit.LEN_PE + unit.DISTANCEG_TO_JOINT : SectionLength(m);
  unit.CheckJointDistance();
  FaultCriteriaMatch(unit, 4);
  // The old section is released only after the tail fields name the new one.
  ReleaseSectionByTail(unit, old);
}

}  // namespace

// ---- Small rules ----

int StopReportKind(const CPe& unit) {
  // FPO_PE decides before the haul-end test, so a unit meeting both conditions is reported as
  // stopped after the haul.
  if (unit.FPO_PE == 2) return ha_STOP_AFTER_HAUL;
  if (IsHaulBlockSection(unit.G_PE) && !IsHaulBlockSection(unit.SG_PE) && (unit.CAUSE_LIMIT & kLimitSignal) != 0 &&
      (unit.CAUSE_LIMIT & (kLimitUnitAhead | kLimitWorkWindow)) == 0)
    return ha_STOP_AT_HAUL_END;
  return 0;
}

int TrailSide(int position) { return position == 2 ? 1 : 2; }
const char* TrailFaultTemplate(int side) { return side == 1 ? "ВЗРЕЗ_В_МИНУС" : "ВЗРЕЗ_В_ПЛЮС"; }

// Returns -1 for a joint that is not the node's, 255 when either of its joints is 31, else the
// position the joint goes with: 1 for the second, 2 for the first.
int SwitchNodeSide(const SwitchWayNode& node, int code) {
  if (code != node.firstJoint && code != node.secondJoint) return -1;
  if (node.firstJoint == 31 || node.secondJoint == 31) return 255;
  return code == node.secondJoint ? 1 : 2;
}

// Position 2 selects branch 0; any other value selects branch 1.
int SelectedBranch(DbAddr sw) { return SwitchAt(sw).Position() == 2 ? 0 : 1; }

// Climbs from the entry node through its parents to the root, then goes down by the selected
// branches. With entry 3, its parent 1, root 0 and selected branch 2, the way is 3, 1, 0, 2.
// Without an entry it starts at the root. Both loops are bounded by the node count, so links that
// form a ring cannot hang them.
std::vector<int> SwitchWay(const SwitchWayTree& tree) {
  std::vector<int> way;
  const size_t limit = tree.nodes.size();
  for (int n = tree.entry >= 0 ? tree.entry : tree.root; n >= 0 && way.size() < limit;
       n = tree.nodes[static_cast<size_t>(n)].parent)
    way.push_back(n);
  if (tree.root < 0) return way;
  const SwitchWayNode* at = &tree.nodes[static_cast<size_t>(tree.root)];
  for (size_t guard = 0; guard < limit; ++guard) {
    // A node without a switch has no position to ask, so it continues by branch 1, or by branch 0
    // when 1 is absent.
    const int next = at->sw != 0 ? at->branch[SelectedBranch(at->sw)] : (at->branch[1] >= 0 ? at->branch[1] : at->branch[0]);
    if (next < 0) break;
    way.push_back(next);
    at = &tree.nodes[static_cast<size_t>(next)];
  }
  return way;
}

int SwitchNodeByJoint(const SwitchWayTree& tree, int code) {
  for (size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].firstJoint == code || tree.nodes[i].secondJoint == code) return static_cast<int>(i);
  return -1;
}

// The search begins behind the node that owns `fromJoint`, so a switch occurring twice on the way
// is found at its next place, not at the one already passed. A negative joint, or one not on the
// way, means the whole way is searched.
int SwitchNodeOnWay(const SwitchWayTree& tree, DbAddr sw, int fromJoint) {
  const std::vector<int> way = SwitchWay(tree);
  auto it = way.begin();
  if (fromJoint >= 0) {
    auto named = std::find_if(way.begin(), way.end(), [&](int n) {
      return SwitchNodeSide(tree.nodes[static_cast<size_t>(n)], fromJoint) >= 0;
    });
    if (named != way.end()) it = named + 1;
  }
  for (; it != way.end(); ++it)
    if (tree.nodes[static_cast<size_t>(*it)].sw == sw) return *it;
  return -1;
}

// False while the unit brakes at its stop deceleration or KODN_PE is set. Stop zeroes the
// acceleration, so callers must ask before stopping.
bool CPe::BrakesNormally() const {
  return (SPEEDING_UP_ACC == 0 || SPEEDING_UP_ACC != StopDeceleration(*this)) && KODN_PE == 0;
}

// A stop board counts as the cause only when neither a signal nor a unit ahead limits the unit as
// well.
bool CPe::StopCause() const {
  return (CAUSE_LIMIT & kLimitStopBoard) != 0 && (CAUSE_LIMIT & (kLimitSignal | kLimitUnitAhead)) == 0;
}

bool CPe::WindowCause() const {
  return (CAUSE_LIMIT & kLimitWorkWindow) != 0 && (CAUSE_LIMIT & (kLimitSignal | kLimitUnitAhead)) == 0;
}

// ---- The stop ----

void CPe::Stop() {
  EraseRestrictionProfile(address);
  // Taken now because the acceleration is zeroed further down, while the result is still needed
  // for the message and for OSOTM_PE.
  const bool stopBraking = SPEEDING_UP_ACC != 0 && SPEEDING_UP_ACC == StopDeceleration(*this);
  if (StopCause()) {
    SendUnitSituation(address, stopBraking ? 6 : 5, 7);
  } else if (WindowCause()) {
    SendUnitSituation(address, 11, 7);
  }
  TRAVERSED_PATH = kPathNotCounted;
  FEATURES &= ~kPeOverspeedSeen;
  if ((FEATURES & kPeFrozenForLayout) != 0) {
    T_BEG = SimSecond();
    viewTime = SimSecond();
    FEATURES &= ~(kPeFrozenForLayout | kPeOverspeedSeen);
  }
  if (SPEEDING_UP_ACC != kLayoutMarkerAcceleration && (FEATURES & kPeInSiding) != 0)
    FEATURES &= ~(kPeStopBraking | kPeInSiding | kPeSidingWork);
  SettleJointDistances();
  if (stopBraking) OSOTM_PE |= 0x08;
  // This early return skips the speed reset, the tail correction, the reports and the re-plan of
  // the unit behind. StopUnit still removes the queued events afterwards.
  if (WaitsOutside()) {
    // Outside the model the unit keeps its motion and waits to enter.
    CheckJointDistance();
    AddWaitingUnit(address, false);
    return;
  }
  SPEEDING_UP_ACC = 0;
  viewTime = 0;
  V_BEG = 0;
  T_BEG = 0;
  V_END = 0;
  TIMEORIGSTOP = SimSecond();
  CheckJointDistance();
  SendModelSpeedToLayout(*this);
  SetReversed(false);
  if (layout_hardware_kind(kLayoutQueryLayout) != 1 && G_PE != 0) CorrectTail(*this);
  TIMEG_PE = 0;
  TIMEH_PE = 0;
  DropReservation(address);
  // The kind depends on FPO_PE, so the report has to go out before that field is cleared below.
  switch (StopReportKind(*this)) {
    case ha_STOP_AFTER_HAUL: HemEventIntake(ha_STOP_AFTER_HAUL, Id(*this), G_PE, SimSecond(), 0); break;
    case ha_STOP_AT_HAUL_END:
      HemEventIntake(ha_STOP_AT_HAUL_END, Id(*this), G_PE, SimSecond(), PG_PE);
      ApproachZoneStopReport(*this);
      break;
    default: break;
  }
  FPO_PE = 0;
  PO_PE = 0;
  TIMEPO_PE = 0;
  OSOTM_PE &= ~0x03;
  if ((CAUSE_LIMIT & kLimitKeptAtStop) == 0) SetSpeedLimit(KODF_PE, 0);
  UpdateOutOfObscure(*this);
  CheckJointDistance();
  if (TIP_PE == 8) RecoveryArrival(*this);
  FaultCriteriaMatch(*this, 7);
  // The unit behind is re-planned last, once this one's speed, tail and limits are those of a
  // standing unit.
  ReplanUnitBehind(*this);
}

// The queued movement events go after the stop, so that none moves the standing unit. ArmRunaway
// follows the removals, which therefore cannot wipe anything it queues.
void CPe::StopUnit() {
  Stop();
  Queue().RemoveUnitEventsOfType(Id(*this), kMovementGroupAll);
  Queue().RemoveUnitEventsOfType(Id(*this), 29);
  ArmRunaway(*this);
}

void StopUnit(CPe& unit) { unit.StopUnit(); }

// Returns false only when a unit with TIP_PE 9 fails its recovery step. A unit that already stands
// just has its flags and joint distance tidied, with no new stop report.
bool OnStop(CPe& unit) {
  if (unit.TIP_PE == 9 && !RecoveryStep(unit)) return false;
  if (!unit.IsMoving()) {
    unit.TRAVERSED_PATH = kPathNotCounted;
    unit.FEATURES &= ~kPeOverspeedSeen;
    if (unit.SPEEDING_UP_ACC != kLayoutMarkerAcceleration && (unit.FEATURES & kPeInSiding) != 0)
      unit.FEATURES &= ~(kPeOverspeedSeen | kPeStopBraking | kPeInSiding | kPeSidingWork);
    unit.SetReversed(false);
    unit.CheckJointDistance();
    return true;
  }
  const bool normally = unit.BrakesNormally();
  unit.StopUnit();
  // A unit with no head section is judged by the section of its tail.
  const DbAddr at = unit.G_PE != 0 ? unit.G_PE : unit.H_PE;
  if (!IsHaulBlockSection(at) && normally) TimetableStopEnd(unit);
  // A stop over a switch that has been trailed through derails the unit, once, at the first such
  // switch from the head.
  for (UnitSwitchWalk walk(unit); walk.HasMore(); walk.Next()) {
    if (SwitchAt(walk.Current().sw).CheckTrailThrough()) {
      Derail(unit);
      break;
    }
  }
  return true;
}

void OnStopCloseToUnit(CPe& unit) {
  AdvanceToStandingUnitAhead(unit);
  unit.StopUnit();
}

// Returns false, letting the unit go on, only if the block admits it, the limit to the next
// restriction can be set and the approach permit is given. The order matters: when the block
// refuses, the limit is not touched.
bool CPe::WaitOutside() {
  if (BlockEntryAnswer(G_PE, SG_PE) <= 0 && LimitToNextRestriction(*this, true) && ApproachPermitGiven(SG_PE)) return false;
  StopUnit();
  ArmApproachNote(*this, nullptr);
  return true;
}

// Returns true when the head must not step. The checks run from the most pressing down, and the
// first that applies handles the stop, so a unit is not stopped twice by this chain.
bool CPe::HeadStepStopCheck() {
  bool stopped = false;
  const char* instead = nullptr;
  // With accidents switched off, what would end in a derailment or a forced switch becomes a plain
  // stop with a message. Brake shoes are named before a catch point, and that before sections that
  // are not joined.
  if (AccidentsSwitchedOff()) {
    if (DRAGS_COUNT_PE != 0) {
      instead = "ОстановкаВместоСходаБашмаки";
    } else if (CatchPointAhead()) {
      instead = "ОстановкаВместоСходаСбрасСтр";
    } else if (G_PE != 0 && SG_PE != 0 && !AdjacencyIsNeighbour(G_PE, SG_PE)) {
      instead = "ОстановкаВместоВзреза";
    }
  }
  if (instead != nullptr) {
    OnStop(*this);
    SendTemplateMessage(*this, instead);
    stopped = true;
  } else if (StopIfSignalAheadForbids(*this)) {
    stopped = true;
  } else if (G_PE != 0 && SG_PE != 0 && IsHaulBlockSection(G_PE) && !IsHaulBlockSection(SG_PE) &&
             o_base(G_PE).SlaveCount() == 0 && (OSOTM_PE & 0x03) == 0 && StopIfAllowed(*this)) {
    stopped = true;
  } else if (VBAD_PE == 0) {
    StopUnit();
    stopped = true;
  } else {
    if (WaitsOutside()) stopped = WaitOutside();
    if (!stopped && !IsMoving()) {
      LogError("%s %d ", "vel/Simulate/CPe_Stopping", 367);
      stopped = true;
    }
  }
  // A head time still in the future holds the step back even when nothing stopped the unit.
  if (TIMEG_PE > SimSecond() || stopped) return true;
  if (SG_PE != 0 && IsReservedByOther(address, SG_PE)) {
    OnStop(*this);
    return true;
  }
  return false;
}

// ---- Switches ----

// A train stopped at the end of a haul: the approach zones show the
// haul-entrance notice when its head stands in one of them.
void ApproachZoneStopReport(const CPe& unit) { UnitStoppedInApproach(unit.address); }

void CPe::ScheduleSwitchAt(DbAddr sw, int32_t metres) {
  const double t = TravelTime(metres, V_BEG, SPEEDING_UP_ACC);
  // A negative time means the unit does not get that far with its present speed and acceleration,
  // so no event is queued.
  if (t < 0) return;
  const double at = viewTime + t;
  // The event is filed under the whole second and carries the exact moment too: 107.6 goes under
  // 107 with 107.6 beside it.
  Queue().SmenaMS(Id(*this), 1, static_cast<int32_t>(std::floor(at)), static_cast<int32_t>(sw), -1, at);
}

void CPe::ScheduleSwitchPassage() {
  if (!IsMoving() || G_PE == 0) return;
  const SwitchWayTree tree = BuildSwitchWayTree(G_PE, PG_PE);
  if (!tree.HasBranch()) return;
  obj_rec head;
  if (!ReadObjectRecord(G_PE, head)) return;
  // The length of the head's section already run: 500 long with the head 120 from its joint gives
  // 380.
  const int32_t covered = head.EXTENT_WAY - HeadJointDistance();
  // While seeking, nodes are skipped up to and including the one that owns the last passed joint,
  // so that switch is not scheduled again.
  bool seeking = HasLastSwitchJoint();
  const std::vector<int> way = SwitchWay(tree);
  if (way.empty()) return;
  // The way up to the root and the first node of the way down.
  size_t upTo = 0;
  while (upTo < way.size() && way[upTo] != tree.root) ++upTo;
  const size_t last = std::min(way.size() - 1, upTo + 1);
  for (size_t i = 0; i <= last; ++i) {
    const SwitchWayNode& n = tree.nodes[static_cast<size_t>(way[i])];
    if (n.sw == 0) continue;
    if (seeking) {
      if (SwitchNodeSide(n, LAST_SWITCHJOINT) >= 0) seeking = false;
      continue;
    }
    if (covered < 0 || covered < n.distance) {
      ScheduleSwitchAt(n.sw, n.distance - covered);
      return;
    }
  }
  const SwitchWayNode& end = tree.nodes[static_cast<size_t>(way[last])];
  if (end.sw == 0) return;
  int from = way[last];
  // The last joint was not on this part of the way, so it lies deeper in the tree. The search
  // resumes from its own node, by the branch that joint leads to: 0 for the first joint, 1 for the
  // second.
  if (seeking) {
    from = SwitchNodeByJoint(tree, LAST_SWITCHJOINT);
    if (from < 0) return;
    const SwitchWayNode& named = tree.nodes[static_cast<size_t>(from)];
    ScheduleNextBranchSwitch(*this, tree, named.branch[LAST_SWITCHJOINT != named.firstJoint ? 1 : 0], covered);
    return;
  }
  ScheduleNextBranchSwitch(*this, tree, end.branch[SelectedBranch(end.sw)], covered);
}

// Only nodes on the way as the switches now lie are tested; a catch point on a branch not selected
// does not count.
bool CPe::CatchPointAhead() const {
  if (SG_PE == 0 || G_PE == 0) return false;
  const SwitchWayTree tree = BuildSwitchWayTree(SG_PE, G_PE);
  if (!tree.HasBranch()) return false;
  for (int n : SwitchWay(tree)) {
    const DbAddr sw = tree.nodes[static_cast<size_t>(n)].sw;
    if (ReadableSwitch(sw) && BranchLeadsOffTrack(tree, n)) return true;
  }
  return false;
}

void OnPassSwitchByHead(CPe& unit, int32_t value) {
  if (value == 0) return;
  const DbAddr sw = static_cast<DbAddr>(value);
  unit.Rebase(unit.V_END, unit.SPEEDING_UP_ACC);
  if (!ReadableSwitch(sw)) return;
  const SwitchWayTree tree = BuildSwitchWayTree(unit.G_PE, unit.PG_PE);
  if (!tree.HasBranch()) return;
  // Kept aside because LAST_SWITCHJOINT is overwritten below, while the classification still needs
  // the joint the head came from.
  const int joint = unit.LAST_SWITCHJOINT;
  const int node = SwitchNodeOnWay(tree, sw, joint);
  if (node < 0) return;
  const SwitchWayNode& n = tree.nodes[static_cast<size_t>(node)];
  const int position = SwitchAt(sw).Position();
  unit.LAST_SWITCHJOINT = position == 1 ? n.secondJoint : n.firstJoint;
  unit.CheckJointDistance();
  switch (ClassifySwitchPassage(sw, joint)) {
    case 1: Derail(unit); return;
    case 2:
      // A trailing head comes in against the set position, so the opposite joint is recorded.
      // Position 1 is thus forced to side 2, and 2 to side 1.
      unit.LAST_SWITCHJOINT = position == 1 ? n.firstJoint : n.secondJoint;
      unit.CheckJointDistance();
      OnPartForcibly(unit, value, TrailSide(position));
      return;
    default:
      if (SwitchAt(sw).CheckTrailThrough()) {
        Derail(unit);
      } else {
        ReplanNow(unit);
      }
  }
}

void OnPartForcibly(CPe& unit, int32_t value, int32_t side) {
  if (AccidentsSwitchedOff()) {
    unit.StopUnit();
    SendTemplateMessage(unit, "ОстановкаВместоВзреза");
    return;
  }
  const DbAddr sw = static_cast<DbAddr>(value);
  const o_switch s = SwitchAt(sw);
  // Read before the fault is raised, so it tells whether the switch had been forced by an earlier
  // passage.
  const bool forced = s.CheckTrailThrough();
  if (forced) {
    // A switch already forced open only moves its layout element on.
    const LayoutBinding binding(s.HARD_POS);
    binding.SetState(side * 4);
    binding.Release();
  } else {
    MarkFaultCrewArrived(s.HARD_POS);
    RaiseObjectFault(TrailFaultTemplate(side), "Стрелка взрезана", sw);
  }
  int32_t list[20] = {};
  int32_t count = UnitsOnObject(sw, 20, list);
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] == Id(unit)) {
      // The unit itself is dropped by moving the last entry into its place; the order of the list
      // does not matter here.
      list[i] = list[--count];
      break;
    }
  }
  ReplanNow(unit);
  // With nobody else on the switch the unit derails if the switch is positioned or was forced
  // before; otherwise it runs on under the new plan. With other units there, it collides with each
  // one that can be bound instead.
  if (count == 0) {
    if (s.IsPositioned() || forced) Derail(unit);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    CPe other(static_cast<DbAddr>(list[i]));
    if (other.Bound()) unit.Collide(other);
  }
}

// Derails a unit with brake shoes only if the switch is really beneath it now, found by walking
// from head to tail.
void OnPassSwitchByBrakeShoe(CPe& unit, int32_t value) {
  if (value == 0 || unit.DRAGS_COUNT_PE == 0 || !ReadableSwitch(static_cast<DbAddr>(value))) return;
  for (UnitSwitchWalk walk(unit); walk.HasMore(); walk.Next()) {
    if (walk.Current().sw == static_cast<DbAddr>(value)) {
      Derail(unit);
      return;
    }
  }
}

// ---- The switches under a unit ----

void UnitSwitchWalk::Start(const CPe& unit) {
  // The walk runs from the head's section back to PH_PE, the section behind the tail, which is its
  // end mark.
  section_ = unit.G_PE;
  behind_ = unit.PG_PE;
  head_ = unit.G_PE;
  tail_ = unit.H_PE;
  end_ = unit.PH_PE;
  length_ = unit.LEN_PE;
  total_ = 0;
  current_ = {};
  way_.clear();
  position_ = 0;
  obj_rec head;
  if (unit.G_PE == 0 || !ReadObjectRecord(unit.G_PE, head)) {
    // Setting the section to the end mark makes a later Next find nothing.
    section_ = end_;
    return;
  }
  covered_ = head.EXTENT_WAY - unit.HeadJointDistance();
  tree_ = BuildSwitchWayTree(section_, behind_);
  way_ = SwitchWay(tree_);
  Next();
}

// Gives the next switch, keeping its place in `position_` between calls. When a section's way is
// used up it goes one section back; the guard ends the walk on a ring of sections.
void UnitSwitchWalk::Next() {
  current_ = {};
  for (int guard = 0; section_ != 0 && section_ != end_ && guard < 4096; ++guard) {
    const bool inHead = section_ == head_;
    while (position_ < way_.size()) {
      const SwitchWayNode& n = tree_.nodes[static_cast<size_t>(way_[position_++])];
      if (n.sw == 0) continue;
      // This switch and those after it on the way are still ahead of the head, so the rest of the
      // section is dropped.
      if (inHead && n.distance > covered_) {
        position_ = way_.size();
        break;
      }
      // With head and tail in one section, switches behind the tail are left out: 380 covered and
      // a length of 100 leave those from 280 to 380.
      if (inHead && head_ == tail_ && n.distance < covered_ - length_) continue;
      current_ = {n.sw, inHead ? covered_ - n.distance : n.distance + total_};
      return;
    }
    // The section's way is done: one section back towards the tail.
    if (behind_ == 0) break;
    if (section_ == tail_) {
      // The tail's section is the last one. The end mark makes further calls stop at once.
      section_ = end_;
      break;
    }
    // The length from the head to the rear of the section being left: 380 in the head's section,
    // then 580 after one more of 200.
    total_ = inHead ? covered_ : total_ + SectionLength(section_);
    const DbAddr left = section_;
    section_ = behind_;
    // The direction comes from the section just left, so `left` must be saved before `section_`
    // moves back.
    behind_ = AdjacencyNext(left, section_);
    tree_ = BuildSwitchWayTree(section_, behind_);
    way_ = SwitchWay(tree_);
    position_ = 0;
  }
  current_ = {};
}
