// Timetable trains kept at a station after they stopped: the timetable's
// dwell time counted from the actual stop, never departing before the
// timetabled departure; and stopped there in the first place, by the exit
// signal counting as closed until the train graph has their arrival.
#include <algorithm>
#include <cstring>
#include <span>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"
#include "movement/Stopping.h"
#include "movement/Timetable.h"

namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kWeek = 7 * kDay;
// A stop more than this before the timetabled arrival belongs to the
// timetable's previous day.
constexpr int32_t kEarlyStopLimit = 1800;
constexpr int32_t kEndStop = 11;  // MS_END_STOP
constexpr int kTrainSignal = 7, kApproachObject = 1;

// Whether the timetable's stop rule looks at the signal: a train signal
// whose section is neither an approach section nor itself owned by
// another element.
bool IsTimetableStopSignal(recstore::DbAddr signal) {
  const o_base object(signal);
  if (object.Address() == 0 || object.OBJTYPE != kTrainSignal) return false;
  const recstore::DbAddr master = object.MasterAddress();
  if (master == 0) return true;
  const o_base section(master);
  return section.OBJTYPE != kApproachObject && section.MasterAddress() == 0;
}

// The train graph's executed events of the unit: those its thread has
// done, the thread bound to the unit with the unit's train index; false
// when it has none.
bool ExecutedEvents(const CPe& unit, std::span<const HemEvent>& events) {
  Vect_thread& real = HEM_global().vReal;
  const auto pe = static_cast<int32_t>(unit.address);
  for (int32_t i = HemRealIndexOfPe(pe); i >= 0; i = HemRealIndexOfPe(pe, i + 1)) {
    const HemThread* thread = real.At(i);
    if (std::strncmp(thread->ident.index, unit.INDEX_PE, sizeof thread->ident.index) != 0) continue;
    // The forecast's events after the fact are not done yet.
    const std::span<HemEvent> used = real.Events(i);
    events = used.first(std::min(used.size(), static_cast<size_t>(std::max(thread->fact, 0))));
    return true;
  }
  return false;
}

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

bool StopsHereByTimetable(const CPe& unit, recstore::DbAddr signal) {
  if (!IsTimetableNumber(unit.PlainNumber()) || !IsTimetableStopSignal(signal)) return false;
  const int32_t station = o_base(signal).Station().EsrCode;
  int32_t arrival = 0, departure = 0;
  if (!TimetableLookup(unit.PlainNumber(), station, arrival, departure)) return false;
  std::span<const HemEvent> events;
  if (!ExecutedEvents(unit, events)) return false;
  const bool arrived = std::any_of(events.begin(), events.end(), [station](const HemEvent& e) {
    return (e.Ops & TE_TEMP) == 0 && e.ESR == station && (e.Cat == ha_FORMED || e.Cat == ha_STOP);
  });
  return !arrived;
}
