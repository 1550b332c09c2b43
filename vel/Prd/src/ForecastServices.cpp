/*
 * Keeps the list of stations the forecast covers and answers small questions about trains, events
 * and times for the forecast run. The list sits in a game slot behind a mutex. A rebuild happens
 * at once while the worker is idle; otherwise it is marked pending until
 * ForecastInputsResetIfPending finds the worker idle. The other functions work on a thread's event
 * array, where `fact` events come first and `predict` events follow.
 */
#include "Prd/ForecastServices.h"

#include <mutex>

#include "Hem/HemForecastServices.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemStationLayout.h"
#include "Prd/ForecastWorker.h"
#include "Prd/StationWays.h"
#include "Se/StationIdentity.h"
#include "qzlib/GameSlots.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

struct StationListState {
  std::mutex lock;
  std::vector<ForecastStationEntry> entries;
  bool resetPending = false;
};
const GameSlot<StationListState> kStationList("forecast station list");

// Rows with a SecondESR or without a FirstESR are skipped, and the first row of a station wins, so
// the list keeps the order of stationRows.
void BuildStationList(const THemGlobal& g) {
  std::vector<ForecastStationEntry> built;
  std::vector<int32_t> listed;
  for (const HemStationRow& row : g.stationRows) {
    if (row.SecondESR != 0 || row.FirstESR == 0) continue;
    bool known = false;
    for (const ForecastStationEntry& e : built) known = known || e.station == row.FirstESR;
    if (known) continue;
    built.push_back({StationDisplayName(row.FirstESR), row.FirstESR});
    listed.push_back(row.FirstESR);
  }
  {
    // The list is swapped in under the lock in one step, so a reader sees the old or the new one
    // whole. `built` is moved from here, which is why the station codes were also kept in
    // `listed`.
    StationListState& s = *kStationList;
    std::lock_guard<std::mutex> guard(s.lock);
    s.entries = std::move(built);
    s.resetPending = false;
  }
  const HemStationLayout layout = HemBuildStationLayout(g);
  for (int32_t esr : listed) ForecastStationWays().AddStation(g, layout, esr);
}

}  // namespace

void ForecastStationListReset(const THemGlobal& g) {
  // The run on the worker reads the list and the way lists: a rebuild
  // waits for its end (ForecastApplyResults calls the waiting one).
  if (!ForecastWorkerIdle()) {
    StationListState& s = *kStationList;
    std::lock_guard<std::mutex> guard(s.lock);
    s.resetPending = true;
    return;
  }
  BuildStationList(g);
}

void ForecastStationListReset() { ForecastStationListReset(HEM_global()); }

void ForecastStationListFree() {
  StationListState& s = *kStationList;
  std::lock_guard<std::mutex> guard(s.lock);
  // This takes the worker's lock while holding the list's lock, so code that holds the worker's
  // lock must not take the list's.
  if (!ForecastWorkerIdle()) return;  // the run's list stays until it ends
  s.entries.clear();
}

bool ForecastInputsResetPending() {
  StationListState& s = *kStationList;
  std::lock_guard<std::mutex> guard(s.lock);
  return s.resetPending;
}

// Call this after the worker is marked idle, or the reset only marks itself pending again, and
// without holding the worker's lock, which ForecastWorkerIdle takes.
void ForecastInputsResetIfPending() {
  if (ForecastInputsResetPending()) ForecastStationListReset();
}

std::vector<ForecastStationEntry> ForecastStationList() {
  StationListState& s = *kStationList;
  std::lock_guard<std::mutex> guard(s.lock);
  return s.entries;
}

bool ForecastStationListed(int32_t station) {
  StationListState& s = *kStationList;
  std::lock_guard<std::mutex> guard(s.lock);
  for (const ForecastStationEntry& e : s.entries)
    if (e.station == station) return true;
  return false;
}

int ForecastTrainKind(const HemThread& t) {
  if (!t.IsUnitBound()) return 0;
  const int32_t n = t.ident.numberTrain;
  if (n >= 6001 && n <= 6999) return 2;
  if (n >= 1 && n <= 999) return 1;
  return 0;
}

bool ForecastPassengerPath(const HemThread& t) { return ForecastTrainKind(t) != 0; }

// A missing or equal station pair and a table value of zero or less all give `fallback`.
int32_t ForecastRunTime(int kind, int part, int32_t from, int32_t to, int32_t fallback) {
  // The class table: freight values for kind 0, passenger for 1..3.
  const int classBit = kind == 0 ? kRunTimeFreight : kRunTimePassenger;
  if (from == 0 || to == 0 || from == to) return fallback;
  const int32_t v = ForecastPvhCheck(classBit | part, from, to);
  return v > 0 ? v : fallback;
}

bool ForecastPositionKind(uint32_t kind) {
  return HemEvent::IsStationKind(kind) || kind == ha_ENTER || kind == ha_LEAVE || kind == ha_MOVE ||
         kind == ha_SPANSTOP || kind == ha_SPANSEMASTOP || kind == ha_SPANSTOP_END;
}

