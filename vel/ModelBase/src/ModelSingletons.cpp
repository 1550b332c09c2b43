/*
 * Hands out two records of the game in hand through their slots, and fills the simulation
 * parameters from one of three constant presets.
 */
#include "Simulate/ModelSingletons.h"

#include <memory>
#include <new>
#include "qzlib/GameSlots.h"

// The approach zones of the game in hand.
constinit const GameSlot<ApproachZoneMap> kApproachZonesSlot("approach zones");

ApproachZoneMap* ApproachZoneBuilder() { return &*kApproachZonesSlot; }

// The simulation parameters of the game in hand.
constinit const GameSlot<SimulationParameterRecord> kSimulationParametersSlot("simulation parameters");

SimulationParameterRecord& SimulationParameters() { return *kSimulationParametersSlot; }

void InitSimulationParameters(bool display, bool layout) {
  static const SimulationParameterRecord kDisplay{1.0f, 14.5f, {0, 30, 40, 0, 3, 6, 10, 0}};
  static const SimulationParameterRecord kLayout{1.0f, 28.0f, {22, 20, 40, 7, 6, 12, 15, 30}};
  static const SimulationParameterRecord kOrdinary{1.0f, 15.0f, {22, 30, 40, 7, 3, 6, 10, 30}};
  // Display wins over layout: with both true the second field becomes 14.5, not 28. The whole
  // record is overwritten, so values set in it earlier are lost.
  SimulationParameters() = display ? kDisplay : layout ? kLayout : kOrdinary;
}
