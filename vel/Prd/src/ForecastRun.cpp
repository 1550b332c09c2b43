// One forecast run over all trains of the working copies: candidates,
// virtual normative and ASOUP trains, priority order, the pair relations
// and the swaps of trains of one class.
#include <algorithm>
#include <cstring>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastRestrictions.h"
#include "Prd/ForecastServices.h"
#include "Prd/ForecastWorker.h"
#include "Prd/SpanSpeed.h"
#include "Prd/StationWays.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

bool PassengerNumber(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

// Threads that are not unit bound give 0, whatever their ident holds.
int32_t Number(const HemThread& t) { return t.IsUnitBound() ? t.ident.numberTrain : 0; }

// All 14 bytes are compared, including those after any terminator, so equal text with different
// padding counts as different.
bool SameIndexText(const HemThread& a, const HemThread& b) { return std::memcmp(a.ident.index, b.ident.index, 14) == 0; }

// `fact` counts the leading fact events, so the last one is at fact - 1. A train last seen on a
// span gives 0 and thus loses any "later than" comparison with a positive moment.
int32_t LastFactStationMoment(const HemThread& t) {
  if (t.fact <= 0 || !t.ArrayBody) return 0;
  const HemEvent& last = t.ArrayBody[t.fact - 1];
  return last.IsStationEvent() ? static_cast<int32_t>(last.Moment) : 0;
}

// Decides whether a virtual path, one flagged TF_PREDICT, stays in the working copy; real threads
// are always kept. The rule depends on forecast.state, which is 1 for paths made from norms and 2
// for those made from ASOUP trains.
bool KeepVirtualPath(Vect_thread& real, int32_t index, int32_t start, const std::vector<int32_t>& asoupNumbers) {
  HemThread& p = *real.At(index);
  if (!(p.flags_data & TF_PREDICT)) return true;
  const int32_t free = ForecastFirstFreeEvent(p);
  // The event just before the free part is where the path stands; if that lies before the start,
  // time has run past the path and it is dropped.
  if (free > 0 && free - 1 < p.UsedEvents() && p.ArrayBody[free - 1].Moment < start) return false;
  const int32_t kind = qz::Value(p.forecast.state);
  for (int32_t k = 0; k < real.Count(); ++k) {
    if (k == index) continue;
    const HemThread& o = *real.At(k);
    if (o.ident.numberTrain == p.ident.numberTrain && SameIndexText(o, p) && kind == 0) return false;
  }
  auto realWithNumber = [&](bool withIndex) {
    for (int32_t k = 0; k < real.Count(); ++k) {
      const HemThread& o = *real.At(k);
      // Other virtual paths do not count here: only a real thread can take the place of a virtual
      // one.
      if (k == index || (o.flags_data & TF_PREDICT)) continue;
      if (Number(o) == p.ident.numberTrain && (!withIndex || SameIndexText(o, p))) return true;
    }
    return false;
  };
  switch (kind) {
    case 1: {
      const int32_t maxDelay = HEM_global().forecastMaxNormDelay;
      const int32_t planMoment = qz::Value(p.forecast.v213[1]);
      // A limit under 60 switches expiry off. With a planned moment of 10000 and a limit of 600,
      // the path expires once the start plus forecastStartSeconds exceeds 10600.
      const bool expired = maxDelay >= 60 && planMoment + maxDelay < start + HEM_global().forecastStartSeconds;
      const bool asoup =
          std::find(asoupNumbers.begin(), asoupNumbers.end(), p.ident.numberTrain) != asoupNumbers.end();
      if (!expired && !asoup) return true;
      // Expiry alone does not remove the path; it goes only when a real train already carries the
      // number.
      return !realWithNumber(false);
    }
    case 2:
      return !realWithNumber(true);
    case 3:
      return ForecastFirstPredictedPlanned(p);
    default:
      return true;
  }
}

// An ASOUP train is wanted when no thread in the real list, virtual ones included, has its number
// and index, and its last fact is a station event later than the start.
bool AsoupWanted(const HemThread& a, Vect_thread& real, int32_t start) {
  if (!(a.flags_data & TF_PREDICT) || !a.ArrayBody) return false;
  for (int32_t k = 0; k < real.Count(); ++k) {
    const HemThread& o = *real.At(k);
    if (o.ident.numberTrain == a.ident.numberTrain && SameIndexText(o, a)) return false;
  }
  return LastFactStationMoment(a) > start;
}

// Adds a virtual train for each passenger norm that begins within the horizon and is not yet
// represented in the real list. It needs asoupCandidates filled beforehand, because numbers that
// will come from ASOUP are left out here. New threads are appended, so indexes already held as
// candidates stay valid.
void AddNormativeTrains(TForecastThread& th, ForecastRunState& st) {
  Vect_thread& norm = *st.norm;
  const int32_t from = st.start;
  const int32_t to = st.start + kForecastLead + kNormativeHorizon;
  std::vector<int32_t> asoupNumbers;
  for (int32_t a : th.asoupCandidates) asoupNumbers.push_back(st.asoup->At(a)->ident.numberTrain);
  for (int32_t n = 0; n < norm.Count(); ++n) {
    HemThread& N = *norm.At(n);
    const int32_t number = N.ident.numberTrain;
    if (!PassengerNumber(number) || N.UsedEvents() == 0) continue;
    if (!(N.flags_data & TF_PREDICT) && !(N.flags_data & TF_NORM)) continue;
    const std::span<HemEvent> ne = norm.Events(n);
    if (ne[0].Moment < from || ne[0].Moment > to) continue;
    if (std::find(asoupNumbers.begin(), asoupNumbers.end(), number) != asoupNumbers.end()) continue;
    bool present = false;
    for (int32_t k = 0; k < st.real->Count() && !present; ++k) {
      HemThread& o = *st.real->At(k);
      if (o.ident.numberTrain != number) continue;
      // The norm is already represented when a virtual path is bound to it, or when the last fact
      // of a train with the same number lies less than kForecastLead, early or late, from an event
      // of the norm at the same station.
      if ((o.flags_data & TF_PREDICT) && o.idBinded == N.ThId) present = true;
      if (o.fact > 0) {
        const HemEvent& last = o.ArrayBody[o.fact - 1];
        for (const HemEvent& e : ne)
          if (e.ESR == last.ESR && std::llabs(static_cast<long long>(e.Moment - last.Moment)) < kForecastLead)
            present = true;
      }
    }
    if (present) continue;
    // The virtual train begins at the first event whose station is listed, not at the start of the
    // norm; a norm without such a station is passed over.
    const HemEvent* first = nullptr;
    for (const HemEvent& e : ne)
      if (ForecastStationListed(e.ESR)) {
        first = &e;
        break;
      }
    if (!first) continue;
    HemEvent event = *first;
    // The start is never put earlier than the lead after the forecast start; a norm event due
    // before that is moved up to it.
    event.Moment = std::max<int64_t>(event.Moment, st.start + kForecastLead);
    HemThread v;
    v.flags_data = TF_PREDICT;
    v.PeDBA = 0;
    v.ident.numberTrain = number;
    v.forecast.state = 1;
    // The planned moment is kept after that shift, and KeepVirtualPath measures expiry from it in
    // later runs.
    v.forecast.v213[1] = static_cast<int32_t>(event.Moment);
    v.forecast.stopStation = ne[ne.size() - 1].ESR;
    v.idBinded = N.ThId;
    // The thread points at a local event that ends with this pass of the loop, so the code after
    // Append works through the new index and not through `v`.
    v.ArrayBody = &event;
    v.fact = 1;
    const int32_t index = st.real->Append(v);
    if (index < 0) continue;
    th.candidates.push_back(index);
    if (th.firstAdded < 0) th.firstAdded = index;
    ForecastPrepareThread(th, *st.real->At(index));
  }
}

// Appends each chosen ASOUP train as a virtual path whose fact part is made of its last two
// events. Like the norms, the paths go to the end of the real list and of the candidates.
void AddAsoupTrains(TForecastThread& th, ForecastRunState& st) {
  for (int32_t a : th.asoupCandidates) {
    HemThread& A = *st.asoup->At(a);
    if (A.UsedEvents() < 1) continue;
    HemEvent events[2];
    const HemEvent last = A.ArrayBody[A.UsedEvents() - 1];
    // A train with a single event uses it twice; the moments are set apart below.
    const HemEvent before = A.UsedEvents() > 1 ? A.ArrayBody[A.UsedEvents() - 2] : last;
    events[0] = before;
    events[1] = last;
    if (last.IsStationEvent()) {
      // The two events are placed one second apart. When the last one is at a station, say at
      // 5000, the first becomes 4999; when it is on a span, it is moved to one second after the
      // event before it.
      events[0].Moment = last.Moment - 1;
      events[0].Waynum = 1;
    } else {
      events[1].Moment = before.Moment + 1;
      events[1].Waynum = 1;
    }
    HemThread v;
    v.flags_data = TF_PREDICT;
    v.ident.numberTrain = A.ident.numberTrain;
    std::memcpy(v.ident.index, A.ident.index, 14);
    v.forecast.state = 2;
    v.ArrayBody = events;
    v.fact = 2;
    const int32_t index = st.real->Append(v);
    if (index < 0) continue;
    th.candidates.push_back(index);
    if (th.firstAdded < 0) th.firstAdded = index;
    ForecastPrepareThread(th, *st.real->At(index));
  }
}

void BorderStations(int32_t& b1, int32_t& b2) {
  b1 = b2 = 0;
  for (const HemStationRow& row : HEM_global().stationRows) {
    // The first row carrying each flag wins, so the order of the rows matters when several are
    // flagged.
    if (b1 == 0 && (row.flags & 0x100)) b1 = row.FirstESR;
    if (b2 == 0 && (row.flags & 0x200)) b2 = row.FirstESR;
  }
  // Without flagged rows the first and last station rows bound the
  // district.
  if (b1 == 0 || b2 == 0) {
    for (const HemStationRow& row : HEM_global().stationRows)
      if (row.SecondESR == 0 && row.FirstESR != 0) {
        if (b1 == 0) b1 = row.FirstESR;
        if (b2 == 0 || (row.flags & 0x200) == 0) b2 = row.FirstESR;
      }
  }
}

// Two trains are of one class when their priorities are equal, both or neither have a normative
// item, and both are real or both virtual. The normative items themselves need not be the same.
bool SameClass(const ForecastItem& a, const ForecastItem& b) {
  return a.priority == b.priority && ((a.normative == kNoNormativeItem) == (b.normative == kNoNormativeItem)) &&
         a.real == b.real;
}

// The stays of a train: at the first station event at `station` from the
// first free predicted event on, its arrival and its departure.
bool StayAt(const HemThread& t, int32_t station, int32_t& arrival, int32_t& departure) {
  const int32_t free = ForecastFirstFreeEvent(t);
  for (int32_t u = 0; u < t.UsedEvents(); ++u) {
    if (!t.ArrayBody[u].IsStationEvent() || t.ArrayBody[u].ESR != station) continue;
    int32_t w = u;
    while (w + 1 < t.UsedEvents() && t.ArrayBody[w + 1].IsStationEvent() && t.ArrayBody[w + 1].ESR == station) ++w;
    // Only the first visit to the station is looked at. With the first free event at index 4, a
    // stay whose last event is at index 2 is over and gives false, while one ending at index 3 is
    // where the train stands now and counts.
    if (w < free - 1) return false;
    arrival = static_cast<int32_t>(t.ArrayBody[u].Moment);
    departure = static_cast<int32_t>(t.ArrayBody[w].Moment);
    return true;
  }
  return false;
}

}  // namespace

