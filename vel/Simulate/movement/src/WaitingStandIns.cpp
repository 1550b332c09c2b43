// Stand-ins of what the waiting lists use of modules not built yet (the
// declarations are in movement/Waiting.h): there is no periodic task queue,
// so no approach-note task is made and no note is shown; no entry section
// has an approach counter; and no place under a unit's head keeps it from
// running on.
#include "movement/Waiting.h"

uint32_t TQueueAddTask(int32_t, int32_t, WaitingTaskCallback, uint32_t, int32_t) { return 0; }
void TQueueEndTask(uint32_t) {}
bool TQueueResetTask(uint32_t, int32_t, int32_t, WaitingTaskCallback) { return false; }
WaitingTaskCallback TQueueTaskCallback(uint32_t) { return nullptr; }
void RequestApproachNote(const WaitingRecord&) {}

void ApproachCounterEnsure(recstore::DbAddr) {}
int32_t ApproachKeptMaximum(recstore::DbAddr) { return INT32_MIN; }

bool MayRunIntoPlace(const CPe&) { return true; }
