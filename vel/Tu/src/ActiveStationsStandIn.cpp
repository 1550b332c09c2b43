// Stand-in of the set of active stations: until the telecontrol layer keeps
// the set, no station is active (the object exchange file then writes a
// heartbeat of 0).
#include "Tu/ActiveStations.h"

bool IsStationActive(int) { return false; }
