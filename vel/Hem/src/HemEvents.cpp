/*
 * Keeps the event list of a train thread in order and answers questions about it. A thread's array
 * holds its fact events first, its predicted events next and its free slots last, and the insert
 * and remove functions keep the three counters in step with that layout. HemNormalize is the main
 * path: it appends a new event, fills in implied stops, walks the fact part with rewriting rules
 * until they settle, then marks new events and recomputes sums. Insertion never allocates, so a
 * free slot must exist before an event is added. The remaining functions trim old threads,
 * describe events as text, look up threads of a unit and build routes between two events.
 */
#include "Hem/HemEvents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemSums.h"
#include "qzlib/error.h"
#include "wl/lang.h"

namespace {

constexpr const char* kSource = "Vel\\hem";

bool IsStation(const HemEvent& e) { return e.IsStationEvent(); }
bool IsSpan(const HemEvent& e) { return !e.IsStationEvent() && e.Cat != ha_ERROR; }
bool SamePlace3(const HemEvent& a, const HemEvent& b) {
  return a.ESR == b.ESR && a.Park == b.Park && a.Waynum == b.Waynum;
}
bool StationAt(const HemEvent& e, int32_t esr) { return IsStation(e) && e.ESR == esr; }
// Two span events on the same span, in either order of its stations.
bool SameSpan(const HemEvent& a, const HemEvent& b) {
  return IsSpan(a) && IsSpan(b) &&
         ((a.ESR == b.ESR && a.Park == b.Park) || (a.ESR == b.Park && a.Park == b.ESR));
}
bool Bytes(const HemEvent& a, const HemEvent& b) { return a == b; }

// The one station two spans share when they share exactly one; 0 else.
int32_t CommonStation(const HemEvent& a, const HemEvent& b) {
  const int32_t a0 = a.ESR, a1 = a.Park, b0 = b.ESR, b1 = b.Park;
  const bool first = a0 == b0 || a0 == b1;
  const bool second = a1 == b0 || a1 == b1;
  if (first == second) return 0;
  return first ? a0 : a1;
}

// Clears the sign and everything above the low 31 bits, so a negative moment becomes a
// non-negative one: -2147483548 turns into 100. Information events keep a negative Moment
// untouched.
void RepairMoment(HemEvent& e, int position) {
  if (e.Moment < 0 && !HemIsInfo(e)) {
    e.Moment &= 0x7FFFFFFF;
    LogError("Ошибка определения времени (%s %d)", kSource, position);
  }
}

}  // namespace

// Opens an empty slot at index a by shifting the later events up by one, and returns the number of
// free slots left. A slot at a == fact counts as a fact, which is how appending extends the fact
// part; only a greater index extends the predicted part. Pointers and references to events from a
// on refer to other contents afterwards.
int32_t HemInsertEventSlot(HemThread& t, int32_t a) {
  const int32_t used = t.UsedEvents();
  if (t.reserv <= 0 || a < 0 || a > used || !t.ArrayBody) SystemFailureAt("A", kSource, __LINE__);
  std::move_backward(t.ArrayBody + a, t.ArrayBody + used, t.ArrayBody + used + 1);
  t.ArrayBody[a] = HemEvent{};
  if (a > t.fact)
    ++t.predict;
  else
    ++t.fact;
  return --t.reserv;
}

// Closes the gap and gives the n slots back to the reserve, blanked. The range may run from the
// facts into the predictions.
void HemRemoveEvents(HemThread& t, int32_t a, int32_t n) {
  const int32_t used = t.UsedEvents();
  if (n <= 0) return;
  if (a < 0 || a + n > used || !t.ArrayBody) SystemFailureAt("A", kSource, __LINE__);
  std::move(t.ArrayBody + a + n, t.ArrayBody + used, t.ArrayBody + a);
  std::fill(t.ArrayBody + used - n, t.ArrayBody + used, HemEvent{});
  // Testing against the shrinking fact count splits the range properly. With fact 5, a 4 and n 2,
  // the first round lowers fact to 4 and the second, where 4 < 4 fails, lowers predict.
  for (int32_t i = 0; i < n; ++i) {
    if (a < t.fact)
      --t.fact;
    else
      --t.predict;
  }
  t.reserv += n;
}

// Puts the event behind the last fact and before the predictions, which move up. The event is
// copied only after that shift, so e must not refer to an element of the same array.
void HemAppendFactEvent(HemThread& t, const HemEvent& e) {
  HemInsertEventSlot(t, t.fact);
  HemEvent& stored = t.ArrayBody[t.fact - 1];
  stored = e;
  RepairMoment(stored, __LINE__);
  if (t.fact > 1) {
    const HemEvent& previous = t.ArrayBody[t.fact - 2];
    // Only the direct predecessor is compared, and information events take no part. HemTrimBefore
    // relies on this flag to know that the last fact need not be the latest one.
    if (!HemIsInfo(stored) && !HemIsInfo(previous) && stored.Moment < previous.Moment) t.flags_data |= TF_BADCHRONO;
  }
}

namespace {

// The clean-up walk over the fact part; answers whether anything changed.
class Normalizer {
 public:
  // For a thread with a PeDBA, a provisional stop is held for 3600 seconds before a real event at
  // the same place may replace it; other threads hold it for no time.
  Normalizer(HemThread& t, time_t now) : t_(t), now_(now), hold_(t.PeDBA != 0 ? 3600 : 0) {}

  bool changed = false;
  bool spanStopEnded = false;
  int32_t spanStop = 0;

  HemEvent& At(int32_t i) { return t_.ArrayBody[i]; }

