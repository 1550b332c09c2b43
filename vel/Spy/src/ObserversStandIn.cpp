// Stand-in until the observers are built: tracking is off.
#include "Spy/Observers.h"

bool SpyTrackingOn() { return false; }
bool SpyTrackingListEmpty() { return true; }
bool SpyIsWatched(uint32_t) { return false; }
bool SpyStationTracked(int32_t) { return false; }
void SpyObjectChanged(uint32_t, uint8_t, uint8_t, int, int, int) {}
void SpyStationAction(int, int) {}
bool SpyKeepsBadSwitchState() { return false; }
void SpyShowTracking(uint32_t) {}
