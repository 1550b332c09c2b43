// Stand-in until the warning entry commands are built: the rolling unit's
// access test of this workstation (remote procedure 65) comes with them, so
// no train warning is in reach yet.
#include "Dspr/WarningServices.h"

bool TrainWarningAccessible(uint32_t) { return false; }
