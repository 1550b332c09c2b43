// Stand-in until the two-phase telecontrol commands are built: no route
// waits on a timer.
#include "Tu/RouteTimers.h"

bool TakeRouteTimer(uint32_t) { return false; }
