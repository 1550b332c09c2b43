/*
 * Creates predicted threads in vReal, lays them over the first span of their route and keeps the
 * prediction flag of the matching normative threads in step. A new thread starts as two events at
 * one station; ApplyPredictedRoute moves the second to the next station and records the final
 * destination. CreatePredictedThread and ExtendPredicted differ in where the route comes from.
 * Threads are found again by id after calls that may change the graph.
 */
#include "Prd/PredictedThreads.h"

#include <algorithm>

#include "Dspr/SpanTable.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastServices.h"
#include "qzlib/error.h"

namespace {

std::vector<int32_t> StationRoute(int32_t from, int32_t to) {
  if (from == 0 || to == 0 || from == to) return {};
  const HemIntakeServices services = HemServices();
  if (!services.stationRoute) return {};
  return HemRouteBetween(from, to, services.stationRoute);
}

// The station events of a normative thread from event `from` on, each
// station once.
std::vector<int32_t> NormativeRoute(const HemThread& n, int32_t from) {
  std::vector<int32_t> route;
  if (!n.ArrayBody) return route;
  for (int32_t i = std::max(from, 0); i < n.UsedEvents(); ++i) {
    const HemEvent& e = n.ArrayBody[i];
    // Drops a station only when it directly repeats the previous one, as with arrival and
    // departure: A, A, B, A becomes A, B, A.
    if (e.IsStationEvent() && e.ESR != 0 && (route.empty() || route.back() != e.ESR)) route.push_back(e.ESR);
  }
  return route;
}

}  // namespace

HemThread* MatchingNormative(THemGlobal& g, const HemThread& t) {
  NormativeMatch match;
  if (!FindNormativeThread(t, g.vNorm, match)) return nullptr;
  return g.vNorm.FindById(match.thId);
}

uint16_t CreatePredictedThread(THemGlobal& g, const HemEvent& first, const std::function<bool(uint16_t)>& identify) {
  // Both events begin as copies of the same one, so they share station and moment until a route is
  // applied.
  HemEvent events[2] = {first, first};
  events[0].Park = events[1].Park = 1;
  events[0].Waynum = events[1].Waynum = 1;
  events[1].Cat = ha_STOP;
  HemThread record;
  record.Init(1, 1, events);
  record.flags_data = TF_PREDICT;
  const int32_t index = g.vReal.Add(record);
  if (index < 0) {
    LogError("predicted thread: no thread id left");
    return 0;
  }
  const uint16_t id = g.vReal.At(index)->ThId;
  // The thread must already be in the graph here, because the callback receives its id. If the
  // callback is missing or refuses, the thread is taken out again and 0 is returned.
  if (!identify || !identify(id)) {
    g.vReal.RemoveById(id);
    return 0;
  }
  HemThread* t = g.vReal.FindById(id);
  if (!t || t->UsedEvents() < 2) return 0;
  t->forecast.v213[1] = static_cast<int32_t>(first.Moment);
  std::vector<int32_t> route;
  NormativeMatch match;
  if (FindNormativeThread(*t, g.vNorm, match)) {
    if (HemThread* n = g.vNorm.FindById(match.thId)) {
      n->flags_data |= TF_PREDICT;
      HemRefreshThread(*n, TF_NEED_BUILD_IMAGE);
      // The normative train's stations from the one it meets the thread at.
      int32_t from = 0;
      // When the normative thread has no event at this station, from stays 0 and its whole route
      // is used.
      for (int32_t i = 0; n->ArrayBody && i < n->UsedEvents(); ++i)
        if (n->ArrayBody[i].ESR == first.ESR) {
          from = i;
          break;
        }
      route = NormativeRoute(*n, from);
    }
  } else {
    route = ForecastRoute(*t, 0, 0);
  }
  t = g.vReal.FindById(id);
  // With no usable route the thread stays as two events at its station, and its id is still
  // returned.
  if (t && route.size() >= 2 && route.back() != t->ArrayBody[1].ESR) ApplyPredictedRoute(g, *t, route);
  return id;
}

bool ApplyPredictedRoute(THemGlobal& g, HemThread& t, const std::vector<int32_t>& route) {
  (void)g;
  // The route must begin at the thread's station and hold at least two stations; the function
  // reads route[0] and route[1] as the first span. For A, B, C the second event goes to B and
  // stopStation becomes C.
  if (t.UsedEvents() != 2 || !t.ArrayBody || route.size() < 2) return false;
  HemEvent& a = t.ArrayBody[0];
  HemEvent& b = t.ArrayBody[1];
  t.forecast.stopStation = route.back();
  b.ESR = route[1];
  // The run over the first span: braking, starting and running by the
  // train's kind.
  const int kind = ForecastTrainKind(t);
  // The three parts are added to the present moment, so 60, 90 and 600 seconds move the event 750
  // seconds on. Applying a route twice would add them twice; ExtendPredicted prevents that by
  // refusing a thread whose events are at different stations.
  b.Moment += ForecastRunTime(kind, kDecelerationPart, route[0], route[1], 0) +
              ForecastRunTime(kind, kAccelerationPart, route[0], route[1], 0) +
              ForecastRunTime(kind, kRunPart, route[0], route[1]);
  // The graph keeps no direction of a span: way 1, the lowest.
  a.Waynum = b.Waynum = 1;
  const int spanRecords = CountSpanRecords(route[0], route[1]);
  a.Spanway = static_cast<uint8_t>(spanRecords > 0 && spanRecords < a.Waynum ? spanRecords : a.Waynum);
  a.Ops |= TE_MANUAL;
  HemRefreshThread(t, TF_NEED_BUILD_IMAGE);
  return true;
}

bool ExtendPredicted(THemGlobal& g, uint16_t thId, int32_t station) {
  HemThread* t = g.vReal.FindById(thId);
  if (!t || !(t->flags_data & TF_PREDICT) || t->UsedEvents() != 2 || !t->ArrayBody) return false;
  const int32_t from = t->ArrayBody[0].ESR;
  std::vector<int32_t> route = StationRoute(from, station);
  // The line of the topology is the fallback when the route service is absent or finds nothing.
  if (route.empty()) route = TopologyLineToward(from, station);
  if (route.size() < 2 || t->ArrayBody[0].ESR != t->ArrayBody[1].ESR) return false;
  if (!ApplyPredictedRoute(g, *t, route)) return false;
  if (HemThread* n = MatchingNormative(g, *t)) {
    n->flags_data |= TF_PREDICT;
    HemRefreshThread(*n, TF_NEED_BUILD_IMAGE);
  }
  return true;
}

void TogglePredict(THemGlobal& g, uint16_t normThId) {
  HemThread* n = g.vNorm.FindById(normThId);
  if (!n) return;
  n->flags_data ^= TF_PREDICT;
  if (!(n->flags_data & TF_PREDICT)) {
    const int32_t number = n->ident.numberTrain;
    // Ids are collected first, since removing a thread during the walk would shift the indices
    // still to be visited.
    std::vector<uint16_t> gone;
    for (int32_t i = 0; i < g.vReal.Count(); ++i) {
      const HemThread* p = g.vReal.At(i);
      if ((p->flags_data & TF_PREDICT) && p->ident.numberTrain == number) gone.push_back(p->ThId);
    }
    for (uint16_t id : gone) g.vReal.RemoveById(id);
    n = g.vNorm.FindById(normThId);
    if (!n) return;
  }
  HemRefreshThread(*n, TF_NEED_BUILD_IMAGE);
}
