/*
 * Defines the shared time and access-depth variables, each starting at zero.
 */
#include "Simulate/SimulationClock.h"

int32_t SimSecond = 0;
int32_t LastSimulatedSecond = 0;
int32_t ModelSecond = 0;
int32_t ModelAccessDepth = 0;
int64_t SimulatedSecondCount = 0;
