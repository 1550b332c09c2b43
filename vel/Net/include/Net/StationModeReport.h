#pragma once
// The report of a station's control mode to the workstations that serve it
// (their rights bytes for the station follow the mode).
#include <cstdint>

// Station number 1 .. count and its mode 1 to 3. Until the client table
// carries the rights of the game's workstations this is a stand-in that
// changes nothing (src/StationModeReportStandIn.cpp).
void ReportStationMode(int32_t station, int32_t mode);
