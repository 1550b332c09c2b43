// Stand-ins of the movement code's event handlers and of its other modules'
// services, until they are built. No siding lists a unit.
#include <climits>

#include "Se/SeGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "recstore/engine.h"

bool SidingListsUnit(const CPe&) { return false; }