// With `useStart` the virtual paths are always wanted and events are measured against `start`;
// otherwise they are measured against `now` less forecastStartSeconds.
bool ForecastWanted(const HemThread& p, bool useStart, int32_t start, int32_t now) {
  if (useStart && (p.flags_data & TF_PREDICT)) return true;
  if (!p.IsUnitBound() || p.UsedEvents() < 1 || !p.ArrayBody) return false;
  const int32_t reference = useStart ? start : now - HEM_global().forecastStartSeconds;
  const int32_t used = p.UsedEvents();
  // A train first seen on a span has one event and still runs.
  if (used == 1) {
    const HemEvent& e = p.ArrayBody[0];
    return ForecastPositionKind(e.Cat) && !e.IsStationEvent() && e.Moment >= reference;
  }
  // One of the last two events is enough, so a train whose final event is old but whose previous
  // one is not still counts.
  return p.ArrayBody[used - 1].Moment >= reference || p.ArrayBody[used - 2].Moment >= reference;
}

// The priority fills the hundreds and the train's own warning the rest, with 99 when it has none.
// Priority 3 with adjustment 1 gives 499, or 440 with a Vpas of 40. Higher values are forecast
// first, so in this case the warning puts the train behind its equals.
int32_t ForecastPriority(const HemThread& p) {
  WarningRecord w = FreshWarningRecord();
  const bool own = FindTrainWarning(p.PeDBA, p.ThId, p.ident.numberTrain, 0, &w);
  const int32_t base = (int32_t(uint16_t(qz::Value(p.forecast.priority))) + qz::Value(p.forecast.priorityAdjust)) * 100;
  return base + (own ? qz::Value(w.Vpas) : 99);
}

