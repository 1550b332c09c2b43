// The waiting lists at the polygon's entries, the section reservations,
// the starts at signals and before freed sections, and the removal of a
// unit from the model (movement/Waiting.h).
#include "movement/Waiting.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

#include "Hem/HemIntake.h"
#include "interlocking/SectionOccupancy.h"
#include "Layout/LayoutHardware.h"
#include "Operator/ApproachDirectory.h"
#include "Se/Adjacency.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "UnitStore.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/Places.h"
#include "movement/StoppingServices.h"
#include "movement/TrainNumbers.h"
#include "qzlib/GameClock.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/GameSlots.h"

using recstore::DbAddr;

namespace {

// What this file keeps of the game in hand.
struct WaitingGame {
  // This frees memory alone; the timed tasks that the records name are ended by ClearWaitingLists.
  ~WaitingGame() {
    HeapFreeBlock(waiting);
    HeapFreeBlock(reservations);
  }
  HeapBlock waiting = nullptr;
  HeapBlock reservations = nullptr;
};
constinit const GameSlot<WaitingGame> kWaitingGameSlot("waiting lists");
WaitingGame& Game() { return *kWaitingGameSlot; }

using Waiting = qz_VectorOf<WaitingRecord>;
using Reservations = qz_VectorOf<SectionReservation>;

MovementEventQueue& Queue() { return MovementEventQueue::Instance(); }

// The train graph's action of a unit that left the model.
constexpr uint32_t kHemUnitRemoved = 2;

DbAddr Addr(int32_t value) { return static_cast<DbAddr>(value); }
int32_t Id(DbAddr unit) { return static_cast<int32_t>(unit); }

// A unit kept out of its entry loses every pending event but the layout's
// wait (type 29), so that it does not enter.
void DropPendingEvents(int32_t unit) { Queue().RemoveUnitEventsOfType(unit, kMovementGroupAll); }

// A unit whose record cannot be read counts as an ordinary train.
bool IsRecoveryTrain(int32_t unit) {
  recstore::PeRec pe{};
  return ReadUnitRecord(Addr(unit), pe) && pe.TIP_PE == 8;
}

bool IsSignalObject(DbAddr object) {
  obj_rec r;
  return object != 0 && ReadObjectRecord(object, r) && r.OBJ_NATURE == 2;
}

bool SignalOpen(DbAddr signal) { return o_sema(o_base(signal)).IsOpen(); }

// Queues event type 9, the start after a pause, which the closed-signal branches below withdraw by
// that same type.
void ScheduleStartAfterPause(const CPe& unit) {
  Queue().SmenaMS(Id(unit.address), 9, SimSecond() + SignalStartPause(), -1, -1, -1.0);
}

// The note task: the unit's record asks for its note.
void ApproachNoteTask(TQueueValue data) {
  // The task carries the unit's address and not a pointer, because records shift in their block
  // when others are added or removed. A unit that has left the list is passed over.
  const WaitingRecord* r = FindWaitingRecord(static_cast<recstore::DbAddr>(data));
  if (r != nullptr) RequestDepartureNote(*r);
}

// The first note of a unit that waits for its second: from then on the
// note comes every period.
void FirstApproachNoteTask(TQueueValue data) {
  WaitingRecord* r = FindWaitingRecord(static_cast<recstore::DbAddr>(data));
  if (r == nullptr) SystemFailureAt("A", "vel/Simulate/Dv_srv", 472);
  if (r->task == 0) SystemFailureAt("A", "vel/Simulate/Dv_srv", 475);
  RequestDepartureNote(*r);
  // The running task is given a new callback and period, so this function runs once per arming and
  // ApproachNoteTask takes over.
  TQueueResetTask(static_cast<uint32_t>(r->task), ApproachNotePeriod(), ApproachNotePeriod(), ApproachNoteTask);
}

// A task of 0 means none, and clearing it makes a second call harmless to a task that was ended
// before.
void EndTask(WaitingRecord& r) {
  if (r.task != 0) TQueueEndTask(static_cast<uint32_t>(r.task));
  r.task = 0;
}

}  // namespace

