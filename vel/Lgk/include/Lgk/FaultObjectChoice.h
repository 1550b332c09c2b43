#pragma once
// What the choice of a faulty object offers: the objects of a station that
// a fault may lie on, each with the key of its fault (0 for a sound one),
// and the search of a typed part of a name in any letter case.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Lgk/FaultPlaceRecord.h"

// Where `part` begins in `text`, comparing letters without their case
// (1251: Latin, Cyrillic and Ё); std::string_view::npos when nowhere. An
// empty part is found at 0.
size_t FindTextIgnoringCase(std::string_view text, std::string_view part);

// The objects of station `number` (each object once, as its current
// record) of kinds 1, 2 and 4, in store order; at a station coded 700 to
// 799 only the track sections of approaches (kind and sub-kind 1). Each
// record's value is the key of the object's fault, 0 for none.
std::vector<FaultPlaceRecord> StationFaultObjects(int32_t number);