// Tells whether train A waits for B although A was there first and could have left sooner.
// Relation 1 compares both at the station A starts from; any other nonzero relation compares A
// with B's stay at the next station, and only where a single track is left. Relation 0 means there
// is nothing to compare.
bool OvertakeFound(ForecastRunState& st, const HemThread& A, const HemThread& B, const TForecast& record) {
  const int32_t relation = st.RelationOf(record, B.ThId);
  if (relation == 0) return false;
  for (int32_t k = ForecastFirstFreeEvent(A); k < A.UsedEvents(); ++k) {
    const HemEvent& s = A.ArrayBody[k];
    // Only starts in the predicted part are tested, since only those can still be changed by
    // another order.
    if (s.Cat != ha_START) continue;
    int32_t station = 0;
    bool single = false;
    if (relation == 1) {
      station = s.ESR;
    } else {
      if (k + 1 >= A.UsedEvents()) continue;
      const HemEvent& n = A.ArrayBody[k + 1];
      WarningRecord w = FreshWarningRecord();
      int tracks = CountSpanRecords(s.ESR, n.ESR);
      // A matching warning that names a way takes one track out of use, so a span with two records
      // counts as single while it applies.
      if (MatchSpanWarning(s, n, w) && qz::Value(w.Way) != 0) --tracks;
      if (tracks != 1) continue;
      single = true;
      station = n.ESR;
    }
    // A wrong-way start is not tested on a single track.
    if (station == 0 || (single && (s.Ops & TE_WRONG_WAY))) continue;
    int32_t bArrival = 0, bDeparture = 0;
    if (!StayAt(B, station, bArrival, bDeparture)) continue;
    // `a` becomes the moment of A's first station event at this station, its arrival there; the
    // start itself serves only as the initial value.
    int32_t a = static_cast<int32_t>(s.Moment);
    for (int32_t j = 0; j < A.UsedEvents(); ++j)
      if (A.ArrayBody[j].IsStationEvent() && A.ArrayBody[j].ESR == s.ESR) {
        a = static_cast<int32_t>(A.ArrayBody[j].Moment);
        break;
      }
    // The planned dwell of the parent events at the station.
    int32_t dwell = 0;
    for (size_t q = 0; q + 1 < record.parentEvents.size(); ++q)
      if (record.parentEvents[q].ESR == s.ESR) {
        dwell = static_cast<int32_t>(record.parentEvents[q + 1].Moment - record.parentEvents[q].Moment);
        // If the next parent event is already at another station, the difference would be running
        // time and not a stay, so the dwell is 0.
        if (record.parentEvents[q + 1].ESR != s.ESR) dwell = 0;
        break;
      }
    if (single) {
      // With a = 1000, dwell 60, B arriving at 1100 and leaving at 1200, and A starting at 1300, A
      // could have left at 1060 but let B go first, so this is an overtake.
      if (a + dwell < bDeparture && bDeparture < s.Moment && a < bArrival) return true;
    } else {
      const time_t lastFact = A.fact > 0 ? A.ArrayBody[A.fact - 1].Moment : 0;
      // B's departure must also come after A's last fact, as what has already happened cannot be
      // reordered. Equal arrivals and equal departures count here, unlike in the single-track
      // case.
      if (lastFact < bDeparture && a + dwell < bDeparture && a <= bArrival && bDeparture <= s.Moment) return true;
    }
  }
  return false;
}

