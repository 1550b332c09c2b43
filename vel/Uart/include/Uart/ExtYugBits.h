#pragma once
// What the station model asks of the links to outside workstations.
#include <cstdint>

// Whether the outside links export the element of a model-memory index in
// the bit image of its station.
bool ExtYugStationBits(int32_t stationNumber, int32_t index);
