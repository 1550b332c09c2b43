#pragma once
// What the station model calls of the train-movement observers.
#include <cstdint>

// Propagates the occupancy of a rolling unit along the track from a
// section (record addresses).
void SpyPropagateOccupancy(uint32_t unitAddress, uint32_t sectionAddress);
