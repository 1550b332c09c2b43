/*
 * Joins the events of one thread to another in g.vReal, either leaving the source thread in place
 * or removing it after the merge. Source events are copied out first and threads are looked up
 * again by id, because reserving room can move the shared event array and a removal can change
 * indexes. Both ways finish by normalising and refreshing the receiving thread, and return 1, or 0
 * when the threads cannot be found or are the same one.
 */
#include "Hem/HemThreadOps.h"

#include <span>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"

namespace {

int32_t IndexOfUnit(Vect_thread& v, int32_t unit) {
  // Unit 0 means no unit, so it must not match the threads whose PeDBA is 0.
  if (unit == 0) return -1;
  for (int32_t i = 0; i < v.Count(); ++i)
    if (v.At(i)->PeDBA == unit) return i;
  return -1;
}

// Appends a fact event through the normalisation; the thread is found again
// by id since the reserve may move the shared array.
void AppendNormalized(Vect_thread& v, uint16_t id, const HemEvent& e, time_t now) {
  const int32_t index = v.IndexOf(id);
  v.EnsureEventReserve(index, 3);
  int32_t spanStop = -1;
  HemNormalize(*v.At(index), &e, spanStop, now);
}

void AppendPredicted(Vect_thread& v, uint16_t id, const HemEvent& e) {
  const int32_t index = v.IndexOf(id);
  v.EnsureEventReserve(index, 1);
  HemThread* t = v.At(index);
  // The new event takes the first slot after the facts and predictions, and the counters then move
  // one slot from reserve to predicted. Room must be ensured before that.
  t->ArrayBody[t->UsedEvents()] = e;
  ++t->predict;
  --t->reserv;
}

void NormalizeAndRefresh(Vect_thread& v, uint16_t id, time_t now) {
  HemThread* t = v.FindById(id);
  int32_t spanStop = -1;
  HemNormalize(*t, nullptr, spanStop, now);
  HemRefreshThread(*t);
}

}  // namespace

int32_t HemAppendEvents(THemGlobal& g, uint16_t a, uint16_t b, time_t now) {
  Vect_thread& v = g.vReal;
  const int32_t ib = b ? v.IndexOf(b) : -1;
  if (a == 0 || a == b || v.IndexOf(a) < 0 || ib < 0) return 0;
  HemThread* tb = v.At(ib);
  const std::span<HemEvent> events = v.Events(ib);
  const std::vector<HemEvent> facts(events.begin(), events.begin() + tb->fact);
  const bool hasPredicted = tb->predict > 0;
  const ForecastBlock forecast = tb->forecast;
  for (const HemEvent& e : facts) {
    const int32_t index = v.IndexOf(a);
    v.EnsureEventReserve(index, 1);
    HemAppendFactEvent(*v.At(index), e);
  }
  HemThread* ta = v.FindById(a);
  ta->flags_data |= TF_MUSNTTRANSFER;
  // The forecast was copied before the loop, and it is taken over only when the source had
  // predicted events.
  if (hasPredicted) ta->forecast = forecast;
  NormalizeAndRefresh(v, a, now);
  return 1;
}

int32_t HemMergeUnitThreads(THemGlobal& g, int32_t unitA, int32_t unitB, time_t now) {
  const int32_t ib = IndexOfUnit(g.vReal, unitB);
  return ib < 0 ? 0 : HemMergeThreadInto(g, unitA, g.vReal.At(ib)->ThId, now);
}

int32_t HemMergeThreadInto(THemGlobal& g, int32_t unitA, uint16_t threadB, time_t now) {
  Vect_thread& v = g.vReal;
  const int32_t ia = IndexOfUnit(v, unitA), ib = threadB != 0 ? v.IndexOf(threadB) : -1;
  if (ia < 0 || ib < 0 || ia == ib) return 0;
  const uint16_t a = v.At(ia)->ThId, b = v.At(ib)->ThId;
  const HemThread* tb = v.At(ib);
  const int32_t bFacts = tb->fact;
  const std::span<HemEvent> span = v.Events(ib);
  const std::vector<HemEvent> events(span.begin(), span.end());
  if (v.At(ia)->UsedEvents() > 0) {
    // The earlier unit's history comes first.
    v.EnsureEventReserve(ia, bFacts);
    HemThread* ta = v.At(ia);
    // Slot k is opened at the front in step with the source, so b0 b1 merged into a0 a1 gives b0
    // b1 a0 a1.
    for (int32_t k = 0; k < bFacts; ++k) {
      HemInsertEventSlot(*ta, k);
      ta->ArrayBody[k] = events[size_t(k)];
    }
  } else {
    for (int32_t k = 0; k < int32_t(events.size()); ++k) {
      if (k < bFacts)
        AppendNormalized(v, a, events[size_t(k)], now);
      else
        AppendPredicted(v, a, events[size_t(k)]);
    }
  }
  v.RemoveById(b);
  const int32_t index = v.IndexOf(a);
  v.At(index)->flags_data |= TF_GLUED;
  v.EnsureEventReserve(index, 4);
  NormalizeAndRefresh(v, a, now);
  return 1;
}
