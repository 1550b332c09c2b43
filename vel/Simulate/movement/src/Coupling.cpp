// Coupling of two rolling units standing against each other.
#include "movement/Coupling.h"

#include "UnitStore.h"

#include <vector>

#include "Lgk/FaultManager.h"
#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "movement/CheckUp.h"
#include "movement/Composition.h"
#include "movement/InitialState.h"
#include "movement/Locomotives.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/NearestUnits.h"
#include "movement/Waiting.h"
#include "movement/Wagons.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

// Bit 0x01 is clear in this value, so the tests in UncouplePe can tell it from a FLAG_FIXING of 1.
constexpr int32_t kFixedAfterCoupling = 4;
// The fault subsystem's operation code of coupling.
constexpr int32_t kCoupleOperation = 7;
// A unit of this kind counts as able to move by itself even without the locomotive feature.
constexpr int kRepairVehicleKind = 9;

// The members, in order, move from `from` to the end of `to`'s consist.
bool MoveMembers(const CPe& from, const std::vector<CPe::Member>& members, DbAddr to) {
  StoreTolerance hold;
  // The loop walks a list taken beforehand, because disconnecting changes the set itself. It stops
  // at the first store failure, and members moved until then stay with the new owner.
  for (const CPe::Member& m : members) {
    if (recstore::SetCurrentOwner(recstore::WL_SET, from.address) != recstore::kOk ||
        recstore::SetCurrentMember(recstore::WL_SET, m.address) != recstore::kOk ||
        recstore::Disconnect(recstore::WL_SET) != recstore::kOk)
      return false;
    if (recstore::SetCurrentOwner(recstore::WL_SET, to) != recstore::kOk) return false;
    // The result is not looked at, since the target may still have no members, as the parking
    // record in CouplePe does at first.
    recstore::LastMember(recstore::WL_SET);
    if (recstore::SetCurrentRecord(m.address) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk)
      return false;
  }
  return true;
}
bool MoveMembers(const CPe& from, DbAddr to) { return MoveMembers(from, from.Members(), to); }

// This and TakeTailSections copy one end of B's position, with its distance to the joint, onto A.
// Lengths and members are left to the caller.
void TakeHeadSections(CPe& a, const CPe& b) {
  a.G_PE = b.G_PE, a.SG_PE = b.SG_PE, a.PG_PE = b.PG_PE;
  a.DISTANCEG_TO_JOINT = b.HeadJointDistance();
}

void TakeTailSections(CPe& a, const CPe& b) {
  a.H_PE = b.H_PE, a.SH_PE = b.SH_PE, a.PH_PE = b.PH_PE;
  a.DISTANCEH_TO_JOINT = b.TailJointDistance();
}

void TraceUnit(const char* what, const CPe& unit) {
  DebugTrace().PrintFmt("%s ПЕ %d [%d] g=%d sg=%d h=%d sh=%d len=%d", what, static_cast<int>(unit.PlainNumber()),
                        static_cast<int>(unit.address), static_cast<int>(unit.G_PE), static_cast<int>(unit.SG_PE),
                        static_cast<int>(unit.H_PE), static_cast<int>(unit.SH_PE), static_cast<int>(unit.LEN_PE));
}

}  // namespace

