// Two executed threads made one: the junction of their ends, the span-pass
// events of the route between them, the identification the combined thread
// keeps, and the check the automatic joining makes first.
#include <algorithm>
#include <optional>
#include <vector>

#include "Hem/HemAsoupThreads.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/HemUndo.h"
#include "Net/HemNetState.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyUnit.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "wl/window.h"

namespace {

// Joins two threads of the executed graph into one new thread and removes the originals.
// HemCombinePrepare finds the junction and the events of the route between the ends;
// HemCombineExecute settles which train number stays, keeps copies for a rollback and calls
// HemCombineJoin, which builds the result and pushes the undo record. HemCombineCheck tests a pair
// beforehand and may swap its halves. The request carries ids, junctions and status bits through
// these steps and ends up with the ids of the results. Threads are looked up by id again after
// steps that may move or remove them.
uint32_t BaseKind(uint32_t cat) { return cat >= ha_TMPMASK ? cat - ha_TMPMASK : cat; }
// A run event on a span gives false even when both events lie on the same span.
bool AtStationOf(const HemEvent& x, const HemEvent& y) {
  return x.IsStationEvent() && y.IsStationEvent() && x.ESR == y.ESR;
}
bool AtSameWay(const HemEvent& x, const HemEvent& y) {
  return AtStationOf(x, y) && x.Park == y.Park && x.Waynum == y.Waynum;
}

// Returns copies, which the join can edit while the thread itself stays untouched. Events after
// the first `fact` ones are left out, and an unknown id gives an empty list.
std::vector<HemEvent> FactEvents(Vect_thread& v, uint16_t id) {
  const int32_t index = v.IndexOf(id);
  if (index < 0) return {};
  const HemThread* t = v.At(index);
  const std::span<HemEvent> events = v.Events(index);
  return {events.begin(), events.begin() + t->fact};
}

// A thread as it stood before an operation, to put back when the operation
// cannot be finished.
struct KeptThread {
  HemThread record;
  std::vector<HemEvent> events;
};
// Unlike FactEvents this takes the whole event span of the thread, so that PutBack can restore the
// part beyond the fact events too.
std::optional<KeptThread> Keep(Vect_thread& v, uint16_t id) {
  const int32_t index = v.IndexOf(id);
  if (index < 0) return std::nullopt;
  const std::span<HemEvent> events = v.Events(index);
  return KeptThread{*v.At(index), {events.begin(), events.end()}};
}
void PutBack(Vect_thread& v, const KeptThread& k) {
  // Whatever still stands under the id goes first, so the thread comes back under its old id and
  // only once.
  v.RemoveById(k.record.ThId);
  HemThread r = k.record;
  // The kept pointer refers to the buffer of the record that was removed, so it must not go back
  // into the vector; LoadEvents supplies the events from the copy.
  r.ArrayBody = nullptr;
  r.reserv = 0;
  const int32_t index = v.AddRaw(r, true);
  if (index < 0) return;
  v.LoadEvents(index, k.events, k.record.fact);
  // LoadEvents is given only the fact count, so the number of predicted events is set afterwards.
  v.At(index)->predict = k.record.predict;
}

// A new thread of `v` from the record `r` over `events` (all fact events).
uint16_t AddThreadWith(Vect_thread& v, const HemThread& r, std::vector<HemEvent>& events) {
  HemThread t = r;
  // The copy gets an id of its own and must not share the image, region or specInfo of the thread
  // it was made from. A result of 0 means that the vector did not take the thread.
  t.ThId = 0;
  t.Image = nullptr;
  t.hMyRegion = nullptr;
  t.specInfo = nullptr;
  t.imcount = t.imreserv = 0;
  t.fact = int32_t(events.size());
  t.predict = 0;
  t.reserv = 0;
  t.ArrayBody = events.empty() ? nullptr : events.data();
  const int32_t index = v.Add(t);
  return index < 0 ? 0 : v.At(index)->ThId;
}

// The id must exist, as the index is not checked. Room is made before each event and the thread is
// fetched after that, since growing may move it.
void AppendFacts(Vect_thread& v, uint16_t id, const std::vector<HemEvent>& events) {
  for (const HemEvent& e : events) {
    const int32_t index = v.IndexOf(id);
    v.EnsureEventReserve(index, 1);
    HemAppendFactEvent(*v.At(index), e);
  }
}

// Room for two more events is made before HemNormalize runs, and the thread is fetched again
// afterwards. An unknown id does nothing.
void NormalizeAndRefresh(Vect_thread& v, uint16_t id, time_t now) {
  HemThread* t = v.FindById(id);
  if (!t) return;
  const int32_t index = v.IndexOf(id);
  v.EnsureEventReserve(index, 2);
  t = v.At(index);
  int32_t spanStop = -1;
  HemNormalize(*t, nullptr, spanStop, now);
  HemRefreshThread(*t);
}

// An unknown thread or a negative event marks the half as missing; the flags are read only when
// the thread exists.
HemCombineHalf HalfOf(THemGlobal& g, uint16_t id, int32_t event) {
  HemCombineHalf h;
  h.ThId = id;
  h.index = g.vReal.IndexOf(id);
  h.junction = event;
  h.status = HemEventEditStatus(g, id, event);
  if (h.index < 0 || event < 0) h.status |= kCombineMissing;
  if (h.index >= 0) h.flags = g.vReal.At(h.index)->flags_data;
  return h;
}

}  // namespace

