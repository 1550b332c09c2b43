/*
 * Flattens the graph's station and track rows into shared arrays, in which a station points to its
 * run of parks and a park to its run of ways, with Find also keeping repeated stations out of the
 * build.
 */
#include "Hem/HemStationLayout.h"

#include <algorithm>

#include "Hem/HemGlobal.h"

const HemLayoutStation* HemStationLayout::Find(int32_t esr) const {
  const auto found = std::find_if(stations.begin(), stations.end(), [esr](const HemLayoutStation& s) { return s.esr == esr; });
  return found == stations.end() ? nullptr : &*found;
}

HemStationLayout HemBuildStationLayout(const THemGlobal& g) {
  HemStationLayout out;
  for (const HemStationRow& row : g.stationRows) {
    if (row.FirstESR == 0 || row.SecondESR != 0 || out.Find(row.FirstESR)) continue;
    HemLayoutStation s;
    s.esr = row.FirstESR;
    s.firstPark = static_cast<int32_t>(out.parks.size());
    // The way table lists a station's ways park by park.
    for (const HemTrackRow& t : g.trackRows) {
      if (t.station != s.esr) continue;
      // The zero count keeps a new station from continuing the previous station's last park.
      if (s.parkCount == 0 || out.parks.back().park != t.park) {
        out.parks.push_back({t.park, static_cast<int32_t>(out.ways.size()), 0});
        ++s.parkCount;
      }
      out.ways.push_back({t.way, t.flags, 0});
      ++out.parks.back().wayCount;
    }
    out.stations.push_back(s);
  }
  return out;
}