// On success `first` is overwritten with the number of the surviving unit, which can be the one
// passed as `second`. Refusals leave it as it was.
int32_t CouplePe(int32_t& first, int32_t second) {
  CPe one, two;
  if (!recstore::IsOpen() || !one.FindByNumber(first) || !two.FindByNumber(second) || one.address == two.address)
    return kCoupleBothTrains;
  if (IsTrainKind(one.TIP_PE) && IsTrainKind(two.TIP_PE)) return kCoupleBothTrains;
  // One unit whose faults permit coupling is enough; the pair is refused only if both are
  // forbidden.
  if (!FaultAllowsUnitAction(one.address, kCoupleOperation) && !FaultAllowsUnitAction(two.address, kCoupleOperation))
    return kCoupleFaultsForbid;
  MovementEventQueue& queue = MovementEventQueue::Instance();
  // Queued movement events of both units go before positions change, since one record will
  // disappear and the other will get a new length and a new end.
  queue.RemoveUnitEventsOfType(static_cast<int32_t>(one.address), kMovementGroupAll);
  queue.RemoveUnitEventsOfType(static_cast<int32_t>(two.address), kMovementGroupAll);

  // A train always survives a unit that is not one. Between two units that are not trains the
  // first survives, unless SidingListsUnit holds for it. From here on A is the survivor and B the
  // one absorbed.
  const bool twoSurvives =
      IsTrainKind(two.TIP_PE) || (!IsTrainKind(one.TIP_PE) && SidingListsUnit(one));
  CPe& a = twoSurvives ? two : one;
  CPe& b = twoSurvives ? one : two;
  // Head and tail must mean the same end in both units before sections are copied between them. In
  // a mixed pair the unit that is not at orientation 1 is turned.
  if (a.Orientation() != b.Orientation()) {
    if (a.Orientation() == 1) {
      b.Reverse();
    } else {
      a.Reverse();
    }
  }

  NearestUnit ahead, behind;
  FindNeighbourUnits(a, &ahead, &behind, 2, 2);
  // The nearest unit on that side must be B itself; a third unit standing between them makes the
  // coupling fail.
  const bool bAhead = ahead.Found() && ahead.unit == b.address;
  const bool bBehind = !bAhead && behind.Found() && behind.unit == b.address;
  if (!bAhead && !bBehind) return kCoupleBothTrains;  // they do not stand against each other
  // B ahead of A's head takes A's head over to B's head; B behind A's
  // tail gives A B's tail.
  if (bAhead) {
    TakeHeadSections(a, b);
  } else {
    TakeTailSections(a, b);
  }
  // The first member is the one at the head end when the orientation is 1.
  const bool atFirstMemberEnd = (bAhead && a.Orientation() == 1) || (bBehind && a.Orientation() == 2);
  // The totals are added up while B still has its own figures; moving the members does not change
  // them.
  a.LEN_PE = static_cast<int16_t>(a.LEN_PE + b.LEN_PE);
  a.MASSA_PE = static_cast<int16_t>(a.MASSA_PE + b.MASSA_PE);
  a.DRAGS_COUNT_PE = static_cast<char>(a.DRAGS_COUNT_PE + b.DRAGS_COUNT_PE);
  if (atFirstMemberEnd) {
    // A's own members go after B's: park them in a fresh record meanwhile.
    CPe parking;
    DbAddr parked = 0;
    {
      StoreTolerance hold;
      if (recstore::CreateRecord(parking.Record()) != recstore::kOk || recstore::GetCurrentRecord(&parked) != recstore::kOk)
        return kCoupleBothTrains;
    }
    const CPe own = a;
    // With A holding a1 a2 and B holding b1 b2, A's two are parked, B's move into the empty A, and
    // the parked ones follow, giving b1 b2 a1 a2.
    MoveMembers(own, parked);
    MoveMembers(b, a.address);
    CPe held(parked);
    MoveMembers(held, a.address);
    StoreTolerance hold;
    // The parking record is deleted only now, after its members have gone back to A.
    if (recstore::SetCurrentRecord(parked) == recstore::kOk) recstore::DeleteRecord();
  } else {
    MoveMembers(b, a.address);
  }

  a.FLAG_FIXING = kFixedAfterCoupling;
  MarkLoneLocomotiveFixed(a);
  a.UpdateTractionFlag();
  // The parity of a train's number sets its way: for 2001 the section ahead of the head must be
  // the neighbour in the odd direction. If it is not, the joined train is turned round.
  if (IsTrainKind(a.TIP_PE) && a.G_PE != 0 && NeighbourInDirection(a.G_PE, (a.PlainNumber() & 1) != 0) != a.SG_PE)
    a.Reverse();
  a.FLAG_FIXING = kFixedAfterCoupling;
  MarkLoneLocomotiveFixed(a);
  a.CheckJointDistance();
  // The joined consist is not the one that was being checked.
  CancelCheckUp(a);
  // A unit that its fault kept from coupling and that can move by itself
  // has its repair crew with it now.
  for (const CPe* unit : {&a, &b})
    if (!FaultAllowsUnitAction(unit->address, kCoupleOperation) &&
        ((unit->FEATURES & kPeHasLocomotive) != 0 || unit->TIP_PE == kRepairVehicleKind))
      RepairCrewArrive(unit->address);
  ArmRunaway(a);
  // B is removed last, because the member moves and the fault checks above still need its record
  // and address.
  CPe gone(b.address);
  RemoveUnitFromModel(gone, 0, true);
  TraceUnit("********Прицепка3************", a);
  first = a.PlainNumber();
  return kCoupleDone;
}

