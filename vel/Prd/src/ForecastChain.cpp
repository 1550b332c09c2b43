// One train's chain: its route, its normative path and its parent events.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Dspr/WarningRecord.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastRestrictions.h"
#include "Prd/ForecastServices.h"
#include "Prd/SpanSpeed.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

// Both ends count: 1 to 999 and 6001 to 6999 pass, while 0, 1000 and 6000 do not.
bool PassengerNumber(int32_t n) { return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999); }

bool SpanKind(uint32_t kind) { return ForecastPositionKind(kind) && !HemEvent::IsStationKind(kind); }

// An empty result covers an unknown end (0), a missing route service and from == to alike. Callers
// that may ask for the station they stand at must handle that case themselves, as ForecastRoute
// does when dest == cur.
std::vector<int32_t> RouteSearch(int32_t from, int32_t to) {
  if (from == 0 || to == 0 || from == to) return {};
  const HemIntakeServices services = HemServices();
  if (!services.stationRoute) return {};
  return HemRouteBetween(from, to, services.stationRoute);
}

// The stations from `prev` on through `cur` towards `toward`, with `cur`
// first; empty when the route there does not pass prev then cur.
std::vector<int32_t> LineThrough(int32_t prev, int32_t cur, int32_t toward) {
  // The search starts at the station before so that the direction of travel is tested: a route
  // that leaves prev by another neighbour than cur is refused. Dropping r[0] then leaves cur in
  // front.
  std::vector<int32_t> r = RouteSearch(prev, toward);
  if (r.size() < 2 || r[0] != prev || r[1] != cur) return {};
  r.erase(r.begin());
  return r;
}

// Borders are tried in the order given and the first that lies ahead wins; 0 means no border. A
// train already at a border gets that one station, since a search from cur to itself would give
// nothing.
std::vector<int32_t> LineThroughBorders(int32_t prev, int32_t cur, int32_t border1, int32_t border2) {
  for (int32_t b : {border1, border2}) {
    if (b == 0) continue;
    if (b == cur) return {cur};
    std::vector<int32_t> r = LineThrough(prev, cur, b);
    if (!r.empty()) return r;
  }
  return {};
}

// Four characters are copied into five zeroed bytes, so the text is terminated for atoi. Text that
// does not start with a number gives 0, which callers take as no destination.
int32_t IndexDestination(const HemThread& p) {
  char text[5] = {};
  std::memcpy(text, p.ident.index + 9, 4);
  return std::atoi(text);
}

// The two stations of the path's last two positions: for a span event the
// station it heads for (the end of its span that is not the last station
// left) is the current one.
void LastPositions(const HemThread& p, bool factOnly, int32_t& prev, int32_t& cur) {
  // Both results stay 0 when there is no position, or when the last station left is neither end of
  // the event's span. Callers test cur == 0 for this.
  prev = cur = 0;
  const int32_t last = ForecastLastEvent(p, factOnly);
  if (last < 0) return;
  const HemEvent& e = p.ArrayBody[last];
  if (e.IsStationEvent()) {
    p.LastTwoStations(prev, cur, factOnly);
    return;
  }
  int32_t left = 0, before = 0;
  p.LastTwoStations(before, left, factOnly);
  if (left == e.ESR) {
    prev = e.ESR;
    cur = e.Park;
  } else if (left == e.Park) {
    prev = e.Park;
    cur = e.ESR;
  } else if (left == 0) {
    // A train first seen on the span: its position counts from the event's
    // station, which it heads for.
    prev = e.Park;
    cur = e.ESR;
  }
}

}  // namespace

// Codes match with or without their last digit: a listed 1234 fits station 12345, and a listed
// 12345 fits station 1234. The list is read from the settings on each call.
bool TopologyIsDistrictBorder(int32_t station) {
  if (station == 0) return false;
  for (int32_t b : ProfileReadList("ГИД", "ГраницыУчастков"))
    if (b == station || b == station / 10 || b / 10 == station) return true;
  return false;
}

std::vector<int32_t> TopologyLineToward(int32_t from, int32_t toward) { return RouteSearch(from, toward); }

