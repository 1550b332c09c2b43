/*
 * Passes InitSimulation's two flags on to InitSimulationParameters; the other loading steps do
 * nothing.
 */
#include "Simulate/SimulationLoading.h"

#include "Simulate/ModelSingletons.h"

void LoadTopology() {}

void SimulationLoadingStep(bool) {}

void InitSimulation(bool localExchange, bool layoutOrPanel) {
  InitSimulationParameters(localExchange, layoutOrPanel);
}

void LoadDepotsAndSidings() {}
