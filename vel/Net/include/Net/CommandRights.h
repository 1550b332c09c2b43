#pragma once
// Whether this workstation may send a command to a station.
#include <cstdint>

// True when the command (or button) `name` of station number `station` may
// not be sent from this workstation: the station is view only, or the
// workstation holds the control role without the control, and the command
// is not one of the station's control-mode commands. The control-mode
// filter decides the rest.
bool IsStationCommandBlocked(int32_t station, const char* name);
