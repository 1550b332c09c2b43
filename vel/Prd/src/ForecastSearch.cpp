// The conflict search of one train: its parent events placed one by one as
// real events, each checked against the normative schedule, the closed
// spans and the trains forecast before it.
#include <algorithm>
#include <cstdlib>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastRestrictions.h"
#include "Prd/ForecastServices.h"
#include "Prd/SpanSpeed.h"
#include "Prd/StationWays.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// A zero in a norm record means that no value is set, so the rules below put their default in its
// place: Or(0, 60) gives 60, Or(120, 60) gives 120.
int32_t Or(int32_t v, int32_t fallback) { return v != 0 ? v : fallback; }

bool IsSpan(const HemEvent& e) { return !e.IsStationEvent(); }

// The graph's direction code of the span from a to b: 2 for an even pair,
// 1 otherwise.
int32_t SpanDirection(int32_t a, int32_t b) {
  const THemGlobal& g = HEM_global();
  // The position in the list carries the answer: the first evenPairCount entries are the even
  // pairs. With evenPairCount at 3, a match at index 2 gives 2 and one at index 3 gives 1. Pairs
  // are ordered, so (a, b) does not match (b, a), and a pair that is not listed counts as 1.
  for (size_t k = 0; k < g.directionPairs.size(); ++k)
    if (g.directionPairs[k].first == a && g.directionPairs[k].second == b)
      return static_cast<int32_t>(k) < g.evenPairCount ? 2 : 1;
  return 1;
}

std::string TrainWord(uint32_t flags) {
  const char* t =
      ResourceText((flags & TF_PREDICT) ? kTextForecastVirtualTrain : kTextForecastRealTrain).narrow;
  // A std::string must not be built from a null pointer, so a resource without narrow text becomes
  // an empty word.
  return t ? t : "";
}

}  // namespace

void ForecastRunState::Log(const std::string& text) {
  messages.push_back(text);
  // The text goes in as an argument of "%s", so a percent sign inside a message is not read as a
  // format.
  LogError("%s", text.c_str());
}

// Returns a pointer to the element inside the container, so it must not be kept across a change
// that moves the elements. The first match wins and null means the train has no record.
TForecast* TForecastVector::Find(uint16_t thId) {
  for (TForecast& r : *this)
    if (r.ThId == thId) return &r;
  return nullptr;
}

TForecast* ForecastRunState::RecordOf(uint16_t thId) { return records.Find(thId); }

int32_t ForecastRunState::RelationOf(const TForecast& a, uint16_t other) const {
  // A train without a row, or with a row outside the table, is related to no one. The 0 returned
  // here makes applyIntervalRules skip the pair.
  if (a.pairRow < 0 || a.pairRow >= static_cast<int32_t>(pairs.size())) return 0;
  for (const ForecastPairCell& c : pairs[static_cast<size_t>(a.pairRow)].cells)
    if (c.other == other) return c.relation;
  return 0;
}

void TForecast::logEventError(const char* what, const HemEvent& e) {
  char text[512];
  std::snprintf(text, sizeof text, "Ошибка %s. Время прогноза =%s +30мин. поезд N=%d %s cat=%d событие ESR=%d ", what,
                ForecastTimeText(run_->start).c_str(), trainNumber(), TrainWord(threadFlags).c_str(),
                static_cast<int>(e.Cat), e.ESR);
  run_->Log(text);
}

// Two cursors drive the search: p is the next parent event and a the slot it goes into.
// insertParentEvent moves both forward when an event fits, or back when a conflict makes an
// earlier event change, so the loop ends when p has passed the last parent event and not after a
// fixed number of turns.
void TForecast::forecastTrain() {
  run_->currentNormative = normative;
  size_t slots = 4;
  // A pass may have to become a stop followed by a start, so it reserves two slots, with four
  // spare ones on top. Start, pass and stop give 4 + 1 + 2 + 1 = 8.
  for (const HemEvent& e : parentEvents) slots += e.Cat == ha_THROUGH ? 2 : 1;
  realEvents.assign(slots, ForecastRealEvent{});
  if (parentEvents.empty()) return;
  // forecastOnSpan may have appended a provisional stop to the path. It has to come off before
  // placing starts, or the train would be continued from its own forecast instead of from its last
  // known event.
  if (keepsLastEvent) {
    if (HemThread* p = path(); p && p->UsedEvents() > 0) p->RemoveEvent(p->UsedEvents() - 1);
  }
  int32_t p = 0, a = 0;
  placements = 0;
  placementsExhausted = false;
  const int32_t bound = kPlacementsPerParentEvent * static_cast<int32_t>(parentEvents.size());
  while (p < static_cast<int32_t>(parentEvents.size())) {
    // Each call counts, restarts included, so the bound limits the total work for the train and
    // grows with the number of its parent events.
    if (++placements > bound) {
      // A restart that keeps giving the same slot back (kinds 2 and 3) would
      // never end: the rest of the train is not forecast.
      char text[512];
      std::snprintf(text, sizeof text, "Ошибка %s. Время прогноза =%s +30мин. поезд N=%d %s  ",
                    "!!! критическая insertParentEvent", ForecastTimeText(run_->start).c_str(), trainNumber(),
                    TrainWord(threadFlags).c_str());
      run_->Log(text);
      placementsExhausted = true;
      // What was placed stays only up to the first unplaced slot.
      return;
    }
    a = insertParentEvent(p, a);
  }
}

// Handles a train whose last event lies on a span: just the first parent event is placed, as a
// stop, and the result is appended to the path as a predicted event. The later parent events are
// left to forecastTrain, which takes the appended event off again.
void TForecast::forecastOnSpan() {
  run_->currentNormative = normative;
  if (parentEvents.empty()) return;
  size_t slots = 4;
  for (const HemEvent& e : parentEvents) slots += e.Cat == ha_THROUGH ? 2 : 1;
  realEvents.assign(slots, ForecastRealEvent{});
  HemThread* P = path();
  if (!P || P->UsedEvents() <= 0 || !P->ArrayBody) return;
  const HemEvent E = P->ArrayBody[P->UsedEvents() - 1];
  if (E.IsStationEvent() || !ForecastPositionKind(E.Cat)) return;

  // The first parent event as a stop: a pass gets the braking time from
  // the span's other end on top.
  HemEvent& first = parentEvents[0];
  const uint32_t kindBefore = first.Cat;
  if (first.Cat != ha_STOP) {
    // A span event names the two ends of its span in ESR and Park. The end that is not the first
    // parent's station is the one the train comes from: with ESR 10, Park 20 and a first event at
    // 10, from is 20.
    const int32_t from = E.ESR == first.ESR ? E.Park : E.ESR;
    first.Moment += ForecastRunTime(kind, kDecelerationPart, from, first.ESR);
    first.Cat = ha_STOP;
  }
  realEvents[0].ev = first;
  // The restart mark makes insertParentEvent keep the moment stored in the slot. Without it the
  // event would be handled as a newly placed one.
  realEvents[0].parent = kRestartHere;
  int32_t p = 0;
  insertParentEvent(p, 0);
  parentEvents[0].Cat = kindBefore;
  if (countRealEvents() <= 0) return;

  const int32_t index = run_->real->IndexOf(ThId);
  if (index < 0) return;
  run_->real->EnsureEventReserve(index, 1);
  // The path is fetched again after the reserve call, so nothing below relies on its storage
  // having stayed where it was. E was copied earlier for use after this point.
  P = run_->real->At(index);
  lastEvent = realEvents[0].ev;
  if (lastEvent.Cat != ha_STOP) {
    lastEvent.Cat = ha_STOP;
    // Braking from the station the train left, and no faster than the
    // whole run between the two stations.
    int32_t left = 0;
    time_t leftAt = E.Moment;
    for (int32_t i = P->UsedEvents() - 1; i >= 0; --i)
      if (P->ArrayBody[i].IsStationEvent()) {
        left = P->ArrayBody[i].ESR;
        leftAt = P->ArrayBody[i].Moment;
        break;
      }
    if (left != 0) {
      lastEvent.Moment += ForecastRunTime(kind, kDecelerationPart, left, lastEvent.ESR);
      // A lower limit for the arrival. Leaving at 36000 with a run of 600, an acceleration of 60
      // and a braking of 40, the train is not forecast to arrive before 36700, even if the checked
      // moment plus braking is earlier.
      const int32_t whole = ForecastRunTime(kind, kRunPart, left, lastEvent.ESR) +
                            ForecastRunTime(kind, kAccelerationPart, left, lastEvent.ESR) +
                            ForecastRunTime(kind, kDecelerationPart, left, lastEvent.ESR);
      lastEvent.Moment = std::max<time_t>(lastEvent.Moment, leftAt + whole);
    }
  }
  // The flag is set only when the append succeeded, because forecastTrain removes the path's last
  // event on the strength of it.
  if (P->AppendPredictEvent(lastEvent)) keepsLastEvent = true;
}

