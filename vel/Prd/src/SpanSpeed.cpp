/*
 * Estimates how long a train runs between two events of a span, including time lost to speed
 * warnings. SpanSpeedTable holds an entry per span and track; an entry holds time slices, and a
 * slice holds intervals of the axis with a limit per kind of train. ApplyWarning cuts slices and
 * intervals so that a limit covers just its own time and stretch. RunningTime then places both
 * events on the axis, finds the entry and adds the delay of its worst slice to the normal time.
 * Warnings must therefore be applied before running times are asked for.
 */
#include "Prd/SpanSpeed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <utility>

#include "Dspr/SpanTable.h"
#include "Hem/HemRunTimes.h"
#include "Se/StationIdentity.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"

namespace {

constexpr float kDefaultLimit = 25 * kKmhToMs;
constexpr float kSpeedEpsilon = 0.01f;

// Pairs of station and coordinate, searched in order; each station is entered once, and the lock
// guards both search and insertion.
struct CoordinateCache {
  std::mutex lock;
  std::vector<std::pair<int32_t, int32_t>> entries;
};
constinit const GameSlot<CoordinateCache> kCoordinateCacheSlot("station coordinates");
constinit const GameSlot<SpanSpeedTable> kSpanSpeedSlot("span speed table");

int KindOrFreight(int kind) { return kind >= 0 && kind < kSpeedKinds ? kind : 0; }

// A limit of 0.01 or less counts as absent, which also keeps such values out of the divisions by
// speed.
bool NoLimit(float v) { return std::isnan(v) || v <= kSpeedEpsilon; }

int32_t Truncate(double v) {
  // Written as a negated comparison so that a NaN also gives 0, as a negative value does.
  if (!(v > 0)) return 0;
  return v >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

// The length two ranges share, with touching ranges giving 0: 0 to 100 and 60 to 200 share 40,
// while 0 to 100 and 100 to 200 share nothing. The arguments must be ordered within each pair.
int32_t Overlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  const int64_t o = int64_t{std::min(a1, b1)} - std::max(a0, b0);
  return o > 0 ? static_cast<int32_t>(std::min<int64_t>(o, std::numeric_limits<int32_t>::max())) : 0;
}

SpeedInterval Merged(const SpeedInterval& i, const SpeedInterval& w) {
  SpeedInterval m = i;
  // The lower limit wins where both are numbers. A kind for which the warning sets no speed keeps
  // the limit it had.
  for (int k = 0; k < kSpeedKinds; ++k)
    if (!std::isnan(i.limit[k]) && !std::isnan(w.limit[k])) m.limit[k] = std::min(i.limit[k], w.limit[k]);
  return m;
}

SpeedInterval Cut(SpeedInterval i, int32_t x0, int32_t x1) {
  i.x0 = x0;
  i.x1 = x1;
  return i;
}

bool StationEvent(const HemEvent& e) { return HemEvent::IsStationKind(e.Cat); }
bool SpanEvent(const HemEvent& e) { return e.Cat != 0 && !StationEvent(e); }

// The direction code of a movement between two neighbouring stations: 1
// towards the higher axis coordinate, 2 towards the lower.
int32_t MovementDirection(int32_t from, int32_t to) { return StationCoordinate(from) <= StationCoordinate(to) ? 1 : 2; }

}  // namespace

// The lock is held during the lookup of a new station. The mutex is not recursive, so
// StationKilometre must not call back into this function.
int32_t StationCoordinate(int32_t station) {
  CoordinateCache& cache = *kCoordinateCacheSlot;
  std::lock_guard hold(cache.lock);
  for (const auto& [key, coordinate] : cache.entries)
    if (key == station) return coordinate;
  const int32_t coordinate = StationKilometre(station);
  cache.entries.emplace_back(station, coordinate);
  return coordinate;
}

int32_t StationDistance(int32_t a, int32_t b) {
  const int64_t d = std::llabs(int64_t{StationCoordinate(a)} - StationCoordinate(b));
  return static_cast<int32_t>(std::min<int64_t>(d, std::numeric_limits<int32_t>::max()));
}