// The result starts at the station ahead for a train on a span, and at the current station for a
// train standing at one. One station is enough on a span; at a station at least two are needed,
// otherwise the result is empty.
std::vector<int32_t> ForecastRoute(const HemThread& p, int32_t border1, int32_t border2) {
  if (HEM_global().runTimes.empty()) return {};
  const int32_t lastIndex = ForecastLastEvent(p, true);
  if (lastIndex < 0) return {};
  const HemEvent E = p.ArrayBody[lastIndex];
  const bool onSpan = !E.IsStationEvent();
  const int32_t dest = p.forecast.stopStation;
  int32_t prev = 0, cur = 0;
  LastPositions(p, true, prev, cur);
  std::vector<int32_t> route;
  // A train with no number that is not a predicted thread is not routed at all; it can only get
  // the single station ahead, in the fallback below.
  bool fallback = p.TrainNumber() == 0 && !(p.flags_data & TF_PREDICT);
  if (!fallback && cur == 0) {
    if (dest <= 0) return {};
    route = TopologyLineToward(E.ESR, dest);
    if (route.empty()) return {};
  } else if (!fallback && dest > 0) {
    // Searching from prev keeps the way the train came in the route; everything before cur is then
    // cut off. A route that does not pass cur counts as none.
    route = RouteSearch(prev != 0 ? prev : cur, dest);
    auto at = std::find(route.begin(), route.end(), cur);
    route = at == route.end() ? std::vector<int32_t>{} : std::vector<int32_t>(at, route.end());
    // With prev unknown the search runs from cur to cur and finds nothing, so arrival at the
    // destination is set here by hand.
    if (dest == cur) route = {cur};
    if (route.empty()) {
      // When the destination is one of the two borders and cannot be reached through cur, the
      // other border is tried before giving up.
      if (dest == border1 || dest == border2) {
        const int32_t other = dest == border1 ? border2 : border1;
        route = RouteSearch(prev != 0 ? prev : cur, other);
        auto at2 = std::find(route.begin(), route.end(), cur);
        route = at2 == route.end() ? std::vector<int32_t>{} : std::vector<int32_t>(at2, route.end());
      }
      if (route.empty()) fallback = true;
    }
  } else if (!fallback) {
    const int32_t d = IndexDestination(p);
    // Without a set destination, the one in the train index is used. It is compared below with cur
    // / 10, so a train at 12345 whose index says 1234 has arrived and gets no route.
    if (d >= 100) route = TopologyLineToward(cur, d);
    if (route.empty()) {
      if (d == cur / 10 && d != 0) return {};  // the train has arrived
      if (prev != 0) route = LineThroughBorders(prev, cur, border1, border2);
      if (route.empty()) fallback = true;
    }
  }
  // A route that leads back to the station just left is replaced by one through cur towards a
  // border. route[0] can be read here because each branch above that left the route empty has
  // returned or set fallback.
  if (!fallback && prev != 0 && (route[0] == prev || (route.size() > 1 && route[1] == prev))) {
    route = LineThroughBorders(prev, cur, border1, border2);
    if (route.empty()) fallback = true;
  }
  if (fallback) {
    if (!onSpan) return {};
    int32_t p2 = 0, c2 = 0;
    // Predicted positions are admitted here, unlike in the first call, and the route shrinks to
    // the one station the span leads to.
    LastPositions(p, false, p2, c2);
    if (c2 == 0) return {};
    route = {c2};
  }
  // Cut before the first station without running times from the one
  // before it.
  size_t keep = 1;
  // On a span the first leg to check is prev to route[0]; at a station it is route[0] to route[1].
  // With prev unknown, route[0] is kept unchecked.
  int32_t before = onSpan ? prev : route[0];
  size_t from = onSpan ? 0 : 1;
  if (onSpan && before == 0) from = 1, before = route[0];
  keep = from;
  // keep is the count of stations reached over legs with running times. For a train at A with
  // route A, B, C, D and no times from B to C, keep stops at 2 and A, B remain. On a span a
  // missing first leg leaves keep at 0, which gives an empty route.
  for (size_t k = from; k < route.size(); ++k) {
    if (ForecastPvhCheck(kRunTimeFreight | kRunTimeRunning, before, route[k]) < 0) break;
    before = route[k];
    keep = k + 1;
  }
  route.resize(keep);
  if (onSpan ? route.empty() : route.size() < 2) return {};
  return route;
}

