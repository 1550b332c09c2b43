// Routines of the model interface that the fault subsystem answers with
// "none" (the fault manager's own are in FaultRemote.cpp and
// FaultProcedures.cpp): procedures 33 and 41 have no effect; the unit
// look-ups (37, 40) belong to the movement. Each clears its out values and
// changes nothing else.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>

int32_t rpcfaultIsOnPe(int32_t, int32_t, char*) { return 0; }
int32_t rpcfaultGetPeFault(int32_t, const char*, int32_t* out3, int32_t, char*, const char*) {
  *out3 = 0;
  return 0;
}
int32_t rpcfaultGetStationFault(int32_t, int32_t* out2) {
  *out2 = 0;
  return 0;
}
int32_t rpcfaultCounter(int32_t, int32_t) { return 0; }
int32_t rpcisObjectFaulty(int32_t) { return 0; }
