// ASOUP threads and their binding to executed threads, and the bindings
// carried over as threads are combined, cut and deleted.
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Hem/HemAsoupThreads.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/VectThread.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

// Keeps the threads built from ASOUP messages (vASOUP) tied to the executed threads (vReal). A
// signal becomes an ASOUP thread in HemBuildAsoupThread; HemBindAsoupThread then compares it with
// the threads of units and ties it, combines it or copies it into a new executed thread. The tie
// is the executed thread's ThId in the ASOUP thread's idBinded, with 0 for none.
// HemRebuildFromAsoup makes an executed thread anew from the ASOUP threads tied to it. Combining
// and the peer's veto come from hooks set by HemSetAsoupHooks.
HemAsoupHooks& Hooks() {
  static HemAsoupHooks hooks;
  return hooks;
}
// Without a hook nothing is forbidden.
bool PeerForbids() { return Hooks().peerForbids && Hooks().peerForbids(); }

// The index texts compared without trailing blanks (the information
// centre sends a train without an index as blanks).
std::string_view IndexText(const char* index, size_t width) {
  // The index field may be filled to its end without a terminator, so the length is bounded by the
  // width.
  std::string_view s(index, strnlen(index, width));
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string_view IndexText(const HemTrainIdent& t) { return IndexText(t.index, sizeof t.index); }

// Category 0 is let through as well as the station kinds, so callers must not take a hit for a
// true station event.
bool StationOrZero(uint32_t cat) { return cat == 0 || HemEvent::IsStationKind(cat); }

HemEvent AsoupEvent(uint32_t cat, time_t moment, int32_t station, int32_t park, int32_t way, int32_t ops = 0) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = station;
  e.Park = park;
  e.Waynum = way;
  e.Ops = TE_ASOUP | ops;
  return e;
}

// The run event 20 minutes before or after the operation, at 2/3 of the
// span from the station.
HemEvent SpanEvent(time_t moment, int32_t station, int32_t other) {
  // For a distance of 12000 the event lies at 8000. With no neighbour, or a result that rounds
  // down to 0, it is put at 4000.
  int32_t d = other != 0 ? HemStationDistance(station, other) : 0;
  d = 2 * d / 3;
  if (d == 0) d = 4000;
  // In a run event the park field holds the other station and the way field the distance.
  return AsoupEvent(ha_MOVE, moment, station, other, d);
}

}  // namespace

void HemSetAsoupHooks(const HemAsoupHooks& hooks) { Hooks() = hooks; }

void HemAsoupIdentificationCopied(uint16_t real) {
  if (Hooks().identificationCopied) Hooks().identificationCopied(real);
}

// Moves every tie from o1 or o2 to n. With n = 0 the ties are dissolved and the bound flag is
// cleared; otherwise the flag is set only if mark is nonzero, and is left as it was if not.
// Unbound threads are skipped first, because a zero o1 or o2 would otherwise match all of them.
void THemGlobal::RebindAsoup(int32_t mark, uint16_t n, uint16_t o1, uint16_t o2) {
  for (int32_t i = 0; i < vASOUP.Count(); ++i) {
    HemThread* a = vASOUP.At(i);
    if (a->idBinded == 0 || (a->idBinded != o1 && a->idBinded != o2)) continue;
    a->idBinded = n;
    if (n == 0) a->flags_data &= ~uint32_t(TF_ASOUP_BINDED);
    else if (mark) a->flags_data |= TF_ASOUP_BINDED;
  }
}

