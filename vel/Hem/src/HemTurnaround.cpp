// The split of a thread when its train turns back.
#include "Hem/HemTurnaround.h"

#include <cstring>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

bool SameStation(const HemEvent& a, const HemEvent& b) {
  return a.IsStationEvent() && b.IsStationEvent() && a.ESR == b.ESR;
}

// Whether `added` turns the thread back.
bool TurnsBack(const HemThread& t, const HemEvent& added) {
  if (!t.ArrayBody || t.fact == 0) return false;
  // Information events say nothing about where the train is, so the last real event is sought
  // behind them.
  int32_t last = t.fact - 1;
  while (last >= 0 && HemIsInfo(t.ArrayBody[last])) --last;
  if (last < 0) return false;
  const HemEvent& l = t.ArrayBody[last];
  // Goes back over the whole stay at the last place; p then is the latest event at a different
  // place.
  int32_t j = last - 1;
  while (j >= 0 && (HemIsInfo(t.ArrayBody[j]) || HemEventsAtSamePlace(t.ArrayBody[j], l, true))) --j;
  if (j < 0) return false;
  const HemEvent& p = t.ArrayBody[j];
  // Being at A, then B, then A again is a turn back. An equal moment is excluded, so the same
  // event reported twice does not count.
  if (HemEventsAtSamePlace(p, added, true) && p.Moment != added.Moment) return true;
  // For an event on a span, ESR and Park are compared with the last two stations in either order:
  // after stations 1 and 2, an event with the pair 1 and 2 means the train is back on the span it
  // came over.
  if (!added.IsStationEvent() && p.IsStationEvent() && l.IsStationEvent()) {
    const bool forward = added.ESR == p.ESR && added.Park == l.ESR;
    const bool backward = added.ESR == l.ESR && added.Park == p.ESR;
    return forward || backward;
  }
  return false;
}

}  // namespace

// Gives the paired number of the opposite direction, or 0 when the train's category does not allow
// it. The category or its parent must have a name starting with the resource text.
int32_t HemTurnaroundNumber(THemGlobal& g, int32_t n) {
  if (n <= 0) return 0;
  const TrainCategoryTable& table = g.categories.names;
  int32_t row = table.FindByNumber(n);
  if (row < 0) return 0;
  const std::string head = ResourceText(kTextHemTurnaroundCategory).narrow;
  auto named = [&](int32_t r) {
    return r >= 0 && !head.empty() && table.rows[size_t(r)].name.compare(0, head.size(), head) == 0;
  };
  if (!named(row)) {
    const uint32_t parent = table.rows[size_t(row)].parentKey;
    row = parent != 0 ? table.Find(parent) : -1;
    if (!named(row)) return 0;
  }
  // Odd numbers go up and even ones down, so 6001 and 6002 are each other's pair. A partner
  // outside the category's range is refused.
  const int32_t turned = n % 2 != 0 ? n + 1 : n - 1;
  const TrainCategoryRow& r = table.rows[size_t(row)];
  return turned >= r.low && turned <= r.high ? turned : 0;
}

