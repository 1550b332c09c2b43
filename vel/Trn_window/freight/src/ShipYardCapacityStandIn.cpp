// Stand-in until the freight work is built: a siding takes nobody.
#include "TrnFreight/Sidings.h"

int32_t ShipYardTotalCapacity(int32_t) { return 0; }