// Takes the times for one direction of travel, so from and to are not interchangeable. Kind 0 uses
// the freight norms and the other valid kinds the passenger ones; a kind out of range is treated
// as 0.
SpanDynamics SpanDynamics::Make(int32_t from, int32_t to, int kind) {
  const int norms = KindOrFreight(kind) == 0 ? kRunTimeFreight : kRunTimePassenger;
  const auto norm = [&](int parts) {
    const int32_t v = ForecastPvhCheck(norms | parts, from, to);
    // A missing norm becomes 60 seconds, which also keeps the division for the speed away from
    // zero.
    return v > 0 ? v : 60;
  };
  SpanDynamics d;
  d.runTime = norm(kRunTimeRunning | kRunTimeAddition);
  d.stopTime = norm(kRunTimeDeceleration);
  d.startTime = norm(kRunTimeAcceleration);
  d.speed = static_cast<float>(StationDistance(from, to)) / static_cast<float>(d.runTime);
  return d;
}

// The share of the full braking time that matches the drop in speed: from 20 to 10 with a span
// speed of 20 and a stop time of 60 costs 30 seconds. No drop, or a span without speed, costs
// nothing.
int32_t BrakingPenalty(float vIn, float vE, const SpanDynamics& d) {
  if (!(vE + kSpeedEpsilon < vIn) || !(d.speed > kSpeedEpsilon)) return 0;
  return Truncate((vIn - vE) / d.speed * d.stopTime);
}

// The counterpart of BrakingPenalty for a rise in speed, scaled by the start time.
int32_t AccelerationPenalty(float vIn, float vE, const SpanDynamics& d) {
  if (!(vIn + kSpeedEpsilon < vE) || !(d.speed > kSpeedEpsilon)) return 0;
  return Truncate((vE - vIn) / d.speed * d.startTime);
}

float SpeedInterval::Limit(int kind) const { return kind >= 0 && kind < kSpeedKinds ? limit[kind] : kDefaultLimit; }

// Adds the cost of changing from vIn to the speed allowed here and the cost of covering the
// interval at that speed instead of vN. dynamics must point to an array with one element per kind.
int32_t SpeedInterval::Delay(float vIn, float vN, int kind, const SpanDynamics* dynamics, int32_t from,
                             int32_t to) const {
  // A limit that is missing, 0 or not a number holds nothing back: the
  // warning gave no speed for the kind.
  const float limitOfKind = Limit(kind);
  // The allowed speed never exceeds vN, so a limit above the train's own speed has no effect.
  const float vE = NoLimit(limitOfKind) ? vN : std::min(limitOfKind, vN);
  const SpanDynamics& d = dynamics[KindOrFreight(kind)];
  int64_t delay = vIn > vE ? BrakingPenalty(vIn, vE, d) : AccelerationPenalty(vIn, vE, d);
  // The part of the interval the movement runs over.
  const int32_t length = Overlap(x0, x1, std::min(from, to), std::max(from, to));
  if (vE + kSpeedEpsilon < vN && vE > kSpeedEpsilon)
    delay += Truncate(double(length) * (vN - vE) / (double(vE) * vN));
  return static_cast<int32_t>(std::min<int64_t>(delay, std::numeric_limits<int32_t>::max()));
}

