// Stand-ins of the fault process until it is built: no fault's criteria
// are evaluated, no pending fault is started and no repair crew works; a
// released unit is not planned again here.
#include "Lgk/FaultManager.h"

void FaultManagerFacade::FaultRuleMatchObject(const recstore::PeRec&, int) {}
void FaultManagerFacade::SecondPassed(int32_t) {}
void FaultManagerFacade::StateChanged(uint8_t, uint8_t, int32_t) {}

bool RepairCrewArrive(uint32_t) { return false; }
void ReplanReleasedUnit(uint32_t) {}
bool SetDepotLoco(int32_t, const char*) { return false; }