HeapBlock& WaitingRecordsBlock() { return Game().waiting; }
HeapBlock& SectionReservationsBlock() { return Game().reservations; }

void ClearWaitingLists() {
  {
    // The inner scope ends both list wrappers before the blocks under them are freed. The tasks go
    // first, while their numbers can still be read from the records.
    Waiting waiting(&Game().waiting);
    for (uint32_t i = 0; i < waiting.Count(); ++i) EndTask(waiting[i]);
    waiting.Resize(0);
    Reservations reservations(&Game().reservations);
    reservations.Resize(0);
  }
  HeapFreeBlock(Game().waiting);
  HeapFreeBlock(Game().reservations);
  Game().waiting = Game().reservations = nullptr;
}

// ---- Waiting records ----

WaitingRecord MakeWaitingRecord(DbAddr unit, bool accepted) {
  recstore::PeRec pe{};
  ReadUnitRecord(unit, pe);
  // Order -1 means no place yet; InsertWaitingRecord replaces it with 0 or higher.
  WaitingRecord r{Id(unit), static_cast<int32_t>(pe.SG_PE), -1, pe.T_BEG, static_cast<uint8_t>(accepted ? 1 : 0), 0};
  ApproachHoldGet(pe.SG_PE);
  return r;
}

// Mind the sense of the result: a record comes back when the unit was already waiting, and nothing
// when it has just been added.
std::optional<WaitingRecord> AddWaitingUnit(DbAddr unit, bool schedule) {
  if (const WaitingRecord* existing = FindWaitingRecord(unit)) return *existing;
  InsertWaitingRecord(MakeWaitingRecord(unit, true), schedule);
  return std::nullopt;
}

// Gives an accepted unit its place among the accepted waiters of its section, where order 0 is
// next to enter. With waiters due at 100 (order 0) and 200 (order 1), a unit due at 150 gets order
// 1 and the one due at 200 moves to 2. A unit that is not accepted shifts nobody and gets order 0.
void InsertWaitingRecord(WaitingRecord r, bool schedule) {
  if (FindWaitingRecord(Addr(r.unit)) != nullptr) SystemFailureAt("A", "vel/Simulate/Dv_srv", 139);
  Waiting waiting(&Game().waiting);
  if (r.accepted != 0) {
    const bool recovery = IsRecoveryTrain(r.unit);
    for (uint32_t i = 0; i < waiting.Count(); ++i) {
      WaitingRecord& p = waiting[i];
      if (p.accepted == 0 || p.section != r.section) continue;
      // On equal seconds the unit already waiting stays ahead, unless the newcomer is a recovery
      // train.
      if (r.second < p.second || (r.second == p.second && recovery)) {
        if (r.order < 0 || p.order < r.order) r.order = p.order;
        // The unit losing first place may have an entry event pending, which would let it in ahead
        // of its new order.
        if (p.order == 0) DropPendingEvents(p.unit);
        ++p.order;
      } else if (p.order >= r.order) {
        // The newcomer goes behind this one; taking the highest such order makes the result
        // independent of how the list is stored.
        r.order = p.order + 1;
      }
    }
  }
  if (r.order < 0) r.order = 0;
  waiting.Append(r);
  if (schedule) ScheduleEntryIfFirst(r);
}

// The pointer leads into the list's block, so use it before the next record is appended or
// removed.
WaitingRecord* FindWaitingRecord(DbAddr unit) {
  Waiting waiting(&Game().waiting);
  for (uint32_t i = 0; i < waiting.Count(); ++i)
    if (waiting[i].unit == Id(unit)) return &waiting[i];
  return nullptr;
}

