// Stand-ins of the model interface's routines of this subsystem
// (rolling units, depots, object states, route buttons and signals):
// until the subsystem is built each answers its "none" result (0, or the
// value the interface gives for an unknown object), clears its out values
// and changes nothing else.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>

struct DepotRecord;
struct DepotUnitItem;

int32_t rpcgetStationPeList(int32_t, int32_t, int32_t*, int32_t, const char*) { return 0; }
void rpcdoPeOperation(int32_t, int32_t) {}
int32_t rpcgetPeTrainInfo(int32_t, int32_t*, char*) { return 0; }
int32_t rpcgetPeTrainInfoAt(int32_t, int32_t*, char*) { return 0; }
int32_t rpcfindPeYard(int32_t) { return 0; }
int32_t rpcgetDepotInfo(int32_t, DepotRecord*) { return 0; }
int32_t rpcgetDepotPeList(const char*, int32_t*, DepotUnitItem*) { return 0; }
int32_t rpcdepotOperation(const char*, int32_t, const char*, int32_t* out4) {
  *out4 = 0;
  return 0;
}
int32_t rpcgetPeInfoAt(int32_t, int32_t, char*) { return 0; }
int32_t rpcgetPeInfo(int32_t, int32_t, char*) { return 0; }
int32_t rpcdoPeCommand(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t* out6) {
  *out6 = 0;
  return 0;
}
int32_t rpcgetObjectIdList(int32_t, int32_t*, int32_t*) { return 0; }
int32_t rpcreportPe(int32_t, int32_t, int32_t) { return 1; }
int32_t rpcgetPeCarIndex(int32_t, int32_t) { return 0; }
int32_t rpcsetPeFlags(int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t rpcpeUpdate(int32_t, int32_t) { return 0; }
int32_t rpcsetPeStateFlags(int32_t, int32_t, int32_t) { return 0; }
int32_t rpcsetRouteButton(int32_t, char) { return 0; }
int32_t rpcgetRouteButtons(int32_t, char*) { return 0; }
void rpcsetPeDriverText(int32_t, const char*) {}
void rpcsetPeRadioText(int32_t, const char*) {}
void rpcgetPeRadioText(int32_t, int32_t*, char*) {}
int32_t rpcgetSignalState(int32_t) { return 0; }