// Takes the message's share out of the first executed thread with the same number and index. If
// that thread holds the ASOUP thread's first station event, only this event goes; otherwise every
// event marked TE_ASOUP goes. The executed thread then loses its identification. Returns false,
// with nothing changed, when no such thread exists.
bool THemGlobal::UnbindAsoupFromTrain(HemThread& a) {
  HemThread* r = nullptr;
  // The loop ends at the first match because r is part of its condition.
  for (int32_t i = 0; i < vReal.Count() && !r; ++i) {
    HemThread* t = vReal.At(i);
    if (t->TrainNumber() == a.TrainNumber() && HemSameIndex(t->ident.index, a.ident.index)) r = t;
  }
  if (!r) return false;
  const uint16_t real = r->ThId;
  // s stays -1 for a thread without a station event, which leads to the removal by mark below.
  int32_t s = -1;
  for (int32_t k = 0; k < a.fact && a.ArrayBody && s < 0; ++k)
    if (a.ArrayBody[k].IsStationEvent()) s = k;
  const int32_t same = s >= 0 ? r->IndexOfEvent(a.ArrayBody[s]) : -1;
  if (same >= 0) {
    HemRemoveEvents(*r, same, 1);
  } else {
    // The events the messages gave the thread.
    for (int32_t k = r->UsedEvents() - 1; k >= 0; --k)
      if (r->ArrayBody[k].Ops & TE_ASOUP) HemRemoveEvents(*r, k, 1);
  }
  a.flags_data &= ~uint32_t(TF_ASOUP_BINDED | TF_NEED_ERASE_IMAGE | TF_NOT_IMAGE);
  HemRefreshThread(a);
  // Looked up again by its id, so that no pointer is carried over the removals and the refresh.
  r = vReal.FindById(real);
  r->ident = HemTrainIdent{};
  HemRefreshThread(*r);
  return true;
}

void THemGlobal::ShowBoundAsoup() {
  constexpr uint32_t kShowBoundAsoup = 0xC0;
  for (int32_t i = 0; i < vASOUP.Count(); ++i) {
    HemThread* a = vASOUP.At(i);
    if (!(a->flags_data & TF_ASOUP_BINDED)) continue;
    // Either of the two bits of the mask is enough to have bound threads drawn.
    if (options2 & kShowBoundAsoup) {
      a->flags_data &= ~uint32_t(TF_NEED_ERASE_IMAGE | TF_NOT_IMAGE);
      HemRefreshThread(*a);
    } else {
      // Not drawn: its image elements go back to its reserve and it has no
      // hit region.
      a->imreserv += a->imcount;
      // Zeroed only after the count has been added to the reserve, or those elements would be lost
      // to it.
      a->imcount = 0;
      a->hMyRegion = nullptr;
    }
  }
}

// Only the first station event decides, since the loop returns on it whatever the outcome. The
// time limits are inclusive: tolerance 0 asks for the same second, 43200 allows twelve hours
// either way.
bool HemThread::MatchesSignal(const HemIdentSignal& signal, int32_t tolerance) const {
  if (TrainNumber() != signal.ident.numberTrain || IndexText(ident) != IndexText(signal.ident)) return false;
  if (!ArrayBody) return false;
  for (int32_t i = 0; i < fact; ++i) {
    const HemEvent& e = ArrayBody[i];
    if (!e.IsStationEvent()) continue;
    return e.ESR == signal.station && HemOpCompatible(e.Cat, signal.operation) && e.Park == signal.park &&
           e.Waynum == signal.way && e.Moment - tolerance <= signal.time && signal.time <= e.Moment + tolerance;
  }
  return false;
}

// Reads the number after the ninth character: "1234 567 1235" gives 1235, which callers compare
// with a station code divided by 10, such as 12350 / 10. An index of eight characters or fewer
// gives 0. The copy ends the text where the field may have no terminator.
int32_t HemThread::IndexDestination() const {
  const size_t n = strnlen(ident.index, sizeof ident.index);
  if (n <= 8) return 0;
  return int32_t(std::atol(std::string(ident.index + 9, n - 9).c_str()));
}

// The index of the last event that is not ha_SPANSTOP_INFO, or -1 if there is none.
int32_t HemThread::LastRealEvent() const {
  if (!ArrayBody) return -1;
  int32_t i = fact - 1;
  while (i >= 0 && ArrayBody[i].Cat == ha_SPANSTOP_INFO) --i;
  return i;
}

int32_t HemThread::FirstAsoupStationEvent() const {
  if (!ArrayBody) return -1;
  for (int32_t i = 0; i < fact; ++i)
    if (StationOrZero(ArrayBody[i].Cat)) return i;
  return -1;
}

