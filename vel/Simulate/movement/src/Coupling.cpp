// Coupling of two rolling units standing against each other.
#include "movement/Coupling.h"

#include "UnitStore.h"

#include <vector>

#include "Se/SeGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "movement/InitialState.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/NearestUnits.h"
#include "movement/Waiting.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

constexpr int32_t kFixedAfterCoupling = 4;
// The fault subsystem's operation code of coupling.
constexpr int32_t kCoupleOperation = 7;

// Every member of `from`, in order, moves to the end of `to`'s consist.
bool MoveMembers(const CPe& from, DbAddr to) {
  StoreTolerance hold;
  for (const CPe::Member& m : from.Members()) {
    if (recstore::SetCurrentOwner(recstore::WL_SET, from.address) != recstore::kOk ||
        recstore::SetCurrentMember(recstore::WL_SET, m.address) != recstore::kOk ||
        recstore::Disconnect(recstore::WL_SET) != recstore::kOk)
      return false;
    if (recstore::SetCurrentOwner(recstore::WL_SET, to) != recstore::kOk) return false;
    recstore::LastMember(recstore::WL_SET);
    if (recstore::SetCurrentRecord(m.address) != recstore::kOk || recstore::Connect(recstore::WL_SET) != recstore::kOk)
      return false;
  }
  return true;
}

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

int32_t CouplePe(int32_t& first, int32_t second) {
  CPe one, two;
  if (!recstore::IsOpen() || !one.FindByNumber(first) || !two.FindByNumber(second) || one.address == two.address)
    return kCoupleBothTrains;
  if (IsTrainKind(one.TIP_PE) && IsTrainKind(two.TIP_PE)) return kCoupleBothTrains;
  if (!FaultAllowsUnitAction(one.address, kCoupleOperation) && !FaultAllowsUnitAction(two.address, kCoupleOperation))
    return kCoupleFaultsForbid;
  MovementEventQueue& queue = MovementEventQueue::Instance();
  queue.RemoveUnitEventsOfType(static_cast<int32_t>(one.address), kMovementGroupAll);
  queue.RemoveUnitEventsOfType(static_cast<int32_t>(two.address), kMovementGroupAll);

  const bool twoSurvives =
      IsTrainKind(two.TIP_PE) || (!IsTrainKind(one.TIP_PE) && SidingListsUnit(one));
  CPe& a = twoSurvives ? two : one;
  CPe& b = twoSurvives ? one : two;
  if (a.Orientation() != b.Orientation()) {
    if (a.Orientation() == 1) {
      b.Reverse();
    } else {
      a.Reverse();
    }
  }

  NearestUnit ahead, behind;
  FindNeighbourUnits(a, &ahead, &behind, 2, 2);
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
    MoveMembers(own, parked);
    MoveMembers(b, a.address);
    CPe held(parked);
    MoveMembers(held, a.address);
    StoreTolerance hold;
    if (recstore::SetCurrentRecord(parked) == recstore::kOk) recstore::DeleteRecord();
  } else {
    MoveMembers(b, a.address);
  }

  a.FLAG_FIXING = kFixedAfterCoupling;
  MarkLoneLocomotiveFixed(a);
  a.UpdateTractionFlag();
  if (IsTrainKind(a.TIP_PE) && a.G_PE != 0 && NeighbourInDirection(a.G_PE, (a.PlainNumber() & 1) != 0) != a.SG_PE)
    a.Reverse();
  a.FLAG_FIXING = kFixedAfterCoupling;
  MarkLoneLocomotiveFixed(a);
  a.CheckJointDistance();
  ArmRunaway(a);
  CPe gone(b.address);
  RemoveUnitFromModel(gone, 0, true);
  TraceUnit("********Прицепка3************", a);
  first = a.PlainNumber();
  return kCoupleDone;
}

int32_t rpccouplePe(int32_t* first, int32_t second) {
  if (first == nullptr) return kCoupleBothTrains;
  if (*first == second) {
    CPe unit;
    return recstore::IsOpen() && unit.FindByNumber(second) ? kCoupleDone : kCoupleBothTrains;
  }
  return CouplePe(*first, second);
}