void TForecast::resetRealEvents(int32_t from) {
  for (int32_t i = std::max(0, from); i < static_cast<int32_t>(realEvents.size()); ++i) {
    ForecastRealEvent& s = realEvents[static_cast<size_t>(i)];
    // Used slots form one unbroken run that ends at the first slot with parent -1, so the walk can
    // stop there. A caller that wants a free slot and those behind it cleared has to mark that
    // slot as used first. The event data stays in place, except for the reason.
    if (s.parent == -1) break;
    s.parent = -1;
    s.bits = 0;
    ForecastSetEventReason(s.ev, 0);
  }
}

// Places parent event p in slot a and returns the slot to go on with. The slot's state decides the
// work: a restart mark keeps the stored moment, a slot already in use is checked again and gets
// its start, and a free slot has its moment derived from the event before. NeedEarlySTOP, thrown
// from any depth of the checks, ends up here and is turned into new values of p and a.
int32_t TForecast::insertParentEvent(int32_t& p, int32_t a) {
  run_->recursion = 0;
  const int32_t slots = static_cast<int32_t>(realEvents.size());
  if (a < 0 || a >= slots) {
    char text[512];
    std::snprintf(text, sizeof text, "Ошибка %s. Время прогноза =%s +30мин. поезд N=%d %s  ",
                  "!!! критическая insertParentEvent", ForecastTimeText(run_->start).c_str(), trainNumber(),
                  TrainWord(threadFlags).c_str());
    run_->Log(text);
    p = static_cast<int32_t>(parentEvents.size());
    return 0;
  }
  // Marks left by an earlier attempt would change how far the following events may be stretched.
  // The bits of slot a itself are kept, because shiftEndEvent sets one there just before it asks
  // for a restart at that slot.
  if (a + 1 < slots) realEvents[static_cast<size_t>(a + 1)].bits = 0;
  if (a + 2 < slots) realEvents[static_cast<size_t>(a + 2)].bits = 0;
  if (realEvents[static_cast<size_t>(a)].parent < 0 && a + 1 < slots) realEvents[static_cast<size_t>(a + 1)].parent = -1;
  run_->hold = 0;
  // The planned dwell before a start, used by checkStopWay: a parent stop at 36000 and its start
  // at 36300 give a hold of 300. For other events it stays 0.
  if (p > 0 && p < static_cast<int32_t>(parentEvents.size()) && parentEvents[static_cast<size_t>(p)].Cat == ha_START)
    run_->hold = static_cast<int32_t>(parentEvents[static_cast<size_t>(p)].Moment -
                                      parentEvents[static_cast<size_t>(p - 1)].Moment);
  try {
    bool kept = false;
    time_t keptMoment = 0;
    ForecastRealEvent& slot = realEvents[static_cast<size_t>(a)];
    if (slot.parent == kRestartHere) {
      kept = true;
      keptMoment = slot.ev.Moment;
      slot.parent = 0;  // let the reset walk over it
      resetRealEvents(a);
    } else if (slot.parent >= 0) {
      if (p == -1) {
        const HemEvent before = realEvent(a - 1);
        slot.ev = HemEvent{};
        slot.ev.Cat = ha_START;
        slot.ev.ESR = before.ESR;
        slot.ev.Moment = before.Moment;
        ForecastSetEventReason(slot.ev, ForecastEventReason(before));
        return a + 1;
      }
      if (a > 0) {
        --p;
        findConfl(a, 1);
        ++p;
      }
      // The slot was turned into a stop after it had been placed, so the train needs a start as
      // well. A stop in slot 3 at 36000 gives a start in slot 4 at 36001, and the parent event p,
      // not yet placed, goes into slot 5.
      if (slot.ev.Cat != ha_START) {
        if (a + 1 >= slots) return a + 1;
        ForecastRealEvent& nextSlot = realEvents[static_cast<size_t>(a + 1)];
        nextSlot = realEvents[static_cast<size_t>(a)];
        nextSlot.ev.Cat = ha_START;
        nextSlot.ev.Moment += 1;
        nextSlot.parent = 0;
        findConfl(a + 1, 1);
        return a + 2;
      }
      return a + 1;
    }
    if (p < 0 || p >= static_cast<int32_t>(parentEvents.size())) {
      p = static_cast<int32_t>(parentEvents.size());
      return a;
    }
    ForecastRealEvent& s = realEvents[static_cast<size_t>(a)];
    const HemEvent& parent = parentEvents[static_cast<size_t>(p)];
    s.parent = p;
    s.ev = parent;
    if (parent.Cat < ha_DISFORM || parent.Cat > ha_THROUGH) logEventError("родит.события", parent);
    if (kept) {
      s.ev.Moment = keptMoment;
    } else if (p > 0) {
      const HemEvent before = realEvent(a - 1);
      const HemEvent& pp = parentEvents[static_cast<size_t>(p - 1)];
      // The event keeps its parent's distance from the event before. With parents at 100 and 700
      // and the previous one placed at 150, it lands at 750. If the parent passed the last station
      // but the train now starts there, the acceleration time is added.
      int64_t m = before.Moment + (parent.Moment - pp.Moment);
      if (before.Cat == ha_START && pp.Cat == ha_THROUGH)
        m += ForecastRunTime(kind, kAccelerationPart, pp.ESR, parent.ESR);
      s.ev.Moment = m;
    }
    if (!kept && (s.ev.Cat == ha_STOP || s.ev.Cat == ha_THROUGH) && (a > 0 || p > 0)) {
      const HemEvent before = realEvent(a - 1);
      int32_t c = 0;
      if (run_->currentNormative >= 0 && p > 0) {
        const HemEvent& pp = parentEvents[static_cast<size_t>(p - 1)];
        c = static_cast<int32_t>(parent.Moment - pp.Moment);
        if (pp.Cat != before.Cat) c += ForecastRunTime(kind, kAccelerationPart, pp.ESR, parent.ESR);
      }
      // For arrivals and passes the running time from the table replaces the distance copied from
      // the parent. c passes on the parent's own running time when the train has a normative
      // schedule, and is 0 otherwise.
      int32_t t = ForecastSpanSpeedTable().RunningTime(before, s.ev, kind, c);
      // The span's speed intervals do not know the train's own warning: its
      // limit bounds the time too (a limit of 0 is none).
      const int32_t v = ownWarningFound ? qz::Value(ownWarning.Vpas) : 0;
      if (t > 0 && v > 0 && before.IsStationEvent()) {
        // Metres at km/h become seconds through the factor 36/10: 10000 m at 60 km/h take 10000 *
        // 36 / 600 = 600 s. The product is formed in 64 bits so that long distances do not
        // overflow. Acceleration and braking come on top, and the slower of the two times is used.
        int32_t limited = static_cast<int32_t>(int64_t(StationDistance(before.ESR, s.ev.ESR)) * 36 / (10 * int64_t(v)));
        if (before.Cat == ha_START) limited += ForecastRunTime(kind, kAccelerationPart, before.ESR, s.ev.ESR);
        if (s.ev.Cat == ha_STOP) limited += ForecastRunTime(kind, kDecelerationPart, before.ESR, s.ev.ESR);
        t = std::max(t, limited);
      }
      // Two events not on one span give no time: the parent's stands.
      if (t > 0) s.ev.Moment = before.Moment + t;
    }
    findConfl(a, 1);
    ++p;
    return a + 1;
  } catch (const NeedEarlySTOP& x) {
    // The index is -1 when the event to change lies before the first slot, so it is handled as
    // slot 0.
    const int32_t t = std::max(x.index, 0);
    const int32_t slots2 = static_cast<int32_t>(realEvents.size());
    if (t >= slots2) {
      p = static_cast<int32_t>(parentEvents.size());
      return 0;
    }
    // The parent event of the disputed slot is taken up again, which undoes the progress made
    // behind it. A slot without a usable parent sends the search back to the first parent event.
    p = realEvents[static_cast<size_t>(t)].parent;
    if (p < 0 || p == kRestartHere) p = 0;
    switch (x.kind) {
      case 0:
        // Kind 0: the event before slot t becomes a stop. Its way and flags are dropped so that
        // they are chosen anew, and t - 1 is returned, where the branch for used slots adds the
        // start. Slot t is left out of the reset because that start will overwrite it.
        if (t > 0) {
          HemEvent& E = realEvent(t - 1);
          if (E.Cat != ha_THROUGH) logEventError("изменяемого типа события", E);
          E.Park = 0;
          E.Ops = 0;
          E.Cat = ha_STOP;
          ForecastSetEventReason(E, x.reason);
          // Braking is not added to the slot named by changed, whose moment was set directly when
          // the conflict was solved on the span.
          if (changed + 1 != t) E.Moment += ForecastRunTime(kind, kDecelerationPart, routeNeighbour(E.ESR, -1), E.ESR);
          resetRealEvents(t + 1);
          return t - 1;
        } else {
          const HemEvent E = realEvent(-1);
          // There is no slot before the first one, so a train standing at a station gets an
          // explicit start from there in slot 0, and the parent event moves to slot 1.
          if (E.IsStationEvent()) {
            realEvents[0].parent = 0;
            resetRealEvents(1);
            realEvents[0].ev = E;
            realEvents[0].ev.Cat = ha_START;
            ForecastSetEventReason(realEvents[0].ev, x.reason);
            return 1;
          }
          return 0;
        }
      case 1:
        // Kind 1: the thrower has already put a stop into t and a start into t + 1. Both keep
        // their moments, and the next parent event goes into t + 2, which is marked free so that
        // its moment is derived from that start.
        if (t > 0) {
          ForecastSetEventReason(realEvents[static_cast<size_t>(t)].ev, x.reason);
          if (t + 1 < slots2) ForecastSetEventReason(realEvents[static_cast<size_t>(t + 1)].ev, x.reason);
          ++p;
          if (t + 2 < slots2) realEvents[static_cast<size_t>(t + 2)].parent = -1;
          return t + 2;
        }
        if (slots2 > 1) realEvents[1].parent = 0;
        resetRealEvents(2);
        ++p;
        return 2;
      case 2:
        if (t > 0) {
          // Kind 2: the moment the thrower left in the slot is the wanted one. The restart mark
          // carries it through the new placement, and what follows is reset.
          realEvents[static_cast<size_t>(t)].parent = kRestartHere;
          return t;
        }
        return 0;
      default:
        if (t > 0) {
          // Kind 3: the event before has moved or the slot's limits have changed, so the slot is
          // freed and its moment is calculated again.
          realEvents[static_cast<size_t>(t)].parent = -1;
          return t;
        }
        return 0;
    }
  }
}