int32_t HemEventEditStatus(THemGlobal& g, uint16_t id, int32_t index) {
  const int32_t t = g.vReal.IndexOf(id);
  if (t < 0 || index < 0 || index >= g.vReal.At(t)->UsedEvents()) return kCombineMissing;
  const HemEvent& e = g.vReal.Events(t)[size_t(index)];
  if (HemIsInfo(e)) return 0;
  // A station event is judged by its station alone. For a run event Park holds the station at the
  // other end of the span, so both stations count.
  return HemNetAllowed(e.ESR, e.IsStationEvent() ? 0 : e.Park) ? 0 : kCombineNotEditable;
}

HemCombineRequest HemCombineRequest::OfEvents(THemGlobal& g, uint16_t a, int32_t ia, uint16_t b, int32_t ib,
                                              bool automatic) {
  HemCombineRequest r;
  r.first = HalfOf(g, a, ia);
  r.second = HalfOf(g, b, ib);
  // A selected second thread does not lose the join at this point because its event is not
  // editable.
  if (g.IsSelectedThread(b)) r.second.status &= ~kCombineNotEditable;
  r.automatic = automatic ? 1 : 0;
  r.result = r.first.status | r.second.status;
  return r;
}

// Junctions of -1 mean that the place is not chosen yet; HemCombinePrepare later sets the first
// thread's last event and the second's first one.
HemCombineRequest HemCombineRequest::OfThreads(THemGlobal& g, uint16_t a, uint16_t b, bool automatic) {
  HemCombineRequest r = OfEvents(g, a, -1, b, -1, automatic);
  r.first.status = r.second.status = kCombineMissing;
  return r;
}

// One end that may not be edited does not refuse the join by itself, unless it belongs to the
// second thread and that thread is selected; two such ends do. Any bit of 0x1E0 in either half
// refuses as well.
bool HemCombineRequest::Refused(const THemGlobal& g) const {
  if ((second.status & kCombineNotEditable) && g.IsSelectedThread(second.ThId)) return true;
  if ((first.status & kCombineNotEditable) && (second.status & kCombineNotEditable)) return true;
  return ((first.status | second.status) & 0x1E0) != 0;
}

// One trailing span-stop note is skipped, so the junction falls on a real event: with 5 fact
// events and the note at index 4 the result is 3. A single event keeps index 0; no events give -1.
int32_t HemLastFactIndex(const HemThread& t) {
  int32_t i = t.fact - 1;
  if (i > 0 && t.ArrayBody && t.ArrayBody[i].Cat == ha_SPANSTOP_INFO) --i;
  return t.ArrayBody ? i : -1;
}

