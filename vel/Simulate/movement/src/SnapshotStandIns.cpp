// Stand-ins of what the unit snapshot and the kind names use of modules not
// built yet (declared in movement/UnitSnapshot.h and movement/UnitKindNames.h):
// the fault service keeps no registry of fault states, and the train graph
// has no train categories.
#include "movement/UnitKindNames.h"
#include "movement/UnitSnapshot.h"

bool FaultStateRegistryKept() { return false; }
bool TrainCategoryName(int32_t, std::string&) { return false; }
