#include "Simulate/SimulationLoading.h"

void LoadTopology() {}

void SimulationLoadingStep(bool) {}

void InitSimulation(bool, bool) {}

void LoadDepotsAndSidings() {}