  // Has to read the neighbours before the removal, because the indices shift with it. Rules
  // reaches removal only through here, so that changed is set and span tracks are not lost.
  void Remove(int32_t a, int32_t n) {
    // A removed move hands its span track on to its neighbours.
    for (int32_t i = a; i < a + n; ++i) {
      if (At(i).Cat != ha_MOVE) continue;
      if (i > 0 && (At(i - 1).Cat == ha_LEAVE || At(i - 1).Cat == ha_START || At(i - 1).Cat == ha_THROUGH))
        At(i - 1).Spanway = At(i).Spanway;
      if (i + 1 < t_.fact && (At(i + 1).Cat == ha_STOP || At(i + 1).Cat == ha_ENTER)) At(i + 1).Spanway = At(i).Spanway;
    }
    HemRemoveEvents(t_, a, n);
    changed = true;
  }

  // Two successive events on different spans that meet at one station mean the train went through
  // that station, so a stop and a start are put between them at one third and two thirds of the
  // time. Events at 1000 and 1900 give a stop at 1300 and a start at 1600. Each insertion takes
  // two slots, so the loop ends when fewer are free.
  void ImpliedStops() {
    if (t_.fact <= 2) return;
    int32_t prev = 0;
    for (int32_t i = 1; i < t_.fact && t_.reserv >= 2; ++i) {
      HemEvent& c = At(i);
      if (c.Cat == ha_SPANSTOP_INFO) continue;
      // A copy, since the insertions below shift the array.
      const HemEvent p = At(prev);
      if (IsSpan(p) && IsSpan(c) && p.Cat != ha_SPANSTOP_INFO) {
        const int32_t s = CommonStation(p, c);
        if (s != 0) {
          const time_t span = c.Moment - p.Moment;
          HemEvent stop;
          stop.Cat = ha_STOP;
          stop.ESR = s;
          stop.Park = stop.Waynum = -1;
          stop.Moment = p.Moment + span / 3;
          HemEvent start = stop;
          start.Cat = ha_START;
          start.Moment = p.Moment + 2 * span / 3;
          HemInsertEventSlot(t_, i);
          At(i) = stop;
          HemInsertEventSlot(t_, i + 1);
          At(i + 1) = start;
          changed = true;
          // Moves on to the later span event's new index, which then serves as the predecessor for
          // the next round.
          i += 2;
        }
      }
      prev = i;
    }
  }

