#include "Simulate/SimulationLoading.h"

#include "movement/Hump.h"
#include "Se/SimulationServices.h"
#include "Simulate/ModelSingletons.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/Blocks.h"
#include "interlocking/ControlModes.h"
#include "movement/InitialState.h"
#include "movement/TransitImage.h"
#include "movement/Yards.h"
#include "Operator/SetunMonitors.h"

void SimulationLoadingStep(bool simulationStep) {
  // The rest of the start (cycle step, warnings, block sets, scenario
  // inputs) comes with the subsystems that own it.
  if (!simulationStep) return;
  // The block sets come from the markup unless a saved game brings them.
  // Which stations share an object's state is worked out anew for a
  // restored game rather than kept from the one before.
  if (RestoringSavedData())
    ClearSharingCache();
  else
    SetUpBlockSets();
  RefreshBlockSets();
  InitSimulationObjects();
  // A restored game brings its hump yards with the saved state.
  if (!RestoringSavedData()) LoadHumpYard();
}

void InitSimulation(bool localExchange, bool layoutOrPanel) {
  InitSimulationParameters(localExchange, layoutOrPanel);
}

void LoadDepotsAndSidings() { LoadDepotsFromSettings(); }

void LoadInitialMovementState() {
  if (const std::optional<std::string>& table = TheCompositionTables().PultExt) LoadPultExtTable(*table);
  // The desk's monitors follow the panel descriptions loaded.
  if (PultExtTableFilled()) SetupSetunMonitors();
  else ClearSetunMonitors();
  // A layout's transit image brings the units of the last run instead of
  // the lesson's.
  if (!RestoringSavedData() && !LoadLayoutTransit()) ReadInitialMovement();
  PropagateDueUnitsOccupancy();
}
