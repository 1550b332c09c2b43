// The delayed appearance of the trains that wait on an approach: a one-off
// task of the game's periodic task queue, which checks itself for lateness
// when it runs.
#include "Operator/ApproachTrains.h"

#include "Operator/ApproachDirectory.h"
#include "Simulate/TQueueQuery.h"

namespace {

void ApproachTrainsReleaseTask(TQueueValue approach) {
  TQueueQuery::Instance().LogLate(ApproachTrainsReleaseTask, approach);
  // The first accepted train of the approach is scheduled again, not
  // before the approach's hold has ended.
  ApproachRecheck(static_cast<uint32_t>(approach));
}

}  // namespace

void ScheduleApproachTrainsRelease(uint32_t approach, int delaySeconds) {
  // The appearance always happens after the call that asked for it: a
  // delay set below one second waits one second.
  TQueueQuery::Instance().Add(delaySeconds < 1 ? 1 : delaySeconds, ApproachTrainsReleaseTask, approach, 1);
}