// Only passenger numbers have a norm. The two threads are compared at the first event of p that
// lies at a listed station, and the first norm thread that fits is taken, so the order of `norm`
// matters.
bool FindNormativeThread(const HemThread& p, Vect_thread& norm, NormativeMatch& out) {
  const int32_t n = p.TrainNumber() != 0 ? p.TrainNumber() : p.ident.numberTrain;
  if (!PassengerNumber(n) || !p.ArrayBody) return false;
  int32_t s0 = 0;
  int64_t t0 = 0;
  for (int32_t i = 0; i < p.UsedEvents(); ++i)
    if (ForecastStationListed(p.ArrayBody[i].ESR)) {
      s0 = p.ArrayBody[i].ESR;
      t0 = p.ArrayBody[i].Moment;
      break;
    }
  // With no event at a listed station there is nothing to compare.
  if (s0 == 0) return false;
  for (int32_t k = 0; k < norm.Count(); ++k) {
    HemThread* t = norm.At(k);
    if (t->ident.numberTrain != n) continue;
    for (const HemEvent& e : norm.Events(k)) {
      if (e.ESR != s0) continue;
      const int64_t m = e.Moment;
      // The train's time must fall in the day that begins kForecastLead before the norm's time,
      // both ends excluded. With m = 50000 and a lead of L, t0 must lie between 50000 - L and
      // 136400 - L. This separates runs of the same number on different days.
      if (m - kForecastLead < t0 && t0 < m - kForecastLead + 86400) {
        out.thId = t->ThId;
        out.index = k;
        out.moment = static_cast<int32_t>(m);
        return true;
      }
    }
  }
  return false;
}

// Returns the index of the norm's event that corresponds to the train's present place, or -1 when
// there is none.
int32_t FindNormativePosition(const HemThread& p, const HemThread& n) {
  if (!n.ArrayBody || n.UsedEvents() == 0) return -1;
  int32_t prev = 0, cur = 0;
  p.LastTwoStations(prev, cur, true);
  const int32_t used = n.UsedEvents();
  if (prev != 0 && cur != 0) {
    int32_t pos = -1;
    for (int32_t i = 0; i < used; ++i)
      if (n.ArrayBody[i].ESR == cur && (n.ArrayBody[i].IsStationEvent() || n.ArrayBody[i].Cat == 0)) {
        pos = i;
        break;
      }
    if (pos < 0) return -1;
    // A train whose last event is at the station is matched with the last of the norm's
    // consecutive events there, so that its dwell lies behind that position. A train still on the
    // span keeps the first one, its arrival.
    if (p.UsedEvents() > 0 && p.ArrayBody[p.UsedEvents() - 1].IsStationEvent())
      while (pos + 1 < used && n.ArrayBody[pos + 1].IsStationEvent() && n.ArrayBody[pos + 1].ESR == cur) ++pos;
    return pos;
  }
  int32_t station = cur;
  if (station == 0) {
    // With no known station only a predicted thread can be placed, by the station of its last
    // event.
    if (!(p.flags_data & TF_PREDICT) || p.UsedEvents() == 0) return -1;
    station = p.ArrayBody[p.UsedEvents() - 1].ESR;
  }
  for (int32_t i = 0; i < used; ++i)
    if (n.ArrayBody[i].ESR == station) {
      const uint32_t lastKind = p.UsedEvents() > 0 ? p.ArrayBody[p.UsedEvents() - 1].Cat : 0;
      // The train has already left or passed the station, so the norm's arrival there is skipped
      // in favour of the event after it.
      if ((lastKind == ha_START || lastKind == ha_THROUGH) && n.ArrayBody[i].Cat == ha_STOP && i + 1 < used)
        return i + 1;
      return i;
    }
  return -1;
}

// Applies only to predicted threads in state 1 for which ForecastFirstPredictedPlanned gives
// nothing, and only when the last event lies before start + kForecastLead. The times are changed
// in the thread itself.
void RebasePlannedThread(HemThread& p, int32_t start) {
  if (!(p.flags_data & TF_PREDICT) || qz::Value(p.forecast.state) != 1 || !p.ArrayBody) return;
  if (ForecastFirstPredictedPlanned(p)) return;
  const int32_t used = p.UsedEvents();
  if (used == 0) return;
  const int32_t base = start + kForecastLead;
  if (p.ArrayBody[used - 1].Moment >= base) return;
  time_t oldNext = p.ArrayBody[used - 1].Moment;
  p.ArrayBody[used - 1].Moment = base;
  for (int32_t i = used - 2; i >= 0; --i) {
    const time_t old = p.ArrayBody[i].Moment;
    p.ArrayBody[i].Moment = base + (old - oldNext);
    oldNext = old;
  }
}

