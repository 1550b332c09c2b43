// Stand-ins of what the waiting lists use of modules not built yet (the
// declarations are in movement/Waiting.h): no note is shown.
#include "movement/Waiting.h"

void RequestApproachNote(const WaitingRecord&) {}
