// Stand-in until the approach lists and the periodic task queue are built:
// no train waits on an approach, so there is nothing to hold or release.
#include "Operator/ApproachTrains.h"

void ApproachTrainsHold(uint32_t) {}
void ScheduleApproachTrainsRelease(uint32_t, int) {}
