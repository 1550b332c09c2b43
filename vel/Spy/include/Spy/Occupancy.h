#pragma once
// What the station model calls of the train-movement observers.
#include <cstdint>

// Propagates the occupancy of a rolling unit along the track from a
// section (record addresses).
void SpyPropagateOccupancy(uint32_t unitAddress, uint32_t sectionAddress);

// The observers' occupancy table: whether it exists (the observers run),
// and the tracking state of an object in it (5 and 2: occupied by a tracked
// unit; 0 for an object it does not hold).
bool SpyOccupancyTableExists();
int SpyTrackingState(uint32_t objectAddress);
// Asks for the postponed deletion of a unit that the field indications no
// longer show where its record says it is.
void SpyRequestPostponedDeletion(uint32_t unitAddress);