// Moves the cut mark to one member, or clears all marks when `cut` is 0. A nonzero cut must first
// pass the securing check; a refusal returns its code with the marks untouched.
int32_t RefreshCouplers(CPe& unit, recstore::DbAddr cut) {
  if (cut != 0) {
    const int32_t code = UncouplingSecuringCode(unit, cut);
    if (code != 0) return code;
  }
  // Each member's coupler is told whether the cut is at it: only the cut
  // member stays marked. A member whose mark is right is not written.
  auto refresh = [cut](CBaseCar& member) {
    const bool atCut = member.address == cut;
    // With `cut` 0 no valid address can match, so every marked member loses its mark.
    if (member.address != 0 && member.IsMarked() != atCut) member.SetMarked(atCut);
  };
  for (const CPe::Member& m : unit.Members()) {
    if (m.type == recstore::WAG_REC) {
      CCar car(m.address);
      refresh(car);
    } else if (m.type == recstore::LOK_REC) {
      CLok locomotive(m.address);
      refresh(locomotive);
    }
  }
  return 0;
}

int32_t rpccouplePe(int32_t* first, int32_t second) {
  if (first == nullptr) return kCoupleBothTrains;
  CPe one, two;
  if (!recstore::IsOpen() || !one.FindByNumber(*first) || !two.FindByNumber(second)) return kCoupleBothTrains;
  // The same number given twice is a request to clear the unit's cut marks and not a coupling.
  if (*first == second) {
    RefreshCouplers(one, 0);
    return kCoupleDone;
  }
  return CouplePe(*first, second);
}

// ---- Uncoupling ----

