#include "Simulate/SimulationLoading.h"

#include "Simulate/ModelSingletons.h"
#include "Simulate/SimulationServices.h"
#include "interlocking/Blocks.h"
#include "interlocking/ControlModes.h"
#include "interlocking/Hump.h"
#include "movement/Yards.h"

void SimulationLoadingStep(bool simulationStep) {
  // The rest of the start (cycle step, warnings, block sets, scenario
  // inputs) comes with the subsystems that own it.
  if (!simulationStep) return;
  // The block sets come from the markup unless a saved game brings them.
  if (!RestoringSavedData()) SetUpBlockSets();
  RefreshBlockSets();
  InitSimulationObjects();
  LoadHumpYard();
}

void InitSimulation(bool localExchange, bool layoutOrPanel) {
  InitSimulationParameters(localExchange, layoutOrPanel);
}

void LoadDepotsAndSidings() { LoadDepotsFromSettings(); }
