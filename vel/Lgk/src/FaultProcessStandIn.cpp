// Stand-ins of what the fault process does not do yet: the movement's
// recovery-train arrival, a released unit planned again.
#include "Lgk/FaultManager.h"


bool RepairCrewArrive(uint32_t) { return false; }
void ReplanReleasedUnit(uint32_t) {}
