// Stand-in until the observers are built: occupancy is not propagated.
#include "Spy/Occupancy.h"

void SpyPropagateOccupancy(uint32_t, uint32_t) {}