// Spreads the time between the two ends over the intermediate stations by distance. Stations that
// may not be edited here cut the list short, and a run event then stands at its end in their
// place. kCombineNotEditable is returned when already the first intermediate station is closed to
// editing.
int32_t HemRouteEvents(const HemEvent& l, const HemEvent& f, const std::vector<HemRouteSegment>& steps,
                       std::vector<HemEvent>& out) {
  out.clear();
  // A single step has no intermediate station, so the two ends meet directly.
  if (steps.size() < 2) return 0;
  // Starting at 1 keeps the division defined when all distances are 0. Distances 4 and 5 over 100
  // seconds give total 10 and run 5 for the first station, so it is passed at second 50.
  int64_t total = 1;
  for (const HemRouteSegment& s : steps) total += s.distance;
  const int64_t span = int64_t(f.Moment) - int64_t(l.Moment);
  int64_t run = 1;
  // Every step but the last ends at an intermediate station.
  for (size_t k = 0; k + 1 < steps.size(); ++k) {
    run += steps[k].distance;
    HemEvent e;
    e.Cat = ha_THROUGH;
    e.ESR = steps[k].next;
    e.Moment = time_t(int64_t(l.Moment) + span * run / total);
    out.push_back(e);
  }
  // Only the unbroken run of editable stations from the start counts; a later editable one beyond
  // a closed station is cut off too.
  size_t editable = 0;
  while (editable < out.size() && HemNetAllowed(out[editable].ESR, 0)) ++editable;
  if (editable == out.size()) return 0;
  if (editable == 0 && !HemNetAllowed(l.ESR, l.IsStationEvent() ? 0 : l.Park)) {
    out.clear();
    return kCombineNotEditable;
  }
  // The border: a run event half-way on the span towards the first station
  // that may not be edited here.
  const HemEvent& before = editable == 0 ? l : out[editable - 1];
  // A copy, because the resize below drops this element.
  const HemEvent border = out[editable];
  HemEvent move;
  move.Cat = ha_MOVE;
  // If the event before is itself a run event, the new one starts from the station that event runs
  // towards.
  move.ESR = before.IsStationEvent() ? before.ESR : before.Park;
  move.Park = border.ESR;
  // Half the distance and half the time: a step of 8 between 10:00 and 10:06 gives 4 at 10:03.
  move.Waynum = steps[editable].distance / 2;
  move.Moment = before.Moment + (border.Moment - before.Moment) / 2;
  out.resize(editable);
  out.push_back(move);
  return editable == 0 ? kCombineNotEditable : 0;
}

// The junction is the last fact event of the first thread, not counting a span-stop note, and the
// first event of the second. An unknown id or the same thread twice counts as missing; a thread
// without fact events counts as having no route.
int32_t HemCombinePrepare(THemGlobal& g, HemCombineRequest& request, std::vector<HemEvent>& routeEvents,
                          const std::vector<int32_t>& route) {
  routeEvents.clear();
  Vect_thread& v = g.vReal;
  const int32_t ia = v.IndexOf(request.first.ThId), ib = v.IndexOf(request.second.ThId);
  if (ia < 0 || ib < 0 || ia == ib) return kCombineMissing;
  const int32_t last = HemLastFactIndex(*v.At(ia));
  if (last < 0 || v.At(ib)->fact == 0) return kCombineNoRoute;
  request.first.junction = last;
  request.second.junction = 0;
  const HemEvent l = v.Events(ia)[size_t(last)];
  const HemEvent f = v.Events(ib)[0];
  std::vector<HemRouteSegment> steps;
  const HemRouteFinder find = HemServices().stationRoute ? HemRouteFinder(HemServices().stationRoute) : nullptr;
  if (!HemRouteBetweenEvents(steps, l, f, route, find)) return kCombineNoRoute;
  return HemRouteEvents(l, f, steps, routeEvents);
}

