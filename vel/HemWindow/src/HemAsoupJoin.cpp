// The ASOUP threads of a train joined into its real thread after its
// identification was copied while ASOUP updates are on.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemThreadOperations.h"
#include "qzlib/error.h"

namespace {

// Walks the ASOUP threads and joins those of the real thread's train into it. Each candidate that
// passes the checks on train, index and first station event is added to vReal as a new thread, its
// first events decide whether it goes before or after the real one, and HemCombineThreads then
// joins the two. Threads are followed by id, because adding to vReal may move the records.
int32_t FirstStationEvent(const HemThread& t) {
  for (int32_t i = 0; t.ArrayBody && i < t.fact; ++i)
    if (t.ArrayBody[i].IsStationEvent()) return i;
  return -1;
}

// A span counts as the same in either direction: 10 to 20 matches 20 to 10.
bool SamePlace(const HemEvent& a, const HemEvent& b) {
  return (a.ESR == b.ESR && a.Park == b.Park) || (a.ESR == b.Park && a.Park == b.ESR);
}

}  // namespace

// Returns false only when the real thread is not found at the start; true does not mean that
// anything was joined.
bool HemJoinAsoupIntoReal(THemGlobal& g, uint16_t real, const HemAsoupJoinStart* start, time_t now) {
  if (!g.vReal.FindById(real)) return false;
  int32_t from = 0;
  HemEvent startEvent;
  if (start) {
    startEvent = HemEvent::FromRecord(start->event);
    // The walk begins at the given ASOUP thread and passes over those before it; an id that is not
    // found leaves the start at 0.
    if (start->ThId != 0 && g.vASOUP.IndexOf(start->ThId) >= 0) from = g.vASOUP.IndexOf(start->ThId);
  }
  uint16_t remembered = real;
  for (int32_t i = from; i < g.vASOUP.Count(); ++i) {
    const HemThread* r = g.vReal.FindById(remembered);
    if (!r) break;
    const HemThread a = *g.vASOUP.At(i);
    const std::span<HemEvent> aSpan = g.vASOUP.Events(i);
    const std::vector<HemEvent> ae(aSpan.begin(), aSpan.begin() + a.fact);
    if (a.TrainNumber() != r->TrainNumber() || std::memcmp(a.ident.index, r->ident.index, sizeof a.ident.index) != 0)
      continue;
    const int32_t first = FirstStationEvent(*g.vASOUP.At(i));
    if (first < 0) continue;
    if (start) {
      const HemEvent& e = ae[size_t(first)];
      // With a start event given, the candidate's first station event must agree in kind, time and
      // station.
      if (e.Cat != startEvent.Cat || e.Moment != startEvent.Moment || e.ESR != startEvent.ESR) continue;
    }
    const int32_t station = ae[size_t(first)].ESR;
    const int32_t t = g.EventIndexNearStation(station, r);
    if (t < 0) {
      LogError("Склейка АСОУП: у нити %u нет события возле станции %d, нить АСОУП %u пропущена", unsigned(r->ThId),
               int(station), unsigned(a.ThId));
      continue;
    }
    const HemEvent rt = r->ArrayBody[t];
    // The real thread already has a station event at this station, so there is nothing to join.
    if (rt.IsStationEvent() && rt.ESR == station) continue;

    // The new executed thread: the real thread's record with the ASOUP
    // thread's events.
    HemThread record = r->CopyForSave(false);
    // The copied id is cleared, and the new thread's own id is read back after Add.
    record.ThId = 0;
    std::vector<HemEvent> events = ae;
    record.fact = int32_t(events.size());
    record.predict = record.reserv = 0;
    record.ArrayBody = events.empty() ? nullptr : events.data();
    const int32_t added = g.vReal.Add(record);
    if (added < 0) break;
    const uint16_t n = g.vReal.At(added)->ThId;
    // Takes the new thread out of vReal again; a null reason does so without a log entry.
    auto reject = [&](const char* why) {
      if (why) LogError("Склейка АСОУП: нить АСОУП %u пропущена (%s)", unsigned(a.ThId), why);
      g.vReal.RemoveById(n);
    };
    auto event = [&](size_t k) { return k < ae.size() ? &ae[k] : nullptr; };
    bool nFirst = false;
    int32_t k = 0;
    const HemEvent *e0 = event(0), *e1 = event(1), *e2 = event(2);
    if (e0 && e0->Cat == ha_START) {
      nFirst = true;
      k = t;
    } else if (e1 && e1->Cat == ha_STOP) {
      k = 0;
    } else if (e1 && e1->Cat == ha_THROUGH) {
      if (!e2) {
        reject("меньше трёх событий");
        continue;
      }
      // With a passage as the second event, the neighbour whose Park is 0 is removed. Losing event
      // 0 puts the new thread first, losing event 2 puts it second. If both have a Park, the real
      // thread's span decides by which neighbour it matches.
      if (e0->Park == 0) {
        g.vReal.FindById(n)->RemoveEvent(0);
        nFirst = true;
        k = t;
      } else if (e2->Park == 0) {
        g.vReal.FindById(n)->RemoveEvent(2);
        k = 0;
      } else if (rt.Cat == ha_MOVE && SamePlace(*e0, rt)) {
        k = 0;
      } else if (rt.Cat == ha_MOVE && SamePlace(*e2, rt)) {
        nFirst = true;
        k = t;
      } else {
        reject(nullptr);
        continue;
      }
    } else {
      reject(nullptr);
      continue;
    }
    // A new thread that goes first is the one the walk follows from here,
    // even when it is rejected below (the walk then ends).
    const uint16_t realNow = remembered;
    if (nFirst) remembered = n;
    const HemThread* tn = g.vReal.FindById(n);
    if (!tn || k >= tn->fact) {
      reject("нет события для сравнения");
      continue;
    }
    // Either time may be the earlier one. A difference of exactly 3600 seconds still passes, 3601
    // does not.
    if (std::llabs(int64_t(tn->ArrayBody[k].Moment) - int64_t(rt.Moment)) > 3600) {
      reject(nullptr);
      continue;
    }
    // `r` may have moved with the new thread: the real thread by its id.
    HemCombineRequest request =
        nFirst ? HemCombineRequest::OfThreads(g, n, realNow, false) : HemCombineRequest::OfThreads(g, realNow, n, false);
    constexpr uint32_t kJoiningInProgress = 0x1000;
    const uint32_t had = g.options & kJoiningInProgress;
    g.options |= kJoiningInProgress;
    const bool combined = HemCombineThreads(g, request, now);
    // Only this bit returns to its earlier state; other option changes made while combining are
    // kept.
    g.options = (g.options & ~kJoiningInProgress) | had;
    // Combining may already have removed the new thread, hence the second test.
    if (combined && g.vReal.FindById(n)) g.vReal.RemoveById(n);
  }
  return true;
}
