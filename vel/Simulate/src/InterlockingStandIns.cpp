// Stand-ins of the interlocking logic and of the channel layer's pass,
// until they are built: route upkeep has no routes and no channel delivers
// indications. The button commands are the interlocking's
// (vel/Simulate/interlocking).
#include "Simulate/InterlockingCommands.h"

bool RetryRouteRequest() { return false; }
void CheckSetRoute() {}
bool RouteRequestsExist() { return false; }
bool SetRoutesExist() { return false; }

uint32_t UartPostStep(uint8_t*) { return 1; }