// Checks slot i and moves it until the rules let it stand. The order is way, normative schedule,
// closed span, other trains. The checks call this method again through shiftEvent and
// shiftEndEvent after each move, so E may have changed, or an exception may have left the method,
// by the time a check ends. With f at 0 the schedule step is skipped, which would otherwise pull a
// stop just moved later back into the conflict.
void TForecast::findConfl(int32_t i, int f) {
  ForecastRealEvent* slot = realSlot(i);
  if (!slot) return;
  // The counter is zeroed by insertParentEvent and is not lowered on return, so it limits all
  // calls made for one placement and not just the nesting. Past the limit the event stays where it
  // is.
  if (++run_->recursion > kFindConflDepth) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Рекурентных вызовов findConfl= %d время прогноза =%s +30мин.  поезд N=%d событие ESR=%d",
                  kFindConflDepth, ForecastTimeText(run_->start).c_str(), trainNumber(), slot->ev.ESR);
    run_->Log(text);
    return;
  }
  HemEvent& E = slot->ev;
  HemEvent& P = realEvent(i - 1);
  // The running time is taken before any check moves an event. checkClosedSpan uses it to move the
  // arrival along with a delayed departure.
  const int32_t run = static_cast<int32_t>(E.Moment - P.Moment);
  const int32_t S = E.ESR;
  const int32_t prev = i == 0 || IsSpan(P) ? (P.IsStationEvent() ? P.ESR : routeNeighbour(S, -1)) : P.ESR;
  const int32_t prevOnRoute = routeNeighbour(S, -1) != 0 ? routeNeighbour(S, -1) : prev;
  const int32_t next = routeNeighbour(S, 1);
  // A is the span ahead, B the span the train arrives by and C that same span in the opposite
  // direction. They live in the run state, so a nested call for another slot replaces them: a rule
  // has to read its norms before it moves an event.
  run_->normsA = IntervalNormLookup(S, next);
  run_->normsB = IntervalNormLookup(prevOnRoute, S);
  run_->normsC = IntervalNormLookup(S, prevOnRoute);
  // A start is concerned with the span ahead of it, other events with the span behind them.
  tracks = static_cast<int16_t>(E.Cat == ha_START ? CountSpanRecords(S, next) : CountSpanRecords(prevOnRoute, S));
  const int32_t direction = SpanDirection(prevOnRoute, S);
  E.Waynum = direction;

  // A free way at the station: a pass gets its way, a stop the stay that
  // ends with the start.
  if (E.Cat == ha_THROUGH) checkPassWay(i, direction);
  else if (E.Cat == ha_START) checkStopWay(i, direction);

  if (f && run_->currentNormative >= 0) checkNormative(i, run);
  if (P.IsStationEvent() && (i > 0 || P.Cat != 0)) checkClosedSpan(i, P, run, direction);

  // The interval rules against every other train of the run.
  for (const ForecastItem& item : run_->items) {
    HemThread* other = run_->real->At(item.path);
    if (!other || other->ThId == ThId) continue;
    applyIntervalRules(*other, i);
  }
}

