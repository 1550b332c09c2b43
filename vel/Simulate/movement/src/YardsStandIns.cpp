// Stand-ins of the units on a section, until they are built: no unit is
// found on any object.
#include "movement/UnitsOnSection.h"

int32_t UnitsOnObject(recstore::DbAddr, int32_t, int32_t*) { return 0; }
recstore::DbAddr FirstUnitOnObject(recstore::DbAddr) { return 0; }