namespace {

bool NumberTaken(int32_t number) {
  CPe unit;
  return unit.FindByNumber(number);
}

// What a member adds to the part it belongs to.
struct MemberLoad {
  // Everything starts at zero, and ReadLoad resets it on entry, so a failed read leaves no values
  // from the member before.
  int32_t length = 0, mass = 0, shoes = 0;
  bool locomotive = false;
  int32_t number = 0;
};

bool ReadLoad(const CPe::Member& m, MemberLoad& load) {
  load = {};
  if (m.type == recstore::WAG_REC) {
    recstore::WagRec w{};
    if (!ReadMemberRecord(m.address, w)) return false;
    // The unsigned cast keeps a length byte above 127 from counting as negative.
    load.length = static_cast<uint8_t>(w.LEN_WAG);
    // A wagon's mass is the sum of two bytes: 60 and 22 give 82.
    load.mass = static_cast<uint8_t>(w.NETTO_WAG) + static_cast<uint8_t>(w.BRUTTO_WAG);
    // A wagon counts as one shoe at most, by bit 0 of HREN_WAG.
    load.shoes = (w.HREN_WAG & 0x01) != 0 ? 1 : 0;
    return true;
  }
  if (m.type == recstore::LOK_REC) {
    recstore::LokRec l{};
    if (!ReadMemberRecord(m.address, l)) return false;
    load.length = static_cast<uint8_t>(l.LEN_LOK);
    load.mass = SimulationParameters().Values[2];  // the mass counted per locomotive
    load.locomotive = true;
    load.number = l.NOMER_LOK;
    return true;
  }
  return false;
}

// The position and load of one part of a cut unit.
struct Part {
  // The addresses stand for the unit's six section fields, and `head` and `tail` for its two joint
  // distances. `traction` is never written by PutPart; UncouplePe reads it to decide on fixing and
  // brake failure.
  DbAddr g = 0, sg = 0, pg = 0, h = 0, sh = 0, ph = 0;
  int32_t head = 0, tail = 0;
  int32_t length = 0, mass = 0, shoes = 0;
  bool traction = false;
};

// Writes position and load only; the members of the unit have to be moved separately to match.
void PutPart(CPe& unit, const Part& p) {
  unit.G_PE = p.g, unit.SG_PE = p.sg, unit.PG_PE = p.pg;
  unit.H_PE = p.h, unit.SH_PE = p.sh, unit.PH_PE = p.ph;
  unit.DISTANCEG_TO_JOINT = p.head, unit.DISTANCEH_TO_JOINT = p.tail;
  unit.LEN_PE = static_cast<int16_t>(p.length);
  unit.MASSA_PE = static_cast<int16_t>(p.mass);
  unit.DRAGS_COUNT_PE = static_cast<char>(p.shoes);
}

// Splits the standing unit (its first member at the head) before the
// `front` members: `front` gets them, placed behind the unit's head, and
// `rest` the unit after the cut. False when the head cannot step back
// over a section the front members cover.
bool SplitMembersOff(const CPe& unit, const std::vector<CPe::Member>& members, size_t cut, Part& rest, Part& front) {
  DbAddr g = unit.G_PE, sg = unit.SG_PE, pg = unit.PG_PE;
  int32_t head = unit.HeadJointDistance();
  front = {};
  // The front part begins as a point at the unit's head, its tail equal to its head, and grows
  // backwards by one member at a time.
  front.g = g, front.sg = sg, front.pg = pg, front.head = head;
  front.h = g, front.sh = sg, front.ph = pg, front.tail = head;
  for (size_t i = 0; i < cut; ++i) {
    MemberLoad load;
    if (!ReadLoad(members[i], load)) break;
    const int32_t d = load.length;
    // The distance grows as the walk goes back, and reaching the section's length means stepping
    // into the section behind. With a section of 100, a head at 90 and a member of 20, 110 passes
    // the end: head becomes -10, and adding 20 puts the tail at 10 in the section behind.
    if (head + d >= SectionLength(g)) {
      // The known section behind is preferred; the adjacency is asked only if it is missing or the
      // same as the present one.
      const DbAddr back = pg != 0 && pg != g ? pg : AdjacencyNext(sg, g);
      if (back == 0) return false;
      head -= SectionLength(g);
      sg = g;
      g = back;
      pg = AdjacencyNext(sg, g);
    }
    front.h = g, front.sh = sg, front.ph = pg, front.tail = head + d;
    head += d;
    front.length += d, front.mass += load.mass, front.shoes += load.shoes;
    front.traction = front.traction || load.locomotive;
  }
  // A member of 20 from 80 in a section of 100 ends exactly on the joint and gives a tail of 0.
  // The tail is then put back into the section just left, at 100, while the rest keeps its head at
  // 0 behind the joint.
  if (front.tail == 0 && front.sh != 0) {
    // A tail right at its joint stands at the far end of the next section.
    const DbAddr left = front.h;
    front.h = front.sh;
    front.ph = left;
    front.sh = AdjacencyNext(left, front.h);
    front.tail = SectionLength(front.h);
  }
  rest = {};
  rest.g = g, rest.sg = sg, rest.pg = pg, rest.head = head;
  rest.h = unit.H_PE, rest.sh = unit.SH_PE, rest.ph = unit.PH_PE, rest.tail = unit.TailJointDistance();
  // The rest is found by subtraction, so both parts always add up to the unit's totals: 200 long
  // with a front of 60 leaves 140.
  rest.length = unit.LEN_PE - front.length;
  rest.mass = unit.MASSA_PE - front.mass;
  rest.shoes = unit.DRAGS_COUNT_PE - front.shoes;
  return true;
}

// Only trains have a way given by the parity of their number; other units keep their direction.
void ReverseTrainAgainstItsWay(CPe& unit) {
  if (IsTrainKind(unit.TIP_PE) && unit.G_PE != 0 &&
      NeighbourInDirection(unit.G_PE, (unit.PlainNumber() & 1) != 0) != unit.SG_PE)
    unit.Reverse();
}

}  // namespace

