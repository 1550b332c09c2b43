/*
 * Measures how long a bound thread stood and ran and how far it went within a period, keeps the
 * shared indicators in step, and carries open threads forward by the minute. HemMeasureSums only
 * computes; HemComputeSums stores the result in the thread and passes the difference to the
 * indicators, so a thread's stored sums must match what the indicators already hold for it.
 * HemRecalcAllSums therefore resets both sides together. ContinueThreads measures a thread again
 * after moving its last event.
 */
#include "Hem/HemSums.h"

#include <algorithm>

#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/VectThread.h"
#include "Hem/HemEvents.h"
#include "Hem/HemExport.h"
#include "Hem/HemRunTimes.h"
#include "wl/window.h"

namespace {

bool InPeriod(const HemEvent& e, time_t start, time_t end) { return e.Moment >= start && e.Moment <= end; }

// The next station event after `from`, -1 when none.
int32_t NextStationEvent(const HemThread& t, int32_t from) {
  for (int32_t k = from + 1; k < t.fact; ++k)
    if (t.ArrayBody[k].IsStationEvent()) return k;
  return -1;
}

}  // namespace

// Returns the first event from index on that lies in the dispatcher's area, or -1. With no area
// set, the index itself qualifies. A span event counts when both its stations are in the area, or
// when either is the area's first or last station.
int32_t HemFirstEventInArea(const HemThread& t, int32_t index, const THemGlobal& g) {
  if (index < 0 || index >= t.fact) return -1;
  const std::vector<int32_t>& area = g.DispatcherArea();
  if (area.empty()) return index;
  auto in = [&](int32_t code) { return std::find(area.begin(), area.end(), code) != area.end(); };
  auto touchesEnd = [&](int32_t code) { return code == area.front() || code == area.back(); };
  for (int32_t i = index; i < t.fact; ++i) {
    const HemEvent& e = t.ArrayBody[i];
    if (e.IsStationEvent() ? in(e.ESR)
                           : (in(e.ESR) && in(e.Park)) || touchesEnd(e.ESR) || touchesEnd(e.Park))
      return i;
  }
  return -1;
}

HemSums HemMeasureSums(const HemThread& t, time_t start, time_t end, const THemGlobal& g) {
  HemSums sums;
  if (!t.IsUnitBound() || t.fact == 0 || !t.ArrayBody) return sums;
  int64_t stop = 0, move = 0, distance = 0;
  const HemEvent* e = t.ArrayBody;
  int32_t i = HemFirstEventInArea(t, 0, g);
  while (i >= 0 && i < t.fact) {
    // A segment that begins on a span runs to the next station.
    if (!e[i].IsStationEvent() && t.fact >= 2 && InPeriod(e[i], start, end)) {
      const int32_t k = NextStationEvent(t, i);
      if (k >= 0 && g.SpanInArea(e[i].Park, e[i].ESR)) {
        move += e[k].Moment - e[i].Moment;
        // Waynum is taken as the distance from station ESR. On a haul of 9000 with Waynum 2500,
        // the run left is 2500 if the next station is ESR and 6500 if it is the other one.
        distance += e[k].ESR == e[i].ESR ? e[i].Waynum : int64_t(HemStationDistance(e[i].ESR, e[k].ESR)) - e[i].Waynum;
      }
    }
    // Station to station: stays and runs inside the area.
    int32_t j = e[i].IsStationEvent() ? i : NextStationEvent(t, i);
    int32_t walked = i;
    while (j >= 0 && j < t.fact - 1) {
      const int32_t k = NextStationEvent(t, j);
      if (k < 0) break;
      // Only the moment a leg begins is tested, so a leg begun in the period counts in full even
      // if it ends later.
      if (InPeriod(e[j], start, end)) {
        if (e[k].ESR == e[j].ESR) {
          if (!g.RowInArea(e[j].ESR, 0)) break;
          stop += e[k].Moment - e[j].Moment;
        } else {
          if (!g.SpanInArea(e[j].ESR, e[k].ESR)) break;
          move += e[k].Moment - e[j].Moment;
          distance += HemStationDistance(e[j].ESR, e[k].ESR);
        }
      }
      walked = j = k;
    }
    if (j > walked) walked = j;
    // The search resumes past the last station reached and at least one event further on, so the
    // loop ends.
    i = HemFirstEventInArea(t, std::max(walked, i) + 1, g);
  }
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  sums.stop = clamp(stop);
  sums.move = clamp(move);
  sums.length = clamp(distance);
  return sums;
}