namespace {

WayRequest Request(int32_t from, int32_t to, uint16_t thread, int32_t park, int32_t way) {
  WayRequest r{};
  // The ends are put in order, so a departure that has slipped before its arrival still gives a
  // valid period: 100 and 95 become 95 to 100.
  r.slot.from = std::min(from, to);
  r.slot.to = std::max(from, to);
  r.slot.thread = thread;
  r.slot.isVirtual = 0;
  r.park = park;
  r.way = way;
  return r;
}

}  // namespace

// Asks for a way for five seconds from the moment of the pass. A refused request brings back in
// slot.from the moment from which a way is free, or 0 if there is none. The event's own way is
// tried first, then any way, and only then is the pass moved.
void TForecast::checkPassWay(int32_t i, int32_t direction) {
  HemThread* p = path();
  if (!p) return;
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  const int32_t at = static_cast<int32_t>(E.Moment);
  const StationWayLists& ways = ForecastStationWays();
  WayRequest r = Request(at, at + 5, ThId, static_cast<int32_t>(E.Park), static_cast<int32_t>(E.Waynum));
  if (ways.ThroughWay(r, E, p, direction)) {
    E.Park = r.park;
    E.Waynum = r.way;
    return;
  }
  const int32_t later = r.slot.from;
  if (later == 0) return;  // no way suits the pass at all
  if (E.Park != 0) {
    // Park 0 leaves the choice of way open. Another way at the planned moment is preferred to a
    // delay on the planned one.
    WayRequest again = Request(at, at + 5, ThId, 0, static_cast<int32_t>(E.Waynum));
    if (ways.ThroughWay(again, E, p, direction)) {
      E.Park = again.park;
      E.Waynum = again.way;
    } else if (again.slot.from != 0) {
      shiftEvent(again.slot.from, i, 1, 7);
    }
    return;
  }
  shiftEvent(later, i, 1, 7);
}

// Works on the start in slot i but looks for one way for the whole stay, from the stop in slot i -
// 1. That is why it writes to both events: stop and start must agree on the way.
void TForecast::checkStopWay(int32_t i, int32_t direction) {
  HemThread* p = path();
  if (!p) return;
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  HemEvent& P = realEvent(i - 1);
  // A real train standing at the station now keeps the way it stands on.
  const bool keep = !(threadFlags & TF_PREDICT) && i == 0;
  const StationWayLists& ways = ForecastStationWays();
  const int32_t arrival = static_cast<int32_t>(P.Moment);
  const int32_t departure = static_cast<int32_t>(E.Moment);
  const int32_t hold = run_->hold;
  WayRequest found{};
  bool have = false;
  if (E.Park != 0 && !keep) {
    WayRequest first =
        Request(arrival, departure, ThId, static_cast<int32_t>(P.Park), static_cast<int32_t>(P.Waynum));
    // A way that becomes free up to one second after the arrival still counts as free on time.
    // Anything later makes the search drop the planned way and try any other.
    if (ways.StopWay(first, P, hold, p, direction) && int64_t{first.slot.from} <= int64_t{arrival} + 1) {
      found = first;
      have = true;
    }
  }
  if (!have) {
    found = keep ? Request(arrival, departure, ThId, static_cast<int32_t>(P.Park), static_cast<int32_t>(P.Waynum))
                 : Request(arrival, departure, ThId, 0, 0);
    if (!ways.StopWay(found, P, hold, p, direction)) return;  // no way: the event stays as it is
    if (int64_t{found.slot.from} > int64_t{arrival} + 1) {
      if (keep) {
        // The train stands where it is: its way and its moments stay.
        E.Park = P.Park;
        E.Waynum = P.Waynum;
        return;
      }
      const bool onSpan = p->UsedEvents() > 0 && !p->ArrayBody[p->UsedEvents() - 1].IsStationEvent();
      if (!(i <= 1 && onSpan)) shiftEvent(found.slot.from, i - 1, 1, 7);
      // P refers to the slot itself, so its moment is the arrival as just shifted. With an arrival
      // at 36000, a hold of 300 and a period that ends at 36200, the stay does not fit and the
      // stop is placed again from its new moment.
      if (int64_t{found.slot.to} < int64_t{P.Moment} + hold) throw NeedEarlySTOP{2, 7, i - 1};
    }
  }
  if (!keep) {
    P.Park = found.park;
    P.Waynum = found.way;
  }
  E.Park = found.park;
  E.Waynum = found.way;
  // The start has to lie after the stop, so a stay of zero length is stretched by one second.
  E.Moment = found.slot.to == static_cast<int32_t>(P.Moment) ? found.slot.to + 1 : found.slot.to;
}

void TForecast::checkNormative(int32_t i, int32_t run) {
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  if (run_->currentNormative < 0 || run_->currentNormative >= run_->norm->Count()) return;
  const std::span<HemEvent> ne = run_->norm->Events(run_->currentNormative);
  const HemEvent* match = nullptr;
  // The first schedule event at the station with the same category is used, or a pass there, which
  // can stand for both an arrival and a departure.
  for (const HemEvent& n : ne)
    if (n.ESR == E.ESR && (n.Cat == E.Cat || n.Cat == ha_THROUGH)) {
      match = &n;
      break;
    }
  if (!match) return;
  // Positive d means the train is ahead of the schedule, negative d that it is late.
  const int64_t d = match->Moment - E.Moment;
  const int32_t next = routeNeighbour(E.ESR, 1);
  if (E.Cat == ha_START) {
    if (d > 0 && match->Cat == ha_START) E.Moment += d;
    if (d > 0 && match->Cat == ha_THROUGH) {
      // The schedule passes here while this train has to accelerate, so it may leave earlier by
      // that time: 100 s ahead with an acceleration of 60 it waits 40 s.
      const int64_t w = d - ForecastRunTime(kind, kAccelerationPart, E.ESR, next);
      if (w > 0) E.Moment += w;
    }
  } else if (E.Cat == ha_THROUGH) {
    // An early pass is slowed down by at most half its running time and at most 600 s. Being 900 s
    // ahead on a run of 1000 s moves it by 500 s.
    if (d > 45) E.Moment += std::min<int64_t>({d, run / 2, 600});
  } else if (E.Cat == ha_STOP) {
    int64_t late = -d;
    if (late < 45) return;
    const HemEvent P = realEvent(i - 1);
    const int32_t minimum = ForecastSpanSpeedTable().RunningTime(P, E, kind, 0);
    // A late train first makes up time on the run, down to the shortest time the table allows.
    // Late by 300 on a run of 1000 with a minimum of 900, it gains 100 and stays 200 late. Without
    // a table time nothing is gained.
    const int64_t gain = std::min<int64_t>(late, std::max<int64_t>(0, run - std::max(minimum, 0)));
    if (minimum > 0) {
      E.Moment -= gain;
      late -= gain;
    }
    // Then the dwell shortens, never below the planned stop and 240 s.
    const HemEvent* last = match;
    for (const HemEvent* n = match + 1; n < ne.data() + ne.size() && n->ESR == match->ESR; ++n) last = n;
    const int64_t normDwell = last->Moment - match->Moment;
    if (normDwell <= 0 || late <= 45) return;
    const HemThread* p = path();
    const int32_t planned = p ? StopDuration(E.ESR, *p, route) : 0;
    const int64_t spare = normDwell - std::max<int64_t>(planned, 240);
    if (spare <= 0) return;
    // With a schedule dwell of 900, a planned stop of 300 and 200 s still to recover, 600 s are
    // spare and the target is 700.
    const int64_t target = normDwell - std::min(spare, late);
    // The parent dwell at the station: from the first parent event there to
    // the next parent event.
    for (size_t k = 0; k + 1 < parentEvents.size(); ++k) {
      if (parentEvents[k].ESR != E.ESR) continue;
      const int64_t parentDwell = parentEvents[k + 1].Moment - parentEvents[k].Moment;
      // Every later parent event moves by the same cut, so the distances between them stay as they
      // are. The change lasts beyond this check, but a repeated one with the same target finds the
      // dwell already short enough and cuts nothing more.
      if (parentDwell > target) {
        const int64_t cut = parentDwell - target;
        for (size_t m = k + 1; m < parentEvents.size(); ++m) parentEvents[m].Moment -= cut;
      }
      break;
    }
  }
}

