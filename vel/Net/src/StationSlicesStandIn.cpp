// Stand-in until the peer exchange sends station states.
#include "Net/StationSlices.h"

void MarkStationChanged(int32_t, int) {}
void SendStationSlices() {}
