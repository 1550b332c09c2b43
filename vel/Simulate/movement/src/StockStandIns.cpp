// Stand-ins of what the initial placement of a lesson's units uses of
// modules not built yet: every haul block takes a unit and no train has a
// timetable.
#include "movement/MovementServices.h"

int HaulBlockRegister(recstore::DbAddr, recstore::DbAddr) { return 1; }
bool TimetableLookup(int32_t, int32_t, int32_t&, int32_t&) { return false; }
