// Stand-in of a service of the movement engine that the route release
// calls, until it is built: no unit running towards a section is told of
// the section's change.
#include "interlocking/ButtonHandlers.h"

void NotifySectionChange(recstore::DbAddr) {}
