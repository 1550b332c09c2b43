#pragma once
// The wait markers of the movement-event queue (types 24 and 26): the places
// of the physical layout that a unit's head (24) or tail (26) awaits, one
// marker per place, value1 its from-section, value2 its section and value3
// its middle in metres from the from-section's joint. The layout
// synchronisation registers them; an occupation or release report that
// finds no unit at its place looks for the unit that awaits it.
#include <cstdint>
#include <functional>

#include "Simulate/MovementEventQueue.h"

// Called after every event of the types 3, 4, 23, 25 and 29 that was
// scheduled (not only removed), with the unit, the type and its second.
// Installed once at start-up (none: no markers are registered).
using WaitMarkerRegistrar = void (*)(int32_t unit, int32_t type, int32_t second);
void SetWaitMarkerRegistrar(WaitMarkerRegistrar registrar);

// The unit of the first marker of the type (24 or 26, or 31 and 32 standing
// for them) due within 40 game seconds per unit of the clock's speed for
// which `matches` holds; 0 for none.
int32_t FindWaitingUnitWhere(const MovementEventQueue& queue, int32_t type, int32_t speedFactor,
                             const std::function<bool(const MovementEvent&)>& matches);
