// Way rows of the graph, speeds of a thread and the station pairs of a
// thread's run.
#include <algorithm>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"

int32_t THemGlobal::TrackRowY(int32_t station, int32_t park, int32_t way, int& result) const {
  // Starts at the middle of the station's first row and grows only over that station's rows: with
  // height 10 its third row lies at 25.
  int32_t y = wayRowHeight / 2;
  bool stationSeen = false, parkSeen = false;
  for (const HemTrackRow& row : trackRows) {
    if (row.station != station) {
      // Relies on a station's rows standing together; a later separate group would not be seen.
      if (stationSeen) break;
      continue;
    }
    stationSeen = true;
    if (row.park == park) {
      parkSeen = true;
      if (row.way == way) {
        result = 0;
        return y;
      }
    }
    y += wayRowHeight;
  }
  // 1 means no such station, 2 no such park there, 3 no such way in that park.
  result = !stationSeen ? 1 : !parkSeen ? 2 : 3;
  return -1;
}

bool THemGlobal::FindStationPair(uint16_t id, int32_t& position, int32_t& second, int32_t start, int32_t& first) {
  first = -1;
  const int32_t index = vReal.IndexOf(id);
  if (index < 0) return false;
  const HemThread* t = vReal.At(index);
  // Both parameters are also outputs, so the search works on copies. When nothing is found they
  // keep the caller's values.
  const int32_t a = position, b = second;
  for (int32_t i = std::max(start, 0); i < t->UsedEvents(); ++i) {
    const HemEvent& e = t->ArrayBody[i];
    if (!e.IsStationEvent() || (e.ESR != a && (b == 0 || e.ESR != b))) continue;
    if (b == 0) {
      first = i;
      position = e.ESR;
      return true;
    }
    const int32_t other = e.ESR == a ? b : a;
    // The next event that leaves this station shows where the run goes.
    for (int32_t j = i + 1; j < t->UsedEvents(); ++j) {
      const HemEvent& n = t->ArrayBody[j];
      if (n.IsStationEvent() && n.ESR == e.ESR) continue;
      const bool toOther = n.IsStationEvent() ? n.ESR == other
                                              : ((n.ESR == e.ESR && n.Park == other) || (n.ESR == other && n.Park == e.ESR));
      // The run goes elsewhere from here, so the outer loop tries the next matching event.
      if (!toOther) break;
      first = i;
      position = e.ESR;
      second = other;
      return true;
    }
  }
  return false;
}

double HemSectionSpeed(const HemThread& t) {
  // Widened before adding so that two large sums cannot overflow.
  const int64_t time = int64_t(t.sum_T_stop) + t.sum_T_move;
  return time == 0 ? 0.0 : 3.6 * t.sum_L / static_cast<double>(time);
}
double HemRunningSpeed(const HemThread& t) { return t.sum_T_move == 0 ? 0.0 : 3.6 * t.sum_L / t.sum_T_move; }
double HemSpeedRatio(const HemThread& t) {
  const double section = HemSectionSpeed(t), running = HemRunningSpeed(t);
  // For length 1000, 80 moving and 20 standing, the speeds are 36 and 45 and the ratio 0.8.
  return section == 0.0 || running == 0.0 ? 0.0 : section / running;
}

std::vector<int32_t> HemRouteBetween(int32_t a, int32_t b, const HemRouteFinder& find) {
  if (!find) return {};
  std::vector<int32_t> route = find(a, b);
  if (!route.empty()) return route;
  route = find(b, a);
  // The route found from b to a is turned round so that the result still runs from a to b.
  std::reverse(route.begin(), route.end());
  return route;
}