// Closes the gap that the record leaves in its section: taking the first of 0, 1 and 2 leaves 0
// and 1, and the new first gets its entry event. The record's task is left running, for the caller
// to end.
std::optional<WaitingRecord> TakeOutWaitingRecord(DbAddr unit) {
  Waiting waiting(&Game().waiting);
  uint32_t i = 0;
  while (i < waiting.Count() && waiting[i].unit != Id(unit)) ++i;
  if (i == waiting.Count()) return std::nullopt;
  const WaitingRecord r = waiting[i];
  waiting.RemoveAt(i);
  for (uint32_t j = 0; j < waiting.Count(); ++j) {
    WaitingRecord& q = waiting[j];
    if (q.accepted == 0 || q.section != r.section || q.order <= r.order) continue;
    --q.order;
    ScheduleEntryIfFirst(q);
  }
  return r;
}

// The list is a copy in storage order, not in order of entry, so a caller may remove units while
// walking it.
std::vector<DbAddr> WaitingUnits() {
  Waiting waiting(&Game().waiting);
  std::vector<DbAddr> units;
  for (uint32_t i = 0; i < waiting.Count(); ++i) units.push_back(Addr(waiting[i].unit));
  return units;
}

bool RemoveWaitingUnit(DbAddr unit) {
  std::optional<WaitingRecord> r = TakeOutWaitingRecord(unit);
  if (!r) return false;
  // The task number lives on in the copy, so it can be ended after the record has gone.
  EndTask(*r);
  PromoteDueRecoveryTrains(SimSecond());
  return true;
}

DbAddr WaitingUnitAt(DbAddr section, int32_t order) {
  Waiting waiting(&Game().waiting);
  for (uint32_t i = 0; i < waiting.Count(); ++i) {
    const WaitingRecord& r = waiting[i];
    if (r.accepted != 0 && r.section == Id(section) && r.order == order) return Addr(r.unit);
  }
  return 0;
}

// Queues the entry event, type 3, for the first accepted unit. At second 100 a unit due at 90 gets
// 101, and with a hold until 130 it gets 131, so the event lies in the future and past the hold.
void ScheduleEntryIfFirst(const WaitingRecord& r) {
  if (r.accepted == 0 || r.order != 0) return;
  int32_t s = r.second;
  if (SimSecond() >= s) s = SimSecond() + 1;
  // Not before the approach's hold has ended.
  if (const ApproachHold* hold = ApproachHoldLookup(Addr(r.section)); hold != nullptr && hold->holdUntil >= s)
    s = hold->holdUntil + 1;
  Queue().SmenaMS(r.unit, 3, s, -1, -1, -1.0);
}

void ScheduleFirstWaitingEntries() {
  Waiting waiting(&Game().waiting);
  for (uint32_t i = 0; i < waiting.Count(); ++i) ScheduleEntryIfFirst(waiting[i]);
}

// Returns the unit's order; for an accepted first unit it also withdraws the pending entry.
int32_t HoldFirstWaiting(const WaitingRecord& r) {
  if (r.order != 0) return r.order;
  if (r.accepted != 0) DropPendingEvents(r.unit);
  return 0;
}

void PostponeFirstWaiting(WaitingRecord& r, int32_t second) {
  if (r.order != 0) return;
  HoldFirstWaiting(r);
  // The time can move later but not earlier: a unit due at 300 and postponed to 250 stays at 300.
  // The old event was dropped just before, so the entry is queued anew either way.
  r.second = std::max(r.second, second);
  ScheduleEntryIfFirst(r);
}

// Section 0 stands for all sections.
void PostponeSectionWaiters(DbAddr section, int32_t second) {
  Waiting waiting(&Game().waiting);
  for (uint32_t i = 0; i < waiting.Count(); ++i) {
    WaitingRecord& r = waiting[i];
    if (r.order != 0 || (section != 0 && r.section != Id(section))) continue;
    PostponeFirstWaiting(r, second);
  }
}

