// The normative stop of a train at a station and the back-dating of its
// departure.
#include "Spy/SpyStops.h"

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"

namespace {
// A departure is dated back at most this far.
constexpr int32_t kEarliestBackDating = 120;
}  // namespace

bool SpyHasNormativeStops(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

bool SpyNormativeStop(int32_t trainNumber, int32_t stationCode, int32_t& start, int32_t& duration) {
  start = duration = 0;
  if (!SpyHasNormativeStops(trainNumber)) return false;
  Vect_thread& norm = HEM_global().vNorm;
  for (int32_t i = 0; i < norm.Count(); ++i) {
    const HemThread* t = norm.At(i);
    const int32_t number = t->ident.numberTrain;
    if (number != trainNumber) continue;
    const auto events = norm.Events(i);
    for (size_t k = 0; k < events.size(); ++k) {
      const HemEvent& e = events[k];
      if (!HemEvent::IsStationKind(e.Cat) || e.ESR != stationCode) continue;
      if (e.Cat != ha_STOP && e.Cat != ha_START) continue;
      if (e.Cat != ha_STOP || k + 1 >= events.size()) return false;
      const HemEvent& next = events[k + 1];
      if (next.Cat != ha_START || next.ESR != stationCode) return false;
      start = static_cast<int32_t>(next.Moment);
      duration = static_cast<int32_t>(next.Moment - e.Moment);
      return true;
    }
    return false;
  }
  return false;
}

int32_t SpyDepartureTime(int32_t arrival, int32_t duration, int32_t now) {
  const int64_t t = arrival, d = duration, n = now;
  if (d < n - t - kEarliestBackDating) return now - kEarliestBackDating;
  if (t + d < n) return static_cast<int32_t>(t + d);
  return now;
}