// Turns the end of one run and the beginning of the next into events in the middle of a thread. On
// the same way, STOP, DISFORM meeting FORMED, START becomes STOP, START. A list is never emptied:
// an end event is removed only when another remains, and callers rely on that.
void HemCombineFixJunction(std::vector<HemEvent>& a, std::vector<HemEvent>& b) {
  if (a.empty() || b.empty()) return;
  // Both ends are judged as they met; a merged end leaves the event before
  // (after) it as the thread's end.
  const HemEvent l0 = a.back(), f0 = b.front();
  // BaseKind takes ha_TMPMASK off, so an event carrying it is judged like the plain kind; a
  // rewritten category loses the mask.
  if (BaseKind(l0.Cat) == ha_DISFORM) {
    if (!AtStationOf(l0, f0))
      a.back().Cat = ha_START;
    else if (AtSameWay(l0, f0) && a.size() > 1)
      a.pop_back();
  } else if (BaseKind(l0.Cat) == ha_STOP && !AtSameWay(l0, f0)) {
    // A stop that does not continue on the same way becomes a passing event.
    a.back().Cat = ha_THROUGH;
  }
  if (BaseKind(f0.Cat) == ha_FORMED) {
    if (!AtStationOf(l0, f0))
      b.front().Cat = ha_STOP;
    else if (AtSameWay(l0, f0) && b.size() > 1)
      b.erase(b.begin());
  } else if (BaseKind(f0.Cat) == ha_START && !AtSameWay(l0, f0)) {
    b.front().Cat = ha_THROUGH;
  }
  // The ends are read again, since the steps above may have exposed other events. Two passing
  // events on one way become an arrival and a departure.
  HemEvent& l = a.back();
  HemEvent& f = b.front();
  if (BaseKind(l.Cat) == ha_THROUGH && BaseKind(f.Cat) == ha_THROUGH && AtSameWay(l, f)) {
    l.Cat = ha_STOP;
    f.Cat = ha_START;
    l.Ops &= ~TE_TEMP;
    f.Ops &= ~TE_TEMP;
  } else if (BaseKind(f.Cat) == ha_START && !AtStationOf(l, f)) {
    f.Cat = ha_THROUGH;
  }
}

// Drops a forming or disbanding event that lies less than 10 seconds from its neighbour.
void HemTrimEnds(HemThread& t) {
  if (t.fact < 3 || !t.ArrayBody) return;
  if (BaseKind(t.ArrayBody[0].Cat) == ha_FORMED && t.ArrayBody[1].Moment - t.ArrayBody[0].Moment < 10)
    HemRemoveEvents(t, 0, 1);
  // The count is read again after the first removal; a thread of 3 events can shrink to 1 but not
  // to 0.
  const int32_t n = t.fact;
  if (n >= 2 && BaseKind(t.ArrayBody[n - 1].Cat) == ha_DISFORM && t.ArrayBody[n - 1].Moment - t.ArrayBody[n - 2].Moment < 10)
    HemRemoveEvents(t, n - 1, 1);
}

