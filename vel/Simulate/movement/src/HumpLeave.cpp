// A unit that collected wagons on a sorting track leaves the hump yard
// (MS_LEAVE_HILL): it starts from the track's end at its own speed, off
// the drawn track, and enters the station over the way it came from.
#include <cmath>

#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/MovementEvents.h"
#include "qzlib/trace.h"

namespace {
constexpr int32_t kHeadEvent = 3, kTailEvent = 4, kChangeSpeed = 6;
}  // namespace

void OnLeaveHump(CPe& unit) {
  const recstore::DbAddr way = unit.DEPARTURE_WAY_PE;
  if (unit.KODF_PE <= 0) {
    // Without a speed of its own the unit would never clear the way: it
    // stays standing on the hump's way.
    DebugTrace().PrintFmt("ПЕ %d не может покинуть горку: собственная скорость %d км/ч",
                          static_cast<int>(unit.PlainNumber()), static_cast<int>(unit.KODF_PE));
    return;
  }
  const int32_t now = SimSecond();
  unit.V_BEG = unit.KODF_PE;
  unit.SPEEDING_UP_ACC = 0;
  unit.T_BEG = now;
  unit.viewTime = now;
  unit.TIMEG_PE = now + 1;
  unit.DISTANCEH_TO_JOINT = unit.LEN_PE;
  unit.TIMEH_PE = now + 1 + static_cast<int32_t>(std::floor(unit.LEN_PE * 3.6 / unit.V_BEG));
  unit.G_PE = unit.H_PE = unit.PG_PE = unit.PH_PE = 0;
  unit.DISTANCEG_TO_JOINT = 0;
  unit.SG_PE = unit.SH_PE = way;
  unit.DEPARTURE_WAY_PE = unit.ARRIVAL_WAY_PE = 0;
  unit.ARRIVAL_PE = unit.DEPARTURE_PE = 0;
  unit.OUT_OF_OBSCURE_PE = 0;
  unit.CheckJointDistance();
  if (unit.LocomotiveAtWrongEnd()) unit.ReverseMembers();
  MovementEventQueue& queue = MovementEventQueue::Instance();
  const int32_t id = static_cast<int32_t>(unit.address);
  queue.SmenaMS(id, kChangeSpeed, now, -1, -1, -1.0);
  queue.SmenaMS(id, kHeadEvent, unit.TIMEG_PE, -1, -1, -1.0);
  queue.SmenaMS(id, kTailEvent, unit.TIMEH_PE, -1, -1, -1.0);
}
