/*
 * Creations and removals of units on sections wait here until a due time, in a queue held in a
 * game slot. Scheduling keeps at most one event per section, and cancelling drops it. Processing
 * carries out due events, earliest first, and checks the section's occupancy again before acting.
 */
#include "Spy/SpyPostpone.h"

#include <algorithm>

#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/GameSlots.h"
#include "recstore/schema.h"

namespace {

struct PostponeState {
  std::vector<SpyPostponeEvent> queue;
};
constinit const GameSlot<PostponeState> kPostponeSlot("observers' postponed events");

void Create(const SpyPostponeEvent& e) {
  // A unit that has come to stand here meanwhile makes the creation void.
  if (spy::UnitOn(e.section) != 0) return;
  recstore::PeRec pe{};
  pe.G_PE = pe.H_PE = e.section;
  pe.TIP_PE = 0;
  const recstore::DbAddr unit = SpyCreateUnitRecord(pe);
  if (unit != 0) HemEventIntake(ha_FORMED, static_cast<int32_t>(unit), e.section, spy::Now(), 0);
}

void Delete(const SpyPostponeEvent& e) {
  // Only the unit noted at scheduling is removed; if another one, or none, stands here now, the
  // event lapses.
  if (e.unit == 0 || spy::UnitOn(e.section) != e.unit) return;
  // Reported at the scheduling moment, not the due time: with moment 1000 and delay 30 it runs
  // from 1030 but reports 1000.
  HemEventIntake(ha_DISFORM, static_cast<int32_t>(e.unit), e.section, e.moment, 0);
  SpyUnitRecord u;
  if (spy::ReadUnit(e.unit, u)) u.Release();
}

}  // namespace

void PostponeSchedule(uint32_t section, int kind, int32_t moment, int32_t delay) {
  SpyPostponeEvent e;
  e.kind = kind;
  e.due = moment + delay;
  e.section = section;
  e.unit = kind == kSpyPostponeDelete ? spy::UnitOn(section) : 0;
  e.moment = moment;
  std::vector<SpyPostponeEvent>& q = kPostponeSlot->queue;
  for (SpyPostponeEvent& queued : q)
    if (queued.section == section) {
      // The newer event wins whatever its kind, so a deletion replaces a waiting creation.
      queued = e;
      return;
    }
  q.push_back(e);
}

void PostponeCancel(uint32_t section) {
  std::vector<SpyPostponeEvent>& q = kPostponeSlot->queue;
  const auto at = std::find_if(q.begin(), q.end(), [&](const SpyPostponeEvent& e) { return e.section == section; });
  if (at != q.end()) q.erase(at);
}

const std::vector<SpyPostponeEvent>& PostponeQueue() { return kPostponeSlot->queue; }

void SPY_ProcessPostpone() {
  std::vector<SpyPostponeEvent>& q = kPostponeSlot->queue;
  // Each pass removes one event, so the queue's length bounds the passes
  // (an event carried out schedules none).
  for (size_t passes = q.size(); passes > 0 && !q.empty(); --passes) {
    std::stable_sort(q.begin(), q.end(),
                     [](const SpyPostponeEvent& a, const SpyPostponeEvent& b) { return a.due < b.due; });
    // Sorted by due time, so the first event still in the future ends the run.
    if (q.front().due > spy::Now()) return;
    const SpyPostponeEvent e = q.front();
    q.erase(q.begin());
    if (e.kind == kSpyPostponeCreate) Create(e);
    else if (e.kind == kSpyPostponeDelete) Delete(e);
  }
}