  // One rule pass at p; true when it changed the events.
  bool Rules(int32_t p) {
    HemEvent& P = At(p - 1);
    HemEvent& C = At(p);
    HemEvent& X = At(p + 1);
    if (Bytes(C, P) || Bytes(C, X)) return Remove(p, 1), true;
    // A move between a departure or move and a further entry, move or span stop adds nothing to
    // the run.
    if ((P.Cat == ha_MOVE || P.Cat == ha_LEAVE) && C.Cat == ha_MOVE &&
        (X.Cat == ha_ENTER || X.Cat == ha_MOVE || X.Cat == ha_SPANSEMASTOP))
      return Remove(p, 1), true;
    if (p == 1 && P.Cat == ha_MOVE && C.Cat == ha_ENTER && IsStation(X)) return Remove(1, 1), true;
    // Keeps a provisional event of these kinds from all rules below, notably from the one that
    // turns ha_DISFORM into a start.
    if ((C.Cat == ha_DISFORM || C.Cat == ha_STAT_ON) && (C.Ops & TE_TEMP)) return false;
    // Needs the event after X as well, hence the bound on p + 2. The wrong-way mark goes to P
    // because its carrier is removed.
    if (IsStation(P) && C.Cat == ha_LEAVE && X.Cat == ha_ENTER && p + 2 < t_.fact && IsStation(At(p + 2)) &&
        At(p + 2).ESR != P.ESR) {
      // Left one station and entered the next with nothing between: the
      // station events alone tell the run.
      P.Ops |= C.Ops & TE_WRONG_WAY;
      return Remove(p, 2), true;
    }
    // A single entry, departure or move between two station events is dropped. Since this comes
    // first, the later rules on such events apply only where a station event is missing on one
    // side.
    if (IsStation(P) && (C.Cat == ha_ENTER || C.Cat == ha_LEAVE || C.Cat == ha_MOVE) && IsStation(X)) {
      P.Ops |= C.Ops & TE_WRONG_WAY;
      return Remove(p, 1), true;
    }
    // With no event of the same station on either side, nothing is left to confirm or replace the
    // pass, so it becomes a real one.
    if (C.Cat == ha_THROUGH && (C.Ops & TE_TEMP) && !StationAt(P, C.ESR) && !StationAt(X, C.ESR)) {
      C.Ops &= ~TE_TEMP;
      return changed = true;
    }
    if (C.Cat == ha_THROUGH && (C.Ops & TE_TEMP) && (X.Cat == ha_STOP || X.Cat == ha_THROUGH) && X.ESR == C.ESR) {
      // A provisional pass followed by the real stop or pass there.
      if (X.Park == C.Park && X.Waynum == C.Waynum) {
        // Same track and position: the pass becomes the stop and keeps its earlier moment.
        // Otherwise it is dropped in favour of X.
        C.Cat = ha_STOP;
        C.Ops &= ~TE_TEMP;
        return changed = true;
      }
      return Remove(p, 1), true;
    }
    // A start right after an entry or move implies a stop. It takes its place from the start and
    // its moment from the entry: entry at 100 and start at 400 become stop at 100 and start at
    // 400.
    if ((C.Cat == ha_ENTER || C.Cat == ha_MOVE) && X.Cat == ha_START) {
      const time_t moment = C.Moment;
      C = X;
      C.Cat = ha_STOP;
      C.Moment = moment;
      return changed = true;
    }
    if (C.Cat == ha_ENTER && X.Cat == ha_LEAVE) {
      const int32_t s = CommonStation(C, X);
      if (s != 0) {
        // Entered one span and left the next one: a pass at the station
        // between them.
        const int32_t ops = (C.Ops & ~TE_WRONG_WAY) | (X.Ops & TE_WRONG_WAY);
        C.Cat = ha_THROUGH;
        // Halving each moment before adding keeps the sum from overflowing, at the cost of one
        // second when both are odd: 101 and 201 give 150.
        C.Moment = C.Moment / 2 + X.Moment / 2;
        C.ESR = s;
        C.Park = C.Waynum = -1;
        C.Ops = ops;
        return Remove(p + 1, 1), true;
      }
      // Entering and leaving the same span cancel out, but only if another fact follows the pair.
      if (SameSpan(C, X) && p + 1 < t_.fact - 1) return Remove(p, 2), true;
    }
    // After a stop, a departure or move becomes the start from that same place. A departure is
    // never placed before its stop: stop at 500 and departure at 470 give a start at 500. For a
    // move the stop's own moment is used, since the train was already on the span when the move
    // was reported.
    if (P.Cat == ha_STOP && (C.Cat == ha_LEAVE || C.Cat == ha_MOVE)) {
      const int32_t wrong = C.Ops & TE_WRONG_WAY;
      const time_t moment = C.Cat == ha_LEAVE ? std::max(P.Moment, C.Moment) : P.Moment;
      C = P;
      C.Cat = ha_START;
      C.Moment = moment;
      C.Ops |= wrong;
      return changed = true;
    }
    // A pass at the place where the train already stands can only be its departure.
    if (P.Cat == ha_STOP && !(P.Ops & TE_TEMP) && C.Cat == ha_THROUGH && SamePlace3(P, C)) {
      C.Cat = ha_START;
      return changed = true;
    }
    // Two passes at one place are one pass, set midway between their moments.
    if (P.Cat == ha_THROUGH && !(P.Ops & TE_TEMP) && C.Cat == ha_THROUGH && SamePlace3(P, C)) {
      P.Moment = P.Moment / 2 + C.Moment / 2;
      return Remove(p, 1), true;
    }
    // Another station event at the same place shows that the train did not simply pass, so the
    // earlier pass becomes a stop.
    if (P.Cat == ha_THROUGH && !(P.Ops & TE_TEMP) && IsStation(C) && C.Cat != ha_THROUGH && SamePlace3(P, C)) {
      P.Cat = ha_STOP;
      return changed = true;
    }
    if (C.Cat == ha_THROUGH && X.Cat == ha_START) {
      C.Cat = ha_STOP;
      return changed = true;
    }
    // The station event already tells of the departure, so the span event is dropped once its
    // wrong-way mark is saved. A late departure is the exception: with a throat of 3 minutes, a
    // pass at 1000 and a departure at 1300 become a stop at 1000 and a start at 1300, since 300
    // exceeds 180. A start is simply moved to 1300. With no throat time known, no delay is
    // assumed.
    if ((P.Cat == ha_START || P.Cat == ha_THROUGH) &&
        ((C.Cat == ha_LEAVE && C.ESR == P.ESR) || (C.Cat == ha_MOVE && (C.ESR == P.ESR || C.Park == P.ESR)))) {
      P.Ops |= C.Ops & TE_WRONG_WAY;
      if (C.Cat == ha_LEAVE) {
        // Leaving the station later than its throat takes toward the
        // neighbour: the train stood until then.
        const std::optional<int32_t> minutes = HEM_global().neckTimes.MinimumMinutes(P.ESR, C.Park);
        if (minutes && C.Moment - P.Moment > time_t(*minutes) * 60) {
          if (P.Cat == ha_START) {
            P.Moment = C.Moment;
            return Remove(p, 1), true;
          }
          const time_t left = C.Moment;
          const int32_t wrong = C.Ops & TE_WRONG_WAY;
          P.Cat = ha_STOP;
          C = P;
          C.Cat = ha_START;
          C.Moment = left;
          C.Ops |= wrong;
          return changed = true;
        }
      }
      return Remove(p, 1), true;
    }
    if ((P.Cat == ha_START || P.Cat == ha_THROUGH) && C.Cat == ha_LEAVE && C.ESR != P.ESR && C.Park != P.ESR) {
      // Left a span that does not touch the station of the start: the
      // train passed the span's station on the way.
      const int32_t ops = (C.Ops & ~TE_WRONG_WAY) | (X.Ops & TE_WRONG_WAY);
      C.Cat = ha_THROUGH;
      // The pass is placed two thirds of the way from P to the departure: 1000 and 1300 give 1200.
      C.Moment = P.Moment + 2 * (C.Moment - P.Moment) / 3;
      C.Park = C.Waynum = -1;
      C.Ops = ops;
      return changed = true;
    }
    // The station event makes the entry or move redundant. Only a stop can take over the earlier
    // moment; a pass keeps its own.
    if ((C.Cat == ha_ENTER || C.Cat == ha_MOVE) && (X.Cat == ha_STOP || X.Cat == ha_THROUGH)) {
      // A stop reached later than the throat takes: the train stood from
      // its entering on.
      if (X.Cat == ha_STOP) {
        const std::optional<int32_t> minutes = HEM_global().neckTimes.MinimumMinutes(X.ESR, X.Park);
        if (minutes && X.Moment - C.Moment > time_t(*minutes) * 60) X.Moment = C.Moment;
      }
      return Remove(p, 1), true;
    }
    // The walk never takes the first or last fact as C, so a forming or disbanding there keeps its
    // kind; one in the middle of the run is treated as a plain stop or start.
    if (C.Cat == ha_DISFORM || C.Cat == ha_FORMED) {
      C.Cat = C.Cat == ha_DISFORM ? ha_START : ha_STOP;
      return changed = true;
    }
    // Two equal events at one place are read as the two ends of a stay: stops at 100 and 160
    // become a stop at 100 and a start at 160. If X stands there too, C is only an inner event and
    // goes.
    if (IsStation(P) && IsStation(C) && P.Cat == C.Cat && SamePlace3(P, C)) {
      if (!(IsStation(X) && SamePlace3(X, C))) {
        P.Cat = ha_STOP;
        C.Cat = ha_START;
        changed = true;
        return false;
      }
      return Remove(p, 1), true;
    }
    // A provisional stop gives way to the real event after it only when its hold time is over:
    // with moment 10000 and a hold of 3600 it stays at 13600 and goes at 13601. Until then the
    // return keeps later rules off it. With no such event following, it becomes real.
    if (C.Cat == ha_STOP && (C.Ops & TE_TEMP)) {
      if ((X.Cat == ha_STOP || X.Cat == ha_THROUGH) && SamePlace3(X, C) && !(X.Ops & TE_TEMP)) {
        if (C.Moment + hold_ < now_) return Remove(p, 1), true;
        return false;
      }
      C.Ops &= ~TE_TEMP;
      return changed = true;
    }
    // Between two events at the same place, an inner stop or start says nothing more about the
    // stay.
    if (((C.Cat == ha_STOP && !(C.Ops & TE_TEMP)) || C.Cat == ha_START) && IsStation(P) && IsStation(X) &&
        SamePlace3(P, C) && SamePlace3(X, C) && !(P.Ops & TE_TEMP))
      return Remove(p, 1), true;
    // A stay of no length in a unit's thread is a pass, so one event replaces the pair. A start
    // followed by a pass is left out of this.
    if (t_.IsUnitBound() && t_.PeDBA != 0 && IsStation(P) && IsStation(C) && SamePlace3(P, C) &&
        P.Moment == C.Moment && !(P.Cat == ha_START && C.Cat == ha_THROUGH)) {
      C.Cat = ha_THROUGH;
      return Remove(p - 1, 1), true;
    }
    // A span stop reported again at the same place while the first one
    // (stop, end, information) stands just before it: one stop, from the
    // first report to the end of the second.
    if (P.Cat == ha_SPANSEMASTOP && C.Cat == ha_SPANSTOP_END && X.Cat == ha_SPANSTOP_INFO && p > 3 &&
        At(p - 4).Cat == ha_SPANSEMASTOP && SamePlace3(At(p - 4), P))
      return Remove(p - 3, 3), true;
    // A finished span stop shorter than 60 seconds is dropped whole: stop, end and information.
    if (C.Cat == ha_SPANSTOP_INFO && P.Cat == ha_SPANSTOP_END && !(P.Ops & TE_TEMP) && p > 2 &&
        P.Moment - At(p - 2).Moment < 60)
      return Remove(p - 2, 3), true;
    // A provisional end is settled at the current time once something other than a new span stop
    // follows. Only a stop of at least 60 seconds is reported to the caller; a shorter one falls
    // to the rule above on the next pass.
    if (C.Cat == ha_SPANSTOP_INFO && P.Cat == ha_SPANSTOP_END && (P.Ops & TE_TEMP) && X.Cat != ha_SPANSEMASTOP) {
      P.Ops &= ~TE_TEMP;
      P.Moment = now_;
      if (p >= 2 && P.Moment - At(p - 2).Moment > 59) {
        spanStop = p - 2;
        spanStopEnded = true;
      }
      return changed = true;
    }
    const bool endAfterStop = p >= 1 && (P.Cat == ha_SPANSTOP || P.Cat == ha_SPANSEMASTOP);
    // An end without its information, or information without its end, is an incomplete record and
    // is removed.
    if ((C.Cat == ha_SPANSTOP_END && X.Cat != ha_SPANSTOP_INFO && endAfterStop) ||
        (C.Cat == ha_SPANSTOP_INFO && P.Cat != ha_SPANSTOP_END))
      return Remove(p, 1), true;
    return false;
  }

