// Stand-in until the workstations' station rights are kept: every station
// may be controlled.
#include "Net/StationRights.h"

bool IsStationViewOnly(int32_t) { return false; }