// Calls forecastOnSpan for the record of each item. Trains that are not on a span get the call at
// once, in item order; those on a span are noted, grouped by span and direction, and called by the
// moment of their last event, earliest first.
void TrainsOnSpansFirst(TForecastVector& records, const std::vector<ForecastItem>& items) {
  struct OnSpan {
    int32_t from = 0, to = 0;
    time_t moment = 0;
    int32_t position = 0;
    int32_t number = 0;
  };
  std::vector<OnSpan> notes;
  for (size_t k = 0; k < items.size(); ++k) {
    const int32_t r = items[k].record;
    if (r < 0 || r >= static_cast<int32_t>(records.size())) continue;
    TForecast& record = records[static_cast<size_t>(r)];
    const HemThread* p = record.path();
    if (!p || p->UsedEvents() <= 0 || !p->ArrayBody || p->ArrayBody[p->UsedEvents() - 1].IsStationEvent()) {
      record.forecastOnSpan();
      continue;
    }
    const HemEvent& last = p->ArrayBody[p->UsedEvents() - 1];
    OnSpan note;
    // A span event carries the two ends of its span in ESR and Park; this order is provisional
    // until the station the train left is known.
    note.from = last.ESR;
    note.to = last.Park;
    note.moment = last.Moment;
    note.position = static_cast<int32_t>(k);
    note.number = items[k].trainNumber;
    // The station the train left, when it is one of the span's ends.
    for (int32_t i = p->UsedEvents() - 1; i >= 0; --i)
      if (p->ArrayBody[i].IsStationEvent() && p->ArrayBody[i].Moment != 0) {
        const int32_t s = p->ArrayBody[i].ESR;
        if (s == last.ESR || s == last.Park) {
          // With ends 20 and 30 and a last station event at 30, the train runs from 30 to 20.
          // Trains running opposite ways on one span therefore fall into different groups.
          note.from = s;
          note.to = s == last.ESR ? last.Park : last.ESR;
        }
        break;
      }
    notes.push_back(note);
  }
  // The key is itself one of the notes, so each pass removes at least one and the loop ends.
  while (!notes.empty()) {
    const OnSpan key = notes.back();
    std::vector<OnSpan> group;
    for (auto it = notes.begin(); it != notes.end();)
      if (it->from == key.from && it->to == key.to) {
        group.push_back(*it);
        it = notes.erase(it);
      } else {
        ++it;
      }
    // The stable sort leaves trains with equal moments in their item order.
    std::stable_sort(group.begin(), group.end(), [](const OnSpan& a, const OnSpan& b) { return a.moment < b.moment; });
    for (const OnSpan& g : group)
      records[static_cast<size_t>(items[static_cast<size_t>(g.position)].record)].forecastOnSpan();
  }
}