// Both originals must still be in the graph, since their records are read here by id.
void HemCombineIdentity(THemGlobal& g, uint16_t n, const HemCombineRequest& request, uint16_t b, uint16_t keep,
                        bool automatic) {
  Vect_thread& v = g.vReal;
  HemThread* tn = v.FindById(n);
  const HemThread* ta = v.FindById(request.first.ThId);
  const HemThread* tb = v.FindById(b);
  if (!tn || !ta || !tb) return;
  const HemThread* source = tb;
  // A join by the user takes the second thread's train unless `keep` names the first. An automatic
  // one takes the first's if that has a number and the second has none, or if `keep` names it:
  // 2001 joined with 0 stays 2001.
  if (!automatic ? keep == ta->ThId : ta->TrainNumber() != 0 && (tb->TrainNumber() == 0 || keep == ta->ThId))
    source = ta;
  // Only the fields a unit's identification carries come over.
  HemTrainIdent ident{};
  ident.numberTrain = source->ident.numberTrain;
  ident.type_pe = source->ident.type_pe;
  std::copy(std::begin(source->ident.index), std::end(source->ident.index), ident.index);
  ident.CondLen = source->ident.CondLen;
  ident.WeightBrutto = source->ident.WeightBrutto;
  std::copy(std::begin(source->ident.Negabarit), std::end(source->ident.Negabarit), ident.Negabarit);
  ident.QZD = source->ident.QZD;
  // The locomotive is chosen apart from the train, so the number may come from one thread and the
  // locomotive from the other.
  const HemThread* loco = tb->ident.numLoc[0] != 0 ? tb : ta;
  std::copy(std::begin(loco->ident.numLoc), std::end(loco->ident.numLoc), ident.numLoc);
  std::copy(std::begin(loco->ident.locoText), std::end(loco->ident.locoText), ident.locoText);
  std::copy(std::begin(loco->ident.locoTime), std::end(loco->ident.locoTime), ident.locoTime);
  // The unit of the second thread; a second thread without one (made from
  // messages) leaves the first thread's tracked unit with the combination.
  const bool bTracked = tb->PeDBA > 0 && tb->PeDBA <= kHighestUnitAddress;
  const bool aTracked = ta->PeDBA > 0 && ta->PeDBA <= kHighestUnitAddress;
  const int32_t pe = !bTracked && aTracked ? ta->PeDBA : tb->PeDBA;
  if (aTracked) {
    // The first thread's train leaves its unit's sections; the results
    // announce theirs again when the join is done.
    SpyUnitRecord u;
    if (u.Read(recstore::DbAddr(ta->PeDBA))) SpyPropagateOccupancy(uint32_t(ta->PeDBA), u.Image(), -1, 0);
    // The occupancy may have touched the graph: the thread by its id.
    tn = v.FindById(n);
    if (!tn) return;
  }
  HemSetIdentification(*tn, ident, pe, g);
}

// A refusing status ends the join before anything changes, and only the user's own join shows a
// message. False also comes back for a missing thread or when the user picks neither train.
bool HemCombineExecute(THemGlobal& g, const std::vector<HemEvent>& routeEvents, int32_t status,
                       HemCombineRequest& request, time_t now) {
  Vect_thread& v = g.vReal;
  const bool automatic = request.automatic != 0;
  request.result |= status;
  if (status & kCombineRefusing) {
    if (!automatic) HemCombineMessage(status);
    return false;
  }
  const uint16_t a = request.first.ThId, b = request.second.ThId;
  HemThread* ta = v.FindById(a);
  HemThread* tb = v.FindById(b);
  if (!ta || !tb || a == b) return false;
  uint16_t keep = request.keepNumber;
  const bool selected = g.IsSelectedThread(a) || g.IsSelectedThread(b);
  // The user is asked only when both threads have units, the second has a train number, and both
  // numbers and indexes differ. A selected thread or an earlier choice settles it without asking;
  // an automatic join gives up.
  if (!selected && keep == 0 && tb->IsUnitBound() && tb->TrainNumber() != 0 && ta->IsUnitBound() &&
      ta->TrainNumber() != tb->TrainNumber() && !HemSameIndex(ta->ident.index, tb->ident.index)) {
    if (automatic) return false;
    const int choice = HemAskCombineChoice(1, ta->TrainNumber(), tb->TrainNumber(), false);
    if (choice == kCombineKeepFirst)
      keep = a;
    else if (choice == kCombineKeepSecond)
      keep = b;
    else
      return false;
  }
  // Taken before the first change, so that a failed join can restore both threads under their old
  // ids.
  const std::optional<KeptThread> keptA = Keep(v, a), keptB = Keep(v, b);
  // The kind by how many of the two are the graph's selected threads; an
  // automatic join is not undoable.
  const int selectedCount = int(g.IsSelectedThread(a)) + int(g.IsSelectedThread(b));
  HemUndoRecord undo;
  undo.Init(selectedCount == 2 ? kUndoCreate : selectedCount == 1 ? kUndoContinue : kUndoAttach);
  if (automatic) undo.undoFlags |= US_NOUNDO;
  // Step 1 holds the originals; HemCombineJoin adds the results as step 2 and only then pushes the
  // record.
  undo.SaveOperation(1, a, b);

  if (!HemCombineJoin(g, routeEvents, request, keep, undo, now)) {
    // The second step failed: the two threads come back as they were.
    if (keptA) PutBack(v, *keptA);
    if (keptB) PutBack(v, *keptB);
    undo.Discard();
    return false;
  }
  return true;
}

