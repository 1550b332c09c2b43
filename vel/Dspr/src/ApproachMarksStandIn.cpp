// Stand-in until the speed warnings' mark list is built: no entry is kept.
#include "Dspr/ApproachMarks.h"

void AddApproachEntry(uint32_t, uint32_t, int32_t, int32_t) {}