// Folds the warnings on this span that touch the time from `before` to `after` into one record.
// With no match only TimeStart is written, as 0, which is the value effectiveTracks reads as no
// warning.
bool MatchSpanWarning(const HemEvent& before, const HemEvent& after, WarningRecord& out) {
  out.TimeStart = 0;
  bool found = false;
  for (const WarningRecord& w : ForecastWarningList()) {
    if (!StationPairMatches(qz::Value(w.EsrOne), qz::Value(w.EsrTwo), before.ESR, after.ESR)) continue;
    const int32_t wStart = qz::Value(w.TimeStart);
    // The actual end, when set, takes precedence over the planned one. The merged record carries
    // the chosen end in TimeEnd and has TimeFactEnd cleared, so the choice is not made again from
    // it.
    const int32_t wEnd = qz::Value(w.TimeFactEnd) != 0 ? qz::Value(w.TimeFactEnd) : qz::Value(w.TimeEnd);
    if (wEnd < before.Moment || wStart > after.Moment) continue;
    if (!found) {
      out = w;
      out.TimeEnd = wEnd;
      out.TimeFactEnd = 0;
      found = true;
      continue;
    }
    out.TimeStart = std::min(qz::Value(out.TimeStart), wStart);
    // Warnings on the same way last until the later end. Different ways give Way 0, which
    // effectiveTracks counts as no track left, and that lasts only until the earlier end: ends 500
    // and 800 give 500.
    if (qz::Value(out.Way) == qz::Value(w.Way)) {
      out.TimeEnd = std::max(qz::Value(out.TimeEnd), wEnd);
    } else {
      out.Way = 0;
      out.TimeEnd = std::min(qz::Value(out.TimeEnd), wEnd);
    }
  }
  return found;
}

int32_t ForecastRemainingRunTime(const HemEvent& e, const HemThread& p, uint32_t nextKind, int32_t given,
                                 const TForecast* record) {
  if (e.IsStationEvent() || e.Cat == 0) return 0;
  const int32_t A = e.ESR, B = e.Park;
  const int32_t len = StationDistance(A, B);
  // The position is measured from the event's ESR: on a span of 10000 m, x = 3000 leaves 3000 m to
  // a train heading for A and 7000 m to one heading for B.
  const int64_t x = static_cast<uint32_t>(e.Waynum);
  // Without a station event at either end (a train first seen on the span)
  // the train heads for the event's station, its position the distance
  // still to run.
  int64_t remaining = std::min<int64_t>(x, len > 0 ? len : x);
  int32_t from = B, to = A;
  // The first station event at either end decides the direction. A later event at A or an earlier
  // one at B means the train runs from B to A; otherwise it runs from A to B.
  for (int32_t i = 0; i < p.UsedEvents() && p.ArrayBody; ++i) {
    const HemEvent& s = p.ArrayBody[i];
    if (!s.IsStationEvent() || (s.ESR != A && s.ESR != B)) continue;
    const bool later = s.Moment > e.Moment;
    if ((s.ESR == A && later) || (s.ESR == B && !later && s.Moment < e.Moment)) {
      remaining = x;
      from = B;
      to = A;
    } else {
      remaining = std::max<int64_t>(0, len - x);
      from = A;
      to = B;
    }
    break;
  }
  const int kind = ForecastTrainKind(p);
  int64_t time = 0;
  // A given time is taken whole, not scaled to the distance left. Otherwise the span's running
  // time is shared out by distance: 3000 of 10000 m at 600 s for the span gives 180 s.
  if (given > 0) {
    time = given;
  } else if (len > 0) {
    time = remaining * ForecastRunTime(kind, kRunPart, from, to) / len;
  }
  // A span of no length has no time to run; a limit of 0 is no limit.
  if (record && record->ownWarningFound) {
    const int32_t v = qz::Value(record->ownWarning.Vpas);
    // Metres over km/h in seconds: 3000 m at 40 km/h is 3000 * 36 / 400 = 270 s, which replaces a
    // shorter 180 s. A limit can only lengthen the time.
    if (v > 0) time = std::max<int64_t>(time, remaining * 36 / (10 * int64_t(v)));
  }
  // A given time is not lengthened for braking; only a time worked out here is.
  if (nextKind == ha_STOP && given <= 0 && len > 0) time += ForecastRunTime(kind, kDecelerationPart, from, to);
  return static_cast<int32_t>(time);
}