// Moves a recovery train that is due to the head of its section. Orders A 0, B 1, R 2 become R 0,
// A 1, B 2; units behind R keep their places.
void PromoteDueRecoveryTrains(int32_t second) {
  Waiting waiting(&Game().waiting);
  for (uint32_t i = 0; i < waiting.Count(); ++i) {
    WaitingRecord& p = waiting[i];
    if (p.accepted == 0 || p.second > second || p.order == 0 || !IsRecoveryTrain(p.unit)) continue;
    for (uint32_t j = 0; j < waiting.Count(); ++j) {
      WaitingRecord& q = waiting[j];
      // Comparing with p.order needs its old value, which is why it is set to 0 after this loop.
      if (j == i || q.accepted == 0 || q.section != p.section || q.order >= p.order) continue;
      if (q.order == 0) DropPendingEvents(q.unit);
      ++q.order;
    }
    p.order = 0;
  }
}

void ClearSectionWaitingTasks(DbAddr section) {
  Waiting waiting(&Game().waiting);
  for (uint32_t i = 0; i < waiting.Count(); ++i)
    if (waiting[i].section == Id(section)) EndTask(waiting[i]);
}

// Notes are for units not yet accepted; an accepted one loses its task. For the others the task
// starts at the unit's second, or one period from now if that second has passed. Due at 500, a
// unit seen at 440 gets a delay of 60.
void UpdateWaitingTask(WaitingRecord& r) {
  if (r.accepted != 0) {
    EndTask(r);
    return;
  }
  const bool early = SimSecond() < r.second;
  const WaitingTaskCallback callback = early ? FirstApproachNoteTask : ApproachNoteTask;
  const int32_t delay = early ? r.second - SimSecond() : ApproachNotePeriod();
  if (r.task != 0) {
    // A periodic task that is already running is left alone, as a reset would push its next note
    // back by a full period on every call.
    if (!early && TQueueTaskCallback(static_cast<uint32_t>(r.task)) == ApproachNoteTask) return;
    TQueueResetTask(static_cast<uint32_t>(r.task), delay, ApproachNotePeriod(), callback);
    return;
  }
  r.task = static_cast<int32_t>(TQueueAddTask(delay, ApproachNotePeriod(), callback, static_cast<uint32_t>(r.unit), -1));
}

// Without a task the note is requested at once and then every period. With one, the period just
// starts again and no extra note is sent.
void ArmApproachNote(const CPe& unit, WaitingRecord* r) {
  if (r == nullptr) r = FindWaitingRecord(unit.address);
  if (r == nullptr) return;
  if (r->task != 0) {
    TQueueResetTask(static_cast<uint32_t>(r->task), ApproachNotePeriod(), ApproachNotePeriod(), ApproachNoteTask);
    return;
  }
  RequestDepartureNote(*r);
  r->task = static_cast<int32_t>(
      TQueueAddTask(ApproachNotePeriod(), ApproachNotePeriod(), ApproachNoteTask, static_cast<uint32_t>(r->unit), -1));
}

bool TryEnterWaiting(CPe& unit) {
  WaitingRecord* r = FindWaitingRecord(unit.address);
  if (r == nullptr || r->accepted == 0 || SimSecond() < r->second) return false;
  // Without a permit the unit keeps its place in the list, and the notes go on asking.
  if (!ApproachPermitGiven(Addr(r->section))) {
    ArmApproachNote(unit, r);
    return false;
  }
  // The span between the two times is kept while both move to now: 100 and 130 become 200 and 230
  // at second 200. It has to be taken before TIMEG_PE is overwritten.
  const int32_t crossing = unit.TIMEH_PE - unit.TIMEG_PE;
  unit.TIMEG_PE = SimSecond();
  unit.TIMEH_PE = SimSecond() + crossing;
  unit.CheckJointDistance();
  // Removal comes last because r points into the list and is stale afterwards.
  return RemoveWaitingUnit(unit.address);
}

// Gives the first due unit of a free approach after trying to let it in. The unit is returned even
// when TryEnterWaiting refuses it, so a result other than 0 does not prove entry.
DbAddr NextUnitToEnter(DbAddr section) {
  if (!ApproachFreeAt(SimSecond(), section)) return 0;
  DbAddr found = 0;
  {
    Waiting waiting(&Game().waiting);
    for (uint32_t i = waiting.Count(); i-- > 0;) {
      const WaitingRecord& r = waiting[i];
      if (r.accepted != 0 && r.section == Id(section) && r.order == 0 && r.second <= SimSecond()) {
        found = Addr(r.unit);
        break;
      }
    }
  }
  if (found == 0) return 0;
  CPe unit(found);
  if (unit.Bound()) TryEnterWaiting(unit);
  return found;
}

