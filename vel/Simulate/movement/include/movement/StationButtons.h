#pragma once
// The station of a station button's text.
#include <cstdint>

// The station code is the decimal number the text begins with; the role
// flags are read from the text after ")" when it holds one (the role names
// of SharedSourceFiles/StationRoles.h), else role 1. The index (station
// number - 1) of the station with that code and roles when this
// workstation shows it; -1 for no text, no such station, one past the
// composition or one not shown.
int32_t StationIndexFromButtonText(const char* text);
