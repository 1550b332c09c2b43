// The delayed appearance of the trains that wait on an approach: a one-off
// task of the game's periodic task queue, which checks itself for lateness
// when it runs.
#include "Operator/ApproachTrains.h"

#include "Simulate/TQueueQuery.h"

namespace {

void ApproachTrainsReleaseTask(TQueueValue approach) {
  // No train waits on an approach until the approach lists exist, so
  // there is no unit to bring on yet.
  TQueueQuery::Instance().LogLate(ApproachTrainsReleaseTask, approach);
}

}  // namespace

void ScheduleApproachTrainsRelease(uint32_t approach, int delaySeconds) {
  // The appearance always happens after the call that asked for it: a
  // delay set below one second waits one second.
  TQueueQuery::Instance().Add(delaySeconds < 1 ? 1 : delaySeconds, ApproachTrainsReleaseTask, approach, 1);
}