// ---- Reservations ----

void ReserveSection(DbAddr unit, DbAddr section) {
  // Nothing is checked for duplicates here; with several reservations of one section, the earliest
  // in the list counts as the holder.
  Reservations reservations(&Game().reservations);
  reservations.Append({Id(unit), Id(section)});
}

void DropReservation(DbAddr unit) {
  Reservations reservations(&Game().reservations);
  for (uint32_t i = 0; i < reservations.Count(); ++i) {
    if (reservations[i].unit == Id(unit)) {
      reservations.RemoveAt(i);
      return;
    }
  }
}

// This is more than a question: when the unit itself holds the section, its reservation is used
// up. The inner scope closes the list before DropReservation opens it again.
bool IsReservedByOther(DbAddr unit, DbAddr section) {
  int32_t holder = 0;
  {
    Reservations reservations(&Game().reservations);
    for (uint32_t i = 0; i < reservations.Count() && holder == 0; ++i)
      if (reservations[i].section == Id(section)) holder = reservations[i].unit;
  }
  if (holder == 0) return false;
  if (holder != Id(unit)) return true;
  DropReservation(unit);
  return false;
}

// ---- Starts at signals ----

bool IsTrainSignalType(int type) { return type == 7 || type == 30; }
bool IsShuntingSignalType(int type) { return type == 6 || type == 20; }
bool IsTrainSignal(DbAddr signal) { return IsSignalObject(signal) && IsTrainSignalType(ObjectRecordType(signal)); }
bool IsShuntingSignal(DbAddr signal) { return IsSignalObject(signal) && IsShuntingSignalType(ObjectRecordType(signal)); }

// For layout kind 1 the pause grows with the clock speed: at speed 4 it is 24 seconds of model
// time.
int32_t SignalStartPause() {
  if (layout_hardware_kind(kLayoutQueryLayout) == 1) return 6 * GameClock::Instance().Speed();
  return 6;
}

bool CanStartAtSignal(const CPe& unit, bool flag) {
  if (!unit.Bound()) return false;
  if (SimSecond() < unit.T_BEG || SimSecond() < unit.TIME_CHECK_UP) return false;
  if ((unit.FEATURES & kPeHasLocomotive) == 0 && unit.TIP_PE != 9) return false;
  // With flag set, a standing unit is turned down.
  return !(flag && !unit.IsMoving());
}

bool MayDepartAtSignal(const CPe& unit, const ApproachResult& found, DbAddr signal) {
  const bool beyond = (found.foundByTail & 0x01) != 0;
  if (!CanStartAtSignal(unit, beyond)) return false;
  const int type = ObjectRecordType(signal);
  const bool open = SignalOpen(signal);
  // A closed type 20 signal passes whatever the unit's type, so that StartUnitsAtSignal can reach
  // its OnStop call.
  if (type == 20 && !open) return true;
  switch (unit.TIP_PE) {
    case 0:
    case 8:
    case 9:
    case 10: return !IsShuntingSignalType(type) && !beyond;
    case 1:
    case 7: {
      if (!IsShuntingSignalType(type)) return false;
      if (!beyond) return IsReadyToStart(unit);
      if (!MayRunIntoPlace(unit) || !open) return false;
      // The unit is const here, so the search for the next signal works on a copy.
      CPe view = unit;
      DbAddr ahead = 0;
      int32_t distance = 0;
      NextSignalAhead(view, ahead, distance, 0, INT32_MAX);
      // A unit found beyond the signal may go on only if no signal lies ahead or that signal is
      // closed.
      return ahead == 0 || !SignalOpen(ahead);
    }
    default: return false;
  }
}

