#pragma once
// Units waiting to enter the polygon, the reservation of the section ahead
// of a starting unit, the starts of units at a signal that opens or before
// a section that is freed, and the removal of a unit from the model.
//
// A unit that comes onto the polygon from outside waits before its entry
// section (its SG_PE) in a waiting record. Accepted records of one section
// are numbered 0, 1, 2, ... by `order`; only the first (order 0) has an
// entry event (type 3 at its second). A record not accepted yet waits for
// the station to accept the train and reminds its workstation with an
// approach note every 900 s. A unit that starts its run reserves the
// section ahead of its head until the head enters it, so that no second
// unit starts into it.
//
// Both lists are registered vectors over heap blocks of their own, whose
// bytes a saved game carries as the blocks "Блок очередности пе на
// подходах" and "Блок условной занятости подходов". Everything here runs
// under the model lock; the vectors have no lock of their own.
#include <cstdint>
#include <optional>
#include <vector>

#include "Se/Signals.h"
#include "Simulate/TQueueQuery.h"
#include "movement/CPe.h"
#include "qzlib/QZ_TrustMem.h"
#include "recstore/schema.h"

#pragma pack(push, 1)
// One waiting unit (21 bytes).
struct WaitingRecord {
  int32_t unit;      // database address of its PE_REC
  int32_t section;   // the entry section: the unit's SG_PE when made
  int32_t order;     // place among the accepted records of the section; 0 first, -1 while inserted
  int32_t second;    // earliest game second of entry
  uint8_t accepted;  // 1 accepted and queued; 0 waiting for acceptance
  int32_t task;      // handle of its approach-note task; 0 none
};
// One reservation (8 bytes).
struct SectionReservation {
  int32_t unit;
  int32_t section;
};
// One row of an operator's approach list sent back edited (224 bytes): the
// unit's record as the window read it, then the window's station pair and
// the row's edited place in the approach order.
struct ApproachListItem {
  recstore::PeRec unit;  // the unit's 191-byte record
  int32_t station;       // code of the window's station
  int32_t neighbour;     // code of the neighbouring station
  int32_t approach;      // the entry section the unit approaches by
  int32_t order;         // place in the approach's queue, 0 first; -1 none
  int32_t second;        // expected game second of entry
  int32_t track;         // arrival track number of the approach
  uint8_t accepted;      // 1 the station accepts the unit
  int32_t address;       // database address of the unit's PE_REC
  int32_t task;          // the entry's approach-note task
};
#pragma pack(pop)
static_assert(sizeof(WaitingRecord) == 21);
static_assert(sizeof(ApproachListItem) == 224);
static_assert(sizeof(SectionReservation) == 8);

inline constexpr const char* kWaitingBlockName = "Блок очередности пе на подходах";
inline constexpr const char* kReservationBlockName = "Блок условной занятости подходов";
// Game seconds between two approach notes of a unit not yet accepted:
// "ЦиклНапоминанийПоездов" (default 900).
int32_t ApproachNotePeriod();

// The holders of the two vectors (element sizes 21 and 8), for the saved
// game; ClearWaitingLists frees both (a new game).
HeapBlock& WaitingRecordsBlock();
HeapBlock& SectionReservationsBlock();
void ClearWaitingLists();

// ---- Waiting records ----
// A record of the unit at its SG_PE from its T_BEG, order -1, no task; the
// approach hold of the section is made when missing.
WaitingRecord MakeWaitingRecord(recstore::DbAddr unit, bool accepted);
// The unit's record when it has one; else one is made (accepted) and
// inserted, its entry scheduled with `schedule`, and nothing is answered.
std::optional<WaitingRecord> AddWaitingUnit(recstore::DbAddr unit, bool schedule);
// Queues an accepted record among those of its section by second (a
// recovery train before others of the same second), then appends it; a
// first record put back loses its pending events. A second record of one
// unit is a fatal assertion.
void InsertWaitingRecord(WaitingRecord record, bool schedule);
// Takes the unit's record out of the vector; the records behind it in its
// section move up. Its task goes on (the caller owns the handle now).
// Nothing when it has none.
std::optional<WaitingRecord> TakeOutWaitingRecord(recstore::DbAddr unit);
// The units of the records in the vector's order.
std::vector<recstore::DbAddr> WaitingUnits();
// The unit's record in the vector (valid until the next insertion or
// removal), nullptr when none.
WaitingRecord* FindWaitingRecord(recstore::DbAddr unit);
// Takes the unit's record out and ends its task; then the due recovery
// trains move up. False when it had none.
bool RemoveWaitingUnit(recstore::DbAddr unit);
// The unit of the accepted record of the section with that order; 0 none.
recstore::DbAddr WaitingUnitAt(recstore::DbAddr section, int32_t order);
// The first accepted record gets its entry event: at its second, not
// before now + 1 and after the section's kept maximum.
void ScheduleEntryIfFirst(const WaitingRecord& record);
// Every record's ScheduleEntryIfFirst (after the lesson's placement).
void ScheduleFirstWaitingEntries();
// The record's order; a first accepted record loses its pending events.
int32_t HoldFirstWaiting(const WaitingRecord& record);
// A first record's entry moved to `second` at the earliest.
void PostponeFirstWaiting(WaitingRecord& record, int32_t second);
// Every first record (of the section; of all with 0) moved to `second`.
void PostponeSectionWaiters(recstore::DbAddr section, int32_t second);
// A recovery train whose second has come goes to the head of its
// section's queue.
void PromoteDueRecoveryTrains(int32_t second);
// Ends the approach-note tasks of the records of the section.
void ClearSectionWaitingTasks(recstore::DbAddr section);
// An accepted record has no task; one not accepted gets or keeps its note
// task (first note at its second, then every 900 s).
void UpdateWaitingTask(WaitingRecord& record);
// The note of a waiting unit: its task switched to the 900 s note, or the
// note shown now with such a task added. `record` none: the unit's own.
void ArmApproachNote(const CPe& unit, WaitingRecord* record);
// The waiting unit enters when accepted, its second has come and the
// section accepts it: its crossing seconds are moved to now and its
// record removed. Otherwise its note is armed (false).
bool TryEnterWaiting(CPe& unit);
// The first waiting unit of the section whose second has come, entered
// (TryEnterWaiting); 0 none or while the section's kept maximum holds.
recstore::DbAddr NextUnitToEnter(recstore::DbAddr section);