// Lays w over the intervals from index start on. The first interval it overlaps is cut at the ends
// of w, the shared part takes the lower limits, and what sticks out of w goes on to the later
// intervals. For an interval 0 to 100 and w 40 to 60 the result is 40 to 60 merged, with 0 to 40
// and 60 to 100 unchanged.
void SpeedSlice::Restrict(const SpeedInterval& w, size_t start) {
  // An empty restriction restricts nothing (and ends every piece of the
  // walk: each continuation is a strictly shorter piece of `w`).
  if (w.x1 <= w.x0) return;
  size_t at = start;
  while (at < intervals.size() && Overlap(intervals[at].x0, intervals[at].x1, w.x0, w.x1) == 0) ++at;
  if (at >= intervals.size()) {
    // A part that meets no interval becomes an interval of its own.
    intervals.push_back(w);
    return;
  }
  // Copies, not references: the branches below overwrite intervals[at] and append to the vector,
  // which may move its elements.
  const SpeedInterval i = intervals[at];
  const SpeedInterval m = Merged(i, w);
  const auto piece = [&](int32_t x0, int32_t x1) { return Cut(w, x0, x1); };
  if (i.x0 == w.x0) {
    if (i.x1 == w.x1) {
      intervals[at] = m;
    } else if (i.x1 < w.x1) {
      intervals[at] = m;
      // The search may go on at at + 1, since the intervals before at were already found not to
      // overlap w.
      Restrict(piece(i.x1, w.x1), at + 1);
    } else {
      intervals[at] = Cut(i, w.x1, i.x1);
      intervals.push_back(Cut(m, w.x0, w.x1));
    }
  } else if (i.x0 > w.x0) {
    if (i.x1 == w.x1) {
      intervals[at] = m;
      Restrict(piece(w.x0, i.x0), at + 1);
    } else if (i.x1 > w.x1) {
      intervals[at] = Cut(m, i.x0, w.x1);
      Restrict(piece(w.x0, i.x0), at + 1);
      intervals.push_back(Cut(i, w.x1, i.x1));
    } else {
      intervals[at] = m;
      Restrict(piece(w.x0, i.x0), at + 1);
      Restrict(piece(i.x1, w.x1), at + 1);
    }
  } else {
    if (i.x1 == w.x1) {
      intervals[at] = Cut(m, w.x0, w.x1);
      intervals.push_back(Cut(i, i.x0, w.x0));
    } else if (i.x1 > w.x1) {
      intervals[at] = Cut(m, w.x0, w.x1);
      intervals.push_back(Cut(i, i.x0, w.x0));
      intervals.push_back(Cut(i, w.x1, i.x1));
    } else {
      intervals[at] = Cut(m, w.x0, i.x1);
      // The part of the old interval before w keeps its old limits. With the interval 0 to 100 and
      // w 50 to 150, this adds 0 to 50 and the next line carries 100 to 150 on.
      intervals.push_back(Cut(i, i.x0, w.x0));
      Restrict(piece(i.x1, w.x1), at + 1);
    }
  }
}

int32_t SpeedSlice::RestrictionDelay(int32_t from, int32_t to, float vN, int kind,
                                     const SpanDynamics* dynamics) const {
  // The intervals in the order the train meets them.
  std::vector<const SpeedInterval*> order;
  for (const SpeedInterval& i : intervals) order.push_back(&i);
  // Pointers are sorted because the cutting in Restrict appends pieces out of order and this
  // method must leave the intervals as they are.
  std::sort(order.begin(), order.end(), [](const SpeedInterval* a, const SpeedInterval* b) { return a->x0 < b->x0; });
  if (from > to) std::reverse(order.begin(), order.end());
  int64_t delay = 0;
  float vIn = vN;
  for (const SpeedInterval* i : order) {
    if (Overlap(i->x0, i->x1, std::min(from, to), std::max(from, to)) == 0) continue;
    delay += i->Delay(vIn, vN, kind, dynamics, from, to);
    const float l = i->Limit(kind);
    // The speed leaving one interval is the speed entering the next. With limits 20, 10, 20 and vN
    // 20, braking is charged at the second interval and acceleration at the third.
    vIn = NoLimit(l) ? vN : std::min(l, vN);
  }
  return static_cast<int32_t>(std::min<int64_t>(delay, std::numeric_limits<int32_t>::max()));
}

SpanSpeedEntry::SpanSpeedEntry(int32_t x, int32_t y, int32_t track_, int32_t start) : stationA(x), stationB(y), track(track_) {
  for (int k = 0; k < kSpeedKinds; ++k) {
    forward[k] = SpanDynamics::Make(x, y, k);
    backward[k] = SpanDynamics::Make(y, x, k);
  }
  const int32_t cx = StationCoordinate(x), cy = StationCoordinate(y);
  // Turns the entry so that stationA has the lower coordinate. The dynamics are swapped with the
  // stations, so forward always belongs to the run from stationA to stationB.
  if (cx > cy) {
    std::swap(stationA, stationB);
    std::swap(forward, backward);
  }
  xMin = std::min(cx, cy);
  xMax = std::max(cx, cy);
  SpeedSlice slice;
  slice.t0 = start;
  slice.t1 = static_cast<int32_t>(std::min<int64_t>(int64_t{start} + kForecastHorizon, std::numeric_limits<int32_t>::max()));
  SpeedInterval whole;
  whole.x0 = xMin;
  whole.x1 = xMax;
  // The starting limit is the faster of the two directions, so an entry without warnings delays
  // neither.
  for (int k = 0; k < kSpeedKinds; ++k) whole.limit[k] = std::max(forward[k].speed, backward[k].speed);
  slice.intervals.push_back(whole);
  slices.push_back(std::move(slice));
}

