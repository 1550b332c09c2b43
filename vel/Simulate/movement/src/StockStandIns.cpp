// Stand-ins of what the initial placement of a lesson's units uses of
// modules not built yet: every haul block takes a unit.
#include "movement/MovementServices.h"

int HaulBlockRegister(recstore::DbAddr, recstore::DbAddr) { return 1; }
