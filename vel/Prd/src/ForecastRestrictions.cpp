/*
 * Turns the forecast text into span closures and dwell norms, and the possession and warning
 * threads of a run into restrictions. The text is scanned once per table, and each scan picks its
 * own sections by the sign that starts the header. The tables and the warning list sit in one
 * slot, so callers of the accessors share them. Windows are kept apart from the closures of the
 * text: a collection clears and gathers them again, and a closure query looks at both.
 */
#include "Prd/ForecastRestrictions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "Dspr/WarningTexts.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "Prd/SpanSpeed.h"
#include "Prd/StationWays.h"
#include "qzlib/GameSlots.h"

namespace {

struct ForecastTables {
  SpanClosureTable closures;
  DwellNormTable dwell;
  std::vector<WarningRecord> warnings;
};
constinit const GameSlot<ForecastTables> kForecastTablesSlot("forecast tables");

constexpr size_t kLineLength = 127;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The lines as the file's line reader gives them (runs of line ends as one,
// lines of at most 127 characters, a longer one going on as the next).
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  // A line of 300 characters is visited as pieces of 127, 127 and 46; one of exactly 127 is
  // visited once. A piece boundary can fall inside a number.
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of("\r\n"), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
    while (line.size() > kLineLength) {
      visit(line.substr(0, kLineLength));
      line.remove_prefix(kLineLength);
    }
    if (!line.empty()) visit(line);
  }
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  return s;
}

// strtol already saturates at the range of long, which may be wider than 32 bits, so the value is
// bounded again before it is narrowed.
int32_t Clamp32(long v) { return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX)); }

// The integer after the first blank that follows a header's sign; 0 when
// none.
int32_t HeaderStation(std::string_view body) {
  // The search starts after the sign itself, so "# 7" gives 7, while "#12 345" gives 345, because
  // digits joined to the sign are passed over.
  const size_t blank = body.find_first_of(" \t", 1);
  if (blank == std::string_view::npos) return 0;
  const std::string rest(body.substr(blank));
  return Clamp32(std::strtol(rest.c_str(), nullptr, 10));
}

// `count` integers separated by commas, blanks allowed before each number
// and each comma; what follows the last number is not read. False unless
// every number and comma was there.
bool ReadIntegers(std::string_view line, int32_t* out, size_t count) {
  const std::string text(line);
  const char* p = text.c_str();
  for (size_t i = 0; i < count; ++i) {
    while (Blank(*p)) ++p;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    // strtol leaves `end` at `p` when it finds no digits, which is how a missing number shows.
    if (end == p) return false;
    out[i] = Clamp32(v);
    p = end;
    if (i + 1 == count) break;
    while (Blank(*p)) ++p;
    if (*p != ',') return false;
    ++p;
  }
  return true;
}

// Minutes of the file in seconds, bounded before they are multiplied.
int32_t MinutesToSeconds(int32_t minutes) { return std::clamp(minutes, -100000, 100000) * 60; }

bool SameSpan(int32_t a, int32_t b, int32_t x, int32_t y) { return (a == x && b == y) || (a == y && b == x); }

// Two closed ranges meet when an end of either lies within the other.
bool Meet(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return (a0 >= b0 && a0 <= b1) || (a1 >= b0 && a1 <= b1) || (b0 >= a0 && b0 <= a1) || (b1 >= a0 && b1 <= a1);
}

bool PassengerTrain(const HemThread& thread) {
  const int32_t n = thread.TrainNumber();
  return thread.IsUnitBound() && ((n >= 1 && n <= 999) || (n >= 6001 && n <= 6999));
}

}  // namespace

void SpanClosureTable::Load(std::string_view text) {
  closures_.clear();
  int32_t open = 0;
  ForEachLine(text, [&](std::string_view line) {
    const std::string_view body = TrimLeft(line);
    if (body.empty()) return;
    if (body.front() == '@') {
      // Only '@' or another '^' header ends a closure section here; a '#' header does not. A
      // header whose station reads as 0 leaves the section shut, so its lines are skipped.
      open = 0;
      return;
    }
    if (body.front() == '^') {
      open = HeaderStation(body);
      return;
    }
    int32_t v[2];
    if (open != 0 && ReadIntegers(line, v, 2)) closures_.push_back({open, v[0], v[1]});
  });
}

// Keeps a window only when it lies between two different nonzero stations and closes the other
// track for at least one kind of running. A nonzero actual end replaces the planned one.
void SpanClosureTable::AddWindow(const WarningRecord& record) {
  const int32_t a = record.EsrOne, b = record.EsrTwo;
  if (a == b || a == 0 || b == 0) return;
  const uint8_t regular = WindowOtherTrackNoRegular(record) != 0 ? 1 : 0;
  const uint8_t irregular = WindowOtherTrackNoIrregular(record) != 0 ? 1 : 0;
  if (!regular && !irregular) return;
  const int32_t factEnd = record.TimeFactEnd;
  windows_.push_back({a, b, record.Way, record.TimeStart, factEnd != 0 ? factEnd : record.TimeEnd, regular, irregular});
}