// Equal indexes are enough, whatever the numbers. Otherwise the number and the first eight
// characters must agree, so that only the destination may differ, and one more sign is needed: the
// thread last stood at this station, it was disbanded at its own destination, or the message
// disbands the train at the destination the message names. The index must point to a whole index
// field, as all its bytes are copied.
bool HemThread::MatchesAsoup(int32_t number, const char* index, uint32_t kind, int32_t station) const {
  const std::string_view other = IndexText(index, sizeof ident.index);
  if (IndexText(ident) == other) return true;
  if (TrainNumber() != number || IndexText(ident).substr(0, 8) != other.substr(0, 8)) return false;
  const int32_t last = LastRealEvent();
  if (last >= 0 && ArrayBody[last].ESR == station) return true;
  if (last >= 0 && ArrayBody[last].Cat == ha_DISFORM && IndexDestination() == ArrayBody[last].ESR / 10) return true;
  if (kind == ha_DISFORM) {
    // A thread made only to have the message's index read by IndexDestination.
    HemThread bare;
    std::memcpy(bare.ident.index, index, sizeof bare.ident.index);
    if (bare.IndexDestination() == station / 10) return true;
  }
  return false;
}

bool HemThread::MatchesAsoupThread(const HemThread& asoup) const {
  const int32_t last = asoup.LastRealEvent();
  if (last < 0) return false;
  const HemEvent& e = asoup.ArrayBody[last];
  return MatchesAsoup(asoup.TrainNumber(), asoup.ident.index, e.Cat, e.ESR);
}

bool HemThread::SameTrain(const HemThread& other) const {
  return TrainNumber() == other.TrainNumber() && IndexText(ident) == IndexText(other.ident);
}

void HemThread::UnbindAsoup() {
  THemGlobal& g = HEM_global();
  if (idBinded == 0 || PeerForbids() || !(g.options & kHemAsoupBinding)) return;
  const uint16_t b = idBinded;
  // Cleared before the rebuild, which gathers threads by idBinded and would otherwise take this
  // one in again.
  idBinded = 0;
  flags_data &= ~uint32_t(TF_ASOUP_BINDED);
  HemRebuildFromAsoup(g, b);
}

uint16_t HemFindAsoupThreadOfSignal(THemGlobal& g, const HemIdentSignal& signal) {
  for (int32_t i = 0; i < g.vASOUP.Count(); ++i)
    if (g.vASOUP.At(i)->MatchesSignal(signal, 0)) return g.vASOUP.At(i)->ThId;
  return 0;
}

// Looks among threads that are bound, or unbound, as asked, and match the signal within twelve
// hours. The one whose last event is latest wins, and on equal times the first in the list.
// Returns 0 when none fits.
uint16_t HemBestAsoupThread(THemGlobal& g, const HemIdentSignal& signal, bool bound, uint16_t except) {
  uint16_t best = 0;
  time_t latest = 0;
  for (int32_t i = 0; i < g.vASOUP.Count(); ++i) {
    const HemThread* a = g.vASOUP.At(i);
    if (a->ThId == except || (a->idBinded != 0) != bound || !a->MatchesSignal(signal, 43200)) continue;
    const time_t t = a->LastEventTime(false);
    if (best == 0 || t > latest) best = a->ThId, latest = t;
  }
  return best;
}

