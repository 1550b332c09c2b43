// A unit that ran into a sorting track from the shunting area takes the
// wagons bound for it (MS_TAKEAWAY_CARS_FROM_HILLWAY), and a unit that
// collected wagons leaves the hump yard (MS_LEAVE_HILL): it starts from the
// track's end at its own speed, off the drawn track, and enters the station
// over the way it came from.
#include <cmath>

#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/MovementEvents.h"
#include "qzlib/trace.h"

namespace {
constexpr int32_t kHeadEvent = 3, kTailEvent = 4, kChangeSpeed = 6, kLeaveHump = 15;
// The collecting unit waits this long on the sorting track before it leaves.
constexpr int32_t kTakeAwayPause = 120;
}  // namespace

void OnTakeAwayFromHumpWay(CPe& unit) {
  const int32_t way = static_cast<int32_t>(unit.ARRIVAL_WAY_PE);
  if (way == 0 || unit.DEPARTURE_WAY_PE == 0) return;
  int32_t code = 0;
  CHill hump;
  SortingTrackState track;
  // The wagons of the unit on the sorting track that the yard marked for
  // this unit (bound for its way out) come over at their end.
  if (FindHumpYardOfObject(code, hump, way) && hump.ForTrackOfObject(way, track) && track.FirstUnit != 0 &&
      static_cast<recstore::DbAddr>(track.FirstUnit) != unit.address) {
    CPe standing(static_cast<recstore::DbAddr>(track.FirstUnit));
    const int count = standing.Bound() ? standing.CountSameDestination(false) : 0;
    if (count > 0) standing.DetachMembers(count, false, unit.address, unit.Orientation() != 1);
    unit.Reload();
  }
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), kLeaveHump, SimSecond() + kTakeAwayPause,
                                         -1, -1, -1.0);
}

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