// A unit found beyond the signal is turned round, provided the signal is open and none ahead of it
// is. One in front of it must be ready to start; if it is still moving it gets event 6 now and no
// pause.
void StartShuntingAtSignal(CPe& unit, DbAddr signal, const ApproachResult& found, bool flag) {
  if (!IsShuntingSignal(signal)) return;
  const bool open = SignalOpen(signal);
  if ((found.foundByTail & 0x01) != 0) {
    if (!MayRunIntoPlace(unit) || !open) return;
    DbAddr ahead = 0;
    int32_t distance = 0;
    NextSignalAhead(unit, ahead, distance, 0, INT32_MAX);
    if (ahead != 0 && SignalOpen(ahead)) return;
    unit.Reverse();
  } else {
    if (!IsReadyToStart(unit)) return;
    if (flag) {
      // A lower limit in KODF_PE holds; otherwise 40 applies: 25 stays 25 and 60 becomes 40.
      unit.SetSpeedLimit(std::min<int32_t>(unit.KODF_PE, 40), 0);
      unit.CheckJointDistance();
    }
    if (unit.IsMoving()) {
      Queue().SmenaMS(Id(unit.address), 6, SimSecond(), -1, -1, -1.0);
      return;
    }
  }
  if (open) {
    ScheduleStartAfterPause(unit);
  } else if (!unit.IsMoving()) {
    // The signal has closed again, so a start still waiting out its pause is withdrawn.
    Queue().RemoveUnitEventsOfType(Id(unit.address), 9);
  }
}

// Finds the nearest unit approaching the signal and acts by its type. The flag retry, which comes
// from the signal having opened, allows a look back at the previous signal and a start after the
// pause.
void StartUnitsAtSignal(DbAddr signal, bool retry) {
  if (!IsSignalObject(signal)) return;
  const int type = ObjectRecordType(signal);
  const o_sema sema{o_base(signal)};
  const bool open = sema.IsOpen();
  const int depth = type == 8 || type == 20 ? 1 : INT_MAX;
  ApproachResult found;
  DbAddr behind = 0;
  if (!sema.NearestApproachingUnit(found, behind, depth)) return;
  if (found.unit == 0) {
    if (retry && behind != 0) RetryStartAtPreviousSignal(signal, behind);
    return;
  }
  CPe unit(found.unit);
  if (!MayDepartAtSignal(unit, found, signal)) return;
  if (type == 20 && !open) {
    OnStop(unit);
    return;
  }
  switch (unit.TIP_PE) {
    case 0:
    case 8:
    case 9:
      // A moving unit needs no start, so event 6 is queued for the present second instead.
      if (!retry || unit.IsMoving()) {
        Queue().SmenaMS(Id(unit.address), 6, SimSecond(), -1, -1, -1.0);
        return;
      }
      if (open) {
        // At a type 7 signal the timetable stop must have ended; at other types the start does not
        // depend on it.
        if (TimetableStopEnd(unit) || type != 7) ScheduleStartAfterPause(unit);
      } else {
        Queue().RemoveUnitEventsOfType(Id(unit.address), 9);
      }
      EraseRestrictionProfile(unit.address);
      return;
    case 1:
    case 7: StartShuntingAtSignal(unit, signal, found, retry); return;
    default: return;
  }
}

void RetryStartAtPreviousSignal(DbAddr signal, DbAddr earlier) {
  if (!IsSignalObject(signal) || !IsSignalObject(earlier)) return;
  if (!IsTrainSignalType(ObjectRecordType(signal)) || !SignalOpen(earlier)) return;
  // Passing false stops the chain after one step back.
  StartUnitsAtSignal(earlier, false);
}