// Adds a thread for the signal and returns its id, or 0 if the operation is out of range or a
// thread for the same signal exists. Each operation gets the neighbouring events that make it a
// line: a stop at time t gets a run event at t - 1200, a start one at t + 1200, a pass both.
uint16_t HemBuildAsoupThread(THemGlobal& g, const HemIdentSignal& s, uint16_t* best) {
  if (best) *best = 0;
  // The test relies on the operation kinds being numbered from ha_FORMED to ha_THROUGH.
  if (s.operation < int32_t(ha_FORMED) || s.operation > int32_t(ha_THROUGH)) return 0;
  if (HemFindAsoupThreadOfSignal(g, s) != 0) return 0;
  const time_t t = s.time;
  std::vector<HemEvent> ev;
  switch (s.operation) {
    case ha_FORMED:
      // The closing event three minutes later is an assumption marked TE_TEMP, and
      // HemRealThreadFromAsoup leaves it out of the executed thread.
      ev = {AsoupEvent(ha_FORMED, t, s.station, s.park, s.way),
            AsoupEvent(ha_DISFORM, t + 180, s.station, s.park, s.way, TE_TEMP)};
      break;
    case ha_DISFORM:
      ev = {AsoupEvent(ha_FORMED, t - 180, s.station, s.park, s.way, TE_TEMP),
            AsoupEvent(ha_DISFORM, t, s.station, s.park, s.way)};
      break;
    case ha_STOP:
      ev = {SpanEvent(t - 1200, s.station, s.fromStation), AsoupEvent(ha_STOP, t, s.station, s.park, s.way)};
      break;
    case ha_START:
      ev = {AsoupEvent(ha_START, t, s.station, s.park, s.way), SpanEvent(t + 1200, s.station, s.toStation)};
      break;
    default:
      ev = {SpanEvent(t - 1200, s.station, s.fromStation), AsoupEvent(ha_THROUGH, t, s.station, s.park, s.way),
            SpanEvent(t + 1200, s.station, s.toStation)};
  }
  if (best) *best = HemBestAsoupThread(g, s, true);
  HemThread r;
  r.Init(int32_t(ev.size()), 0, ev.data());
  r.ident = s.ident;
  r.flags_data = TF_ASOUP;
  r.uCategory = 255;
  const int32_t index = g.vASOUP.Add(r);
  return index < 0 ? 0 : g.vASOUP.At(index)->ThId;
}

// Removes the signal's thread. If it was bound, the tie first passes to the best unbound thread of
// the same train, so that the rebuild started by UnbindAsoup finds a source for the executed
// thread.
bool HemCancelAsoupSignal(THemGlobal& g, const HemIdentSignal& signal) {
  const uint16_t a = HemFindAsoupThreadOfSignal(g, signal);
  if (a == 0) return false;
  HemThread* ta = g.vASOUP.FindById(a);
  if (ta->idBinded != 0) {
    const uint16_t b = HemBestAsoupThread(g, signal, false, a);
    if (HemThread* tb = g.vASOUP.FindById(b)) {
      tb->flags_data |= TF_ASOUP_BINDED;
      tb->idBinded = ta->idBinded;
    }
  }
  // Unbinding comes before the removal because it needs the thread's own idBinded to know what to
  // rebuild.
  g.vASOUP.FindById(a)->UnbindAsoup();
  g.vASOUP.RemoveById(a);
  return true;
}

// Returns 1 when there is nothing to bind, 2 when the threads do not belong together, 3 when the
// message is earlier than the executed thread's last event, 4 when it can continue that thread,
// and 5 when the trains agree only by the looser MatchesAsoup. Code 5 comes only without strict,
// which goes by the looser match at once.
int HemCompareWithAsoup(THemGlobal& g, const HemThread& r, uint16_t a, bool strict) {
  const HemThread* ta = g.vASOUP.FindById(a);
  if (!ta || ta->fact == 0) return 1;
  if (r.fact == 0 || !r.ArrayBody) return 2;
  if (strict) {
    if (!r.MatchesAsoupThread(*ta)) return 2;
  } else if (!r.SameTrain(*ta)) {
    return r.MatchesAsoupThread(*ta) ? 5 : 2;
  }
  int32_t k = ta->fact - 1;
  while (k >= 0 && !StationOrZero(ta->ArrayBody[k].Cat)) --k;
  if (k < 0) return 2;
  const HemEvent s = ta->ArrayBody[k];
  const HemEvent& e = r.ArrayBody[r.fact - 1];
  // A difference of exactly one day, 86400 seconds, is still accepted.
  if (std::llabs(int64_t(s.Moment) - int64_t(e.Moment)) >= 86401) return 2;
  // A place already passed matters only for a message that is not earlier than the last event. If
  // the thread now stands at 12350 and the message names 12340, the answer is 1; if it still
  // stands at 12340, the answer is 4.
  if (r.PassesPlace(s)) {
    if (s.Moment < e.Moment) return 3;
    return e.IsStationEvent() && e.ESR == s.ESR ? 4 : 1;
  }
  return s.Moment < e.Moment ? 3 : 4;
}