  // After a change the walk steps back by one, because the changed event is also the neighbour of
  // the one before it and may make a rule match there. The guard bounds the work should rules keep
  // undoing each other.
  void Walk() {
    int32_t p = 1;
    int guard = 0;
    while (p <= t_.fact - 2 && ++guard < 100000) {
      RepairMoment(At(p), p);
      if (Rules(p)) {
        t_.flags_data &= ~uint32_t(TF_CALCED);
        p = std::max(1, p - 1);
      } else {
        ++p;
      }
    }
    // The loop stops one short of the last fact, so its moment is repaired here.
    if (t_.fact > 0) RepairMoment(At(t_.fact - 1), t_.fact - 1);
  }

 private:
  HemThread& t_;
  time_t now_;
  time_t hold_;
};

}  // namespace

// Returns true, and writes spanStop, only when the walk ended a span stop of at least 60 seconds;
// otherwise spanStop keeps its value. With added null the thread is only cleaned up again. With an
// event given, the thread needs a free slot for it.
bool HemNormalize(HemThread& t, const HemEvent* added, int32_t& spanStop, time_t now) {
  Normalizer n(t, now);
  // The station events the thread had, so that the ones the normalisation
  // makes from the new event (a stop, start or pass out of an entry or a
  // departure) are reported as new too.
  struct Seen {
    uint32_t cat;
    time_t moment;
    int32_t esr;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> before;
  const uint32_t graphOptions = HEM_global().options;
  if (added && !(graphOptions & kHemExportOff))
    for (int32_t k = 0; k < t.fact; ++k) before.push_back({t.ArrayBody[k].Cat, t.ArrayBody[k].Moment, t.ArrayBody[k].ESR});
  if (added) {
    // Copied first, as the removal and the append below change the array.
    HemEvent e = *added;
    // A new mark event is reported to the dispatch centre's export unless
    // that export is off.
    HemMarkNew(e, 0x40, HEM_global().options);
    if (HemIsSpanStop(e)) {
      // Runs before the append, so these are the last two facts already present; the span stop
      // inherits the wrong-way mark from either.
      for (int32_t i = std::max(0, t.fact - 2); i < t.fact; ++i)
        if (t.ArrayBody[i].Ops & TE_WRONG_WAY) e.Ops |= TE_WRONG_WAY;
    }
    // The open end of a thread that announced its end is not the end when
    // the unit moves on: the new event takes its place.
    if (t.fact > 0 && !HemIsInfo(e) && e.Cat != ha_USED2EMPTY) {
      const HemEvent& last = t.ArrayBody[t.fact - 1];
      if (last.Cat == ha_DISFORM && (last.Ops & TE_TEMP) && e.Cat != ha_DISFORM) HemRemoveEvents(t, t.fact - 1, 1);
    }
    HemAppendFactEvent(t, e);
    t.flags_data &= ~uint32_t(TF_CALCED);
    n.changed = true;
  }
  n.ImpliedStops();
  // A provisional pass that opens the thread and is not followed by its
  // station is a real pass.
  const auto firstPass = [&t, &n] {
    // Event 0 is never the C of a rule, so the walk itself would not settle its provisional mark.
    if (t.fact < 2) return false;
    HemEvent& first = t.ArrayBody[0];
    const HemEvent& second = t.ArrayBody[1];
    if (first.Cat != ha_THROUGH || !(first.Ops & TE_TEMP) || StationAt(second, first.ESR)) return false;
    first.Ops &= ~TE_TEMP;
    n.changed = true;
    t.flags_data &= ~uint32_t(TF_CALCED);
    return true;
  };
  firstPass();
  n.Walk();
  // The walk can fold the first events into such a pass; it is settled the
  // same way, so that a thread normalized again stays as it is. Each round
  // clears the mark of the first event, which only a fold can bring back,
  // and a fold takes an event away.
  for (int32_t round = 0; round <= t.fact && firstPass(); ++round) n.Walk();
  if (added && !(graphOptions & kHemExportOff))
    for (int32_t k = 0; k < t.fact; ++k) {
      HemEvent& e = t.ArrayBody[k];
      if (e.Cat != ha_STOP && e.Cat != ha_START && e.Cat != ha_THROUGH) continue;
      // The moment is part of the comparison, so an event that the rules merely moved in time is
      // marked as new too.
      if (std::find(before.begin(), before.end(), Seen{e.Cat, e.Moment, e.ESR}) == before.end())
        HemMarkNew(e, 0x40, graphOptions);
    }
  if (!(t.flags_data & TF_CALCED)) {
    HemComputeSumsOfShift(t, now, HEM_global());
    HemNotifySumsRecomputed(HEM_global());
  }
  if (t.ShowsDeviations(HEM_global().options2)) HemComputeDeviations(t, HEM_global());
  if (n.changed) HemRefreshThread(t);
  if (n.spanStopEnded) spanStop = n.spanStop;
  return n.spanStopEnded;
}

// Acts on the answer of HemTrimBefore: 1 keeps the thread and gives its whole reserve back, 2
// removes it. The pointer to the thread is fetched anew in each round because both actions can
// change the collection.
void Vect_thread::WipeOldest(time_t before) {
  for (int32_t i = 0; i < Count();) {
    HemThread* t = At(i);
    switch (HemTrimBefore(*t, before)) {
      case 1:
        GrowEventReserve(i, -t->reserv);
        ++i;
        break;
      case 2:
        RemoveAt(i);  // the same index holds the next thread now
        break;
      case 3:
        // A mark leaves with its withdrawn warning; one still here is
        // reported and looked at again on the next wipe.
        LogError("УСТАРЕВШАЯ нить графика не была удалена (индекс нити %d)", i);
        ++i;
        break;
      default: ++i; break;
    }
  }
}

// Returns 2 when the thread can go, 1 when it stays and its reserve may be given back, and 0 when
// it stays as it is. A thread bound to a unit goes only as a whole; other threads lose old events
// in pairs.
int HemTrimBefore(HemThread& t, time_t before) {
  if (t.UsedEvents() == 0) return 2;
  if (t.IsUnitBound()) {
    int32_t from = t.fact - 1;
    if (from > 0 && t.ArrayBody[from].Cat == ha_SPANSTOP_INFO) --from;
    // Normally the last real event decides, as it is the latest. Out of order, every fact has to
    // be checked: with moments 100, 900, 300 and a limit of 500, the 900 keeps the thread.
    if (t.flags_data & TF_BADCHRONO) from = 0;
    for (int32_t i = std::max(from, 0); i < t.fact; ++i) {
      const HemEvent& e = t.ArrayBody[i];
      if (e.Cat != ha_SPANSTOP_INFO && e.Moment >= before) {
        if (t.reserv > (t.PeDBA == 0 ? 0 : 1)) {
          HemRefreshThread(t, TF_MUSNTTRANSFER);
          return 1;
        }
        return 0;
      }
    }
    // Reached when no fact is recent enough, which includes a thread with predictions only.
    t.flags_data &= ~uint32_t(TF_CALCED);
    return 2;
  }
  bool removed = false;
  // Events are taken two by two so that pairs stay whole. With moments 10, 20, 30, 60 and a limit
  // of 50, the first pair goes and the second stays because of the 60. An odd last event is left
  // alone.
  for (int32_t p = 0; p + 1 < t.UsedEvents();) {
    if (t.ArrayBody[p].Moment < before && t.ArrayBody[p + 1].Moment < before) {
      HemRemoveEvents(t, p, 2);
      removed = true;
    } else {
      p += 2;
    }
  }
  if (removed) HemRefreshThread(t);
  return t.UsedEvents() > 0 ? 1 : 2;
}

// Places are compared as unordered pairs, so span 10-20 equals span 20-10. Information events
// carry no place to compare: two of them give equalInfo, and one alone matches any event that is
// not a station event, besides the listed kinds.
bool HemEventsAtSamePlace(const HemEvent& p0, const HemEvent& q0, bool equalInfo) {
  const HemEvent* p = &p0;
  const HemEvent* q = &q0;
  if (HemIsInfo(*q)) {
    if (HemIsInfo(*p)) return equalInfo;
    std::swap(p, q);
  }
  if (HemIsInfo(*p)) {
    switch (q->Cat) {
      case ha_ICNTXT_SPN: case ha_SPANSTOP: case ha_SPANSEMASTOP: case ha_SPANSTOP_END: case ha_WARN_ON: case ha_WARN_OFF:
        return true;
      default: return !q->IsStationEvent();
    }
  }
  const HemEvent::PlacePair a = p->Place(), b = q->Place();
  return std::min(a.station, a.second) == std::min(b.station, b.second) &&
         std::max(a.station, a.second) == std::max(b.station, b.second);
}

// Both tables are indexed by kind code, so their order must follow the ha_ values, with the second
// one counted from ha_FORMED. Codes without a name yield a text holding the number.
std::string HemKindName(uint32_t cat) {
  static const char* const kNames[] = {
      nullptr, nullptr, nullptr, nullptr, nullptr, "ha_ENTER", "ha_LEAVE", "ha_MOVE", "ha_ICNTXT_SPN", nullptr,
      "ha_ICNTXT_INFO", "ha_SPANSTOP", "ha_SPANSEMASTOP", "ha_SPANSTOP_END", "ha_SPANSTOP_INFO"};
  static const char* const kStation[] = {"ha_FORMED",  "ha_DISFORM", "ha_STOP",    "ha_START",
                                         "ha_THROUGH", "ha_STAT_OFF", "ha_STAT_ON", "ha_WARN_ON",
                                         "ha_WARN_OFF", "ha_WARN_INFO", "ha_WIND_INFO", "ha_ICNTXT_STN",
                                         "ha_EMPTY2USED", "ha_USED2EMPTY"};
  if (cat < std::size(kNames) && kNames[cat]) return kNames[cat];
  if (cat >= ha_FORMED && cat <= ha_USED2EMPTY) return kStation[cat - ha_FORMED];
  char text[24];
  std::snprintf(text, sizeof text, "ha_?[%u)", cat);
  return text;
}

// A buffer that is null or shorter than 2 is left untouched; a longer one gets a terminated line,
// cut to fit. Zero track and park numbers show as blanks, and the time is left out if it cannot be
// converted.
void HemDescribeEvent(const HemEvent& e, char* buffer, size_t length) {
  if (!buffer || length < 2) return;
  auto number = [](int32_t v) {
    char text[16] = "";
    if (v != 0) std::snprintf(text, sizeof text, "%d", v);
    return std::string(text);
  };
  const std::string name = HemKindName(e.Cat);
  std::string direction, way, marker, park;
  switch (e.Cat) {
    case ha_ENTER: direction = "<-"; marker = "----"; park = number(e.Park); break;
    case ha_LEAVE: direction = "--"; marker = "--->"; park = number(e.Park); break;
    case ha_MOVE: direction = "<-"; way = number(e.Waynum); marker = "----"; park = number(e.Park); break;
    case ha_FORMED: case ha_DISFORM: case ha_STOP: case ha_START: case ha_THROUGH: case ha_EMPTY2USED: case ha_USED2EMPTY:
      direction = "|";
      way = number(e.Waynum);
      marker = "|";
      park = number(e.Park);
      break;
    default: break;
  }
  char line[160];
  const time_t moment = e.Moment;
  std::tm tm{};
  if (localtime_r(&moment, &tm)) {
    std::snprintf(line, sizeof line, "%13s %5u %2s %5s %5s %5s %02d.%02d.%04d %02d:%02d:%02d", name.c_str(),
                  static_cast<unsigned>(e.ESR), direction.c_str(), way.c_str(), marker.c_str(), park.c_str(), tm.tm_mday,
                  tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::snprintf(line, sizeof line, "%13s %5u %2s %5s %5s %5s", name.c_str(), static_cast<unsigned>(e.ESR),
                  direction.c_str(), way.c_str(), marker.c_str(), park.c_str());
  }
  std::snprintf(buffer, length, "%s", line);
}

std::string HemDescribeEvent(const HemEvent& e) {
  char line[160];
  HemDescribeEvent(e, line, sizeof line);
  return line;
}

// Finds the first thread of the unit at or after start, so a caller can go on from the last hit
// plus one. Zero finds nothing, since threads without a unit carry 0 in PeDBA.
int32_t HemRealIndexOfPe(int32_t pe, int32_t start) {
  if (pe == 0) return -1;
  Vect_thread& v = HEM_global().vReal;
  for (int32_t i = std::max(start, 0); i < v.Count(); ++i)
    if (v.At(i)->PeDBA == pe) return i;
  return -1;
}

int32_t HemIndexOfThId(uint16_t id) { return id == 0 ? -1 : HEM_global().vReal.IndexOf(id); }

bool HemIdentOfPe(int32_t pe, HemTrainIdent& out) {
  const int32_t index = HemRealIndexOfPe(pe);
  if (index < 0) return false;
  out = HEM_global().vReal.At(index)->ident;
  return true;
}

// A negative index counts from the end: with 8 events, -1 is event 7 and -9 is out of range.
// Returns 0 and leaves out alone when there is no such event.
uint32_t HemUnitEventAt(int32_t pe, int32_t index, HemEvent& out) {
  const int32_t thread = HemRealIndexOfPe(pe);
  if (thread < 0) return 0;
  const std::span<HemEvent> events = HEM_global().vReal.Events(thread);
  const int64_t count = static_cast<int64_t>(events.size());
  const int64_t at = index < 0 ? count + index : index;
  if (at < 0 || at >= count) return 0;
  out = events[static_cast<size_t>(at)];
  // Only the copy is changed. The extra bit is in the returned kind too, so a provisional event
  // does not come back with its plain code.
  if (out.Ops & TE_TEMP) out.Cat |= 0x40;
  return out.Cat;
}

int32_t HemPairDistance(HemStationPair p) { return HemStationDistance(p.a, p.b); }

std::string HemPairText(HemStationPair p) { return std::to_string(p.a) + "-" + std::to_string(p.b); }

// Tells between which stations the train is running, by searching back from the newest event,
// predictions included, for the first neighbouring pair that shows a direction. A stop and start
// at one station show none and are passed over. Both outputs are 0 when nothing is found.
bool HemFindThreadForPe(int32_t pe, uint16_t id, int32_t& from, int32_t& to) {
  from = to = 0;
  const int32_t index = pe > 0 && pe <= kHighestUnitAddress ? HemRealIndexOfPe(pe) : HemIndexOfThId(id);
  if (index < 0) return false;
  const HemThread* t = HEM_global().vReal.At(index);
  const int32_t used = t->UsedEvents();
  if (used < 2) return false;
  for (int32_t i = used - 1; i >= 1; --i) {
    const HemEvent& e = t->ArrayBody[i];
    const HemEvent& p = t->ArrayBody[i - 1];
    if (IsStation(e)) {
      if (IsStation(p) && p.ESR != e.ESR) return from = p.ESR, to = e.ESR, true;
      // Coming from a span onto one of its stations, the train started at the other: a move on
      // 10-20 and then a stop at 20 give from 10 to 20.
      if (IsSpan(p) && (p.ESR == e.ESR || p.Park == e.ESR))
        return from = p.ESR == e.ESR ? p.Park : p.ESR, to = e.ESR, true;
    } else if (IsSpan(e)) {
      if (IsStation(p) && p.ESR == e.ESR) return from = p.ESR, to = e.Park, true;
      if (IsStation(p) && p.ESR == e.Park) return from = p.ESR, to = e.ESR, true;
      if (IsSpan(p) && p.Waynum != e.Waynum) {
        // The position counts from ESR: a growing one leaves ESR.
        if (e.Waynum > p.Waynum) return from = e.ESR, to = e.Park, true;
        return from = e.Park, to = e.ESR, true;
      }
    }
  }
  return false;
}

// Unlike CommonStation, this gives both stations when the spans are the same: 10-20 and 20-10 give
// {10, 20}, 10-20 and 20-30 give {20, 0}. A code of 0 never counts as shared.
HemStationPair SpanCommonStation(HemStationPair x, HemStationPair y) {
  auto in = [&y](int32_t s) { return s != 0 && (s == y.a || s == y.b); };
  if (in(x.a)) return {x.a, in(x.b) ? x.b : 0};
  if (in(x.b)) return {x.b, 0};
  return {};
}

// Gives the stations of x that y lacks, filled from the front: 10-20 against 20-30 leaves {10, 0}.
HemStationPair SpanOtherStations(HemStationPair x, HemStationPair y) {
  HemStationPair out;
  int32_t* slot = &out.a;
  for (int32_t s : {x.a, x.b}) {
    if (s == y.a || s == y.b) continue;
    *slot = s;
    slot = &out.b;
  }
  return out;
}

// Merges two pairs into one if together they name at most two stations, the greater code first:
// {10, 20} and {20, 0} give {20, 10}. Three distinct codes fail and leave out unchanged.
bool HemPairsReduce(HemStationPair x, HemStationPair y, HemStationPair& out) {
  int32_t codes[4] = {x.a, x.b, y.a, y.b};
  // Sorting brings equal codes together, so comparing with the last one kept is enough to drop
  // duplicates.
  std::sort(std::begin(codes), std::end(codes), std::greater<>());
  int32_t kept[4];
  int n = 0;
  for (int32_t c : codes)
    if (c != 0 && (n == 0 || kept[n - 1] != c)) kept[n++] = c;
  if (n > 2) return false;
  out = {n > 0 ? kept[0] : 0, n > 1 ? kept[1] : 0};
  return true;
}

// Checks only the event at start and, when that is the first, the one after it; it does not search
// the whole thread.
int32_t HemFindSameEvent(const HemThread& t, const HemEvent& event, int32_t start) {
  if (!t.IsEventIndex(start) || !t.ArrayBody) return -1;
  if (HemEventsAtSamePlace(t.ArrayBody[start], event, false)) return start;
  if (start == 0 && t.IsEventIndex(1) && HemEventsAtSamePlace(t.ArrayBody[1], event, false)) return 1;
  return -1;
}

// Looks outward on both sides for the nearest station code other than the event's own. For an
// event at 20, a span event 20-10 gives 10, while a station event at 20 gives 0 and the search
// goes on. A side without a result stays 0.
void HemEventNeighbourStations(const HemThread& t, int32_t index, int32_t& previous, int32_t& next) {
  previous = next = 0;
  if (!t.IsEventIndex(index) || !t.ArrayBody) return;
  const int32_t here = t.ArrayBody[index].ESR;
  auto stationOf = [here](const HemEvent& e) {
    if (e.ESR != here) return e.ESR;
    return e.IsStationEvent() ? 0 : e.Park;
  };
  for (int32_t i = index - 1; i >= 0 && previous == 0; --i) previous = stationOf(t.ArrayBody[i]);
  for (int32_t i = index + 1; i < t.UsedEvents() && next == 0; ++i) next = stationOf(t.ArrayBody[i]);
}

// Makes the same correction as RepairMoment but without logging, and tells the caller whether the
// event was changed.
bool HemClearTimeFault(HemEvent& e) {
  if (HemIsInfo(e) || e.Moment >= 0) return false;
  e.Moment = static_cast<time_t>(static_cast<uint32_t>(e.Moment) & 0x7FFFFFFFu);
  return true;
}

void HemMarkNew(HemEvent& e, int32_t bits, uint32_t graphOptions) {
  if (graphOptions & kHemExportOff) return;
  switch (e.Cat) {
    case ha_ICNTXT_SPN: case ha_STOP: case ha_START: case ha_THROUGH: case ha_WARN_ON: case ha_WARN_OFF:
    case ha_ICNTXT_STN:
      e.Ops |= bits;
      break;
    default: break;
  }
}

// The text numbers follow the order of the kinds from ha_FORMED to ha_THROUGH. Other kinds, and a
// text that is not there, give an empty name; length counts bytes.
std::string HemOperationName(uint32_t cat, size_t length) {
  static constexpr uint32_t kTexts[] = {12758, 12757, 12755, 12756, 12754};  // ha_FORMED .. ha_THROUGH
  if (cat < ha_FORMED || cat > ha_THROUGH) return {};
  const char* text = ResourceText(kTexts[cat - ha_FORMED]).narrow;
  std::string name = text ? text : "";
  if (name.size() > length) name.resize(length);
  return name;
}

namespace {

// The end of a span event's span at which a step towards `station` starts
// (its second station when its first is `station`), or a station event's
// station.
int32_t StepEnd(const HemEvent& e, int32_t station) {
  if (e.IsStationEvent() || e.Cat == ha_ERROR) return e.ESR;
  return e.ESR == station ? e.Park : e.ESR;
}

HemRouteSegment StepFromEvent(const HemEvent& e, int32_t from, int32_t to) {
  int32_t distance = HemStationDistance(from, to);
  // The subtraction is made only while it leaves something positive; otherwise the full distance
  // stands.
  if (!e.IsStationEvent() && e.Cat != ha_ERROR && e.Waynum < distance) distance -= e.Waynum;
  return {from, to, distance};
}

bool LiesAt(const HemEvent& e, int32_t station) {
  if (e.IsStationEvent() || e.Cat == ha_ERROR) return e.ESR == station;
  return e.ESR == station || e.Park == station;
}

}  // namespace

// Covers the way from event a through the route to event b, so a route of 3 stations gives 4
// segments. An empty route gives none.
std::vector<HemRouteSegment> HemRouteSegments(const std::vector<int32_t>& route, const HemEvent& a,
                                              const HemEvent& b) {
  std::vector<HemRouteSegment> out;
  if (route.empty()) return out;
  out.push_back(StepFromEvent(a, StepEnd(a, route.front()), route.front()));
  for (size_t i = 0; i + 1 < route.size(); ++i)
    out.push_back({route[i], route[i + 1], HemStationDistance(route[i], route[i + 1])});
  // Computed from b towards the route and then turned round, so that the last segment points to b
  // like all the others.
  const HemRouteSegment last = StepFromEvent(b, StepEnd(b, route.back()), route.back());
  out.push_back({last.next, last.station, last.distance});
  return out;
}

// Returns true with out empty when the events are at the same place or the station belongs to the
// span, as no travel lies between them. False means that no route was found. A route passed in
// given is used instead of a search.
bool HemRouteBetweenEvents(std::vector<HemRouteSegment>& out, const HemEvent& a, const HemEvent& b,
                           const std::vector<int32_t>& given, const HemRouteFinder& find) {
  out.clear();
  const bool aStation = a.IsStationEvent() || a.Cat == ha_ERROR;
  const bool bStation = b.IsStationEvent() || b.Cat == ha_ERROR;
  int32_t start = a.ESR, end = b.ESR;
  if (aStation != bStation) {
    const HemEvent& station = aStation ? a : b;
    const HemEvent& span = aStation ? b : a;
    if (LiesAt(span, station.ESR)) return true;
  } else {
    const HemEvent::PlacePair pa = a.Place(), pb = b.Place();
    if (std::min(pa.station, pa.second) == std::min(pb.station, pb.second) &&
        std::max(pa.station, pa.second) == std::max(pb.station, pb.second))
      return true;
    if (!aStation) {
      // Two spans that share a station meet there; otherwise the route runs
      // between their ends that are not shared.
      const HemStationPair common = SpanCommonStation({a.ESR, a.Park}, {b.ESR, b.Park});
      if (common.a != 0) {
        // Spans 10-20 and 20-30 give the route {20}, which becomes the segments 10 to 20 and 20 to
        // 30.
        start = end = common.a;
      } else {
        start = SpanOtherStations({a.ESR, a.Park}, {b.ESR, b.Park}).a;
        end = SpanOtherStations({b.ESR, b.Park}, {a.ESR, a.Park}).a;
      }
    }
  }
  std::vector<int32_t> route = !given.empty() ? given : (start == end ? std::vector<int32_t>{start}
                                                                       : HemRouteBetween(start, end, find));
  if (route.empty()) return false;
  // An end station at which the event itself lies would repeat the first or last step. Events at
  // 10 and 30 with the route 10, 20, 30 leave just 20. The size checks keep one station, as an
  // empty route would yield no segments.
  if (route.size() >= 2 && LiesAt(a, route.front())) route.erase(route.begin());
  if (route.size() >= 2 && LiesAt(b, route.back())) route.pop_back();
  out = HemRouteSegments(route, a, b);
  return true;
}