void HemComputeSums(HemThread& t, time_t start, time_t end, THemGlobal& g) {
  if (!t.IsUnitBound() || t.fact == 0 || !t.ArrayBody || (t.flags_data & (TF_PREDICT | 0x80000000u))) return;
  const HemSums sums = HemMeasureSums(t, start, end, g);
  const int32_t s = sums.stop, m = sums.move, l = sums.length;
  // Only the change is added: a stop sum that was 300 and is now 420 adds 120. The old sums must
  // be read here, before they are overwritten below.
  g.categories.indicators.Add(t.TrainNumber(), s - t.sum_T_stop, m - t.sum_T_move, l - t.sum_L);
  t.sum_T_stop = s;
  t.sum_T_move = m;
  t.sum_L = l;
  t.flags_data |= TF_CALCED;
}

void HemComputeSumsOfShift(HemThread& t, time_t now, THemGlobal& g) {
  const time_t start = HemShiftStart(now);
  HemComputeSums(t, start, start + 12 * 3600, g);
}

void HemRecalcAllSums(THemGlobal& g, time_t now) {
  g.categories.indicators.Reset();
  Vect_thread& v = g.vReal;
  for (int32_t i = 0; i < v.Count(); ++i) {
    HemThread* t = v.At(i);
    if (t->flags_data & TF_PREDICT) continue;
    t->flags_data |= TF_CALCED;
    // Zeroed to match the reset indicators; a kept 300 measured again as 300 would add nothing to
    // the empty totals.
    t->sum_T_stop = t->sum_T_move = t->sum_L = 0;
    HemComputeSumsOfShift(*t, now, g);
  }
  HemNotifySumsRecomputed(g);
}

void THemGlobal::RefreshAccounting(time_t now) {
  for (int32_t i = 0; i < vReal.Count(); ++i) {
    HemThread& t = *vReal.At(i);
    if (t.IsUnitBound() && !HemIsAccountable(t, *this)) t.flags_data &= ~uint32_t(TF_NEED_ACCMARK);
  }
  HemRecalcAllSums(*this, now);
}

void HemNotifySumsRecomputed(const THemGlobal& g) {
  if (g.layoutWindow && g.layoutWindow->IsWindow()) g.layoutWindow->PostMessage(kHemSumsRecomputed);
}

int32_t THemGlobal::ContinueThreads(time_t now, const std::function<bool(int32_t)>& tracked, bool simulating) {
  constexpr time_t kCloseAfter = 3 * 24 * 3600;
  const time_t m = now - now % 60;
  // At most one pass a minute: 36059 is cut to 36000, and another call before 36060 returns at
  // once, without the exports either.
  if (continuedMinute != 0 && m - continuedMinute < 60) return 0;
  continuedMinute = m;
  int32_t moved = 0;
  for (int32_t i = 0; i < vReal.Count(); ++i) {
    HemThread& t = *vReal.At(i);
    if ((t.flags_data & (TF_PREDICT | TF_FREEZED)) || t.PeDBA == 0) continue;
    int32_t k = t.fact - 1;
    while (k >= 0 && HemIsInfo(t.ArrayBody[k])) --k;
    // The event before this one is needed for the age test below.
    if (k < 1) continue;
    HemEvent& e = t.ArrayBody[k];
    const bool open = (e.Ops & TE_TEMP) && (e.Cat == ha_DISFORM || e.Cat == ha_SPANSTOP_END || e.Cat == ha_STAT_ON ||
                                            e.Cat == ha_WARN_OFF || e.Cat == ha_USED2EMPTY);
    if ((e.Cat != ha_MOVE && !open) || e.Moment >= m) continue;
    // A span event's Park is the haul's other station.
    const bool observed = simulating || (tracked && (tracked(e.ESR) || (!e.IsStationEvent() && e.Park > 0 && tracked(e.Park))));
    if (!observed) continue;
    // When the event before the open end is over three days old, TE_TEMP is dropped and the moment
    // stays, instead of moving on to m.
    if (m - t.ArrayBody[k - 1].Moment > kCloseAfter && t.IsUnitBound()) {
      e.Ops &= ~int32_t(TE_TEMP);
    } else {
      e.Moment = m;
      HemComputeDeviations(t, *this);
      HemRefreshThread(t);
      HemComputeSumsOfShift(t, now, *this);
    }
    ++moved;
  }
  // The minute's messages to the dispatch centre.
  for (int32_t i = 0; i < vReal.Count(); ++i) {
    HemExportThread(*vReal.At(i), nullptr);
    HemExportItems(*vReal.At(i), -1);
  }
  return moved;
}