// Copies the station events of an ASOUP thread into a new executed thread, ties the two and
// returns the new id. If the tied thread already holds the first station event with the same
// moment, station and kind, its id is returned and nothing is made.
uint16_t HemRealThreadFromAsoup(THemGlobal& g, uint16_t a) {
  const HemThread* ta = g.vASOUP.FindById(a);
  if (!ta) return 0;
  const int32_t first = ta->FirstAsoupStationEvent();
  if (ta->idBinded != 0 && first >= 0) {
    const HemEvent& s = ta->ArrayBody[first];
    if (const HemThread* b = g.vReal.FindById(ta->idBinded))
      for (int32_t i = b->fact - 1; i >= 0; --i) {
        const HemEvent& e = b->ArrayBody[i];
        if (e.Moment == s.Moment && e.ESR == s.ESR && e.Cat == s.Cat) return b->ThId;
      }
  }
  std::vector<HemEvent> events;
  // Copies only the unbroken run of station events from the first one. A stop thread begins with a
  // run event, so copying starts at index 1; a start thread ends its copy at the run event after
  // the start.
  for (int32_t i = std::max(first, 0); first >= 0 && i < ta->fact; ++i) {
    HemEvent e = ta->ArrayBody[i];
    if (!StationOrZero(e.Cat)) break;
    if (e.Ops & TE_TEMP) continue;
    e.Ops &= ~TE_ASOUP;
    events.push_back(e);
  }
  HemThread r = *ta;
  r.ThId = 0;
  r.Init(int32_t(events.size()), 0, events.empty() ? nullptr : events.data());
  r.ident = ta->ident;
  // TF_ASOUP stays set: HemAsoupJoinable knows the new thread by it, and HemBindAsoupThread clears
  // it once the thread is to stand alone.
  r.flags_data = ta->flags_data & ~uint32_t(TF_ASOUP_BINDED);
  r.uCategory = ta->uCategory;
  r.PeDBA = ta->PeDBA;
  const int32_t index = g.vReal.Add(r);
  if (index < 0) return 0;
  HemThread* n = g.vReal.At(index);
  n->idBinded = 0;
  n->ComingLate = 0;
  const uint16_t id = n->ThId;
  g.vASOUP.FindById(a)->idBinded = id;
  HemRefreshThread(*n, TF_NEED_BUILD_IMAGE);
  return id;
}

// Replaces executed thread r by one made from the ASOUP threads tied to it, joined in order of
// time. Returns false only when the peer forbids it. With r = 0 nothing is gathered.
bool HemRebuildFromAsoup(THemGlobal& g, uint16_t r) {
  if (PeerForbids()) return false;
  // The ASOUP threads bound to r, by their last event's time.
  std::vector<uint16_t> bound;
  std::vector<time_t> times;
  for (int32_t i = 0; i < g.vASOUP.Count(); ++i) {
    HemThread* a = g.vASOUP.At(i);
    if (a->idBinded != r || r == 0) continue;
    a->flags_data |= TF_ASOUP_BINDED;
    const time_t t = a->LastEventTime(false);
    // Finds the place that keeps both lists sorted: with times 100 and 300, a thread of 200 goes
    // to index 1.
    size_t at = 0;
    while (at < times.size() && times[at] < t) ++at;
    bound.insert(bound.begin() + at, a->ThId);
    times.insert(times.begin() + at, t);
  }
  // A tracked unit's thread holds more than the messages say: it stays.
  if (const HemThread* tr = g.vReal.FindById(r); tr && tr->PeDBA > 0 && tr->PeDBA <= kHighestUnitAddress)
    return true;
  // Must go before the copies are made; while it exists, HemRealThreadFromAsoup could find the
  // event in it and return the old id.
  g.vReal.RemoveById(r);
  uint16_t current = 0;
  for (uint16_t a : bound) {
    const uint16_t next = HemRealThreadFromAsoup(g, a);
    if (current == 0) {
      current = next;
      continue;
    }
    if (next == 0 || !Hooks().combine) continue;
    const uint16_t combined = Hooks().combine(current, next);
    if (combined == 0) continue;
    // Both parts give way to the combined thread, so ties to either must follow, or the next step
    // would leave them pointing at an old id.
    g.RebindAsoup(0, combined, current, next);
    current = combined;
  }
  if (HemThread* t = g.vReal.FindById(current)) HemRefreshThread(*t);
  return true;
}

