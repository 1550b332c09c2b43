// Stand-ins of what the fault process does not do yet: the movement's
// recovery-train arrival, a released unit planned again, a locomotive's
// depot event.
#include "Lgk/FaultManager.h"


bool RepairCrewArrive(uint32_t) { return false; }
void ReplanReleasedUnit(uint32_t) {}
bool SetDepotLoco(int32_t, const char*) { return false; }
