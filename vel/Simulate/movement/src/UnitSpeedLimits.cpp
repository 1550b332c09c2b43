/*
 * Puts speed limits on a unit and lifts them again. KODF_PE is the limit in force and VBAD_PE the
 * one put aside for later, -1 when there is none. Both setting and releasing change this pair,
 * trace the change, and then let TakeLimit bring the motion into line, which queues a speed change
 * when a moving unit's speed differs from the limit.
 */
#include "movement/UnitSpeedLimits.h"

#include <algorithm>

#include "Simulate/MovementEventQueue.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "qzlib/trace.h"

namespace {

constexpr int32_t kChangeSpeed = 6;

void ScheduleSpeedChange(const CPe& unit) {
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), kChangeSpeed, SimSecond(), -1, -1, -1.0);
}

// The unit's motion takes the new limit.
// The trace line of a changed warning limit (the run's summary lists them).
void TraceLimitChange(const CPe& unit, int32_t before) {
  if (unit.KODF_PE == before) return;
  DebugTrace().PrintFmt("Ограничение скорости ПЕ %d: %d -> %d км/ч", static_cast<int>(unit.PlainNumber()),
                        static_cast<int>(before), static_cast<int>(unit.KODF_PE));
}

void TakeLimit(CPe& unit) {
  ResetLimitToOwnSpeed(unit);
  if (UnitIsMoving(unit) && UnitSpeedNow(unit) != unit.KODF_PE) ScheduleSpeedChange(unit);
  unit.CheckJointDistance();
}

// Limits are held in 16 bits; 40000 becomes 32767 instead of wrapping to a negative value.
int16_t Clamped16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

bool UnitIsMoving(const CPe& unit) { return unit.IsMoving(); }

int32_t UnitSpeedNow(const CPe& unit) { return unit.SpeedNow(); }

void SetUnitSpeedLimit(CPe& unit, int32_t limit, int32_t saved) {
  const int32_t before = unit.KODF_PE;
  // A negative limit means the one in force stays.
  int32_t l = limit < 0 ? int32_t{unit.KODF_PE} : limit;
  if (saved < 0) {
    unit.KODF_PE = Clamped16(l);
    unit.VBAD_PE = -1;
  } else {
    const int32_t reference = unit.VBAD_PE >= 0 ? int32_t{unit.VBAD_PE} : int32_t{unit.KODF_PE};
    if (saved > 0) l = std::min(l, reference);
    const bool savedOne = unit.VBAD_PE != -1;
    // With KODF_PE 80 and nothing put aside, LimitUnitSpeed to 40 gives KODF_PE 40 and VBAD_PE 80.
    // A later limit of 60 may raise KODF_PE to 60 because 80 is already put aside.
    if (l < unit.KODF_PE || (l > unit.KODF_PE && savedOne)) unit.KODF_PE = Clamped16(l);
    // Only the first saved limit is kept, so further limits don't overwrite the one to return to.
    if (!savedOne) unit.VBAD_PE = Clamped16(saved);
  }
  TraceLimitChange(unit, before);
  TakeLimit(unit);
}

bool LimitUnitSpeed(CPe& unit, int32_t limit) {
  if (UnitSpeedNow(unit) > limit && unit.SPEEDING_UP_ACC >= 0) ScheduleSpeedChange(unit);
  SetUnitSpeedLimit(unit, limit, unit.KODF_PE);
  return true;
}

void ReleaseUnitSpeedLimit(CPe& unit) {
  if (unit.VBAD_PE < 0) return;
  const int32_t before = unit.KODF_PE;
  unit.KODF_PE = unit.VBAD_PE;
  TraceLimitChange(unit, before);
  unit.VBAD_PE = -1;
  TakeLimit(unit);
}