void TForecast::checkClosedSpan(int32_t i, const HemEvent& prevEvent, int32_t run, int32_t direction) {
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  HemEvent& P = realEvent(i - 1);
  (void)prevEvent;
  // The flags of a forecast event are rebuilt by each check, so a wrong-way mark from an earlier
  // moment does not survive. For slot 0 the event before is not a forecast slot and keeps its
  // flags.
  if (i > 0) P.Ops = 0;
  // TimeStart 0 is the mark for "no warning", which spanWarningEnd reads as well.
  if (!MatchSpanWarning(P, E, spanWarning)) spanWarning.TimeStart = 0;
  const bool warned = qz::Value(spanWarning.TimeStart) != 0;
  const int32_t warningEnd = qz::Value(spanWarning.TimeFactEnd) != 0 ? qz::Value(spanWarning.TimeFactEnd)
                                                                      : qz::Value(spanWarning.TimeEnd);
  // No track is left. A train that starts before the span waits until one second after the warning
  // ends and arrives with an unchanged running time. One that does not start there first has to be
  // given a stop, which the exception asks for.
  if (warned && effectiveTracks() < 1) {
    if (P.Cat == ha_START) {
      P.Moment = int64_t(warningEnd) + 1;
      if (i > 0) findConfl(i - 1, 1);
      E.Moment = P.Moment + run;
      findConfl(i, 1);
      return;
    }
    throw NeedEarlySTOP{0, 5, i};
  }
  if (tracks == 1) {
    P.Spanway = 1;
  } else if (!warned || effectiveTracks() == tracks || qz::Value(spanWarning.Way) != direction) {
    P.Spanway = static_cast<uint8_t>(direction);
  }
  if (!warned || tracks == 1 || qz::Value(spanWarning.Way) != direction) return;
  // The train's own track is closed.
  if (P.Cat != ha_START) throw NeedEarlySTOP{0, 6, i};
  const HemEvent A = stayStart(i - 1, P.ESR);
  if (P.Moment < A.Moment + 360) {
    // The train waits until its stay has lasted 360 s or the warning has ended, whichever comes
    // first. For a stay from 36000, a warning up to 36200 gives 36201 and the train keeps its own
    // track; a warning up to 40000 gives 36360 and it leaves by the other one.
    P.Moment = std::min<int64_t>(A.Moment + 360, int64_t(warningEnd) + 1);
    findConfl(i, 0);
    if (P.Moment > warningEnd) {
      E.Moment = P.Moment + run;
      findConfl(i, 1);
      return;
    }
  }
  P.Ops |= TE_WRONG_WAY;
  P.Spanway = direction == 2 ? 1 : 2;
  const int32_t norm = ForecastRunTime(kind, kRunPart, P.ESR, E.ESR);
  // Against the usual direction the run takes a fifth longer. A norm of 600 with 60 for
  // acceleration and 40 for braking gives 720 + 60 + 40 = 820, and the current running time stands
  // if it is longer.
  int64_t against = norm * 12 / 10 + ForecastRunTime(kind, kAccelerationPart, P.ESR, E.ESR);
  if (E.Cat == ha_STOP) against += ForecastRunTime(kind, kDecelerationPart, P.ESR, E.ESR);
  E.Moment = P.Moment + std::max<int64_t>(run, against);
}

// Walks back over neighbouring events at the station and returns the earliest one. The path is
// searched as well, but only if the slots run out without another station appearing, so a stay
// that began before the forecast counts in full. An empty event means that slot n is not at the
// station.
HemEvent TForecast::stayStart(int32_t n, int32_t station) {
  HemEvent found{};
  int32_t k = n;
  while (k >= 0) {
    const ForecastRealEvent* s = realSlot(k);
    if (!s || s->ev.ESR != station) return found.Cat == 0 && k == n ? HemEvent{} : found;
    found = s->ev;
    --k;
  }
  if (HemThread* p = path()) {
    for (int32_t j = p->UsedEvents() - 1; j >= 0 && p->ArrayBody; --j) {
      const HemEvent& e = p->ArrayBody[j];
      if (!e.IsStationEvent() || e.ESR != station) break;
      found = e;
    }
  }
  return found;
}

void TForecast::convertToStop(int32_t b) {
  ForecastRealEvent* slot = realSlot(b);
  if (!slot) return;
  HemEvent& E = slot->ev;
  HemEvent D{};
  bool spanStopEnd = false;
  // Looks for the station the train came from among the five events before, since span events may
  // lie in between.
  for (int32_t k = b - 1; k >= b - 5; --k) {
    const HemEvent& e = realEvent(k);
    if (e.Cat == ha_SPANSTOP_END) spanStopEnd = true;
    if (e.IsStationEvent()) {
      D = e;
      break;
    }
  }
  const int32_t a = ForecastRunTime(kind, kAccelerationPart, D.ESR, E.ESR);
  const int32_t d = ForecastRunTime(kind, kDecelerationPart, D.ESR, E.ESR);
  const int32_t run = ForecastRunTime(kind, kRunPart, D.ESR, E.ESR);
  // The arrival is calculated afresh from the station left: 36000 plus a run of 600 and braking of
  // 40 gives 36640, and 36700 if the train started there with an acceleration of 60.
  if (D.Cat != 0) E.Moment = D.Moment + run + d + (D.Cat == ha_START ? a : 0);
  // After a stop on the span the train accelerates once more. The category tested here is still
  // the old one, so this step has to come before the event is made a stop.
  if (spanStopEnd) E.Moment += a + (E.Cat == ha_STOP ? d : 0);
  slot->bits = 0;
  E.Cat = ha_STOP;
  E.Ops = 0;
}

