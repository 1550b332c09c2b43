// Stand-ins of the block systems' answers to the movement engine, until
// the block systems are built: no block governs a haul, so the run ahead is
// unlimited and every unit may enter.
#include <climits>

#include "interlocking/SectionOccupancy.h"

int32_t HaulFreeRunAhead(recstore::DbAddr, recstore::DbAddr) { return INT32_MAX; }
int32_t HaulBlockQuery(recstore::DbAddr, recstore::DbAddr, int, int32_t) { return 0; }