// Gives one thread, or two when the route was cut at a border. On success the request names the
// results; on failure the caller restores the originals and discards the undo record.
bool HemCombineJoin(THemGlobal& g, const std::vector<HemEvent>& routeEvents, HemCombineRequest& request,
                    uint16_t keep, HemUndoRecord& undo, time_t now) {
  Vect_thread& v = g.vReal;
  const bool automatic = request.automatic != 0;
  const uint16_t a = request.first.ThId, b = request.second.ThId;
  if (!v.FindById(a) || !v.FindById(b)) return false;
  const bool selected = g.IsSelectedThread(a) || g.IsSelectedThread(b);
  HemThread* tb = nullptr;
  // The join itself.
  std::vector<HemEvent> first = FactEvents(v, a), second = FactEvents(v, b);
  const int32_t last = HemLastFactIndex(*v.FindById(a));
  // A trailing span-stop note would otherwise stand in the middle of the joined thread.
  if (last >= 0) first.resize(size_t(last) + 1);
  if (routeEvents.empty()) {
    HemCombineFixJunction(first, second);
  } else {
    // With a route there are two junctions, first thread to route and route to second thread. The
    // second is fixed on a list of one event, which cannot be emptied, so tail.back() exists.
    std::vector<HemEvent> route = routeEvents;
    HemCombineFixJunction(first, route);
    std::vector<HemEvent> tail = {route.back()};
    HemCombineFixJunction(tail, second);
    route.back() = tail.back();
    first.insert(first.end(), route.begin(), route.end());
  }
  // A route ending in a run event was cut at a border; the second thread is then not appended but
  // copied as a result of its own.
  const bool endsOnSpan = !routeEvents.empty() && !routeEvents.back().IsStationEvent();
  HemThread record = *v.FindById(a);
  record.flags_data |= TF_MUSNTTRANSFER;
  const uint16_t n = AddThreadWith(v, record, first);
  if (n == 0) {
    LogError("Склейка нитей %u и %u: нет номера для новой нити", unsigned(a), unsigned(b));
    return false;
  }
  // HemCombineIdentity sets the unit again when the second thread is appended; when the route ends
  // on a span it stays 0.
  if (!routeEvents.empty()) v.FindById(n)->PeDBA = 0;
  uint16_t secondResult = 0;
  if (endsOnSpan) {
    secondResult = HemCopyThread(g, b);
  } else {
    AppendFacts(v, n, second);
    // Fetched only now, since adding a thread and its events may have moved the records.
    tb = v.FindById(b);
    HemThread* tn = v.FindById(n);
    if (tb->predict > 0) tn->forecast = tb->forecast;
    tn->specInfo = tb->specInfo;
    HemCombineIdentity(g, n, request, b, keep, automatic);
    NormalizeAndRefresh(v, n, now);
  }
  // The identification touches occupancy and may change the graph, so the new thread may be gone
  // or empty here. Whatever was made is removed before the caller puts the originals back.
  if (!v.FindById(n) || v.FindById(n)->fact == 0) {
    v.RemoveById(n);
    if (secondResult) v.RemoveById(secondResult);
    return false;
  }
  if (selected) {
    // The selected ids are about to disappear from the graph, so the selection is cleared before
    // the removal.
    g.selectedThread1 = g.selectedThread2 = 0;
    HemTrimEnds(*v.FindById(n));
    if (secondResult) HemTrimEnds(*v.FindById(secondResult));
  }
  undo.SaveOperation(2, n, secondResult);
  // The ASOUP binding is moved while both old ids still exist; the removal must come after it.
  g.RebindAsoup(0, n, b, a);
  v.RemoveById(a);
  v.RemoveById(b);
  HemUndo().PushUndo(undo);
  for (uint16_t id : {n, secondResult}) {
    // secondResult is 0 when the whole join went into one thread, and the lookup then skips it.
    HemThread* t = v.FindById(id);
    if (!t) continue;
    t->flags_data &= ~uint32_t(TF_ASOUP);
    if (t->IsUnitBound()) HemAnnounceUnit(t->PeDBA);
    HemRefreshThread(*t);
    HemNetAnnounceThread(v, id);
  }
  request.first.ThId = n;
  request.second.ThId = secondResult;
  return true;
}

