#pragma once
// Small operations on a unit's consist used by the coupling code and the
// number changes: a free train number, joining one unit's members onto
// another. Record-store errors end a walk silently; the functions answer
// what they have. Under the model lock.
#include <cstdint>

#include "recstore/schema.h"

// The lowest and highest number a unit may be given by chance.
inline constexpr int32_t kLowestFreeTrainNumber = 1000;
inline constexpr int32_t kHighestFreeTrainNumber = 3999;

// A number of 1000..3999 that no unit carries, drawn in a random order that
// tries each number once; 0 (logged) when every one is taken.
int32_t RandomFreeTrainNumber();
// The second unit's length, mass and member count added to the first's and
// its members moved, in order, to the end of the first's WL_SET. False, and
// nothing changed, when either address is not positive or a unit cannot be
// read; true otherwise (a store error ends the move where it stands).
bool MergeTrains(recstore::DbAddr first, recstore::DbAddr second);
