// Stand-in until the approach lists are built: no train waits on an
// approach, so there is nothing to hold.
#include "Operator/ApproachTrains.h"

void ApproachTrainsHold(uint32_t) {}