// Looks on both sides of the freed section for the nearest unit and gives it event 6 a second
// later if it is moving. A standing unit gets nothing from here.
void WakeUnitBeforeFreedSection(DbAddr section) {
  if (!IsHaulBlockSection(section)) return;
  const NeighbourPair neighbours = AdjacencyNeighbours(section);
  UnitAtPosition best;
  for (DbAddr n : {neighbours.first, neighbours.second}) {
    if (n == 0 || !AdjacencyIsTrack(n)) continue;
    const UnitAtPosition found =
        NearestUnitAtPosition(recstore::G_PE, n, section, 0, std::numeric_limits<double>::infinity(), 3);
    if (found.unit != 0 && found.distance < best.distance) best = found;
  }
  if (best.unit == 0) return;
  const CPe unit(best.unit);
  if (unit.IsMoving()) Queue().SmenaMS(Id(unit.address), 6, SimSecond() + 1, -1, -1, -1.0);
}

// The interlocking's reports to the movement engine.
namespace {

class WaitingListeners final : public OccupancyEvents {
 public:
  void SignalChanged(DbAddr signal, bool opened) override { StartUnitsAtSignal(signal, opened); }
  void SectionChanged(DbAddr section) override { WakeUnitBeforeFreedSection(section); }
};

}  // namespace

void InstallWaitingListeners() {
  // The occupancy code receives a pointer to this object, so it must outlive the call.
  static WaitingListeners listeners;
  SetOccupancyEvents(&listeners);
  // The approach holds, below the movement, reschedule the waiting trains
  // of an approach through its queue.
  SetApproachQueueEvents({[](uint32_t section, int32_t time) { PostponeSectionWaiters(section, time); },
                          [](uint32_t section) { ClearSectionWaitingTasks(section); }});
}

// ---- Removal ----

void RemoveUnitFromModel(CPe& view, DbAddr unit, bool deleteMembers) {
  // Unit 0 means the unit in view.
  const bool own = unit == 0 || unit == view.address;
  // The copy is taken before view is cleared, since the address, members and sections are needed
  // to the end.
  const CPe removed = own ? view : CPe(unit);
  if (own) view.Clear();
  if (!removed.Bound()) return;
  // The sections are collected while the unit's records still exist; they are released as the last
  // step.
  const std::vector<DbAddr> sections = removed.OccupiedSections();
  const int32_t id = Id(removed.address);
  // Events, reservation and waiting record go before the database records, so none of them is left
  // naming a deleted unit.
  DropPendingEvents(id);
  DropReservation(removed.address);
  RemoveWaitingUnit(removed.address);
  {
    StoreTolerance hold;
    for (const CPe::Member& m : removed.Members()) {
      if (recstore::SetCurrentOwner(recstore::WL_SET, removed.address) == recstore::kOk &&
          recstore::SetCurrentMember(recstore::WL_SET, m.address) == recstore::kOk)
        recstore::Disconnect(recstore::WL_SET);
      if (m.type == recstore::LOK_REC && recstore::SetCurrentOwner(recstore::LBR_SET, m.address) == recstore::kOk) {
        // The addresses are gathered first, because disconnecting or deleting a member during the
        // walk would upset the current position that NextMember starts from.
        std::vector<DbAddr> crews;
        for (int s = recstore::FirstMember(recstore::LBR_SET); s == recstore::kOk;
             s = recstore::NextMember(recstore::LBR_SET)) {
          DbAddr at = 0;
          recstore::GetCurrentRecord(&at);
          crews.push_back(at);
        }
        for (DbAddr crew : crews) {
          if (recstore::SetCurrentOwner(recstore::LBR_SET, m.address) == recstore::kOk &&
              recstore::SetCurrentMember(recstore::LBR_SET, crew) == recstore::kOk)
            recstore::Disconnect(recstore::LBR_SET);
          if (recstore::SetCurrentRecord(crew) == recstore::kOk) recstore::DeleteRecord();
        }
      }
      // With deleteMembers false the wagons and locomotives stay stored, merely detached from the
      // unit.
      if (deleteMembers && recstore::SetCurrentRecord(m.address) == recstore::kOk) recstore::DeleteRecord();
    }
    if (recstore::SetCurrentRecord(removed.address) == recstore::kOk) recstore::DeleteRecord();
  }
  HemEventIntake(kHemUnitRemoved, id, 0, SimSecond(), 0);
  for (DbAddr s : sections) ReleaseSectionByTail(removed, s);
}
