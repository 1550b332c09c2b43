// Stand-ins of what the fault process does not do yet: the rolling units'
// events reach no criteria, no repair crew works, a released unit is not
// planned again here.
#include "Lgk/FaultManager.h"

void FaultManagerFacade::FaultRuleMatchObject(const recstore::PeRec&, int) {}

bool RepairCrewArrive(uint32_t) { return false; }
void ReplanReleasedUnit(uint32_t) {}
bool SetDepotLoco(int32_t, const char*) { return false; }
