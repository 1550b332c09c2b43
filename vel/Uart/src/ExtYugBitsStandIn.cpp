// Stand-in until the outside-workstation links are built: no element is in
// a station bit image.
#include "Uart/ExtYugBits.h"

bool ExtYugStationBits(int32_t, int32_t) { return false; }
