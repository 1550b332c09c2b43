// Stand-in until the approach zones of the interlocking are built: the
// builder's map stays empty.
#include "Simulate/ModelSingletons.h"

void ApproachZoneMap::Build() {}