// Returns 1 when both routes run the same way, 2 when they run against each other and 0 when no
// two neighbouring stations of `a` are both in `b`. With a = 1, 2, 3 and b = 3, 2, 9, station 2 is
// at place 1 and 3 at place 0, so the answer is 2.
int32_t ForecastRouteRelation(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  int32_t lastPos = -1;
  for (int32_t s : a) {
    auto it = std::find(b.begin(), b.end(), s);
    if (it == b.end()) {
      // A station missing from `b` breaks the pair, since only direct neighbours in `a` are
      // compared.
      lastPos = -1;
      continue;
    }
    const int32_t pos = static_cast<int32_t>(it - b.begin());
    if (lastPos >= 0) return pos > lastPos ? 1 : 2;
    lastPos = pos;
  }
  return 0;
}

TForecast::TForecast(ForecastRunState& run) : run_(&run) {
  ownWarning = FreshWarningRecord();
  spanWarning = FreshWarningRecord();
}

// The thread is looked up by its id on each call rather than kept as a pointer. Callers must
// expect nullptr, when there is no working copy or the id is not found.
HemThread* TForecast::path() const { return run_->real ? run_->real->FindById(ThId) : nullptr; }

int32_t TForecast::trainNumber() const {
  const HemThread* p = path();
  return p ? p->ident.numberTrain : 0;
}

// Clears what an earlier train may have left, with -1 as the "none" of the index fields. The route
// and the chain stay empty until buildParentEvents runs.
void TForecast::initFromThread(const HemThread& t) {
  parentEvents.clear();
  realEvents.clear();
  ThId = t.ThId;
  threadFlags = t.flags_data;
  changed = -1;
  normative = -1;
  lastEvent = HemEvent{};
  keepsLastEvent = false;
  route.clear();
  ownWarning = FreshWarningRecord();
  spanWarning = FreshWarningRecord();
  // The search writes to a temporary, so ownWarning stays a fresh record when nothing is found.
  WarningRecord found = FreshWarningRecord();
  ownWarningFound = FindTrainWarning(t.PeDBA, t.ThId, t.ident.numberTrain, 0, &found) ? 1 : 0;
  if (ownWarningFound) ownWarning = found;
  tracks = 0;
  kind = ForecastTrainKind(t);
  pairRow = -1;
}

// The route must be complete before events are appended, because Spanway records at this moment
// whether the station is on it. A stop keeps the Spanway it came with.
void TForecast::appendParentEvent(HemEvent e) {
  if (e.Cat != ha_STOP) {
    const bool onRoute = std::find(route.begin(), route.end(), e.ESR) != route.end();
    e.Spanway = onRoute ? 1 : 0;
  }
  parentEvents.push_back(e);
}

// Times are chained: delta counts from the last event appended, or from chainBase_ for the first
// one. The Moment passed in is overwritten.
void TForecast::appendParentEventAfter(HemEvent e, int32_t delta) {
  e.Moment = (parentEvents.empty() ? chainBase_ : parentEvents.back().Moment) + delta;
  appendParentEvent(e);
}

// Indexes from 0 up address realEvents; negative ones count back from the end of the thread's own
// events, so with 7 events -2 is ArrayBody[5]. A miss is logged and returns blank_, which is wiped
// at each miss, so anything written to it is lost.
HemEvent& TForecast::realEvent(int32_t index) {
  if (index >= 0) {
    if (index < static_cast<int32_t>(realEvents.size())) return realEvents[static_cast<size_t>(index)].ev;
  } else if (HemThread* p = path()) {
    const int32_t at = p->UsedEvents() + index;
    if (at >= 0 && p->ArrayBody) return p->ArrayBody[at];
  }
  run_->Log("Прогноз: нет события " + std::to_string(index) + " поезда N=" + std::to_string(trainNumber()));
  blank_ = HemEvent{};
  return blank_;
}

// Unlike realEvent, a miss gives nullptr and no log line. The pointer leads into the vector and
// does not outlive its growth.
ForecastRealEvent* TForecast::realSlot(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(realEvents.size())) return nullptr;
  return &realEvents[static_cast<size_t>(index)];
}

// Counts only the leading run of events with a parent: the first one with a negative parent ends
// the count, even if others with a parent follow.
int32_t TForecast::countRealEvents() const {
  int32_t n = 0;
  while (n < static_cast<int32_t>(realEvents.size()) && realEvents[static_cast<size_t>(n)].parent >= 0) ++n;
  return n;
}