bool HemCombineThreads(THemGlobal& g, HemCombineRequest& request, const std::vector<int32_t>& route, time_t now) {
  std::vector<HemEvent> routeEvents;
  const int32_t status = HemCombinePrepare(g, request, routeEvents, route);
  return HemCombineExecute(g, routeEvents, status, request, now);
}

bool HemCombineThreads(THemGlobal& g, HemCombineRequest& request, time_t now) {
  return HemCombineThreads(g, request, {}, now);
}

// Puts the halves in time order, settles their junctions and accepts only the end of the first
// against the beginning of the second. The request is changed even on refusal: halves may be
// swapped, and the reason is set in both of them and in the result.
bool HemCombineCheck(THemGlobal& g, HemCombineRequest& request) {
  Vect_thread& v = g.vReal;
  HemCombineHalf* F = &request.first;
  HemCombineHalf* S = &request.second;
  int32_t bits = 0;
  auto finish = [&](bool ok) {
    request.first.status |= bits;
    request.second.status |= bits;
    request.result |= bits;
    return ok;
  };
  HemThread* tf = v.FindById(F->ThId);
  HemThread* ts = v.FindById(S->ThId);
  if (!tf || !ts || tf == ts || tf->fact == 0 || ts->fact == 0) {
    bits |= kCombineMissing;
    return finish(false);
  }
  // The return test: the second thread passes a place the first left
  // before it came to its last place.
  {
    const int32_t last = HemLastFactIndex(*tf);
    const std::span<HemEvent> ef = v.Events(v.IndexOf(F->ThId));
    if (!HemIsInfo(ef[size_t(last)])) {
      // Steps back over the events at the last place itself, since the second thread may well
      // begin there. For places A, B, C, C the search then covers B and A only.
      int32_t k = last;
      while (k > 0 && HemEventsAtSamePlace(ef[size_t(k - 1)], ef[size_t(last)], true)) --k;
      for (int32_t j = k - 1; j >= 0; --j)
        if (!HemIsInfo(ef[size_t(j)]) && v.FindById(S->ThId)->PassesPlace(ef[size_t(j)])) {
          bits |= kCombineConflict;
          return finish(false);
        }
    }
  }
  // The swaps below exchange the contents of the halves and not the pointers, so threads are
  // looked up through the half each time.
  auto threadOf = [&](const HemCombineHalf* h) { return v.FindById(h->ThId); };
  time_t f0 = threadOf(F)->FirstEventTime(false), f1 = threadOf(F)->LastEventTime(true);
  time_t s0 = threadOf(S)->FirstEventTime(true), s1 = threadOf(S)->LastEventTime(false);
  // Without overlap the junction is at the ends. A first thread of 12:00 to 13:00 and a second of
  // 10:00 to 11:00 change places, and their times with them.
  if (f1 < s0) {
    F->junction = HemLastFactIndex(*threadOf(F));
    S->junction = 0;
  } else if (s1 < f0) {
    std::swap(*F, *S);
    std::swap(f0, s0);
    std::swap(f1, s1);
    F->junction = HemLastFactIndex(*threadOf(F));
    S->junction = 0;
  }
  // Uses the times after a swap: in the example 12:00 is not before 11:00, so there is no overlap.
  // Equal times are no overlap either.
  const bool overlap = s0 < f1;
  if (overlap) {
    if ((threadOf(F)->flags_data | threadOf(S)->flags_data) & TF_ASOUP) {
      bits |= kCombineConflict;
      return finish(false);
    }
    const int32_t vj = F->junction, nf = threadOf(F)->fact, u = S->junction;
    const bool anySelected = g.IsSelectedThread(F->ThId) || g.IsSelectedThread(S->ThId);
    // The order stays only if the first's junction is in its later part and after the second's,
    // with neither thread selected. With 10 events, junction 8 and second junction 1, the tests 1
    // < 8 and 1 < 8 hold.
    if (!(nf - vj - 1 < vj && u < vj && !anySelected)) std::swap(*F, *S);
    const int32_t cf = threadOf(F)->fact, cs = threadOf(S)->fact;
    // Judged on the order just settled: the halves change places if the second's junction is not
    // before the first's and lies late in the second or early in the first. A junction of 4 in 6
    // events counts as late, since 1 < 4.
    if (S->junction >= F->junction &&
        ((cs > 2 && cs - S->junction - 1 < S->junction) || (cf > 2 && F->junction < cf - F->junction - 1)))
      std::swap(*F, *S);
  }
  // The neighbour step.
  {
    const HemThread* a = threadOf(F);
    const HemThread* b = threadOf(S);
    const int32_t lastA = HemLastFactIndex(*a);
    // A junction one event short of the end moves to the end if that event is under 180 seconds
    // away or at the same place: junction 6 of last index 7, 120 seconds apart, becomes 7. A
    // larger gap elsewhere is a conflict.
    if (F->junction >= 0 && F->junction + 1 == lastA) {
      const HemEvent& x = a->ArrayBody[F->junction];
      const HemEvent& y = a->ArrayBody[lastA];
      if (y.Moment - x.Moment >= 180 && !HemEventsAtSamePlace(x, y, true)) bits |= kCombineConflict;
      else F->junction = lastA;
    }
    // The same rule at the beginning of the second thread, where junction 1 may become 0.
    if (S->junction == 1) {
      const HemEvent& x = b->ArrayBody[0];
      const HemEvent& y = b->ArrayBody[1];
      if (y.Moment - x.Moment >= 180 && !HemEventsAtSamePlace(x, y, true)) bits |= kCombineConflict;
      else S->junction = 0;
    }
    if (bits & kCombineConflict) return finish(false);
  }
  bool ok = false;
  if (F->junction == HemLastFactIndex(*threadOf(F)) && S->junction == 0) {
    ok = true;
    constexpr uint32_t kCombineOverlapAllowed = 0x1000;
    // Threads overlapping in time pass only when the graph's options allow it; otherwise the
    // refusal has its own bit, apart from a conflict.
    if (overlap && !(g.options & kCombineOverlapAllowed)) {
      bits |= kCombineOverlap;
      ok = false;
    }
  } else {
    bits |= kCombineConflict;
  }
  return finish(ok);
}

