// Stand-ins until the observers are built: there is no occupancy table,
// so nothing is tracked and nothing waits for a postponed deletion.
#include "Spy/Occupancy.h"

bool SpyOccupancyTableExists() { return false; }
int SpyTrackingState(uint32_t) { return 0; }
void SpyRequestPostponedDeletion(uint32_t) {}