// A warning on one way takes one track, and one with Way 0 takes them all: of 2 tracks, 1 or 0
// remain.
int32_t TForecast::effectiveTracks() const {
  if (qz::Value(spanWarning.TimeStart) == 0) return tracks;
  return qz::Value(spanWarning.Way) != 0 ? tracks - 1 : 0;
}

// On a route A, B, C, step 1 from B gives C and step -1 gives A. Past either end, or for a station
// off the route, the result is 0.
int32_t TForecast::routeNeighbour(int32_t station, int step) const {
  auto it = std::find(route.begin(), route.end(), station);
  if (it == route.end()) return 0;
  const auto at = it - route.begin() + step;
  if (at < 0 || at >= static_cast<long>(route.size())) return 0;
  return route[static_cast<size_t>(at)];
}

void TForecast::buildParentEvents(int32_t border1, int32_t border2, int32_t item) {
  HemThread* pp = path();
  if (!pp || !pp->ArrayBody) return;
  HemThread& P = *pp;
  route.clear();
  const int32_t lastSignificant = ForecastLastEvent(P, false);
  // The stations already visited open the route, with repeated events at one station counted once.
  for (int32_t i = 0; i <= lastSignificant; ++i) {
    const HemEvent& e = P.ArrayBody[i];
    if (!e.IsStationEvent() || e.ESR == kForecastMarkerStation) continue;
    if (route.empty() || route.back() != e.ESR) route.push_back(e.ESR);
  }
  // From here on an early return leaves the visited stations in the route but no parent events.
  if (qz::Value(P.forecast.stopStation) == -1 || qz::Value(P.forecast.state) == 3) return;
  int32_t lastMove = -1;
  for (int32_t i = 0; i < P.UsedEvents(); ++i)
    if (P.ArrayBody[i].Cat >= ha_FORMED && P.ArrayBody[i].Cat <= ha_THROUGH) lastMove = i;
  const HemEvent E = P.ArrayBody[lastSignificant];
  // A train first seen on a span has no station event yet and still runs.
  if (lastMove < 0 && !SpanKind(E.Cat)) return;
  if (lastMove >= 0 && P.ArrayBody[lastMove].Cat == ha_DISFORM && P.ArrayBody[lastMove].Ops != 1 &&
      P.ArrayBody[lastMove].Ops != 32)
    return;
  // The start of the time chain, used by appendParentEventAfter while no event has been appended
  // yet.
  chainBase_ = E.Moment;

  NormativeMatch match;
  // A norm takes precedence: when one is found, the chain follows its timetable and the route
  // search below is not used.
  if (run_->norm && FindNormativeThread(P, *run_->norm, match)) {
    normative = match.index;
    if (item >= 0 && item < static_cast<int32_t>(run_->items.size()))
      run_->items[static_cast<size_t>(item)].normative = match.index;
    buildFromNormative(P, match.index);
    return;
  }
  if (kind == 2 && qz::Value(P.forecast.stopStation) < 1 && !route.empty() && TopologyIsDistrictBorder(route.back()))
    return;
  const std::vector<int32_t> more = ForecastRoute(P, border1, border2);
  if (more.empty()) return;
  // The first new station is often the one the train stands at; it is left out so that the route
  // does not hold it twice in a row.
  for (size_t k = 0; k < more.size(); ++k)
    if (!(k == 0 && !route.empty() && route.back() == more[0])) route.push_back(more[k]);
  RebasePlannedThread(P, run_->start);
  if (!P.MarkStopAtStation(more.back())) return;
  if (P.TrainNumber() == 0 && !(P.flags_data & TF_PREDICT)) return;

  // The route from the train's place on: the stations of `more`.
  const std::vector<int32_t>& R = more;
  size_t next = 0;
  if (E.IsStationEvent()) {
    // The dwell still due at the station.
    time_t firstThere = E.Moment;
    for (int32_t i = 0; i < P.UsedEvents(); ++i)
      if (P.ArrayBody[i].ESR == E.ESR && P.ArrayBody[i].IsStationEvent()) {
        firstThere = P.ArrayBody[i].Moment;
        break;
      }
    // The time already stood is deducted from the planned stop. With a stop of 600 s, arrival at
    // 1000 and the last event at 1240, 360 s are due and the start falls at 1600.
    const int32_t due = StopDuration(E.ESR, P, route) - static_cast<int32_t>(E.Moment - firstThere);
    // A train that passed through with nothing due needs no start, and the next leg then counts
    // from E itself.
    if (!(E.Cat == ha_THROUGH && due <= 0)) {
      HemEvent s = E;
      s.Cat = ha_START;
      s.Ops = 0;
      s.Moment = E.Moment + std::max(0, due);
      // On a fact event the field holds the minutes lost, not a reason.
      ForecastSetEventReason(s, 0);
      appendParentEvent(s);
    }
    next = 1;  // R[0] is the current station
  } else {
    const int32_t R0 = R[0];
    const int32_t planned = StopDuration(R0, P, route);
    HemEvent first{};
    first.ESR = R0;
    // The last station of the route is a stop even without planned dwell, because the chain ends
    // there.
    first.Cat = (R.size() >= 2 && planned == 0) ? ha_THROUGH : ha_STOP;
    ForecastSetEventReason(first, first.Cat == ha_STOP && planned != 0 ? 2 : 0);
    int32_t add = 0;
    // The acceleration from the station before when the train started
    // there.
    for (int32_t i = lastSignificant - 1; i >= 0; --i)
      if (P.ArrayBody[i].IsStationEvent()) {
        if (P.ArrayBody[i].Cat != ha_THROUGH) add = ForecastRunTime(kind, kAccelerationPart, P.ArrayBody[i].ESR, R0);
        break;
      }
    first.Moment = E.Moment + ForecastRemainingRunTime(E, P, first.Cat, 0, this) + add;
    appendParentEvent(first);
    if (first.Cat == ha_STOP && planned != 0 && R.size() >= 2) {
      HemEvent s = first;
      s.Cat = ha_START;
      ForecastSetEventReason(s, 2);
      appendParentEventAfter(s, planned);
    }
    next = 1;
  }
  for (size_t k = next; k < R.size(); ++k) {
    const HemEvent L = parentEvents.empty() ? E : parentEvents.back();
    const int32_t Rk = R[k];
    // Acceleration is added only when the train starts from a stand; after a pass the plain
    // running time holds.
    const int32_t acc = L.Cat == ha_START ? ForecastRunTime(kind, kAccelerationPart, L.ESR, Rk) : 0;
    int32_t run = acc + ForecastRunTime(kind, kRunPart, L.ESR, Rk);
    if (ownWarningFound) {
      const int32_t v = qz::Value(ownWarning.Vpas);
      if (v > 0) {
        // The limit is applied to the whole leg: 10000 m at 40 km/h is 900 s, and with 60 s of
        // acceleration 960 s. That replaces a normal 600 + 60 s, while a milder limit changes
        // nothing.
        const int32_t limited = static_cast<int32_t>(int64_t(StationDistance(L.ESR, Rk)) * 36 / (10 * int64_t(v))) + acc;
        run = std::max(run, limited);
      }
    }
    const bool lastStation = k + 1 == R.size();
    // The last station gets a stop with no reason and no start after it.
    const int32_t planned = lastStation ? 0 : StopDuration(Rk, P, route);
    HemEvent e{};
    e.ESR = Rk;
    if (!lastStation && planned != 0) {
      e.Cat = ha_STOP;
      ForecastSetEventReason(e, 2);
      appendParentEventAfter(e, run + ForecastRunTime(kind, kDecelerationPart, L.ESR, Rk));
      HemEvent s = e;
      s.Cat = ha_START;
      // The dwell counts from the stop just appended, so these two calls must stay in this order.
      appendParentEventAfter(s, planned);
    } else if (!lastStation) {
      e.Cat = ha_THROUGH;
      appendParentEventAfter(e, run);
    } else {
      e.Cat = ha_STOP;
      appendParentEventAfter(e, run + ForecastRunTime(kind, kDecelerationPart, L.ESR, Rk));
    }
  }
}

