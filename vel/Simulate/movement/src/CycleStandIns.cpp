// Stand-ins of the services the movement cycle uses from modules that are
// not built yet, one function each: no switch sends a unit onto its
// diverging branch.
#include "movement/MovementCycle.h"
#include "movement/SpeedProfile.h"

bool SwitchDivergesTowards(recstore::DbAddr, recstore::DbAddr) { return false; }
