// Stand-in until the freight work is built: no station has a siding.
#include "TrnFreight/SidingControlRights.h"

int32_t TellSidingsOfControlRights(int32_t, const char*) { return 0; }
