// Searches over a thread's events for the train dialogs.
#include "Hem/HemThreadSearch.h"

#include "Hem/HemGlobal.h"

namespace {

const HemEvent* Events(const HemThread& t) { return t.ArrayBody; }
// A thread without an event array counts as empty, which keeps the searches from reading through a
// null pointer.
int32_t Count(const HemThread& t) { return t.ArrayBody ? t.UsedEvents() : 0; }

}  // namespace

// Finds the first run of at least two neighbouring events at the station; a single event does not
// count. On false, `first` and `last` are left untouched.
bool FindStationRun(const HemThread& thread, int32_t station, int32_t& first, int32_t& last) {
  const HemEvent* e = Events(thread);
  const int32_t n = Count(thread);
  for (int32_t i = 0; i < n; ++i) {
    if (!IsStationEventAt(e[i], station)) continue;
    int32_t j = i;
    while (j + 1 < n && IsStationEventAt(e[j + 1], station)) ++j;
    if (j > i) {
      first = i;
      last = j;
      return true;
    }
  }
  return false;
}

// On false, `end` equals `index`, also when the given event already closes its stay.
bool FindStayEnd(const HemThread& thread, int32_t index, int32_t& end) {
  end = index;
  if (index < 0 || index >= Count(thread)) return false;
  const HemEvent* e = Events(thread);
  const HemEvent& given = e[index];
  if ((given.Cat & kHemStationActionBit) == 0) return false;
  int32_t first = 0, last = 0;
  if (!FindStationRun(thread, given.ESR, first, last)) return false;
  // The station run may cover several tracks, so it is searched for a stretch with the given
  // event's park and way.
  for (int32_t f = first; f <= last; ++f) {
    if (!IsStationEventAt(e[f], given.ESR) || e[f].Park != given.Park || e[f].Waynum != given.Waynum) continue;
    int32_t reached = f;
    while (reached + 1 <= last && e[reached + 1].Park == given.Park && e[reached + 1].Waynum == given.Waynum) ++reached;
    end = reached;
    if (end != index) return true;
  }
  return false;
}

std::vector<int32_t> StopStationsOfThread(const HemThread& thread) {
  std::vector<int32_t> stations;
  const HemEvent* e = Events(thread);
  const int32_t n = Count(thread);
  for (int32_t i = 0; i < n; ++i) {
    if (e[i].Cat != ha_FORMED && e[i].Cat != ha_STOP) continue;
    bool added = false;
    int32_t j = i + 1;
    for (; j < n && IsStationEventAt(e[j], e[i].ESR); ++j) {
      // The time is measured from the stay's first event and must exceed the limit, so exactly
      // kLongStopSeconds is not enough. A station visited again later can be listed again.
      if (!added && e[j].Moment - e[i].Moment > kLongStopSeconds) {
        stations.push_back(e[i].ESR);
        added = true;
      }
    }
    // A stay counts once, however many stops it holds.
    if (added) i = j - 1;
  }
  return stations;
}

std::vector<int32_t> StopStationsOfThread(THemGlobal& graph, uint16_t threadId) {
  const HemThread* t = graph.vReal.FindById(threadId);
  return t ? StopStationsOfThread(*t) : std::vector<int32_t>{};
}
