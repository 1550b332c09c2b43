// The timetable of the normative train graph, taken in from its paths.
#include "movement/Timetable.h"

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "movement/MovementServices.h"
#include "qzlib/GameSlots.h"

namespace {

constinit const GameSlot<Timetable> kTimetableSlot("timetable");

constexpr int32_t kDay = 86400;

// The graph's moments are game seconds; the timetable keeps the second of
// the day, which the stop's own day turns back into a game second
// (TimetableDepartureSecond).
int32_t SecondOfDay(time_t moment) { return static_cast<int32_t>(((moment % kDay) + kDay) % kDay); }

}  // namespace

bool IsTimetableNumber(int32_t n) { return (n > 0 && n < 1000) || (n > 6000 && n < 7000); }

Timetable& Timetable::Instance() { return *kTimetableSlot; }

void Timetable::TakeIn(Vect_thread& paths) {
  for (int32_t i = 0; i < paths.Count(); ++i) {
    const int32_t number = paths.At(i)->ident.numberTrain;
    if (!IsTimetableNumber(number) || trains_.count(number) != 0) continue;
    std::map<int32_t, TimetableStop>& stops = trains_[number];
    bool arrived = false;
    int32_t arrival = 0, arrivalStation = 0;
    for (const HemEvent& e : paths.Events(i)) {
      if (e.Cat == ha_STOP) {
        arrived = true;
        arrival = SecondOfDay(e.Moment);
        arrivalStation = e.ESR;
      } else if (e.Cat == ha_START) {
        stops[e.ESR] = TimetableStop{arrived ? arrival : 0, SecondOfDay(e.Moment)};
        arrived = false;
      }
    }
    if (arrived) stops[arrivalStation] = TimetableStop{arrival, 0};
  }
}

bool Timetable::Find(int32_t number, int32_t stationCode, TimetableStop& stop) const {
  const auto train = trains_.find(number);
  if (train == trains_.end()) return false;
  const auto at = train->second.find(stationCode);
  if (at == train->second.end()) return false;
  stop = at->second;
  return true;
}

bool TimetableLookup(int32_t number, int32_t stationCode, int32_t& arrival, int32_t& departure) {
  if (!IsTimetableNumber(number)) return false;
  Timetable& timetable = Timetable::Instance();
  // The normative graph of the game, as far as it has paths now.
  timetable.TakeIn(HEM_global().vNorm);
  TimetableStop stop;
  if (!timetable.Find(number, stationCode, stop)) return false;
  arrival = stop.arrival;
  departure = stop.departure;
  return true;
}
