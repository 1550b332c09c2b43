// Stand-ins of what the waiting lists use of modules not built yet (the
// declarations are in movement/Waiting.h): no note is shown, and no entry
// section has an approach counter.
#include "movement/Waiting.h"

void RequestApproachNote(const WaitingRecord&) {}

void ApproachCounterEnsure(recstore::DbAddr) {}
int32_t ApproachKeptMaximum(recstore::DbAddr) { return INT32_MIN; }
