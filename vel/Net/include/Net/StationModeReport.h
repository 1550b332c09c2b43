#pragma once
// The report of a station's control mode to the workstations that serve it
// (their rights bytes for the station follow the mode).
#include <cstdint>

// Station number 1 .. count and its mode 1 to 3: mode 1 or 2 gives the
// dispatcher's workstation 0x11 and the duty officer's 0x13, mode 3 0x17
// and 0x11 (a hand-over stays), and both are sent their rights.
void ReportStationMode(int32_t station, int32_t mode);
