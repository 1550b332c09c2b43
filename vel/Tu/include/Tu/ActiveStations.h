#pragma once
// The telecontrol layer's set of active stations (256 station numbers).

// True when the station (number 1..255) is in the set of active stations.
bool IsStationActive(int stationNumber);
