// Timetable trains kept at a station after they stopped: the timetable's
// dwell time counted from the actual stop, never departing before the
// timetabled departure.
#include <algorithm>

#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/MovementServices.h"
#include "movement/Stopping.h"
#include "movement/Timetable.h"

namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kWeek = 7 * kDay;
// A stop more than this before the timetabled arrival belongs to the
// timetable's previous day.
constexpr int32_t kEarlyStopLimit = 1800;
constexpr int32_t kEndStop = 11;  // MS_END_STOP

}  // namespace

int32_t TimetableDepartureSecond(int32_t stopSecond, int32_t arrival, int32_t departure, int32_t now) {
  if (departure == 0) return now + kWeek;  // no departure: wait for an operator
  // The timetable's seconds of the day become game seconds of the day the
  // unit stopped on, both of them together, so the dwell time stays the
  // timetable's across midnight.
  const int32_t day = stopSecond - ((stopSecond % kDay) + kDay) % kDay;
  int32_t a = day + arrival, d = day + departure;
  if (d < a) d += kDay;  // the departure is after midnight
  if (stopSecond + kEarlyStopLimit < a) a -= kDay, d -= kDay;
  return std::max(stopSecond + (d - a), d);
}

bool TimetableStopEnd(CPe& unit) {
  if (unit.OnHaul() || unit.IsMoving() || !IsTimetableNumber(unit.PlainNumber())) return true;
  const recstore::DbAddr at = unit.G_PE != 0 ? unit.G_PE : unit.H_PE;
  if (at == 0) return true;
  int32_t arrival = 0, departure = 0;
  if (!TimetableLookup(unit.PlainNumber(), o_base(at).Station().EsrCode, arrival, departure)) return true;
  const int32_t leave = TimetableDepartureSecond(unit.TIMEORIGSTOP, arrival, departure, SimSecond());
  if (SimSecond() >= leave) return true;
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), kEndStop, leave, unit.KODF_PE, -1, -1.0);
  return false;
}
