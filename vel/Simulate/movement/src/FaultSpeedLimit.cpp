// The speed limit of a faulty unit: armed, in force, lifted.
#include "movement/FaultSpeedLimit.h"

#include "Net/ModelInterface.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/StoppingServices.h"

namespace {

constexpr int32_t kChangeSpeedEvent = 6;  // MS_CHANGESPEED
constexpr int kCannotAccelerate = 3;      // "Неразгон"
constexpr int kTractionLost = 4;          // "ПотеряТяги"

// Only a moving unit gets the event; for a standing one the queue is left alone.
void Replan(const CPe& unit, int32_t second) {
  if (unit.IsMoving())
    MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), kChangeSpeedEvent, second, -1, -1, -1.0);
}

// The limit is in force now.
void PutInForce(CPe& unit) {
  // Both flags are cleared before one is set, so armed and in force never remain together.
  unit.FEATURES = (unit.FEATURES & ~(kPeFaultLimitArmed | kPeFaultLimitInForce)) | kPeFaultLimitInForce;
  unit.CheckJointDistance();
}

}  // namespace

void ImposeFaultSpeedLimit(CPe& unit, int32_t limit) {
  unit.FEATURES |= kPeFaultLimitArmed;
  unit.CheckJointDistance();
  // A unit that is not braking and runs above the limit starts smooth braking at once: at 55 with
  // a limit of 40 the limit goes straight into force. At 30 it stays armed until OnReachVLimit.
  if (unit.SPEEDING_UP_ACC >= 0 && unit.SpeedNow() > limit && (unit.FEATURES & kPeFaultLimitArmed) != 0) {
    unit.Rebase(unit.V_END, SmoothBrakingDeceleration());
    SendUnitSituation(unit.address, kTractionLost, 0);
    PutInForce(unit);
  }
  Replan(unit, SimSecond());
}

// A negative answer from the fault check means the limit no longer applies and is lifted.
// Otherwise an armed limit takes force, and the next event is set one second ahead.
void OnReachVLimit(CPe& unit) {
  if (model::rpcfaultCheckPe(static_cast<int32_t>(unit.address)) < 0) {
    LiftFaultSpeedLimit(unit);
    return;
  }
  if ((unit.FEATURES & kPeFaultLimitArmed) != 0) {
    unit.Rebase(unit.V_END, 0);  // the unit keeps its present speed
    SendUnitSituation(unit.address, kCannotAccelerate, 0);
    PutInForce(unit);
  }
  ApplyWarningLimit(unit);
  Replan(unit, SimSecond() + 1);
}

void LiftFaultSpeedLimit(CPe& unit) {
  // Without either flag nothing is recalculated or queued, so repeated calls are harmless.
  if ((unit.FEATURES & (kPeFaultLimitArmed | kPeFaultLimitInForce)) == 0) return;
  unit.FEATURES &= ~(kPeFaultLimitArmed | kPeFaultLimitInForce);
  unit.CheckJointDistance();
  ApplyWarningLimit(unit);
  Replan(unit, SimSecond());
}