uint16_t HemTurnaroundCheck(THemGlobal& g, uint16_t id, const HemEvent& added) {
  Vect_thread& v = g.vReal;
  const int32_t index = v.IndexOf(id);
  if (index < 0) return id;
  const HemThread& told = *v.At(index);
  if (!TurnsBack(told, added)) return id;
  // The turning point: the last stay's start (or its last station event)
  // and the first event of that stay.
  const HemEvent* ev = told.ArrayBody;
  int32_t ls = told.fact - 1;
  while (ls >= 0 && !ev[ls].IsStationEvent()) --ls;
  if (ls < 0) return id;
  int32_t p = ls, k = ls;
  // Walks back through the stay at the last station, with k following to its earliest event
  // reached. A departure ends the walk and becomes the cut p.
  for (int32_t j = ls; j >= 0 && SameStation(ev[j], ev[ls]); --j) {
    k = j;
    if (ev[j].Cat == ha_START) {
      p = j;
      break;
    }
  }
  if (ev[p].Cat == ha_START && p > 0 && SameStation(ev[p - 1], ev[p]) && ev[p - 1].Park == ev[p].Park &&
      ev[p - 1].Waynum == ev[p].Waynum)
    k = p - 1;

  // Thread and facts are copied here because the vector is changed below, which can invalidate
  // `told` and `ev`.
  const HemThread old = told;
  const std::span<HemEvent> span = v.Events(index);
  const std::vector<HemEvent> events(span.begin(), span.begin() + old.fact);

  // The identification of the train that turned back.
  HemTrainIdent ident{};
  const int32_t n = old.TrainNumber();
  if (n != 0 && g.turnaroundNumbers) {
    const int32_t turned = HemTurnaroundNumber(g, n);
    if (turned != 0) {
      ident = old.ident;
      ident.numberTrain = turned;
    }
  }
  const int32_t unit = old.IsUnitBound() ? old.PeDBA : 0;

  // The old part keeps 0 .. p, its end closed in the middle of the stay.
  std::vector<HemEvent> head(events.begin(), events.begin() + p + 1);
  // The stay is a single event, so the end is made from it: with a moment of 1000 the event moves
  // to 970 and the disforming stands at 1000.
  if (k == p) {
    HemEvent end = head.back();
    head.back().Moment -= 30;
    end.Cat = ha_DISFORM;
    end.Ops &= ~TE_TEMP;
    head.push_back(end);
  } else {
    // For a stay of two events 600 seconds apart, the old part closes 240 seconds in and the new
    // one forms 360 seconds in, two minutes later. For 300 seconds the thirds give 100 and 200, so
    // the order holds in short stays too.
    const time_t b = events[size_t(k)].Moment, d = events[size_t(p)].Moment - b;
    head.back().Cat = ha_DISFORM;
    head.back().Ops &= ~TE_TEMP;
    head.back().Moment = d >= 360 ? b + d / 2 - 60 : b + d / 3;
  }
  // The new part takes k .. last, formed in the middle of the stay.
  std::vector<HemEvent> tail(events.begin() + k, events.end());
  // With one event left, the forming takes its moment and the event itself follows 30 seconds
  // later.
  if (tail.size() == 1) {
    HemEvent second = tail[0];
    second.Moment += 30;
    tail[0].Cat = ha_FORMED;
    tail[0].Park = second.Park;
    tail[0].Waynum = second.Waynum;
    tail[0].Ops &= ~TE_TEMP;
    tail.push_back(second);
  } else {
    const time_t b = tail[1].Moment, d = b - tail[0].Moment;
    tail[0].Cat = ha_FORMED;
    tail[0].Ops &= ~TE_TEMP;
    tail[0].Moment = d >= 360 ? b - d / 2 + 60 : b - d / 3;
    if (tail[1].IsStationEvent()) {
      tail[0].Park = tail[1].Park;
      tail[0].Waynum = tail[1].Waynum;
    }
  }

  HemThread record = old;
  record.ThId = 0;
  record.ident = HemTrainIdent{};
  record.PeDBA = 0;
  record.Init(int32_t(tail.size()), 0, tail.data());
  // Set after Init so that the category and flags carried over from the old thread are the ones
  // that remain.
  record.uCategory = old.uCategory;
  record.flags_data = old.flags_data & ~uint32_t(TF_ASOUP | TF_ASOUP_BINDED);
  const int32_t added_at = v.Add(record);
  // Nothing has been changed in the old thread yet, so a failed add leaves it whole and the caller
  // keeps its id.
  if (added_at < 0) return id;
  const uint16_t fresh = v.At(added_at)->ThId;
  v.EnsureEventReserve(added_at, 3);

  // The old thread gives up the unit and keeps its part.
  const int32_t oi = v.IndexOf(id);
  HemThread* t = v.At(oi);
  t->PeDBA = 0;
  // The old thread is emptied and refilled from the prepared copy. Its pointer is fetched again
  // after the reserve, which can move the array.
  HemRemoveEvents(*t, 0, t->UsedEvents());
  v.EnsureEventReserve(oi, int32_t(head.size()));
  t = v.At(oi);
  for (const HemEvent& e : head) HemAppendFactEvent(*t, e);
  HemRefreshThread(*t);

  // The unit is bound to the new thread only after the old one has let it go, so the two do not
  // hold it at once.
  HemSetIdentification(*v.FindById(fresh), ident, unit, g);
  HemRefreshThread(*v.FindById(fresh));
  return fresh;
}
