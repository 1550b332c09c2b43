#include "Simulate/SimulationLoading.h"

void SimulationLoadingStep(bool) {}

void InitSimulation(bool, bool) {}

void LoadDepotsAndSidings() {}