// A closure from the text matches the span in either direction, and track 0 in it stands for all
// tracks. A window is skipped for its own track, because its flags speak of the other one;
// `against` selects the irregular flag.
bool SpanClosureTable::IsClosed(int32_t stationA, int32_t stationB, int32_t track, int32_t t1, int32_t t2,
                                bool against) const {
  for (const SpanClosure& c : closures_)
    if (SameSpan(c.stationA, c.stationB, stationA, stationB) && (c.track == track || c.track == 0)) return true;
  for (const WindowClosure& w : windows_) {
    const int32_t track0 = w.track;
    if (!SameSpan(w.stationA, w.stationB, stationA, stationB) || (track0 == track && track0 != 0)) continue;
    // The window is narrowed by one at both ends so that merely touching does not count: a window
    // 100 to 200 becomes 101 to 199 and does not meet a train at 200 to 260. The 64-bit sums
    // cannot overflow.
    if (!Meet(int64_t{w.start} + 1, int64_t{w.end} - 1, t1, t2)) continue;
    return (against ? w.irregular : w.regular) != 0;
  }
  return false;
}

// `previous` must stand directly before the station, while `earlier` and `later` may be anywhere
// before and after it, and 0 leaves them unchecked. On route 10, 20, 30 a norm for station 20
// needs `previous` 10. The first station of a route never matches.
bool DwellNorm::RouteMatches(int32_t station, std::span<const int32_t> route) const {
  const auto at = std::find(route.begin(), route.end(), station);
  if (at == route.begin() || *(at - 1) != previous) return false;
  if (earlier != 0 && std::find(route.begin(), at, earlier) == at) return false;
  if (later != 0 && (at == route.end() || std::find(at + 1, route.end(), later) == route.end())) return false;
  return true;
}

void DwellNormTable::Load(std::string_view text) {
  stations_.clear();
  bool open = false;
  ForEachLine(text, [&](std::string_view line) {
    const std::string_view body = TrimLeft(line);
    if (body.empty()) return;
    if (body.front() == '@') {
      open = false;
      return;
    }
    if (body.front() == '#') {
      const int32_t station = HeaderStation(body);
      // An entry is added even for station 0, but the section then stays shut and the entry gets
      // no norms.
      stations_.push_back({station, {}});
      open = station != 0;
      return;
    }
    int32_t v[5];
    if (open && ReadIntegers(line, v, 5))
      stations_.back().norms.push_back({v[0], v[1], v[2], MinutesToSeconds(v[3]), MinutesToSeconds(v[4])});
  });
}

SpanClosureTable& ForecastSpanClosures() { return kForecastTablesSlot->closures; }
DwellNormTable& ForecastDwellNorms() { return kForecastTablesSlot->dwell; }

void ReadForecastFileSections(std::string_view text) {
  // Both tables are filled locally and moved in afterwards, so the shared ones change only once
  // the whole text is parsed.
  SpanClosureTable closures;
  closures.Load(text);
  DwellNormTable dwell;
  dwell.Load(text);
  ForecastTables& tables = *kForecastTablesSlot;
  tables.closures = std::move(closures);
  tables.dwell = std::move(dwell);
}

// The first norm that fits the route decides, so the order of lines in the text matters. Without
// an entry or a fitting norm the duration is 0 seconds.
int32_t StopDuration(int32_t station, const HemThread& thread, std::span<const int32_t> route) {
  const std::vector<StationDwellNorms>& stations = ForecastDwellNorms().Stations();
  const auto found = std::find_if(stations.begin(), stations.end(),
                                  [station](const StationDwellNorms& s) { return s.station == station; });
  if (found == stations.end()) return 0;
  for (const DwellNorm& n : found->norms)
    if (n.RouteMatches(station, route)) return PassengerTrain(thread) ? n.passenger : n.other;
  return 0;
}

std::vector<WarningRecord>& ForecastWarningList() { return kForecastTablesSlot->warnings; }

void CollectForecastRestrictions(Vect_thread& threads, int32_t start) {
  SpanClosureTable& closures = ForecastSpanClosures();
  // Only the windows are dropped; closures read from the text outlive the run.
  closures.ClearWindows();
  ForecastSpanSpeedTable().SetStart(start);
  WarningRecord r;
  for (int32_t i = 0; i < threads.Count(); ++i) {
    const HemThread* t = threads.At(i);
    if (!t) continue;
    if (t->IsPossessionMark()) {
      if (HemThread::GetPassInfo(*t, r, 1) == -1) continue;
      const int32_t factEnd = r.TimeFactEnd;
      const int32_t end = factEnd != 0 ? factEnd : int32_t{r.TimeEnd};
      // A possession that has ended by the start no longer restricts anything.
      if (start >= end || r.EsrOne == 0) continue;
      if (r.EsrTwo != 0) {
        ForecastWarningList().push_back(r);
        closures.AddWindow(r);
      } else if (const int32_t way = r.DistanceTo; way != 0) {
        // With no second station the record describes a way at one station: DistanceTo carries the
        // way and Way the park, where 0 is taken as park 1.
        const int32_t park = r.Way;
        const WayRequest occupied{{r.TimeStart, end, 0, 0}, park != 0 ? park : 1, way};
        ForecastStationWays().AddOccupancy(occupied, StationValueToCode(r.EsrOne));
      }
    } else if (t->IsWarningMark()) {
      if (HemThread::GetPassInfo(*t, r, 1) == -1) continue;
      const int32_t a = r.EsrOne, b = r.EsrTwo;
      // A warning applies only while it is still in force at the start and between two different
      // nonzero stations.
      if (start < r.TimeEnd && a != 0 && b != 0 && a != b) ForecastSpanSpeedTable().ApplyWarning(r);
    }
  }
}
