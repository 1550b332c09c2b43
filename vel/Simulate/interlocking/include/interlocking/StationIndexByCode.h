#pragma once
// The station number of a station code, as the station identity services
// give it: a value below 256 is a station number already.
#include <cstdint>

uint8_t StationIndexByCode(int32_t value);
