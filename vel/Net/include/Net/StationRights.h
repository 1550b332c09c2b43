#pragma once
// What this workstation may do at a station in a networked game.
#include <cstdint>

// True when the workstation may only watch the station (code), not control
// it. Until the client table carries the rights of the workstations this is
// a stand-in that lets every station be controlled
// (src/StationRightsStandIn.cpp).
bool IsStationViewOnly(int32_t stationCode);
