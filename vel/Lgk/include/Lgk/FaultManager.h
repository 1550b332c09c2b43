#pragma once
// The fault subsystem's facade (its interface is the station model's,
// Se/ElementEvents.h) and the fault manager.
#include <cstdint>

#include "Se/ElementEvents.h"

// Creates the facade; none while the fault subsystem is not there.
FaultFacade* CreateFaultFacade();
// The subsystem's two process-wide objects, made once when the simulation
// starts up.
void CreateFaultObjects();

namespace recstore { struct PeRec; }

// The fault manager: evaluates the fault rules of one criterion class for
// a rolling unit.
class FaultManager {
 public:
  void FaultRuleMatchObject(const recstore::PeRec& unit, int criterionClass);
};
// The process-wide fault manager, made on first use.
FaultManager& GetFaultManager();