// Moves event b to T by letting the run take longer, as long as the result stays within a limit.
// Beyond it the delay is passed to the station before, or the pass becomes a stop. In the slot's
// bits, 2 records that the run was stretched and 1 forbids stretching it. Callers must expect
// NeedEarlySTOP.
void TForecast::shiftEvent(int32_t T, int32_t b, int f, int r) {
  if (b < 0) return;
  ForecastRealEvent* slot = realSlot(b);
  if (!slot) return;
  HemEvent& E = slot->ev;
  HemEvent P = realEvent(b - 1);
  bool spanBefore = false;
  if (IsSpan(P) && P.Cat != 0) {
    P = realEvent(b - 2);
    spanBefore = true;
  }
  const int32_t m = ForecastRunTime(kind, kRunPart, P.ESR, E.ESR);
  const bool noStretch = (slot->bits & 1) != 0;
  if (E.Cat == ha_START) {
    E.Moment = T;
    findConfl(b, 1);
  } else if (E.Cat == ha_STOP) {
    // The run may grow by half. From a start at 36000 with a run of 600, acceleration of 60 and
    // braking of 40 the limit is 37000, so 36900 is accepted and 37100 is not. Without stretching
    // the limit falls to 36700.
    const int64_t limit = P.Moment + ((spanBefore || noStretch) ? m : m * 3 / 2) +
                          ForecastRunTime(kind, kDecelerationPart, P.ESR, E.ESR) +
                          (P.Cat == ha_START ? ForecastRunTime(kind, kAccelerationPart, P.ESR, E.ESR) : 0);
    if (T < limit || spanBefore) {
      if (!noStretch) slot->bits |= 2;
      E.Moment = T;
      findConfl(b, 0);
      return;
    }
    // The train must wait at the station before.
    int64_t A = T;
    for (size_t q = 1; q < parentEvents.size(); ++q) {
      if (parentEvents[q].ESR != E.ESR) continue;
      const HemEvent& Q = parentEvents[q];
      const HemEvent& Q1 = parentEvents[q - 1];
      const int64_t u = std::min<int64_t>(ForecastRunTime(kind, kRunPart, Q1.ESR, Q.ESR), Q.Moment - Q1.Moment);
      // Goes back from the wanted arrival to the moment for the event before. For T 37100 and a
      // run of 600, with 60 more if that event differs in category from its parent, the result is
      // 36440.
      if (P.Cat != Q1.Cat) A -= ForecastRunTime(kind, kAccelerationPart, Q1.ESR, Q.ESR);
      if (Q1.Moment != 0) A -= u;
      break;
    }
    shiftEndEvent(static_cast<int32_t>(A), b - 1, r, T);
  } else if (E.Cat == ha_THROUGH) {
    const int64_t limit = P.Moment + (noStretch ? m : m * 3 / 2) +
                          (P.Cat == ha_START ? ForecastRunTime(kind, kAccelerationPart, P.ESR, E.ESR) : 0);
    if (T < limit) {
      if (!noStretch) slot->bits |= 2;
      E.Moment = T;
      findConfl(b, 0);
      return;
    }
    const HemEvent before = realEvent(b - 1);
    const bool spanCase = IsSpan(before) && before.Cat != 0;
    // With f at 1 the train waits at this station; with f at 0 it is stopped at the one before. A
    // span event before the pass rules out the second way, since it cannot become a station stop.
    if (spanCase || f == 1) {
      if (spanCase) E.Ops = 0;
      convertToStop(b);
      if (spanCase && E.Moment <= before.Moment) E.Moment = before.Moment + 1;
      findConfl(b, 1);
      // The stop keeps its calculated arrival and the start waits until T at the earliest, so the
      // delay is spent standing here. The exception of kind 1 then continues behind the pair.
      ForecastRealEvent* nextSlot = realSlot(b + 1);
      if (nextSlot) {
        *nextSlot = *realSlot(b);
        nextSlot->ev.Cat = ha_START;
        nextSlot->ev.Moment = std::max<int64_t>(realSlot(b)->ev.Moment + 1, T);
        nextSlot->parent = 0;
        findConfl(b + 1, 1);
      }
      throw NeedEarlySTOP{1, r, b};
    }
    // The pass before turns into a stop; the placement restarts there.
    throw NeedEarlySTOP{0, r, b};
  } else {
    logEventError(" shiftEvent", E);
  }
}

// Moves the event before slot b + 1 to T so that the conflict in that slot goes away. Success is
// mostly reported by an exception, because the slot behind has to be calculated again. given is
// the moment wanted for slot 0 itself, used when the train is already on the span.
void TForecast::shiftEndEvent(int32_t T, int32_t b, int r, int32_t given) {
  if (b < 0) {
    HemEvent& last = realEvent(-1);
    // The last known event of a train cannot be moved. At a station it gets an explicit start
    // instead; on a span the first slot is shifted directly.
    if (last.IsStationEvent()) throw NeedEarlySTOP{0, r, -1};
    if (ForecastRealEvent* s0 = realSlot(0)) {
      if (given >= 0)
        s0->ev.Moment = given;
      else
        s0->ev.Moment += T - last.Moment;
    }
    changed = 0;
    return;
  }
  const int32_t c = b + 1;
  ForecastRealEvent* sc = realSlot(c);
  if (sc && (sc->bits & 2) && sc->parent >= 0 && sc->parent < static_cast<int32_t>(parentEvents.size()) &&
      sc->ev.Cat == parentEvents[static_cast<size_t>(sc->parent)].Cat) {
    // Before the event in front is touched, the stretched run is given up: the slot is placed
    // again with stretching forbidden. Clearing bit 2 keeps this branch from being taken twice for
    // the same attempt.
    sc->bits = (sc->bits & ~2u) | 1u;
    throw NeedEarlySTOP{3, r, c};
  }
  ForecastRealEvent* sb = realSlot(b);
  if (!sb) return;
  HemEvent& E = sb->ev;
  if (E.Cat == ha_START) {
    E.Moment = T;
    findConfl(b, 1);
    throw NeedEarlySTOP{3, r, c};
  }
  if (E.Cat == ha_THROUGH) {
    HemEvent P = realEvent(b - 1);
    bool spanBefore = false;
    if (IsSpan(P) && P.Cat != 0) {
      P = realEvent(b - 2);
      spanBefore = true;
    }
    const int32_t m = ForecastRunTime(kind, kRunPart, P.ESR, E.ESR);
    const int64_t h = ((spanBefore || (sb->bits & 1)) ? m : m * 3 / 2) +
                      (P.Cat == ha_START ? ForecastRunTime(kind, kAccelerationPart, P.ESR, E.ESR) : 0);
    // A pass may be delayed within the same limit as in shiftEvent. Past it the pass must become a
    // stop: through kind 0 after a station, or here on the spot if a span event precedes it.
    if (T < P.Moment + h) {
      if (!(sb->bits & 1)) sb->bits |= 2;
      E.Moment = T;
      findConfl(b, 0);
      throw NeedEarlySTOP{3, r, c};
    }
    if (!spanBefore) throw NeedEarlySTOP{0, r, c};
    E.Ops = 0;
    convertToStop(b);
    if (ForecastRealEvent* nc = realSlot(c)) {
      *nc = *sb;
      nc->ev.Cat = ha_START;
      nc->ev.Moment = std::max<int64_t>(sb->ev.Moment + 1, T);
      nc->parent = 0;
      findConfl(c, 1);
    }
    throw NeedEarlySTOP{1, r, b};
  }
  logEventError("shiftEndEvent", E);
}

namespace {

// [a0, a1] lies inside [b0, b1], ends included.
bool Within(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 >= b0 && a1 <= b1; }
// [a0, a1] and [b0, b1] share a point.
bool Overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 <= b1 && b0 <= a1; }

// A pass counts as an arrival and as a departure, so rules of both sorts apply to it.
bool Arrives(const HemEvent& e) { return e.Cat == ha_STOP || e.Cat == ha_THROUGH; }
bool Leaves(const HemEvent& e) { return e.Cat == ha_START || e.Cat == ha_THROUGH; }

// V's first station event after k, or -1.
int32_t NextStationEvent(const HemThread& V, int32_t k) {
  for (int32_t j = k + 1; j < V.UsedEvents(); ++j)
    if (V.ArrayBody[j].IsStationEvent()) return j;
  return -1;
}

// Whether V's train runs against the usual direction at k: a wrong-way
// event, or a start, pass or span stop with the other-track flag, at k or
// just before it.
bool RunsAgainst(const HemThread& V, int32_t k) {
  for (int32_t j = k; j >= 0 && j >= k - 1; --j) {
    const HemEvent& v = V.ArrayBody[j];
    if (v.Cat == ha_WRONG_WAY) return true;
    if ((v.Cat == ha_START || v.Cat == ha_THROUGH || v.Cat == ha_SPANSTOP) && (v.Ops & TE_WRONG_WAY)) return true;
  }
  return false;
}

}  // namespace

