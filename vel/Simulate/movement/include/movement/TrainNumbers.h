#pragma once
// Giving a unit a train number, or taking it away so that it becomes a
// shunting unit known by its locomotive. Under the model lock.
#include <cstdint>

#include "movement/CPe.h"

// True when the unit may not be renumbered now: its record cannot be read
// again, it moves, or it stands on a haul.
bool MayNotRenumber(CPe& unit);
// The unit gets `number` (its parity turning its head round when needed),
// kind 1 and no index or letter text: 1 done, 2 on a haul (nothing
// changed), 0 when another unit has the number already.
int32_t ClearTrainNumber(CPe& unit, int32_t number);
// The change itself: the unit gets `number`, turned round when the
// number's parity points its head the other way. Clearing makes it a
// shunting unit without texts; otherwise it becomes a train (the recovery
// train, the repair vehicle and kind 10 keep their kind) with the index and
// letter of `texts` (null: kept). 0 when another unit has the number, 2
// when clearing a unit on a haul (nothing changed either way), 1 done. The
// train graph hears of the change, the number displays along the unit are
// rebuilt and the fault rules of kind 0 are tested against it.
int32_t ChangeTrainNumber(CPe& unit, bool clear, int32_t number, const recstore::PeRec* texts);

// The model interface's routine (procedure 10): unit `number` gets the
// number, index and letter of the PE_REC in `record` (`*size` must be its
// 191 bytes). `*result`: 0 no such unit, another size, or a unit off the
// track; 2 the caller has no control of the unit's station; else the
// change's answer. Answers 1.
int32_t rpcsetTrainNumber(int32_t number, int32_t* size, char* record, int32_t* result);

// The model interface's routine (procedure 11): clears the train number of
// unit `*number`; `*result` 0 no such unit, 2 not now (or the caller has
// no control of the unit's station), else the change's
// answer with `*number` the unit's new number. Answers 1.
int32_t rpcchangeTrainNumber(int32_t* number, int32_t* result);

// Lets a unit that was held back go to `object` (SIGNAL_OBJ): a unit that is
// not held is only written and its recovery crew may arrive (the answer
// says whether one did); a held one gets its number mark cleared and its
// relative times made absolute, and enters the waiting list of its entry
// section (waiting outside), appears on its entry section (the repair
// vehicle) or has its head and tail events scheduled. True when released.
bool ReleaseHeldUnit(CPe& unit, recstore::DbAddr object);
// A call of the units named `text` (their SIGNAL_PE) to `object`: a unit of
// that name is cleared to run (OSOTM_PE 0x04) and released; false, and
// nothing changed, for a unit of another name.
bool ReleaseUnitBySignalText(CPe& unit, const char* text, recstore::DbAddr object);

// Whether a standing unit may start now: its start second has come, it
// stands on the track (head and tail sections, or the sections ahead of
// both), it has a locomotive or is a repair vehicle, and its start is
// neither held back nor forbidden.
bool IsReadyToStart(const CPe& unit);
// Held back for a while: a wagon check-up runs (the game clock is before
// TIME_CHECK_UP), a recovery train is not cleared to run yet (OSOTM_PE
// 0x04), or the pause after a stop has not run out.
bool IsStartHeldBack(const CPe& unit);
// Forbidden: the fault subsystem does not allow the unit to start
// (operation 9), or the unit stands with failed brakes (FEATURES 0x0001).
bool IsStartForbidden(const CPe& unit);
