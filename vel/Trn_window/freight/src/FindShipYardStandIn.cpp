// Stand-in until the freight work is built: no siding is described.
#include "TrnFreight/Sidings.h"

int32_t FindShipYardForObject(int32_t) { return 0; }