// Returns false when the warning belongs to another span or track or misses the span, and true
// once it has been handled, even if its time range turns out empty. The record's distances may be
// filled in on the way.
bool SpanSpeedEntry::ApplyWarning(WarningRecord& r, int32_t start) {
  const int32_t ra = r.EsrOne, rb = r.EsrTwo, way = r.Way;
  if (!((ra == stationA && rb == stationB) || (ra == stationB && rb == stationA))) return false;
  // Way 0 fits any track.
  if (way != 0 && way != track) return false;
  const int32_t cA = StationCoordinate(ra), cB = StationCoordinate(rb);
  const int32_t lo = std::min(cA, cB), hi = std::max(cA, cB);
  int32_t from = r.DistanceFrom, to = r.DistanceTo;
  // A distance of 0 means not given and is replaced by the coordinate of the matching station;
  // with both missing the warning covers the whole span.
  if (from == 0) from = cA;
  if (to == 0) to = cB;
  r.DistanceFrom = from;
  r.DistanceTo = to;
  int32_t w0 = std::min(from, to), w1 = std::max(from, to);
  if (w0 < lo) w0 = lo;
  if (w1 > hi) w1 = hi;
  SpeedInterval w;
  w.x0 = w0;
  // A warning at a single point gets a length of 1, since an empty interval would be ignored: 5000
  // to 5000 becomes 5000 to 5001.
  w.x1 = w1 == w0 ? w0 + 1 : w1;
  // A speed of 0 (or less) is no limit of this warning for the kind.
  const auto limit = [](int32_t kmh) {
    return kmh > 0 ? static_cast<float>(kmh) * kKmhToMs : std::numeric_limits<float>::quiet_NaN();
  };
  // The order of the limits is the order of the kinds; kinds 1 and 3 share the same speed.
  w.limit[0] = limit(r.Vgr);
  w.limit[1] = limit(r.Vpas);
  w.limit[2] = limit(r.Vels);
  w.limit[3] = limit(r.Vpas);
  if (Overlap(w.x0, w.x1, xMin, xMax) == 0) return false;
  w.x0 = std::max(w.x0, xMin);
  w.x1 = std::min(w.x1, xMax);
  const int32_t horizon =
      static_cast<int32_t>(std::min<int64_t>(int64_t{start} + kForecastHorizon, std::numeric_limits<int32_t>::max()));
  // The time is clipped to the forecast period. The first slice starts at the same start, so the
  // range cannot begin before the slices do.
  const int32_t a = std::max(qz::Value(r.TimeStart), start), b = std::min(qz::Value(r.TimeEnd), horizon);
  RestrictTime(w, 0, a, b);
  std::stable_sort(slices.begin(), slices.end(), [](const SpeedSlice& p, const SpeedSlice& q) { return p.t0 < q.t0; });
  return true;
}