// Adds up the time from first to last event of the trains at positions x to y, both included and
// in either order. The sum covers the trains in between as well, because a swap makes them be
// forecast again too.
int32_t TravelTimeSum(ForecastRunState& st, int32_t x, int32_t y) {
  if (x < 0 || y < 0) return 0;
  const int32_t lo = std::min(x, y), hi = std::max(x, y);
  int64_t sum = 0;
  for (int32_t k = lo; k <= hi && k < static_cast<int32_t>(st.items.size()); ++k) {
    HemThread* t = st.real->At(st.items[static_cast<size_t>(k)].path);
    if (t->UsedEvents() > 0) sum += t->ArrayBody[t->UsedEvents() - 1].Moment - t->ArrayBody[0].Moment;
  }
  return static_cast<int32_t>(sum);
}

namespace {

// The log line of a run that gave up swapping trains: `conflict` names the
// kind of conflict that kept asking for swaps.
void LogTooManySwaps(ForecastRunState& st, const char* conflict) {
  // A message longer than the buffer is cut. The time shown is the start plus kForecastLead, not
  // the bare start.
  char text[256];
  std::snprintf(text, sizeof text, " %s. Превышение циклов обмена MAX_CIKL_TRANSPOSITION=%d время начала прогноза= %s",
                conflict, MAX_CIKL_TRANSPOSITION, ForecastTimeText(st.start + kForecastLead).c_str());
  st.Log(text);
}

// The train's result: its placed real events; a result of the same train
// from before (a train forecast again after a swap) is replaced.
void StoreResult(TForecastThread& th, const HemThread& path, const TForecast& record, int32_t placed) {
  // Because an earlier result is removed before each new one is added, at most one result per ThId
  // builds up here, and the search can stop at the first hit.
  for (size_t k = 0; k < th.results.size(); ++k)
    if (th.results[k].ThId == path.ThId) {
      th.results.erase(th.results.begin() + static_cast<long>(k));
      break;
    }
  std::vector<HemEvent> events;
  for (int32_t i = 0; i < placed; ++i) events.push_back(record.realEvents[static_cast<size_t>(i)].ev);
  ForecastResult r{};
  r.events = th.StoreEvents(std::move(events));
  r.ThId = path.ThId;
  // The number stays a placeholder until the end of the run, when trains matched to a norm receive
  // theirs.
  r.number = kNoResultNumber;
  r.planKind = qz::Value(path.forecast.state);
  th.results.push_back(r);
}

}  // namespace

// The ways the path's last `placed` (just appended) predicted events take:
// each start the stay it ends, from the path's event before it, and each
// pass the pass itself.
static void OccupyPlacedWays(const HemThread& path, int32_t placed) {
  const int32_t used = path.UsedEvents();
  for (int32_t i = std::max(used - placed, 0); i < used; ++i) {
    const HemEvent e = path.ArrayBody[i];
    WayRequest r{};
    r.slot.thread = path.ThId;
    r.park = e.Park;
    r.way = e.Waynum;
    if (e.Cat == ha_START) {
      // A start with no event before it has no beginning of a stay, so no way is taken for it.
      if (i == 0) continue;
      r.slot.from = static_cast<int32_t>(path.ArrayBody[i - 1].Moment);
      r.slot.to = static_cast<int32_t>(e.Moment);
    } else if (e.Cat == ha_THROUGH) {
      r.slot.from = static_cast<int32_t>(e.Moment);
      // A passing train holds the way for five seconds from its moment, which gives the slot a
      // length above zero.
      r.slot.to = static_cast<int32_t>(e.Moment) + 5;
    } else {
      continue;
    }
    ForecastStationWays().AddOccupancy(r, e.ESR);
  }
}