// Tells whether a thread made from messages may be joined to another, and may change it: on some
// accepted pairs the ASOUP side takes over the other's park and way. Missing threads, or two
// without TF_ASOUP, are not judged and give true. If both carry the flag, b is taken as the ASOUP
// side.
bool HemAsoupJoinable(THemGlobal& g, uint16_t a, uint16_t b) {
  const HemThread* ta = g.vReal.FindById(a);
  const HemThread* tb = g.vReal.FindById(b);
  if (!ta || !tb || !((ta->flags_data | tb->flags_data) & TF_ASOUP)) return true;
  const bool bIsAsoup = (tb->flags_data & TF_ASOUP) != 0;
  const HemThread* A = bIsAsoup ? tb : ta;
  const HemThread* O = bIsAsoup ? ta : tb;
  if (O->flags_data & TF_NORM) return false;
  bool passes = false;
  for (int32_t i = 0; i < O->fact && !passes; ++i)
    if (StationOrZero(O->ArrayBody[i].Cat) && A->PassesPlace(O->ArrayBody[i])) passes = true;
  // With no place in common there is nothing to contradict the join.
  if (!passes) return true;
  int32_t p = A->fact - 1;
  while (p >= 0 && !StationOrZero(A->ArrayBody[p].Cat)) --p;
  if (p < 0) return false;
  const bool oThenA = bIsAsoup;
  int32_t l = -1;
  // The events compared are those at the seam: the last station event of the other thread if it
  // comes first, its first one if it comes second.
  if (oThenA) {
    for (int32_t i = O->fact - 1; i >= 0 && l < 0; --i)
      if (O->ArrayBody[i].IsStationEvent()) l = i;
  } else {
    for (int32_t i = 0; i < O->fact && l < 0; ++i)
      if (O->ArrayBody[i].IsStationEvent()) l = i;
  }
  if (l < 0) return false;
  HemEvent& pe = A->ArrayBody[p];
  const HemEvent& le = O->ArrayBody[l];
  if (!le.IsStationEvent() || le.ESR != pe.ESR) return false;
  auto in = [](uint32_t c, std::initializer_list<uint32_t> set) {
    for (uint32_t x : set)
      if (c == x) return true;
    return false;
  };
  // If the first thread ends with a stop on way 4 and the message is a start at the same station,
  // the pair is accepted and the start gets way 4. Stop against stop is accepted too, but keeps
  // the message's way. A thread ending with a start cannot be followed by a stop at that station.
  bool accepted = false, takesWay = false;
  if (oThenA && in(le.Cat, {ha_DISFORM, ha_STOP})) {
    accepted = in(pe.Cat, {ha_DISFORM, ha_STOP, ha_START, ha_THROUGH});
    takesWay = in(pe.Cat, {ha_DISFORM, ha_START, ha_THROUGH});
  } else if (oThenA && in(le.Cat, {ha_START, ha_THROUGH})) {
    accepted = in(pe.Cat, {ha_START, ha_THROUGH});
  } else if (!oThenA && in(le.Cat, {ha_FORMED, ha_START})) {
    accepted = in(pe.Cat, {ha_STOP, ha_START, ha_THROUGH});
    takesWay = in(pe.Cat, {ha_STOP, ha_THROUGH});
  } else if (!oThenA && in(le.Cat, {ha_STOP, ha_THROUGH})) {
    accepted = in(pe.Cat, {ha_STOP, ha_THROUGH});
  }
  if (accepted && takesWay) {
    pe.Park = le.Park;
    pe.Waynum = le.Waynum;
  }
  return accepted;
}

