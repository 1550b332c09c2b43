// Stand-ins of the services of other concerns that the route release
// calls, until they are built: no approach zone is told of a section's
// change and no unit running towards a haul section is told either.
#include "Simulate/ApproachRegistry.h"
#include "interlocking/ButtonHandlers.h"

void ApproachRegistry::OnSectionChanged(uint32_t) {}
void NotifySectionChange(recstore::DbAddr) {}
