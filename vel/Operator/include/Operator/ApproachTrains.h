#pragma once
// The trains that wait on an approach to appear: a permission lamp holds
// them back (ApproachClearTasks, Operator/ApproachDirectory.h) and lets
// them appear after the set delay.
#include <cstdint>

// The one-off task of the periodic task queue that lets them appear after
// `delaySeconds` (and checks itself for lateness).
void ScheduleApproachTrainsRelease(uint32_t approach, int delaySeconds);