// Finds the executed thread for ASOUP thread a, or makes one. The first pass only collects ids,
// because the second adds, combines and removes threads. One answer of 1 ends the whole attempt.
bool HemBindAsoupThread(THemGlobal& g, const HemIdentSignal& signal, uint16_t a) {
  if (PeerForbids() || !(g.options & kHemAsoupBinding)) return false;
  std::vector<uint16_t> list;
  for (int32_t i = 0; i < g.vReal.Count(); ++i) {
    const HemThread* r = g.vReal.At(i);
    if (!r->IsUnitBound() || r->TrainNumber() == 0) continue;
    const int c = HemCompareWithAsoup(g, *r, a, false);
    if (c == 1) return false;
    // A looser match counts only with autoJoinByIndex, and only while no candidate has been found.
    if (c == 3 || c == 4 || (c == 5 && list.empty() && g.autoJoinByIndex)) list.push_back(r->ThId);
  }
  uint16_t made = 0;
  for (uint16_t id : list) {
    HemThread* r = g.vReal.FindById(id);
    if (!r) continue;
    // Cleared so that, in HemAsoupJoinable, only the thread made from the message counts as the
    // ASOUP side.
    r->flags_data &= ~uint32_t(TF_ASOUP);
    const int c = HemCompareWithAsoup(g, *r, a, true);
    // The unit's thread already reaches past the message, so only the tie is recorded. Another
    // bound ASOUP thread of this train, if there is one, gives up its own tie.
    if (c == 3) {
      HemThread* ta = g.vASOUP.FindById(a);
      ta->flags_data |= TF_ASOUP_BINDED;
      ta->idBinded = id;
      if (HemThread* other = g.vASOUP.FindById(HemBestAsoupThread(g, signal, true, a))) other->UnbindAsoup();
      return HemRebuildFromAsoup(g, id);
    }
    if (c == 4) {
      // Made once and offered to each further candidate until one accepts it.
      if (made == 0) made = HemRealThreadFromAsoup(g, a);
      if (made != 0 && HemAsoupJoinable(g, id, made) && Hooks().combine) {
        const uint16_t combined = Hooks().combine(id, made);
        if (combined != 0) {
          g.RebindAsoup(0, combined, id, made);
          return true;
        }
      }
    }
  }
  // No candidate could be combined with the new thread, so it stays as an executed thread of its
  // own.
  if (made != 0) {
    if (HemThread* n = g.vReal.FindById(made)) n->flags_data &= ~uint32_t(TF_ASOUP);
    return true;
  }
  made = HemRealThreadFromAsoup(g, a);
  if (made == 0) return false;
  if (HemThread* n = g.vReal.FindById(made)) n->flags_data &= ~uint32_t(TF_ASOUP);
  return true;
}

void TraceAsoupThreads() {
  THemGlobal& g = HEM_global();
  char line[200];
  for (int32_t i = 0; i < g.vASOUP.Count(); ++i) {
    const HemThread* a = g.vASOUP.At(i);
    const std::string index(IndexText(a->ident));
    // A string of its own, because line is used again for the whole message that includes it.
    std::string where = "not bound";
    if (a->idBinded != 0) {
      const HemThread* r = g.vReal.FindById(a->idBinded);
      if (r) {
        std::snprintf(line, sizeof line, "bound to thread %u of train %d (unit %d, %d events)", unsigned(r->ThId),
                      int(r->ident.numberTrain), int(r->PeDBA), int(r->fact));
        where = line;
      } else {
        where = "bound to thread " + std::to_string(a->idBinded) + ", which is gone";
      }
    }
    std::snprintf(line, sizeof line, "ASOUP thread: %u of train %d (%s), %d events, %s", unsigned(a->ThId),
                  int(a->ident.numberTrain), index.c_str(), int(a->fact), where.c_str());
    DebugTrace().Print(line);
    for (int32_t k = 0; k < a->fact; ++k) DebugTrace().Print(("ASOUP thread:   " + HemDescribeEvent(a->ArrayBody[k])).c_str());
  }
  DebugTrace().Flush();
}