int32_t TForecast::spanWarningEnd() const {
  if (qz::Value(spanWarning.TimeStart) == 0) return 0;
  return qz::Value(spanWarning.TimeFactEnd) != 0 ? qz::Value(spanWarning.TimeFactEnd) : qz::Value(spanWarning.TimeEnd);
}

// Compares two stays on the same span: this train from pe to e and the other from r0 to w. One
// period inside the other means that one train would overtake between stations, which is solved by
// a later arrival or a later departure.
bool TForecast::followOnSpan(const HemThread& V, int32_t k, int32_t i) {
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  const HemEvent O = V.ArrayBody[k];
  // r: where the other train entered the span it reaches O by.
  HemEvent r = V.ArrayBody[0];
  for (int32_t j = k - 1; j >= 0; --j)
    if (V.ArrayBody[j].IsStationEvent()) {
      r = V.ArrayBody[j];
      break;
    }
  // W: the other train's arrival at the station it heads for.
  HemEvent W = O;
  if (IsSpan(O)) {
    W.Cat = ha_STOP;
    W.Moment = O.Moment + ForecastRemainingRunTime(O, V, ha_STOP, 0, nullptr);
    // The other train heads for the end of the span that it did not come from.
    W.ESR = O.ESR == r.ESR ? O.Park : O.ESR;
  }
  if (W.ESR == r.ESR) return false;
  HemEvent Pe = realEvent(i - 1);
  const bool peOnSpan = IsSpan(Pe) && Pe.Cat != 0;
  if (peOnSpan) {
    // This train's side of the span starts at the station it left.
    if (const HemThread* p = path())
      for (int32_t j = p->fact - 1; j >= 0 && p->ArrayBody; --j)
        if (p->ArrayBody[j].IsStationEvent()) {
          Pe = p->ArrayBody[j];
          break;
        }
  }
  if ((IsSpan(O) || IsSpan(r)) && IsSpan(Pe)) return false;
  const IntervalNormRecord& B = run_->normsB;
  const IntervalNormRecord& C = run_->normsC;
  const int64_t pe = Pe.Moment, e = E.Moment, r0 = r.Moment, w = W.Moment;
  const bool mineInside = Within(pe, e, r0, w);
  // For equal periods mineInside wins, so one case is taken and not both.
  const bool theirsInside = !mineInside && Within(r0, w, pe, e);
  const bool sameSpan = Arrives(W) && Pe.ESR == r.ESR && W.ESR == E.ESR;
  if (i == 0 && peOnSpan) {
    // Both trains on the same span: the one that entered first arrives
    // first, a headway apart.
    if (!sameSpan) return false;
    if (mineInside) {
      E.Moment = w + Or(C.I2, 60);
      return true;
    }
    if (theirsInside) {
      E.Moment = std::max<int64_t>(pe, w - Or(C.I2, 60));
      changed = 0;
      return true;
    }
    return false;
  }
  if (i == 0) {
    int64_t target = 0;
    if (mineInside && sameSpan)
      target = w + Or(C.I2, 60) + pe - e + 1;
    else if (theirsInside && sameSpan)
      target = r0 + Or(B.I1, 60) + 1;
    else
      return false;
    shiftEndEvent(static_cast<int32_t>(target), -1, 4);
    return true;
  }
  if (!sameSpan) return false;
  if (ForecastSpanClosures().IsClosed(Pe.ESR, E.ESR, Pe.Spanway, static_cast<int32_t>(pe), static_cast<int32_t>(e),
                                      (Pe.Ops & TE_WRONG_WAY) != 0)) {
    // One track left: the train behind waits until the one ahead is off
    // the span.
    if (!Overlap(r0 - 179, w + 179, pe, e)) return false;
    // With one track left the train behind waits for the other to clear the span, or for the
    // warning to end if that is sooner. An arrival at 36000 gives a departure at 36181, and a
    // warning that ends at 36100 gives 36101.
    int64_t target = w + 180;
    const int32_t end = spanWarningEnd();
    if (end != 0 && end < target) target = end;
    shiftEndEvent(static_cast<int32_t>(target + 1), i - 1, 4);
    return true;
  }
  if (mineInside) {
    // Entering after the other train, it arrives after it.
    shiftEvent(static_cast<int32_t>(w + (C.I2 != 0 ? C.I2 + 1 : 61)), i, 1, 4);
    return true;
  }
  if (theirsInside) {
    // It would overtake on the span: it leaves after the other one instead.
    shiftEndEvent(static_cast<int32_t>(r0 + Or(B.I1, 60) + 1), i - 1, 4);
    return true;
  }
  return false;
}

bool TForecast::crossSingleTrack(const HemThread& V, int32_t k, int32_t i) {
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  const HemEvent Pe = realEvent(i - 1);
  const HemEvent O = V.ArrayBody[k];
  // On a span with more than one free track, with neither train running against the usual
  // direction, opposing trains do not meet and the rule does not apply.
  if (!RunsAgainst(V, k) && !(Pe.Ops & TE_WRONG_WAY) && effectiveTracks() != 1) return false;
  const IntervalNormRecord& B = run_->normsB;
  const IntervalNormRecord& C = run_->normsC;
  const int32_t S = E.ESR;
  const int64_t pe = Pe.Moment, e = E.Moment, o = O.Moment;
  const int32_t next = NextStationEvent(V, k);
  if (IsSpan(O)) {
    // The other train is on this span, coming the other way.
    if (!((O.ESR == S && O.Park == Pe.ESR) || (O.ESR == Pe.ESR && O.Park == S))) return false;
    // g is the moment at which the other train leaves the span: its next station event, or an
    // estimate if the path ends before one.
    int64_t g = next >= 0 ? int64_t{V.ArrayBody[next].Moment} : o + ForecastRemainingRunTime(O, V, ha_STOP, 0, nullptr);
    if (Leaves(E)) g += Or(B.I3, 60);
    if (!Overlap(o, g, pe, e)) return false;
    if (Pe.IsStationEvent())
      shiftEndEvent(static_cast<int32_t>(g + 1), i - 1, 3);
    else
      E.Moment = o - Or(C.I3, 60);
    return true;
  }
  if (!Leaves(O) || O.ESR != S || next < 0 || V.ArrayBody[next].ESR != Pe.ESR) return false;
  // The other train leaves S for the station this one comes from.
  int64_t en = V.ArrayBody[next].Moment;
  if (!Overlap(o, en, pe, e)) return false;
  const int32_t end = spanWarningEnd();
  // If the second track comes back before the other train arrives, waiting for the end of the
  // warning is enough: with an arrival at 36900 and a warning up to 36500 the departure is 36501.
  if (tracks > 1 && end != 0 && SpanDirection(routeNeighbour(S, -1), S) == qz::Value(spanWarning.Way))
    en = std::min<int64_t>(en, end);
  shiftEndEvent(static_cast<int32_t>(en + 1), i - 1, 3);
  return true;
}

