#pragma once
// Taking a unit out of observation, its false freeness and its freezing:
// a unit whose position became doubtful is frozen (its freeze moment set)
// and unfrozen once it is explained again; a unit that cannot be kept is
// forgotten: its number leaves its boards, its record is deleted and the
// sections it explained lose their explanation.
#include <cstdint>

#include "recstore/schema.h"

class SpyUnitRecord;

// Forgets a unit (its record is deleted); 1 when it was forgotten. In the
// simulation, pupil-client and server modes the simulation owns the unit
// records: the unit is left to it, nothing is reported and 0 is answered.
// `mode` says whether the identity recovery would remember the unit (it
// keeps no list yet).
int SpyForgetUnit(recstore::DbAddr unit, int mode);
// Freezes a unit: 1 when it was forgotten instead (a unit of one section
// opened at most 12 s ago, or one heading for a station nobody observes).
int SpyFreezeUnit(recstore::DbAddr unit, bool quiet);
// Lifts a unit's freeze: non-zero when it was frozen, 0 when it was not.
// `record`, when given, is the unit's image, updated in place.
int SpyUnfreezeUnit(recstore::DbAddr unit, recstore::PeRec* record, bool quiet);
// Stamps LAST_CHANGE_TIME_PE with the current second and writes the unit.
bool SpyWriteUnit(SpyUnitRecord& unit);
// The unit's arrival, departure and freeze data become 0.
void SpyClearStopData(recstore::PeRec& unit);
// 1 when the section's station (its name's suffix byte) is observed; else
// the address is set to 0.
int SpyUnitStationTracked(recstore::DbAddr& section);
// A unit falsely free for longer than its kind allows on a section in LS:
// the section becomes SW and the unit is forgotten (1).
int SpyDropFalseFreeUnit(recstore::DbAddr unit, const recstore::PeRec& record, uint32_t sectionIndex);
// A section in LS: its unit is dropped when its false freeness is too old;
// without a unit the section becomes SW.
void SpyCheckFalseFreeSection(recstore::DbAddr section, uint32_t sectionIndex);
