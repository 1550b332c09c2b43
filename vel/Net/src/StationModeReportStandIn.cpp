// Stand-in of the report of station control modes: no client table holds
// the rights of the game's workstations yet, so nothing changes.
#include "Net/StationModeReport.h"

void ReportStationMode(int32_t, int32_t) {}
