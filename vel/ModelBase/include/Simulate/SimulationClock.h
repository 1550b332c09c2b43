#pragma once
// The seconds of the simulated model, kept by the game in hand. Only the
// thread that holds the model lock touches them.
#include <cstdint>

#include "qzlib/GameSlots.h"

struct SimulationSeconds {
  // The simulated second now being processed: "now" of the movement events,
  // the timed commands and the route upkeep.
  int32_t simSecond = 0;
  // The game second with which the previous simulation step ended; 0 at
  // start.
  int32_t lastSimulatedSecond = 0;
  // The published model second that traces and the network exchange read.
  int32_t modelSecond = 0;
  // Nesting counter of model-memory access.
  int32_t modelAccessDepth = 0;
  // How many seconds the simulation steps have processed since the start (a
  // second processed twice counts twice); for traces and measurements.
  int64_t simulatedSecondCount = 0;
};

// The seconds of the game in hand: *kSimulationSecondsSlot.
inline constinit const GameSlot<SimulationSeconds> kSimulationSecondsSlot("simulation seconds");
inline SimulationSeconds& GameSeconds() { return *kSimulationSecondsSlot; }

inline int32_t& SimSecond() { return GameSeconds().simSecond; }
inline int32_t& LastSimulatedSecond() { return GameSeconds().lastSimulatedSecond; }
// The game second the simulation step last published; the game time
// controls copy the clock into it as well.
inline int32_t& CurrentModelSecond() { return GameSeconds().modelSecond; }
inline int32_t& ModelAccessDepth() { return GameSeconds().modelAccessDepth; }
inline int64_t& SimulatedSecondCount() { return GameSeconds().simulatedSecondCount; }
