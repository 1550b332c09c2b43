// Stand-in of the channel layer's pass, until it is built: no channel
// delivers indications.
#include "Simulate/ChannelPass.h"

uint32_t UartPostStep(uint8_t*) { return 1; }