// Takes the first positive locomotive number that no unit carries, then falls back to a random
// free one. The result is 0 if that fails too.
int32_t NewUnitNumber(const std::vector<int32_t>& locomotives) {
  for (int32_t n : locomotives)
    if (n > 0 && !NumberTaken(n)) return n;
  return RandomFreeTrainNumber();
}

// Cuts the unit before the given member. With `keepFront` the members before the cut stay in
// `unit` and those from the cut on form a new unit; without it the roles swap. For L W1 W2 cut
// before W1, `unit` keeps L in the first case, and W1 W2 in the second.
int32_t UncouplePe(CPe& unit, int32_t member, bool keepFront) {
  if (!unit.Bound()) return kUncoupleNoMember;
  std::vector<CPe::Member> members = unit.Members();
  int32_t distance = 0;
  const DbAddr cutAt = unit.MemberPosition(member, distance);
  // The securing check is made here for a named member. UncoupleAtMark passes 0 and relies on the
  // mark, which RefreshCouplers sets only after the same check.
  if (member != 0 && members.size() >= 2 && unit.G_PE != 0 && unit.H_PE != 0) {
    const int32_t code = UncouplingSecuringCode(unit, cutAt);
    if (code != 0) return code;
  }
  if (cutAt == 0) return kUncoupleNoMember;
  // `cut` becomes the index of the first member behind the cut, which is also the number of
  // members in front of it.
  size_t cut = 0;
  while (cut < members.size() && members[cut].address != cutAt) ++cut;
  if (cut == 0 || cut >= members.size()) return kUncoupleNoMember;  // nothing on one side of the cut

  const std::vector<CPe::Member> before(members.begin(), members.begin() + static_cast<long>(cut));
  const std::vector<CPe::Member> after(members.begin() + static_cast<long>(cut), members.end());
  const std::vector<CPe::Member>& moved = keepFront ? after : before;
  std::vector<int32_t> locomotives;
  for (const CPe::Member& m : moved) {
    MemberLoad load;
    if (ReadLoad(m, load) && load.locomotive) locomotives.push_back(load.number);
  }
  // The new unit is named after a locomotive it takes along, if possible. The number is settled
  // before any member moves, so a lack of numbers ends the call with the consist whole.
  const int32_t number = NewUnitNumber(locomotives);
  if (number == 0) {
    DebugTrace().PrintFmt("Отцепка ПЕ %d: нет свободного номера для новой ПЕ", static_cast<int>(unit.PlainNumber()));
    return kUncoupleNoMember;
  }

  CPe work = unit;
  // SplitMembersOff measures from the first member at the head, which holds only for orientation
  // 1.
  if (work.Orientation() != 1) work.Reverse();
  Part rest, front;
  if (!SplitMembersOff(work, members, cut, rest, front)) {
    DebugTrace().PrintFmt("Отцепка ПЕ %d: голова не может отступить на участок назад",
                          static_cast<int>(unit.PlainNumber()));
    return kUncoupleNoMember;
  }
  // The events are dropped only once the split is known to be possible.
  MovementEventQueue::Instance().RemoveUnitEventsOfType(static_cast<int32_t>(unit.address), kMovementGroupAll);

  CPe fresh;
  fresh.KODF_PE = work.KODF_PE;
  fresh.V_LIMIT = work.KODF_PE;
  fresh.CAUSE_LIMIT = 0;
  fresh.TIP_PE = 1;
  fresh.NOMER_PE = number;
  fresh.TRAVERSED_PATH = kPathNotCounted;
  PutPart(fresh, keepFront ? rest : front);
  // The new record must exist before the members move, since MoveMembers connects them to its
  // address.
  DbAddr created = 0;
  {
    StoreTolerance hold;
    if (recstore::CreateRecord(fresh.Record()) != recstore::kOk || recstore::GetCurrentRecord(&created) != recstore::kOk)
      return kUncoupleNoMember;
  }
  unit = work;
  PutPart(unit, keepFront ? front : rest);
  MoveMembers(unit, moved, created);
  CPe cutOff(created);

  const bool unitTraction = keepFront ? front.traction : rest.traction;
  const bool newTraction = keepFront ? rest.traction : front.traction;
  const bool wasBrakeFailed = (unit.FEATURES & kPeBrakesFailed) != 0;
  if (unitTraction && newTraction && (unit.MemberCount(true) == 0 || cutOff.MemberCount(true) == 0)) {
    // Bit 0x01 on one part gives the other the value 1; if neither has it, both get the value used
    // after a coupling.
    if ((unit.FLAG_FIXING & 0x01) != 0) {
      cutOff.FLAG_FIXING = 1;
    } else if ((cutOff.FLAG_FIXING & 0x01) != 0) {
      unit.FLAG_FIXING = 1;
    } else {
      unit.FLAG_FIXING = cutOff.FLAG_FIXING = kFixedAfterCoupling;
    }
  } else {
    unit.FLAG_FIXING = cutOff.FLAG_FIXING = kFixedAfterCoupling;
  }
  if (cutOff.FLAG_FIXING == kFixedAfterCoupling) MarkLoneLocomotiveFixed(cutOff);
  MarkLoneLocomotiveFixed(unit);
  // The cut is made: no member of either part stays marked for it.
  RefreshCouplers(cutOff, 0);
  RefreshCouplers(unit, 0);
  unit.UpdateTractionFlag();
  cutOff.UpdateTractionFlag();
  // With traction in both parts both carry the failure; with traction in neither, the unit loses
  // it.
  if (wasBrakeFailed) {
    // A brake failure stays with the part that has traction.
    if (!unitTraction) unit.FEATURES &= ~kPeBrakesFailed;
    if (newTraction) cutOff.FEATURES |= kPeBrakesFailed;
  }
  ReverseTrainAgainstItsWay(unit);
  unit.CheckJointDistance();
  cutOff.CheckJointDistance();
  ArmRunaway(unit);
  ArmRunaway(cutOff);
  TraceUnit("********Отцепка************", unit);
  TraceUnit("********Отцепка************", cutOff);
  CancelCheckUp(cutOff);
  return kUncoupleDone;
}

int32_t UncoupleAtMark(CPe& unit) {
  // The direction is read before the cut, because the cut can turn the unit. Direction 2 keeps the
  // part behind the cut, and a unit that comes out at 1 is turned back.
  const int direction = unit.Direction();
  const int32_t code = UncouplePe(unit, 0, direction != 2);
  if (direction == 2 && unit.Direction() == 1) unit.Reverse();
  return code;
}

int32_t UncoupleUnlessLayoutBound(CPe& unit, int32_t member, bool keepFront) {
  // A unit bound to the layout is answered with 3 before any cut is tried.
  if (UnitBoundToLayout(unit)) return 3;
  return UncouplePe(unit, member, keepFront);
}

int32_t rpcuncouplePe(int32_t number, int32_t member, int32_t keepFront) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number)) return kUncoupleNoMember;
  return UncoupleUnlessLayoutBound(unit, member, keepFront != 0);
}
