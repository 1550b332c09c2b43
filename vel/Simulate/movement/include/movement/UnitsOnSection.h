#pragma once
// The rolling units on a track section: those whose head or tail stands on
// it, and, when the section lies inside a run of occupied sections with no
// unit end on it, the unit standing along that run. A switch stands for
// its track section; any other object that is not a track holds no unit.
//
// The server answers the question from its record store as the model
// interface's routine rpccheckPeArray; every caller asks through
// UnitsOnObject, which goes to the local routine or to the server by
// IsModelLocal. All of it runs on the thread that holds the model lock.
#include <cstdint>
#include <set>

#include "recstore/schema.h"

// Unit addresses in increasing order, each once.
using UnitAddressSet = std::set<recstore::DbAddr>;

// At most n units on the object into `units` (zero-filled first, in
// increasing address order); the count put there. 0 without an object or
// with n <= 0. A shortfall of room is logged by the routine.
int32_t UnitsOnObject(recstore::DbAddr object, int32_t n, int32_t* units);
// The first of them; 0 when none.
recstore::DbAddr FirstUnitOnObject(recstore::DbAddr object);
// The unit an operation on the object is meant for, of at most 30 found and
// `defaultUnit` as one more candidate: the train with the smallest number
// (the later one of equal numbers); else the first shunting unit with
// traction or a recovery locomotive; else the first other shunting unit.
// Nothing found on the object (or no such unit): `defaultUnit`.
recstore::DbAddr PreferredUnitOnObject(recstore::DbAddr object, recstore::DbAddr defaultUnit);

// The units with their head, then those with their tail, on the section,
// added to the set; the number that were new.
int CollectUnitEnds(recstore::DbAddr section, UnitAddressSet& units);
// The unit ends on the object's track section and the unit along the
// occupied run through it; the number of new units.
int CollectUnitsOnObject(recstore::DbAddr object, UnitAddressSet& units);
// The unit along the run of occupied sections (model-memory state 1)
// through the section, as the simulation sees it; 0 when none.
recstore::DbAddr FindUnitOnOccupiedRun(recstore::DbAddr section);
// The unit that the walks outwards from the section reach over occupied
// sections (the observers' tracking states 5 and 2, or without the
// observers the model-memory state 1 in a simulation mode). With the out
// arguments, the first unit reached and the section before it; without,
// only a unit that both sides reach.
recstore::DbAddr FindUnitAlongTrackedRun(recstore::DbAddr section, recstore::DbAddr* unit = nullptr,
                                         recstore::DbAddr* before = nullptr);
// A unit with its head or tail on the section (a switch stands for its
// section), else the one along the tracked run; the out arguments as above
// (an out unit needs an out section).
recstore::DbAddr FindUnitOnSection(recstore::DbAddr section, recstore::DbAddr hint, recstore::DbAddr* unit = nullptr,
                                   recstore::DbAddr* before = nullptr);
// The unit as found; under field indications a unit whose ends are not
// where its neighbours say is dropped from the observers' occupancy, its
// deletion requested, and 0 answered.
recstore::DbAddr ValidateFoundUnit(recstore::DbAddr unit);