// ForecastPrepareThread removes every event outside these ranges from a path before sorting it.
bool ForecastMovementKind(const HemEvent& e) {
  return (e.Cat >= 5 && e.Cat <= 7) || (e.Cat >= 11 && e.Cat <= 13) || (e.Cat >= 32 && e.Cat <= 36);
}

// Answers -1 only without events. Index 0 is returned unchecked, as the fallback when no later
// event is a position.
int32_t ForecastLastEvent(const HemThread& t, bool factOnly) {
  const int32_t count = factOnly ? t.fact : t.UsedEvents();
  if (count <= 0 || !t.ArrayBody) return -1;
  for (int32_t i = count - 1; i > 0; --i)
    if (ForecastPositionKind(t.ArrayBody[i].Cat)) return i;
  return 0;
}

// Answers an index, not a count: with 5 fact events and 2 leading planned ones it is 7, and
// DropForecast subtracts `fact` to keep 2.
int32_t ForecastFirstFreeEvent(const HemThread& t) {
  int32_t i = t.fact;
  while (i < t.UsedEvents() && t.ArrayBody && (t.ArrayBody[i].Ops & kTeFixedPrediction)) ++i;
  return i;
}

bool ForecastFirstPredictedPlanned(const HemThread& t) {
  return t.predict > 0 && t.ArrayBody && (t.ArrayBody[t.fact].Ops & kTeFixedPrediction);
}

// Deviation holds a reason from 1 to 7 here, but ForecastLatenessAt sums the same field as minutes
// on fact events.
int ForecastEventReason(const HemEvent& e) { return e.Deviation >= 1 && e.Deviation <= 7 ? e.Deviation : 0; }
void ForecastSetEventReason(HemEvent& e, int reason) { e.Deviation = static_cast<int16_t>(reason); }

std::string ForecastReasonText(int reason) {
  if (reason < 1 || reason > 7) return {};
  const char* text = ResourceText(kTextForecastReasonFirst + static_cast<uint32_t>(reason) - 1).narrow;
  return text ? std::string(text) : std::string();
}

std::string ForecastTimeText(int64_t moment) {
  // Days from the civil date algorithm: no shared buffer and no time zone.
  int64_t days = moment / 86400;
  int64_t rest = moment % 86400;
  // Division truncates toward zero, so moment -1 gives day 0 and rest -1; this turns it into day
  // -1, 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Years are counted from March, which puts the leap day last. Moment 0 gives z 719468, era 4,
  // yoe 369, doy 306 and mp 10, hence 01.01.1970.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld %02ld.%02ld.%04ld", static_cast<long>(rest / 3600),
                static_cast<long>(rest / 60 % 60), static_cast<long>(rest % 60), static_cast<long>(day),
                static_cast<long>(month), static_cast<long>(year));
  return text;
}

int32_t ForecastLatenessAt(const HemThread& t, int32_t index) {
  if (t.TrainNumber() == 0 || index < 0 || index >= t.fact || !t.ArrayBody) return kLatenessUnknown;
  const HemEvent& e = t.ArrayBody[index];
  const int32_t n = t.TrainNumber();
  if ((n >= 1 && n <= 999) || (n >= 6001 && n <= 6999)) {
    const uint32_t kind = e.Cat == ha_DISFORM ? ha_START : e.Cat;
    int32_t late = HemNormativeLateness(n, e.ESR, kind, e.Moment);
    if (late != kLatenessUnknown) {
      // With this bit set an early ha_DISFORM counts as on time: -3 becomes 0, while 4 stays 4.
      if (e.Cat == ha_DISFORM && (e.Ops & 1) && late < 0) late = 0;
      return late;
    }
  }
  // The minutes lost on the spans, which the graph writes into the fact
  // events' reason field.
  int32_t sum = 0;
  for (int32_t i = 0; i < t.fact; ++i) {
    const HemEvent& f = t.ArrayBody[i];
    if (f.IsStationEvent() || f.Cat == ha_SPANSTOP_END) sum += f.Deviation;
  }
  return sum;
}

int32_t ForecastComingLate(HemThread& t) {
  if (t.TrainNumber() == 0 || t.fact <= 0 || !t.ArrayBody) return kLatenessUnknown;
  int32_t i = 0;
  for (int32_t k = t.fact - 1; k >= 1; --k)
    if (t.ArrayBody[k].IsStationEvent()) {
      i = k;
      break;
    }
  const int32_t late = ForecastLatenessAt(t, i);
  // An unknown result leaves the earlier ComingLate in place.
  if (late != kLatenessUnknown) t.ComingLate = late;
  return late;
}

// Keeps the first `k` predicted events; 0 drops them all and a negative `k` changes nothing.
// Removal stays at one index because the later events move down.
void ForecastTruncatePredicted(HemThread& t, int32_t k) {
  if (t.predict <= 0 || k < 0) return;
  while (t.predict > k) t.RemoveEvent(t.fact + k);
}
