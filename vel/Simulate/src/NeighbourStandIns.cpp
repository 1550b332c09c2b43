// Stand-ins of the network layer's station notice and of the fault
// subsystem's fault stream, until they are built: the notice goes to the
// message bar of this workstation, and
// an object has no registered faults, so no crew receives a text.
#include "Simulate/NeighbourServices.h"

#include "qzlib/trace.h"

void NotifyStationText(int32_t, const char* title, const char* text, int32_t) {
  Mprintf("%s: %s", title ? title : "", text ? text : "");
}

void FaultStreamSendToObject(uint32_t, const char*) {}
