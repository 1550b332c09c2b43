// The speed limit of a faulty unit on the sample: armed, in force at once
// for a unit above it, and lifted when its event finds the fault gone.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Simulate/MovementEventQueue.h"
#include "movement/CPe.h"
#include "movement/FaultSpeedLimit.h"
#include "movement/MessageBlocks.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

class FaultSpeedLimit : public SampleUnitsFixture {
 protected:
  // A train with a locomotive on 3П running at `speed` since second 1000.
  DbAddr Running(int32_t number, int32_t speed) {
    CPe unit(UnitOfMembers(number, "LW", A("3П")));
    unit.FEATURES |= kPeHasLocomotive;
    unit.TIP_PE = 0;
    unit.KODF_PE = 80;
    unit.T_BEG = 1000;
    unit.V_BEG = unit.V_END = speed;
    unit.SPEEDING_UP_ACC = 0;
    unit.DISTANCEG_TO_JOINT = 500;
    unit.CheckJointDistance();
    return unit.address;
  }
  static std::vector<std::pair<int32_t, int32_t>> EventsOf(DbAddr unit) {
    std::vector<std::pair<int32_t, int32_t>> events;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit)) events.emplace_back(e.type, e.second);
    return events;
  }
  static std::vector<int> Situations() {
    std::vector<int> kinds;
    for (const SentSituation& s : SentSituationMessages()) kinds.push_back(s.kind);
    return kinds;
  }
};

TEST_F(FaultSpeedLimit, AUnitAboveTheLimitBrakesAtOnceAndOneBelowOnlyArmsIt) {
  SentSituationMessages().clear();
  const DbAddr fast = Running(61, 60);
  CPe unit(fast);
  ImposeFaultSpeedLimit(unit, 40);
  const CPe braking(fast);
  EXPECT_EQ(qz::Value(braking.FEATURES) & 0x0060, 0x0040);
  EXPECT_EQ(qz::Value(braking.SPEEDING_UP_ACC), SmoothBrakingDeceleration());
  EXPECT_LT(qz::Value(braking.SPEEDING_UP_ACC), 0);
  EXPECT_EQ(Situations(), std::vector<int>{4});
  EXPECT_EQ(EventsOf(fast), (std::vector<std::pair<int32_t, int32_t>>{{6, 1000}}));

  SentSituationMessages().clear();
  const DbAddr slow = Running(62, 30);
  CPe other(slow);
  ImposeFaultSpeedLimit(other, 40);
  const CPe armed(slow);
  EXPECT_EQ(qz::Value(armed.FEATURES) & 0x0060, 0x0020);
  EXPECT_EQ(qz::Value(armed.SPEEDING_UP_ACC), 0);
  EXPECT_EQ(qz::Value(armed.V_BEG), 30);
  EXPECT_TRUE(Situations().empty());
}

TEST_F(FaultSpeedLimit, TheLimitsEventWithTheFaultGoneLiftsItAndReplansAtOnce) {
  const DbAddr at = Running(63, 30);
  CPe unit(at);
  ImposeFaultSpeedLimit(unit, 40);
  MovementEventQueue::Instance().Clear();
  CPe view(at);
  ExecuteMovementEvent(view, 0, 5, -1, -1);
  EXPECT_EQ(qz::Value(CPe(at).FEATURES) & 0x0060, 0);
  EXPECT_EQ(EventsOf(at), (std::vector<std::pair<int32_t, int32_t>>{{6, 1000}}));

  // Lifting a limit that is not there changes nothing.
  MovementEventQueue::Instance().Clear();
  CPe again(at);
  LiftFaultSpeedLimit(again);
  EXPECT_TRUE(EventsOf(at).empty());
}

}  // namespace
