#pragma once
// The pending route timers of telecontrol: a route set by a two-phase
// command waits on a timer until its indication arrives.
#include <cstdint>

// Removes the route's pending timer and kills it; false when it had none.
bool TakeRouteTimer(uint32_t route);
