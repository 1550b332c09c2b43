// Stand-ins of the interlocking logic and of the channel layer's pass,
// until they are built: no channel delivers
// indications and the completions of timed commands find nothing to
// complete (no manual cancellation can have been started). The button
// commands and route upkeep are the interlocking's (vel/Simulate/interlocking).
#include "Simulate/InterlockingCommands.h"


int CompleteManualCancel(uint32_t) { return 0; }

uint32_t UartPostStep(uint8_t*) { return 1; }
