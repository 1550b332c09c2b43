#pragma once
// The fault subsystem's facade, as the station model reaches it.
#include <cstdint>

class FaultFacade {
 public:
  virtual ~FaultFacade() = default;
  virtual void SecondPassed(int32_t gameSecond) = 0;
  // Whether the faults let the element of a model-memory index take a state.
  virtual bool AllowsState(int32_t index, uint8_t state) = 0;
  virtual void StateChanged(uint8_t newState, uint8_t oldState, int32_t index) = 0;
  // The rolling-unit veto: true when the action is allowed.
  virtual bool AllowsUnitAction(uint32_t unitAddress, int32_t value) = 0;
};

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
