#pragma once
// The look-ups by which the server routine frame turns a model-changing
// call into a road entry: who calls, and the station of what it acts on.
#include <cstdint>

#include "engine/RoadCaller.h"

namespace modelif {

// The peer of the running remote call, or this workstation.
RoadCaller CallerOfCurrentCall();
// The station of a station object by record address; 0 for none.
int32_t StationOfObjectAddress(int32_t address);
// The station of the object of that name; 0 for none.
int32_t StationOfObjectName(const char* name);
// The station number that a name's last byte gives (the red cap list keys
// its caps so); 0 for an empty name or a number beyond the stations.
int32_t StationOfNameByte(const char* name);

}  // namespace modelif