// ---- Reservations ----
void ReserveSection(recstore::DbAddr unit, recstore::DbAddr section);
// Erases the unit's first reservation.
void DropReservation(recstore::DbAddr unit);
// The first reservation of the section decides: another unit's is true;
// the asking unit's own is dropped and answers false.
bool IsReservedByOther(recstore::DbAddr unit, recstore::DbAddr section);

// ---- Starts at signals ----
// Signal kinds by OBJTYPE: train signals 7 and 30, shunting signals 6 and 20.
bool IsTrainSignalType(int type);
bool IsShuntingSignalType(int type);
bool IsTrainSignal(recstore::DbAddr signal);
bool IsShuntingSignal(recstore::DbAddr signal);
// The signal opened or changed: the unit approaching it starts or plans
// again; with `retry` and no unit, the open signal behind it is asked.
void StartUnitsAtSignal(recstore::DbAddr signal, bool retry);
void RetryStartAtPreviousSignal(recstore::DbAddr signal, recstore::DbAddr earlier);
// A haul section was freed: the moving unit nearest to it on a neighbour,
// heading into it, plans again at the next second.
void WakeUnitBeforeFreedSection(recstore::DbAddr section);
// Installs the two above as the listeners of the interlocking's occupancy
// events (interlocking/SectionOccupancy.h); the start-up calls it once.
void InstallWaitingListeners();
// Seconds between an opening signal and the start: 6, times the clock's
// speed with a physical layout.
int32_t SignalStartPause();
// A unit that may start at all: its time and check-up are over, it has a
// locomotive (or is a kind-9 unit), and with `flag` it moves.
bool CanStartAtSignal(const CPe& unit, bool flag);
// The unit the search found may depart at the signal.
bool MayDepartAtSignal(const CPe& unit, const ApproachResult& found, recstore::DbAddr signal);
void StartShuntingAtSignal(CPe& unit, recstore::DbAddr signal, const ApproachResult& found, bool flag);

// ---- Removal ----
// The unit leaves the model: its events, reservation and waiting record
// go, its members are disconnected (crews deleted; the other members too
// with `deleteMembers`), its record is deleted, the train graph is told,
// and the sections it stood on are freed unless another unit holds them.
// `unit` 0: the view's own unit, and the view is cleared.
void RemoveUnitFromModel(CPe& view, recstore::DbAddr unit, bool deleteMembers);

// ---- The note tasks on the periodic task queue (Simulate/TQueueQuery.h) ----
// A task calls `callback` with `data` after `delay` seconds, then every
// `period` seconds, `repeat` times (-1 without end). Handles are never 0;
// 0 answers that no task was made.
using WaitingTaskCallback = TQueueCallback;
uint32_t TQueueAddTask(int32_t delay, int32_t period, WaitingTaskCallback callback, TQueueValue data, int32_t repeat);
void TQueueEndTask(uint32_t handle);
// Re-arms the task: its callback, due after `delay` seconds, then every
// `period`; false when there is no task of that handle.
bool TQueueResetTask(uint32_t handle, int32_t delay, int32_t period, WaitingTaskCallback callback);
WaitingTaskCallback TQueueTaskCallback(uint32_t handle);

// The unit of the record is ready to appear or depart: the departure note
// of its place opens where the model runs (the model interface's procedure
// 88 with code 21 and the record as the 21-byte request). Nothing for a
// record without an object or whose object the record store does not hold.
void RequestDepartureNote(const WaitingRecord& record);

// ---- What the waiting lists use of modules not built yet ----
// The unit may run on into the place under its head rather than stop at
// the end of the track.
bool MayRunIntoPlace(const CPe& unit);