// Lays w over the slices for the time a to b and splits those that reach beyond it. A slice 0 to
// 1000 with the range 200 to 500 becomes 0 to 200 and 500 to 1000 as before, and 200 to 500 with w
// applied. The slices must be sorted by t0 and have no gaps on entry.
void SpanSpeedEntry::RestrictTime(const SpeedInterval& w, size_t start, int32_t a, int32_t b) {
  // Each continuation starts later than the range it came from, so the walk
  // ends.
  if (b <= a) return;
  size_t at = start;
  while (at < slices.size() && Overlap(slices[at].t0, slices[at].t1, a, b) == 0) ++at;
  if (at >= slices.size()) return;
  const int32_t e = slices[at].t0, f = slices[at].t1;
  if (e < a) {
    // The old intervals are saved so that the time after b can be given them back unrestricted.
    const std::vector<SpeedInterval> before = slices[at].intervals;
    SpeedSlice q = slices[at];
    slices[at].t1 = a;
    q.t0 = a;
    q.t1 = std::min(f, b);
    q.Restrict(w, 0);
    slices.push_back(std::move(q));
    if (f < b) {
      // The next slice begins at f, so the rest of the range meets it at its very start and falls
      // into the branch where both starts are equal.
      RestrictTime(w, at + 1, f, b);
    } else if (f > b) {
      SpeedSlice rest;
      rest.t0 = b;
      rest.t1 = f;
      rest.intervals = before;
      slices.push_back(std::move(rest));
    }
  } else if (e == a) {
    if (f <= b) {
      slices[at].Restrict(w, 0);
      if (f < b) RestrictTime(w, at + 1, f, b);
    } else {
      SpeedSlice q = slices[at];
      slices[at].t0 = b;
      q.t0 = a;
      q.t1 = b;
      q.Restrict(w, 0);
      slices.push_back(std::move(q));
    }
  } else {
    LogError(" список предупреждений не упорядочен");
  }
  std::stable_sort(slices.begin(), slices.end(), [](const SpeedSlice& p, const SpeedSlice& q) { return p.t0 < q.t0; });
}

// With a fixed time the speed follows from the span's length and that time, otherwise from the
// norms for the direction that starts at from.
float SpanSpeedEntry::AverageSpeed(int32_t from, int kind, int32_t fixed) const {
  if (fixed > 0) return static_cast<float>((int64_t{xMax} - xMin) / fixed);
  const int k = KindOrFreight(kind);
  return from == stationA ? forward[k].speed : backward[k].speed;
}

// Takes the largest delay among the slices the run passes through, not their sum. A slice sharing
// 60 seconds or less with the run is left out.
int32_t SpanSpeedEntry::RestrictionDelay(int32_t from, int32_t to, float vN, int kind, int32_t t1, int32_t t2) const {
  int32_t most = 0;
  for (const SpeedSlice& s : slices) {
    if (Overlap(s.t0, s.t1, std::min(t1, t2), std::max(t1, t2)) <= 60) continue;
    // Coordinates that grow mean a run from stationA to stationB, which is what forward describes.
    most = std::max(most, s.RestrictionDelay(from, to, vN, kind, from <= to ? forward : backward));
  }
  return most;
}

void SpanSpeedTable::ApplyWarning(WarningRecord& record) {
  for (SpanSpeedEntry& e : entries_)
    if (e.ApplyWarning(record, start_)) return;
  const int32_t a = record.EsrOne, b = record.EsrTwo;
  const int n = CountSpanRecords(a, b);
  if (n <= 0) return;
  // A span gets its entries on the first warning for it, one for each track numbered from 1. Spans
  // without warnings have none, and RunningTime handles them by the norms.
  for (int track = 1; track <= n; ++track) entries_.emplace_back(a, b, track, start_);
  for (size_t i = entries_.size() - static_cast<size_t>(n); i < entries_.size(); ++i)
    entries_[i].ApplyWarning(record, start_);
}

