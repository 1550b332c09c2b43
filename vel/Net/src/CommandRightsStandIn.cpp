// Stand-in of the command rights: no client table holds the rights of the
// game's workstations yet, so no station's commands are blocked.
#include "Net/CommandRights.h"

bool IsStationCommandBlocked(int32_t, const char*) { return false; }
