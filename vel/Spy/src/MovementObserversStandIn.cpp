// Stand-in until the observers are built: no section is a passing point and
// no haul direction is known.
#include "Spy/MovementObservers.h"

int PassingPointCount(uint32_t) { return 0; }
int HaulDirectionBetween(uint32_t, uint32_t) { return 0; }
