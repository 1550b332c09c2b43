#pragma once
// The observers' service that puts a train named by the outside (an ASOUP
// message) on a station object.
#include <cstdint>

#include "recstore/schema.h"

// Gives the unit standing on `object` the train number, index and marks,
// or places a train there when the object is free track (SpyPlaceUnit).
// `unused*` are 0. The unit's address; 0 when none could be set or placed.
recstore::DbAddr SpySetTrainOnObject(recstore::DbAddr object, int32_t number, int32_t unused1, const char* index,
                                     uint8_t marks, int32_t unused2, int32_t unused3);
