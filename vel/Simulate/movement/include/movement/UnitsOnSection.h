#pragma once
// The rolling units on a track section.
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
