#pragma once
// What the station model calls of the train-movement observers.
#include <cstdint>

#include "recstore/schema.h"

// Shows a unit's number on the boards of the sections it occupies (the
// station model's form): `sectionAddress` UINT32_MAX takes it off instead.
void SpyPropagateOccupancy(uint32_t unitAddress, uint32_t sectionAddress);
// The boards of every section from the unit's tail to its head show (+1)
// or lose (-1) its number; `code` 0 or 0x80 is passed to the boards, any
// other code does nothing. The walk follows the track from the tail over
// SH_PE and stops at the head, where the chain breaks, or after as many
// steps as the model memory has indices.
void SpyPropagateOccupancy(uint32_t unitAddress, const recstore::PeRec& unit, int value, int code);
// The board that owns the section (its slave set's owner, a number board)
// shows or loses the unit's number.
void SpyShowNumberOnSection(uint32_t unitAddress, uint32_t sectionAddress, const recstore::PeRec& unit, int value,
                            int code);

// The observers' occupancy table: whether it exists (the observers run),
// and the tracking state of an object in it (5 and 2: occupied by a tracked
// unit; 0 for an object it does not hold).
bool SpyOccupancyTableExists();
int SpyTrackingState(uint32_t objectAddress);
// Asks for the postponed deletion of a unit that the field indications no
// longer show where its record says it is.
void SpyRequestPostponedDeletion(uint32_t unitAddress);
