// Stand-in until the approach zones and notices are built: no zone is
// registered.
#include "Simulate/ApproachRegistry.h"

void ApproachRegistry::BuildZones() {}