// Tests one event of a train in the same direction. True means that an event was moved and
// findConfl has looked at it or a restart is due, so the caller stops scanning with its old
// moments.
bool TForecast::sameDirectionRules(const HemThread& V, int32_t k, int32_t i, bool differentClasses) {
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  const HemEvent O = V.ArrayBody[k];
  const IntervalNormRecord& A = run_->normsA;
  const IntervalNormRecord& B = run_->normsB;
  const int32_t S = E.ESR;
  const int64_t e = E.Moment, o = O.Moment;
  if (E.Cat == ha_START) {
    // Departure headway.
    if (O.Cat == ha_THROUGH && !differentClasses) {
      const int32_t acc = ForecastRunTime(kind, kAccelerationPart, S, routeNeighbour(S, 1));
      const int32_t g = Or(A.I5, 480);
      // A passing train is already at speed while this one accelerates, so the window is shifted
      // by that time. For a pass at 36000 with a headway of 480 and an acceleration of 60, a start
      // after 35460 and before 36420 moves to 36421.
      if ((o < e && e - o < g - acc) || (o >= e && o - e < acc + g)) {
        E.Moment = o + g - acc + 1;
        findConfl(i, 1);
        return true;
      }
      return false;
    }
    int32_t g = 0;
    // g stays 0 where no headway applies, for example between two starts of different classes
    // unless the other leaves first and this train has kind 0.
    if (O.Cat == ha_START)
      g = differentClasses ? ((o < e && kind == 0) ? Or(A.I1, 60) : 0) : Or(A.I5, 480);
    else if (O.Cat == ha_THROUGH)
      g = Or(A.I1, 60);
    if (g > 0 && std::llabs(e - o) < g) {
      E.Moment = o + g + 1;
      findConfl(i, 1);
      return true;
    }
    return false;
  }
  if (!Arrives(E)) return false;
  if (E.Cat == ha_THROUGH && O.Cat == ha_THROUGH) {
    // Pass headway.
    const int32_t b = Or(A.I5, 480);
    if (std::llabs(o - e) < b) {
      shiftEvent(static_cast<int32_t>(o + b + 1), i, 1, 4);
      return true;
    }
  } else if (E.Cat == ha_THROUGH && O.Cat == ha_START) {
    // Departure against pass.
    const int32_t g = (differentClasses || o >= e) ? Or(A.I1, 60) : Or(A.I5, 480);
    if (std::llabs(o - e) < g) {
      shiftEvent(static_cast<int32_t>(o + g + 1), i, 1, 4);
      return true;
    }
  }
  // Overtaking is tested before the arrival headway, since it may require another departure and so
  // make the present arrival meaningless.
  if (followOnSpan(V, k, i)) return true;
  // Arrival headway.
  const int32_t d = Or(B.I2, 60);
  if (Arrives(O) && (k == 0 || o < e || i == 0) && std::llabs(o - e) < d) {
    shiftEvent(static_cast<int32_t>(o + d + 1), i, 1, 4);
    return true;
  }
  return false;
}

bool TForecast::oppositeRules(const HemThread& V, int32_t k, int32_t i) {
  HemEvent& E = realEvents[static_cast<size_t>(i)].ev;
  const HemEvent O = V.ArrayBody[k];
  const HemEvent Pe = realEvent(i - 1);
  const IntervalNormRecord& A = run_->normsA;
  const IntervalNormRecord& B = run_->normsB;
  const IntervalNormRecord& C = run_->normsC;
  const int64_t e = E.Moment, o = O.Moment;
  // After an opposing arrival (or pass) the train leaves A.I4 later.
  auto afterOpposingArrival = [&] {
    // An arrival at 36000 with I4 at 180 moves a departure at 36100 to 36181. An I4 of 0 gives an
    // empty window, so the rule then has no effect.
    if (!Leaves(E) || !Arrives(O) || !(o < e && e < o + A.I4)) return false;
    shiftEvent(static_cast<int32_t>(o + A.I4 + 1), i, 1, 3);
    return true;
  };
  if (Arrives(E)) {
    if (k > 0 && (Pe.Spanway == O.Spanway || effectiveTracks() == 1)) {
      // Stop against pass.
      if (E.Cat == ha_THROUGH && O.Cat == ha_STOP) {
        const int32_t b = Or(B.I3, 60);
        if (std::llabs(o - e) < b && o < e) {
          shiftEvent(static_cast<int32_t>(o + b + 1), i, 1, 4);
          return true;
        }
      } else if (E.Cat == ha_STOP && O.Cat == ha_THROUGH) {
        const int32_t b = Or(A.I3, 60);
        if (std::llabs(o - e) < b) {
          shiftEndEvent(static_cast<int32_t>(int64_t{Pe.Moment} + e + b - o + 1), i - 1, 4);
          return true;
        }
      }
      if (crossSingleTrack(V, k, i)) return true;
      if (afterOpposingArrival()) return true;
    } else if (C.I7 != 0 && Leaves(O)) {
      // Crossing departure.
      if (e < o && o < e + C.I4) {
        const int64_t target = (Pe.Spanway == O.Spanway && k + 1 < V.UsedEvents())
                                   ? int64_t{V.ArrayBody[k + 1].Moment} + B.I4 + 1
                                   : int64_t{Pe.Moment} + std::max(qz::Value(C.I4), qz::Value(C.I7)) + (e - o) + 1;
        shiftEndEvent(static_cast<int32_t>(target), i - 1, 3);
        return true;
      }
      // Opposing departure ahead.
      if (o < e && e < o + C.I7) {
        // The 0 for f means that a pass which cannot be delayed this far is not stopped here but
        // at the station before.
        shiftEvent(static_cast<int32_t>(o + C.I7 + 1), i, 0, 3);
        return true;
      }
    }
  }
  if (!Leaves(E)) return false;
  if (A.I7 != 0) {
    if (afterOpposingArrival()) return true;
    // Before an opposing arrival: not within A.I7 ahead of it.
    if (Arrives(O) && e < o && o < e + A.I7) {
      // There is no room to leave ahead of the arriving train, so this one leaves behind it, with
      // the same distance as after an arrival.
      shiftEvent(static_cast<int32_t>(o + A.I4 + 1), i, 1, 3);
      return true;
    }
    return false;
  }
  if ((k > 0 && E.Spanway == V.ArrayBody[k - 1].Spanway) || effectiveTracks() == 1) return afterOpposingArrival();
  return false;
}

void TForecast::applyIntervalRules(HemThread& V, int32_t i) {
  ForecastRealEvent* slot = realSlot(i);
  if (!slot || !V.ArrayBody) return;
  // Relation 0 means the trains do not affect each other, 1 selects the rules for the same
  // direction, and other values those for opposite directions.
  const int32_t relation = run_->RelationOf(*this, V.ThId);
  if (relation == 0) return;
  const int32_t S = slot->ev.ESR;
  const bool otherPassenger = ForecastPassengerPath(V);
  const bool differentClasses = (otherPassenger && kind == 0) || (!otherPassenger && kind != 0);
  bool counted = false;
  for (int32_t k = 0; k < V.UsedEvents(); ++k) {
    const HemEvent O = V.ArrayBody[k];
    // For the same direction only station events count. Opposing trains are also compared by their
    // span events that name S.
    const bool counts = O.ESR == S && O.Moment > run_->start && (relation != 1 || O.IsStationEvent());
    if (!counts) {
      // The events at one station lie together, so the scan ends with the first group after the
      // start of the run.
      if (counted) break;
      continue;
    }
    counted = true;
    // A rule that moved something has checked the event again.
    if (relation == 1 ? sameDirectionRules(V, k, i, differentClasses) : oppositeRules(V, k, i)) return;
  }
}

void TForecast::withdraw() {
  HemThread* p = path();
  if (!p) return;
  const int32_t free = ForecastFirstFreeEvent(*p);
  // The occupied ways are released first, because the moment from which to release them is read
  // from an event that the truncation removes.
  if (free < p->UsedEvents()) ForecastStationWays().RemoveThread(ThId, static_cast<int32_t>(p->ArrayBody[free].Moment));
  ForecastTruncatePredicted(*p, free - p->fact);
  // The provisional stop of a train on a span was among the predicted events, so it is put back if
  // the path has room for it.
  if (keepsLastEvent && p->reserv > 0) p->AppendPredictEvent(lastEvent);
}