// The first position before `t` whose train's occupation meets the stay
// this path's forecast begins inside (the event before its first free
// predicted event, a station event at that event's station, up to its
// moment); -1 when none or when the forecast does not begin in a stay.
static int32_t WayConflictPosition(ForecastRunState& st, const HemThread& path, int32_t t) {
  const int32_t free = ForecastFirstFreeEvent(path);
  // The stay needs an event on each side of the boundary between the fixed and the free part.
  if (free <= 0 || free >= path.UsedEvents()) return -1;
  const HemEvent C = path.ArrayBody[free - 1];
  const HemEvent D = path.ArrayBody[free];
  if (!C.IsStationEvent() || C.ESR != D.ESR) return -1;
  for (int32_t k = 0; k < t; ++k) {
    const HemThread* other = st.real->At(st.items[static_cast<size_t>(k)].path);
    if (!other || other->ThId == path.ThId) continue;
    const int32_t otherFree = ForecastFirstFreeEvent(*other);
    int32_t at = -1;
    for (int32_t e = 0; e < other->UsedEvents(); ++e)
      if (other->ArrayBody[e].IsStationEvent() && other->ArrayBody[e].ESR == C.ESR) {
        at = e;
        break;
      }
    // The other train matters only if its visit to the station is predicted; one that has happened
    // cannot be moved.
    if (at < 0 || at < otherFree) continue;
    if (ForecastStationWays().IsOccupiedAt(C, static_cast<int32_t>(D.Moment), other->ThId)) return k;
  }
  return -1;
}

