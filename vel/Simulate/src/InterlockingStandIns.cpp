// Stand-ins of the interlocking logic and of the channel layer's pass,
// until they are built: route upkeep has no routes, no channel delivers
// indications and the completions of timed commands find nothing to
// complete (no switch throw, route cancellation or manual cancellation can
// have been started). The button commands are the interlocking's
// (vel/Simulate/interlocking).
#include "Simulate/InterlockingCommands.h"

bool RetryRouteRequest() { return false; }
void CheckSetRoute() {}
bool RouteRequestsExist() { return false; }
bool SetRoutesExist() { return false; }

int CompleteManualCancel(uint32_t) { return 0; }
int CompleteRouteCancel(int32_t, uint32_t, int32_t) { return 0; }

uint32_t UartPostStep(uint8_t*) { return 1; }
