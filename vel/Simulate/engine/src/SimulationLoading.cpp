#include "Simulate/SimulationLoading.h"

#include "Simulate/ModelSingletons.h"
#include "Simulate/SimulationServices.h"

void LoadTopology() {}

void SimulationLoadingStep(bool simulationStep) {
  // The rest of the start (cycle step, warnings, block sets, hump yards,
  // scenario inputs) comes with the subsystems that own it.
  if (simulationStep) InitSimulationObjects();
}

void InitSimulation(bool localExchange, bool layoutOrPanel) {
  InitSimulationParameters(localExchange, layoutOrPanel);
}

void LoadDepotsAndSidings() {}
