/*
 * Loads the text inputs of a forecast into shared tables and logs what came in. The station list
 * is reset from the global state first, then the sections of the text are read, then a way entry
 * is added for each station of the layout. The trace runs last, so it shows the tables as the load
 * left them. The tables are reached through accessor functions, so a load changes what later runs
 * and queries see.
 */
#include "Prd/ForecastInputs.h"

#include <cstdio>
#include <string>

#include "Prd/ForecastRestrictions.h"
#include "Prd/ForecastServices.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemStationLayout.h"
#include "Prd/StationWays.h"
#include "qzlib/trace.h"

namespace {

// What was read, for the run's summary: one line each.
void TraceInputs(const THemGlobal& g) {
  D_Xprintf& trace = DebugTrace();
  std::string pairs;
  for (const PvhPairRecord& p : g.runTimes) pairs += " " + std::to_string(p.a) + "-" + std::to_string(p.b);
  trace.PrintFmt("Forecast inputs: pairs %d:%s", static_cast<int>(g.runTimes.size()), pairs.c_str());
  trace.PrintFmt("Forecast inputs: interval records %d", static_cast<int>(g.intervalNorms.size()));
  const SpanClosureTable& closures = ForecastSpanClosures();
  std::string closed;
  for (const SpanClosure& c : closures.Closures())
    closed += " " + std::to_string(c.stationA) + "-" + std::to_string(c.stationB) + " track " + std::to_string(c.track);
  trace.PrintFmt("Forecast inputs: closures %d:%s", static_cast<int>(closures.Closures().size()), closed.c_str());
  // Norms are kept per station, so their number is summed; a station with no norms adds nothing.
  size_t norms = 0;
  for (const StationDwellNorms& s : ForecastDwellNorms().Stations()) norms += s.norms.size();
  trace.PrintFmt("Forecast inputs: dwell norms %d", static_cast<int>(norms));
  for (const StationWays& st : ForecastStationWays().Stations()) {
    std::string ways;
    for (const StationWay& w : st.ways) {
      // Holds the text of one way; snprintf cuts a longer text instead of writing past the end,
      // and the pieces are joined in a string without a limit.
      char text[64];
      std::snprintf(text, sizeof text, " %d'%d %u m mask 0x%02X", static_cast<int>(w.way), static_cast<int>(w.park),
                    static_cast<unsigned>(w.length), static_cast<unsigned>(w.mask));
      ways += text;
    }
    trace.PrintFmt("Forecast inputs: station %u introduced 0x%02X regime %u ways %d:%s", static_cast<unsigned>(st.esr),
                   static_cast<unsigned>(st.introduced), static_cast<unsigned>(st.regime), static_cast<int>(st.ways.size()),
                   ways.c_str());
  }
  trace.Flush();
}

}  // namespace

void LoadForecastFileInputs(THemGlobal& g, std::string_view text) {
  // The district's station list comes before the norms that name them.
  ForecastStationListReset(g);
  ReadForecastFileSections(text);
  // The ways of the graph's stations: an entry per station, listed again in
  // its place at every load.
  const HemStationLayout layout = HemBuildStationLayout(g);
  for (const HemLayoutStation& station : layout.stations) ForecastStationWays().AddStation(g, layout, station.esr);
  TraceInputs(g);
}
