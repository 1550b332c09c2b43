#pragma once
// What holds the forecast's trains back besides their running times: the
// spans closed by the running-time file and, for one forecast run, by the
// possession windows of the train graph; the planned stops at the stations
// (dwell norms); and the collection of the graph's marks into the run's
// tables. Formats: vel/Prd/README.md, "Forecast inputs".
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qzlib/WarningRecord.h"

class Vect_thread;
struct HemThread;
class THemGlobal;

// A span closed by the file: track 0 closes every track.
struct SpanClosure {
  int32_t stationA = 0, stationB = 0, track = 0;
};

// A possession window on a main track that leaves the other main track
// without automatic block in the regular or the irregular direction.
#pragma pack(push, 1)
struct WindowClosure {
  int32_t stationA;
  int32_t stationB;
  int32_t track;  // the window's main track, 1 or 2
  int32_t start;  // game seconds
  int32_t end;
  uint8_t regular;
  uint8_t irregular;
};
#pragma pack(pop)
static_assert(sizeof(WindowClosure) == 22);

class SpanClosureTable {
 public:
  // Reads the closure sections of the running-time file's text: "^ A"
  // opens one, each line "B, track" closes that span's track, "@" ends it.
  void Load(std::string_view text);
  // A window of a forecast run (a possession mark's record): kept only when
  // the other main track has no automatic block in a direction.
  void AddWindow(const WarningRecord& record);
  void ClearWindows() { windows_.clear(); }
  // Whether a train may not run on the span's track between the moments: a
  // closure of that track or of all, else the first window on the other
  // track of the span whose inside (start + 1 .. end - 1) meets the moments
  // decides by the train's direction (`against`: the irregular one).
  bool IsClosed(int32_t stationA, int32_t stationB, int32_t track, int32_t t1, int32_t t2, bool against) const;

  const std::vector<SpanClosure>& Closures() const { return closures_; }
  const std::vector<WindowClosure>& Windows() const { return windows_; }

 private:
  std::vector<SpanClosure> closures_;
  std::vector<WindowClosure> windows_;
};

// A planned stop at a station for trains that come from `previous` (and,
// when not 0, passed `earlier` before and go on to `later`); seconds.
struct DwellNorm {
  int32_t previous = 0, earlier = 0, later = 0, other = 0, passenger = 0;
  // Whether the route (ESR codes in order) reaches the station from the
  // norm's previous station, with its earlier and later stations where
  // they stand. The route's first station never matches.
  bool RouteMatches(int32_t station, std::span<const int32_t> route) const;
};
static_assert(sizeof(DwellNorm) == 20);

struct StationDwellNorms {
  int32_t station = 0;
  std::vector<DwellNorm> norms;
};

class DwellNormTable {
 public:
  // Reads the dwell sections: "# station" opens one, each line "previous,
  // earlier, later, other minutes, passenger minutes" adds a norm, "@" ends
  // it.
  void Load(std::string_view text);
  const std::vector<StationDwellNorms>& Stations() const { return stations_; }

 private:
  std::vector<StationDwellNorms> stations_;
};

// The tables of the game in hand: empty until the running-time file is read.
SpanClosureTable& ForecastSpanClosures();
DwellNormTable& ForecastDwellNorms();
// The readers of the running-time file's closure and dwell sections: each
// builds a new table that replaces the game's (installed as the train
// graph's file readers, Hem/HemRunTimes.h).
void ReadForecastFileSections(std::string_view text);

// The span windows of the forecast run, in the order their marks were met.
std::vector<WarningRecord>& ForecastWarningList();

// At the start of a forecast run that starts at `start`: the possession
// and speed-warning marks of the run's copy of the graph's threads (never
// the live graph) become the run's restrictions: a span window goes to the
// warning list and the span closures, a station window occupies its way
// (park 0 read as park 1), a span speed warning goes into the speed
// intervals. Marks that have ended by the start count for nothing.
void CollectForecastRestrictions(Vect_thread& threads, int32_t start);

// The planned stop of a train at the station, by the first norm list of
// the station and its first norm that matches the route: the passenger
// dwell for a unit's train 1..999 or 6001..6999, else the other; 0 without.
int32_t StopDuration(int32_t station, const HemThread& thread, std::span<const int32_t> route);
