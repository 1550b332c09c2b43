// Stand-ins of what the waiting lists use of modules not built yet (the
// declarations are in movement/Waiting.h): no note is shown; no entry section
// has an approach counter; and no place under a unit's head keeps it from
// running on.
#include "movement/Waiting.h"

void RequestApproachNote(const WaitingRecord&) {}

void ApproachCounterEnsure(recstore::DbAddr) {}
int32_t ApproachKeptMaximum(recstore::DbAddr) { return INT32_MIN; }

bool MayRunIntoPlace(const CPe&) { return true; }
