// Stand-in until the approach lists are built: no counter is kept.
#include "Operator/ApproachCounters.h"

void ApproachMaxUpdate(uint32_t) {}
void ApproachRelease(uint32_t) {}
