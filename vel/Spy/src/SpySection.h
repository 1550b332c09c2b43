#pragma once
// The observers' own view of one station object: its type, model-memory
// index, state byte and status, and the unit on a section. Shared by the
// observers' sources only; an address of 0 or an index outside the model
// memory answers "nothing" (0, kSpyOk, nullptr), never a stop.
#include <cstdint>

#include "Spy/SpyBase.h"
#include "recstore/engine.h"

class SpyUnitRecord;

namespace spy {

int32_t Now();
uint8_t TypeOf(recstore::DbAddr object);
// An approach section (type 1).
bool Approach(recstore::DbAddr object);
// Unit kinds that run as locomotives (1, 7, 9).
bool Locomotive(int kind);
// The object's model-memory index from its record (0 when none).
int32_t IndexOf(recstore::DbAddr object);
// The state byte of the object in the model memory (0 outside it).
uint8_t StateOf(recstore::DbAddr object);

SpyObjectStatus* StatusOf(recstore::DbAddr object);
int32_t Status(recstore::DbAddr object);
// Sets the status and the game second since which it holds.
void SetStatus(recstore::DbAddr object, int32_t status);
// Seconds since the object's status was set (0 without a status).
int32_t StatusAge(recstore::DbAddr object);

// The unit on the section: the first whose head or tail stands there, else
// the unit whose body covers it (walking outwards on both sides over
// sections tracked as occupied reaches that same unit's ends); 0 when none.
// Against the field a unit whose head or tail no longer neighbours the
// section its record names ahead of it is taken off the boards, its
// deletion requested, and 0 answered.
recstore::DbAddr UnitOn(recstore::DbAddr section);
// As UnitOn without the check against the field: a switch thrown under a
// unit leaves its ends facing other neighbours until it is repaired.
recstore::DbAddr UnitOnUnchecked(recstore::DbAddr section);
// A unit whose false freeness lasted past the limit of its kind no longer
// counts: it is forgotten (its number leaves its sections) and true is
// answered.
bool Dropped(SpyUnitRecord& u);
// Reads the unit record; a record that cannot be read is logged.
bool ReadUnit(recstore::DbAddr address, SpyUnitRecord& u);
// In the simulation, pupil-client and server modes the simulation owns the
// unit records and reports their actions itself.
bool SimulationOwnsUnits();

}  // namespace spy
