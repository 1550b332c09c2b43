// Stand-ins of the interlocking logic and of the channel layer's pass,
// until they are built: no channel delivers
// indications. The button commands, route upkeep and the completions of
// timed commands are the interlocking's (vel/Simulate/interlocking).
#include "Simulate/InterlockingCommands.h"



uint32_t UartPostStep(uint8_t*) { return 1; }
