#pragma once
// The seconds of the simulated model. Plain globals: only the thread that
// holds the model lock touches them.
#include <cstdint>

// The simulated second now being processed: "now" of the movement events,
// the timed commands and the route upkeep.
extern int32_t SimSecond;
// The game second with which the previous simulation step ended; 0 at start.
extern int32_t LastSimulatedSecond;
// The published model second that traces and the network exchange read.
extern int32_t ModelSecond;
// Nesting counter of model-memory access.
extern int32_t ModelAccessDepth;
// How many seconds the simulation steps have processed since the start (a
// second processed twice counts twice); for traces and measurements.
extern int64_t SimulatedSecondCount;
