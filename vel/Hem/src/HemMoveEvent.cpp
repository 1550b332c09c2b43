// The dispatcher's correction of one event of an executed thread from the
// graph window: a station event moved in time becomes a stop and a start
// (or the two halves of a split meet again and become one event), a span
// event moved in time becomes a span stop, anything else is replaced.
#include <cstdlib>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"

namespace {

time_t RoundedMinute(time_t m) { return (m + 30) / 60; }

bool StopLike(uint32_t cat) { return cat == ha_STOP || cat == ha_FORMED; }
bool StartLike(uint32_t cat) { return cat == ha_START || cat == ha_DISFORM; }

// The kind of a stop/start pair joined into one event.
uint32_t JoinedKind(uint32_t a, uint32_t b) {
  if (a == ha_DISFORM || b == ha_DISFORM) return ha_STOP;
  if (a == ha_FORMED || b == ha_FORMED) return ha_START;
  return ha_THROUGH;
}

// Opens the slot after `a`: a fact event's neighbour is a fact event, a
// predicted event's a predicted one.
void OpenSlotAfter(HemThread& t, int32_t a) { HemInsertEventSlot(t, a + 1); }

}  // namespace

bool HemMoveEvent(THemGlobal& g, uint16_t id, int32_t a, const HemEvent& edited, int mode, time_t now) {
  Vect_thread& v = g.vReal;
  const int32_t index = id == 0 ? -1 : v.IndexOf(id);
  if (index < 0 || !v.At(index)->IsEventIndex(a)) return false;
  const bool interactive = (mode & kHemMoveInteractive) != 0;
  if (interactive) v.EnsureEventReserve(index, 2);
  HemThread& t = *v.At(index);
  HemEvent e = edited;
  e.Ops |= TE_MANUAL;
  const HemEvent old = t.ArrayBody[a];
  const time_t s = e.Moment - old.Moment;
  const bool atOrAfterLastFact = a >= t.fact - 1;
  const int32_t last = t.UsedEvents() - 1;
  int32_t lastEdited = a;  // the last slot the edit wrote

  const auto stationAt = [&t](int32_t i, int32_t esr) {
    return t.IsEventIndex(i) && t.ArrayBody[i].IsStationEvent() && t.ArrayBody[i].ESR == esr;
  };
  if (interactive && old.IsStationEvent()) {
    const bool moved = std::llabs(static_cast<long long>(s)) > 60 || RoundedMinute(e.Moment) != RoundedMinute(old.Moment);
    const bool alone = old.Cat == ha_THROUGH || (a == 0 && !stationAt(1, old.ESR)) ||
                       (a == last && !stationAt(a - 1, old.ESR));
    if (moved && alone && t.reserv >= 1) {
      // The one event becomes a stop and a start; the edit takes the half
      // it moved towards, at least a minute away from the other.
      const bool wasLast = a == last;
      OpenSlotAfter(t, a);
      if (std::llabs(static_cast<long long>(s)) < 60) e.Moment = old.Moment + (s >= 0 ? 60 : -60);
      HemEvent first = s >= 0 ? old : e, second = s >= 0 ? e : old;
      first.Cat = a == 0 ? ha_FORMED : ha_STOP;
      second.Cat = wasLast ? ha_DISFORM : ha_START;
      first.Ops |= TE_MANUAL;
      second.Ops |= TE_MANUAL;
      t.ArrayBody[a] = first;
      t.ArrayBody[a + 1] = second;
      lastEdited = a + 1;
    } else if (e.IsStationEvent() && StopLike(old.Cat) && stationAt(a + 1, old.ESR) &&
               StartLike(t.ArrayBody[a + 1].Cat) && e.Moment >= t.ArrayBody[a + 1].Moment) {
      // A stop moved onto its start (or past it): one event again.
      e.Cat = JoinedKind(old.Cat, t.ArrayBody[a + 1].Cat);
      t.ArrayBody[a] = e;
      HemRemoveEvents(t, a + 1, 1);
    } else if (e.IsStationEvent() && StartLike(old.Cat) && stationAt(a - 1, old.ESR) &&
               StopLike(t.ArrayBody[a - 1].Cat) && e.Moment <= t.ArrayBody[a - 1].Moment) {
      e.Cat = JoinedKind(t.ArrayBody[a - 1].Cat, old.Cat);
      t.ArrayBody[a - 1] = e;
      HemRemoveEvents(t, a, 1);
      lastEdited = a - 1;
    } else {
      e.Cat = old.Cat;
      t.ArrayBody[a] = e;
    }
  } else if (interactive && !old.IsStationEvent() && old.Cat != ha_ERROR && !HemIsSpanStop(old) && t.reserv >= 2) {
    // A run held up on the span: its stop, its end and its (empty)
    // information entry; the edit is the stop's start or its end.
    OpenSlotAfter(t, a);
    OpenSlotAfter(t, a + 1);
    HemEvent stop = s < 0 ? e : old, end = s < 0 ? old : e;
    stop.Cat = ha_SPANSTOP;
    stop.Ops |= TE_MANUAL;
    end.Cat = ha_SPANSTOP_END;
    // No information goes with a stop made by hand; it stands at the
    // stop's end and place.
    HemEvent info;
    info.Cat = ha_SPANSTOP_INFO;
    info.Moment = end.Moment;
    info.ESR = old.ESR;
    info.Park = old.Park;
    info.Waynum = old.Waynum;
    t.ArrayBody[a] = stop;
    t.ArrayBody[a + 1] = end;
    t.ArrayBody[a + 2] = info;
    lastEdited = a + 2;
  } else {
    if (old.IsStationEvent() && e.IsStationEvent()) e.Cat = old.Cat;
    t.ArrayBody[a] = e;
  }
  // The forecast after the edited end of the run moves with it.
  if (atOrAfterLastFact && s != 0)
    for (int32_t i = std::max(lastEdited + 1, t.fact); i < t.UsedEvents(); ++i) t.ArrayBody[i].Moment += s;
  t.flags_data &= ~uint32_t(TF_CALCED);
  int32_t spanStop = 0;
  HemNormalize(t, nullptr, spanStop, now);
  HemRefreshThread(t);
  return true;
}