void TForecast::buildFromNormative(HemThread& P, int32_t n) {
  const int32_t last = ForecastLastEvent(P, false);
  if (last < 0) return;
  const HemEvent E = P.ArrayBody[last];
  RebasePlannedThread(P, run_->start);
  HemThread* N = run_->norm->At(n);
  const std::span<HemEvent> ne = run_->norm->Events(n);
  const int32_t pos = FindNormativePosition(P, *N);
  // When the train's place is not in the norm, a train on a span is only brought to the station
  // ahead and stopped there; one at a station gets no events.
  if (pos < 0) {
    if (E.IsStationEvent() || E.Cat == 0) return;
    HemEvent s{};
    s.Cat = ha_STOP;
    // If E.ESR is the last station on the route the train has just left it, so it heads for the
    // other end, Park.
    s.ESR = (!route.empty() && E.ESR == route.back()) ? E.Park : E.ESR;
    s.Moment = E.Moment + ForecastRemainingRunTime(E, P, ha_STOP, 0, this);
    appendParentEvent(s);
    return;
  }
  const int32_t count = static_cast<int32_t>(ne.size());
  if (pos + 1 >= count && E.IsStationEvent()) return;
  const int32_t dest = qz::Value(P.forecast.stopStation);
  // The route is extended from the norm, up to the destination if one is set, before any event is
  // appended, because appendParentEvent checks against it.
  for (int32_t k = pos; k < count; ++k) {
    if (!ne[static_cast<size_t>(k)].IsStationEvent()) continue;
    if (route.empty() || route.back() != ne[static_cast<size_t>(k)].ESR) route.push_back(ne[static_cast<size_t>(k)].ESR);
    if (dest > 0 && ne[static_cast<size_t>(k)].ESR == dest) break;
  }
  const int32_t lastStation = route.empty() ? 0 : route.back();
  int32_t carried = 0;
  const HemEvent& Np = ne[static_cast<size_t>(pos)];
  if (E.IsStationEvent() && E.Cat == Np.Cat) {
    // The train does at the station what the norm does: nothing to add.
  } else if (E.IsStationEvent()) {
    time_t trainFirst = E.Moment;
    for (int32_t i = last - 1; i >= 0 && P.ArrayBody[i].IsStationEvent() && P.ArrayBody[i].ESR == E.ESR; --i)
      trainFirst = P.ArrayBody[i].Moment;
    time_t normFirst = Np.Moment;
    for (int32_t i = pos - 1; i >= 0 && ne[static_cast<size_t>(i)].ESR == Np.ESR; --i) normFirst = ne[static_cast<size_t>(i)].Moment;
    const int64_t spent = E.Moment - trainFirst;
    const int64_t normDwell = Np.Moment - normFirst;
    HemEvent f = Np;
    // The norm passes here but this train has stood, so its next event must be a start.
    if (f.Cat == ha_THROUGH) f.Cat = ha_START;
    ForecastSetEventReason(f, (Np.Cat == ha_START || Np.Cat == ha_THROUGH) ? 1 : 0);
    // Only the rest of the norm's dwell is waited out: with 300 s in the norm and 120 s already
    // spent, the event comes 180 s after E. A longer stand than the norm's adds nothing.
    f.Moment = E.Moment + std::max<int64_t>(0, normDwell - spent);
    f.Ops = 0;
    appendParentEvent(f);
    if (Np.Cat == ha_THROUGH && pos > 0)
      carried = ForecastRunTime(kind, kAccelerationPart, ne[static_cast<size_t>(pos - 1)].ESR, Np.ESR);
  } else {
    // The norm's time for this leg is passed on as the given time. A G of 0, as at the norm's
    // first event, makes ForecastRemainingRunTime work from the running times instead.
    const int32_t G = pos > 0 ? static_cast<int32_t>(Np.Moment - ne[static_cast<size_t>(pos - 1)].Moment) : 0;
    HemEvent f = Np;
    f.Ops = 0;
    f.Moment = E.Moment + ForecastRemainingRunTime(E, P, Np.Cat, G, this);
    appendParentEvent(f);
  }
  if (!parentEvents.empty() && parentEvents.back().ESR == lastStation && lastStation != 0) return;
  for (int32_t k = pos + 1; k < count; ++k) {
    const HemEvent& nk = ne[static_cast<size_t>(k)];
    int64_t delta = nk.Moment - ne[static_cast<size_t>(k - 1)].Moment;
    // A step back in time means the norm crosses midnight: from 86100 to 300 is -85800, which
    // becomes 600 s.
    if (delta < 0) delta += 86400;
    // The extra start time goes into the first gap only; the later events shift along with it
    // because each is chained to the one before.
    delta += carried;
    carried = 0;
    HemEvent e = nk;
    e.Ops = 0;
    ForecastSetEventReason(e, (nk.Cat == ha_STOP || nk.Cat == ha_START) ? 1 : 0);
    // Nothing was appended when the train's last event equals the norm's, so the first gap counts
    // from that event.
    if (parentEvents.empty()) {
      e.Moment = E.Moment + delta;
      appendParentEvent(e);
    } else {
      appendParentEventAfter(e, static_cast<int32_t>(delta));
    }
    // The chain ends with the first event at the last station, so a departure the norm has there
    // is not copied.
    if (nk.ESR == lastStation) break;
  }
}
