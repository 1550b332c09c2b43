// Stand-ins of the network layer's station notice and of the fault
// subsystem's fault stream, until they are built: the notice goes to the
// message bar of this workstation, and an object has no registered faults,
// so no crew receives a text.
#include "Simulate/NeighbourServices.h"

#include "qzlib/trace.h"

void NotifyStationText(int32_t, const char* title, const char* text, int32_t) {
  Mprintf("%s: %s", title ? title : "", text ? text : "");
}

void FaultStreamSendToObject(uint32_t, const char*) {}

void AmpermetrAddSamples(int32_t, int32_t, int32_t, bool, bool) {}
// Until the operator windows keep the trains waiting at the model's edge,
// there is nobody to hold back or let in.
void ApproachMaxUpdate(int32_t, uint32_t) {}
void ApproachTrainsRelease(uint32_t) {}
// Until the reference information is loaded no template has a text.
std::string ObjectTemplateText(uint32_t, int32_t, int32_t) { return ""; }