namespace {

// Runs as an automatic join, so the user is neither asked nor shown a message. Returns the new
// thread's id, or 0 when nothing was joined.
uint16_t CombineForAsoup(uint16_t a, uint16_t b) {
  THemGlobal& g = HEM_global();
  HemCombineRequest r = HemCombineRequest::OfThreads(g, a, b, true);
  return HemCombineThreads(g, r, GameClock::Instance().CurrentGameTime()) ? r.first.ThId : 0;
}

// On a networked graph the binding is the leading workstation's.
bool PeerForbidsBinding() {
  // A graph without peers may always bind.
  const HemNetState& st = HemNetState::Instance();
  return !st.Peers.empty() && !st.Leads();
}

// The window joins the train's ASOUP threads when it handles the message;
// it owns the record.
void PostAsoupJoin(uint16_t real) {
  // The record is allocated only when there is a window to take it over. The message is posted, so
  // the join runs later from the window's message handling and not inside this call.
  if (wl::TWindow* w = HEM_global().graphWindow)
    w->PostMessage(kHemMsgJoinAsoup, reinterpret_cast<wl::WPARAM>(new HemPickRecord{real, -1, -1, -1}), 0);
}

}  // namespace

void HemInstallThreadOperations() { HemSetAsoupHooks({CombineForAsoup, PeerForbidsBinding, PostAsoupJoin}); }
