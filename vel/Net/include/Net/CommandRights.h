#pragma once
// Whether this workstation may send a command to a station.
#include <cstdint>

// True when the command (or button) `name` of station number `station` may
// not be sent from this workstation. Until the client table carries the
// rights of the game's workstations this is a stand-in that blocks nothing
// (src/CommandRightsStandIn.cpp); the control-mode filter still decides.
bool IsStationCommandBlocked(int32_t station, const char* name);
