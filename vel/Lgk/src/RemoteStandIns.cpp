// Stand-ins of the model interface's routines of this subsystem (the fault
// manager's own are in FaultRemote.cpp)
// (faults, the repair service and the fault journal):
// until the subsystem is built each answers its "none" result (0, or the
// value the interface gives for an unknown object), clears its out values
// and changes nothing else.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>

struct FaultListEntry;

int32_t rpcfaultIsOnPe(int32_t, int32_t, char*) { return 0; }
int32_t rpcfaultCallRepairTrain(const char*, int32_t, int32_t, int32_t) { return 0; }
int32_t rpcfaultCreate(int32_t, int32_t, const char*, const char*, int32_t) { return 0; }
int32_t rpcfaultCreateByText(const char*) { return 0; }
int32_t rpcfaultGetPeFault(int32_t, const char*, int32_t* out3, int32_t, char*, const char*) {
  *out3 = 0;
  return 0;
}
int32_t rpcfaultGetObjectFaultByName(const char*, int32_t* out2) {
  *out2 = 0;
  return 0;
}
int32_t rpcfaultGetStationFault(int32_t, int32_t* out2) {
  *out2 = 0;
  return 0;
}
int32_t rpcfaultCounter(int32_t, int32_t) { return 0; }
int32_t rpcfaultGetEventText(int32_t, int32_t, int32_t, char*, int32_t*, char*) { return 0; }
int32_t rpcfaultGetText(int32_t, int32_t*, char*) { return 0; }
int32_t rpcfaultGetHint(int32_t, int32_t*, char*) { return 0; }
int32_t rpcfaultGetState(int32_t, int32_t* out2) {
  *out2 = 0;
  return 0;
}
int32_t rpcfaultReport(int32_t, int32_t, int32_t, const char*, const char*) { return 0; }
int32_t rpcfaultRequestHint(int32_t) { return 0; }
int32_t rpcfaultSetDuty(int32_t, int32_t, const char*, const char*) { return 0; }
int32_t rpcfaultGetName(int32_t, int32_t*, char*) { return 0; }
int32_t rpcfaultGetReport(int32_t, int32_t, int32_t, char*, int32_t*, char*, int32_t*, char*, int32_t*, char*) { return 0; }
int32_t rpcfaultGetFullList(int32_t*, int32_t*, int32_t, int32_t, int32_t) { return 0; }
int32_t rpcfaultFind(int32_t* out1, const char*, int32_t, int32_t) {
  *out1 = 0;
  return 0;
}
int32_t rpcfaultSetText(int32_t, const char*) { return 0; }
int32_t rpcfaultCheckPe(int32_t) { return -1; }
int32_t rpcfaultGetPeFaults(int32_t, int32_t*, int32_t*) { return 0; }
int32_t rpcfaultGetDuties(int32_t, int32_t*, int32_t*) { return 0; }
int32_t rpcfaultSetDutyState(int32_t, int32_t) { return 0; }
int32_t rpcfaultSetDutyFlag2(int32_t, int32_t) { return 0; }
int32_t rpcfaultRepairRequest(const char*, int32_t) { return 0; }
int32_t rpcfaultListsText(const char*, int32_t, int32_t* out3) {
  *out3 = 0;
  return 0;
}
int32_t rpcfaultSetStationText(int32_t, int32_t, const char*) { return 0; }
int32_t rpcfaultGetRepairTrain(int32_t, int32_t, int32_t* out3, int32_t* out4) {
  *out3 = 0; *out4 = 0;
  return 0;
}
int32_t rpcisObjectFaulty(int32_t) { return 0; }
int32_t rpcfaultGetRecord(int32_t, FaultListEntry*) { return 0; }
int32_t rpcfaultApply(int32_t, int32_t, const char*) { return 0; }
int32_t rpcfaultGetSubstrate(int32_t, int32_t, int32_t, char*) { return 0; }
