#pragma once
// What this workstation may do at a station in a networked game.
#include <cstdint>

// True when the workstation may only watch the station (code), not control
// it: in a networked game (exchange mode client or server) when its rights
// byte was handed over (0x20) or holds none of direct control, dispatcher
// control and the control role; never on a workstation alone.
bool IsStationViewOnly(int32_t stationCode);