bool SpanSpeedTable::LocateMovement(const HemEvent& e1, const HemEvent& e2, int32_t& stationA, int32_t& stationB,
                                    int32_t& fromCoordinate, int32_t& toCoordinate, int32_t& track) const {
  // The span's two stations from both events; an event on a span names both
  // ends, one at a station one of them.
  int32_t ends[2] = {0, 0};
  // Collects the different stations in ends. Station 0 or a third station makes it fail, since the
  // events then do not describe one span.
  const auto add = [&](int32_t station) {
    if (station == 0 || station == ends[0] || station == ends[1]) return station != 0;
    if (ends[0] == 0) return ends[0] = station, true;
    if (ends[1] == 0) return ends[1] = station, true;
    return false;
  };
  for (const HemEvent* e : {&e1, &e2}) {
    if (!add(e->ESR)) return false;
    if (SpanEvent(*e) && !add(e->Park)) return false;
  }
  if (ends[1] == 0) return false;
  // An event's place on the axis: its station, or its distance from its
  // station towards the span's other end.
  const auto place = [&](const HemEvent& e) {
    const int64_t c = StationCoordinate(e.ESR);
    if (!SpanEvent(e)) return c;
    const int64_t other = StationCoordinate(e.Park);
    // For an event on a span Waynum is the distance from its station; it is held to the span's
    // length so that the place stays between the two ends.
    const int64_t d = std::min<int64_t>(std::llabs(int64_t{e.Waynum}), std::llabs(other - c));
    return other >= c ? c + d : c - d;
  };
  const int64_t p1 = place(e1), p2 = place(e2);
  fromCoordinate = static_cast<int32_t>(p1);
  toCoordinate = static_cast<int32_t>(p2);
  // stationA: where the movement comes from; the station of a first event at
  // a station, else the end behind the train.
  int32_t from = ends[0], to = ends[1];
  if (!SpanEvent(e1)) {
    from = e1.ESR;
  } else {
    const bool growing = p2 >= p1;
    const bool firstLower = StationCoordinate(ends[0]) <= StationCoordinate(ends[1]);
    // A train moving up the axis has the lower end behind it, one moving down the higher end; the
    // comparison picks ends[0] when that is the end behind.
    from = growing == firstLower ? ends[0] : ends[1];
  }
  to = from == ends[0] ? ends[1] : ends[0];
  stationA = from;
  stationB = to;
  if (e1.Spanway != 0) {
    track = e1.Spanway;
  } else {
    const int n = CountSpanRecords(from, to);
    // On a span with several tracks and no track given, the direction decides between 1 and 2.
    // Otherwise the track is the number of records itself, 1 or 0.
    track = n > 1 ? MovementDirection(from, to) : n;
  }
  return true;
}

// Returns seconds, or 0 when the two events do not lie on one span. A positive fixed replaces the
// normal running time, and the warnings' delay comes on top of it.
int32_t SpanSpeedTable::RunningTime(HemEvent e1, HemEvent e2, int kind, int32_t fixed) const {
  int32_t a = 0, b = 0, from = 0, to = 0, track = 0;
  if (!LocateMovement(e1, e2, a, b, from, to, track)) return 0;
  const int64_t run = std::llabs(int64_t{to} - from);
  int64_t result = 0;
  const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const SpanSpeedEntry& e) {
    return ((e.stationA == a && e.stationB == b) || (e.stationA == b && e.stationB == a)) && e.track == track;
  });
  if (entry != entries_.end()) {
    const float w = entry->AverageSpeed(a, kind, fixed);
    // Without an average speed (a span of no length) nothing is lost.
    if (w > kSpeedEpsilon) {
      // With a fixed time the normal part stays 0, because that time is added further down and
      // would otherwise count twice.
      const int64_t normal = fixed == 0 ? Truncate(double(run) / w) : 0;
      const int32_t t1 = static_cast<int32_t>(e1.Moment), t2 = static_cast<int32_t>(e2.Moment);
      result = normal + entry->RestrictionDelay(from, to, w, kind, t1, t2);
    }
  }
  if (fixed > 0) {
    if (e1.Cat == 0 || StationEvent(e1)) return static_cast<int32_t>(std::min<int64_t>(result + fixed, INT32_MAX));
    const int64_t length = StationDistance(a, b);
    // A span of no length takes the caller's whole time.
    const int64_t share = length > 0 ? int64_t{fixed} * run / length : fixed;
    return static_cast<int32_t>(std::min<int64_t>(result + share, INT32_MAX));
  }
  const SpanDynamics d = SpanDynamics::Make(a, b, kind);
  // Used when no entry supplied a time, for example on a span without warnings.
  if (result == 0 && d.speed > kSpeedEpsilon) result = Truncate(double(run) / d.speed);
  // Starting and stopping are added only when the events say so; a train passing both ends pays
  // for neither.
  if (e1.Cat == ha_START) result += d.startTime;
  if (e2.Cat == ha_STOP) result += d.stopTime;
  return static_cast<int32_t>(std::min<int64_t>(result, INT32_MAX));
}

SpanSpeedTable& ForecastSpanSpeedTable() { return *kSpanSpeedSlot; }