// Runs the whole forecast for one worker: stale virtual paths are dropped, candidates gathered,
// restrictions collected and virtual trains added, then records and pair relations are built and
// the items sorted. The main loop places trains in that order and steps back when an overtake or a
// way conflict calls for it. Results are stored per train as they are placed and completed at the
// end. The ways, closures and speeds used are shared tables, which this function resets itself.
void ForecastRun(TForecastThread& th) {
  THemGlobal& g = HEM_global();
  ForecastRunState st;
  st.real = &th.ForecastRealThreads;
  st.asoup = &th.ForecastAsoupThreads;
  st.norm = &g.vNorm;
  st.start = th.start;
  th.summary = ForecastRunSummary{};
  th.summary.start = th.start;

  th.removal.clear();
  // Must come before the restrictions are collected, because possessions of station ways are
  // entered as occupancy too.
  ForecastStationWays().ClearOccupancy();
  th.asoupCandidates.clear();

  // Virtual paths that no longer stand.
  std::vector<int32_t> drop;
  for (int32_t k = 0; k < st.real->Count(); ++k)
    if ((st.real->At(k)->flags_data & TF_PREDICT) && !KeepVirtualPath(*st.real, k, st.start, {})) {
      th.removal.push_back(st.real->At(k)->ThId);
      drop.push_back(k);
    }
  // Removal goes from the highest index down, so the indexes still waiting in `drop` stay correct.
  for (auto it = drop.rbegin(); it != drop.rend(); ++it) st.real->RemoveAt(*it);

  for (int32_t k = 0; k < st.asoup->Count(); ++k) {
    HemThread& a = *st.asoup->At(k);
    if (!AsoupWanted(a, *st.real, st.start)) continue;
    bool replaced = false;
    for (int32_t& c : th.asoupCandidates) {
      HemThread& o = *st.asoup->At(c);
      if (Number(o) == Number(a) && SameIndexText(o, a)) {
        // Of several ASOUP threads with one number and index, the one with the latest station fact
        // is used, and it keeps the slot of the first.
        if (LastFactStationMoment(a) > LastFactStationMoment(o)) c = k;
        replaced = true;
        break;
      }
    }
    if (!replaced) th.asoupCandidates.push_back(k);
  }

  th.candidates.clear();
  th.firstAdded = -1;
  const int32_t now = st.start + g.forecastStartSeconds;
  for (int32_t k = 0; k < st.real->Count(); ++k) {
    HemThread& p = *st.real->At(k);
    if (!ForecastWanted(p, true, st.start, now)) continue;
    if (!(p.flags_data & TF_PREDICT)) ForecastPrepareThread(th, p);
    // Preparation may have changed the thread, so it is fetched and asked again before it becomes
    // a candidate.
    if (ForecastWanted(*st.real->At(k), true, st.start, now)) th.candidates.push_back(k);
  }
  CollectForecastRestrictions(*st.real, st.start);
  AddNormativeTrains(th, st);
  AddAsoupTrains(th, st);

  const int32_t n = static_cast<int32_t>(th.candidates.size());
  // When nothing was added, firstAdded points one past the last thread, so it is a valid bound
  // either way.
  if (th.firstAdded < 0) th.firstAdded = st.real->Count();
  th.highestPosition = 0;
  th.itemCount = n;
  if (n == 0) {
    ForecastWarningList().clear();
    return;
  }
  for (int32_t t = 0; t < n; ++t) {
    HemThread& p = *st.real->At(th.candidates[static_cast<size_t>(t)]);
    ForecastItem item;
    item.path = th.candidates[static_cast<size_t>(t)];
    item.priority = ForecastPriority(p);
    item.real = (p.flags_data & TF_PREDICT) ? 0 : 1;
    item.trainNumber = p.ident.numberTrain;
    // `record` stays tied to the candidate order while the items are sorted and swapped, so
    // records and pair rows never have to move.
    item.record = t;
    st.items.push_back(item);
  }
  int32_t border1 = 0, border2 = 0;
  BorderStations(border1, border2);
  st.pairs.assign(static_cast<size_t>(n), ForecastPairRow{});
  for (auto& row : st.pairs) row.cells.assign(static_cast<size_t>(n), ForecastPairCell{});
  // Reserving the full size keeps references to earlier records valid while further ones are
  // added.
  st.records.reserve(static_cast<size_t>(n));
  for (int32_t t = 0; t < n; ++t) {
    HemThread& p = *st.real->At(th.candidates[static_cast<size_t>(t)]);
    st.records.emplace_back(st);
    TForecast& r = st.records.back();
    r.initFromThread(p);
    r.buildParentEvents(border1, border2, t);
    r.pairRow = t;
    HemThread& q = *st.real->At(th.candidates[static_cast<size_t>(t)]);
    if (q.flags_data & TF_PREDICT) {
      // The virtual path's fact part ends at its last station event.
      while (q.fact > 0 && q.ArrayBody[q.fact - 1].Cat != 0 && !q.ArrayBody[q.fact - 1].IsStationEvent())
        q.RemoveEvent(q.fact - 1);
    }
    st.pairs[static_cast<size_t>(t)].thId = q.ThId;
    for (int32_t u = 0; u < t; ++u) {
      const int32_t rel = ForecastRouteRelation(r.route, st.records[static_cast<size_t>(u)].route);
      // Each pair is worked out once and written to both rows with the same relation; the other
      // record's ThId goes with it. Cells on the diagonal keep their defaults.
      st.pairs[static_cast<size_t>(t)].cells[static_cast<size_t>(u)] = {st.records[static_cast<size_t>(u)].ThId, rel};
      st.pairs[static_cast<size_t>(u)].cells[static_cast<size_t>(t)] = {r.ThId, rel};
    }
  }
  // Higher priority goes first, then trains with a normative item, then real before virtual. Ties
  // keep the candidate order, so equal input gives the same sequence.
  std::stable_sort(st.items.begin(), st.items.end(), [](const ForecastItem& a, const ForecastItem& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    const bool an = a.normative != kNoNormativeItem, bn = b.normative != kNoNormativeItem;
    if (an == bn) return a.real > b.real;
    return an;
  });
  TrainsOnSpansFirst(st.records, st.items);

  // The pair swapped last and its travel time before that swap, kept to judge the swap if the same
  // two positions conflict again.
  int32_t lastJ = -1, lastT = -1;
  int32_t savedSum = 0;
  int swaps = 0;
  // `t` can move back: after a conflict it is set one below the position to resume from and the
  // loop's increment does the rest. A requested restart ends the loop before the next train.
  for (int32_t t = 0; t < n && !th.restartRequested.load(); ++t) {
    ForecastItem& item = st.items[static_cast<size_t>(t)];
    TForecast& record = st.records[static_cast<size_t>(item.record)];
    record.forecastTrain();
    bool overtaken = false;
    HemThread* path = st.real->At(item.path);
    const int32_t free = ForecastFirstFreeEvent(*path);
    if (free < path->UsedEvents()) ForecastStationWays().RemoveVirtualStop(path->ArrayBody[free]);
    const int32_t placed = record.countRealEvents();
    if (placed > 0) {
      StoreResult(th, *path, record, placed);
      st.real->EnsureEventReserve(item.path, placed);
      // Fetched again because making room for the events may move the thread's storage.
      path = st.real->At(item.path);
      for (int32_t i = 0; i < placed; ++i) path->AppendPredictEvent(record.realEvents[static_cast<size_t>(i)].ev);
      OccupyPlacedWays(*path, placed);

      // An overtake by a train of the same class placed before.
      int32_t first = -1;
      for (int32_t i = 0; i < t; ++i)
        if (SameClass(st.items[static_cast<size_t>(i)], item)) {
          first = i;
          break;
        }
      bool swapped = false;
      for (int32_t j = first; first >= 0 && j < t; ++j) {
        HemThread* other = st.real->At(st.items[static_cast<size_t>(j)].path);
        if (!OvertakeFound(st, *st.real->At(item.path), *other, record)) continue;
        overtaken = true;
        ++swaps;
        // Past the limit the order is left as it is and the train stays where it was placed, which
        // keeps two trains from changing places forever.
        if (swaps > MAX_CIKL_TRANSPOSITION) {
          LogTooManySwaps(st, "Конфликт одноприоритетных нитей");
          break;
        }
        // The same pair conflicts again straight after its swap. With a saved sum of 7200, a new
        // sum of 7300 is within the 120-second margin and the order is accepted; 7400 is worse, so
        // the two are swapped back below.
        if ((lastJ == j && lastT == t) || (lastJ == t && lastT == j)) {
          const int32_t now2 = TravelTimeSum(st, j, t);
          if (now2 > savedSum + 120) {
            if (ProfileReadBool("настройка", "отладка", false))
              DebugTrace().PrintFmt("Перестановка пропуска поездов N %d и N %d не убрала обгоны и не улучшила ГИД.",
                                    st.items[static_cast<size_t>(j)].trainNumber, item.trainNumber);
          } else if (now2 != 0) {
            break;  // the order is accepted
          }
        }
        lastJ = j;
        lastT = t;
        // Taken before the swap and the withdrawals, while the events of the old order are still
        // in the paths.
        savedSum = TravelTimeSum(st, j, t);
        std::swap(st.items[static_cast<size_t>(j)], st.items[static_cast<size_t>(t)]);
        // The trains between the two were placed around them, so they are withdrawn as well. With
        // j = 2 and t = 5, positions 2 to 5 are cleared and forecasting resumes at 2.
        for (int32_t k = j; k <= t; ++k) st.records[static_cast<size_t>(st.items[static_cast<size_t>(k)].record)].withdraw();
        t = j - 1;
        swapped = true;
        break;
      }
      if (swapped) continue;
    }
    if (!overtaken) {
      // Way conflicts are looked at only when no overtake was found, so one pass reacts to one
      // kind of conflict.
      const int32_t k = WayConflictPosition(st, *st.real->At(item.path), t);
      if (k >= 0) {
        ++swaps;
        if (swaps > MAX_CIKL_TRANSPOSITION) {
          LogTooManySwaps(st, "Конфликт занятости путей на станции");
        } else {
          // This train's stay is held for it, and the trains from the
          // other one on are forecast again around it.
          HemThread& own = *st.real->At(item.path);
          // A found conflict means the free index is above 0 and below the event count, so both
          // events read next exist. They are read before the withdrawal below, which takes the
          // predicted part away.
          const int32_t free = ForecastFirstFreeEvent(own);
          const HemEvent C = own.ArrayBody[free - 1];
          ForecastStationWays().AddVirtualStop(C, static_cast<int32_t>(own.ArrayBody[free].Moment), own.ThId);
          for (int32_t q = k; q <= t; ++q)
            st.records[static_cast<size_t>(st.items[static_cast<size_t>(q)].record)].withdraw();
          // Unlike an overtake, this keeps the order of the items: the same trains are placed
          // again from position k, now with the stop held.
          t = k - 1;
          continue;
        }
      }
    }
    // The maximum is kept because `t` may have stepped back from a higher position.
    th.highestPosition = std::max<int32_t>(th.highestPosition, t + 1);
  }
  th.summary.trains = static_cast<int32_t>(th.results.size());
  // The counter can go on rising after the limit, so it is capped; a value of
  // MAX_CIKL_TRANSPOSITION + 1 says that the limit was exceeded.
  th.summary.swaps = std::min(swaps, MAX_CIKL_TRANSPOSITION + 1);
  // The normative matches go to the results.
  for (ForecastResult& r : th.results)
    if (TForecast* rec = st.RecordOf(r.ThId); rec && rec->normative >= 0 && rec->normative < st.norm->Count()) {
      const HemThread* N = st.norm->At(rec->normative);
      // Replaces the placeholder with the number of the matched norm, or 0 when that norm is not
      // unit bound; the flag marks the result as matched.
      r.number = N->IsUnitBound() ? N->ident.numberTrain : 0;
      r.flag = 1;
    }
  ForecastBuildResults(th);
  // Warnings and span speeds belong to one run, so they are emptied only after the results are
  // built.
  ForecastWarningList().clear();
  ForecastSpanSpeedTable().Clear();
}
