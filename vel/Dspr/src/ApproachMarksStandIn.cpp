// Stand-ins until the speed warnings' mark list is built: no entry is kept
// and no position has a text.
#include "Dspr/ApproachMarks.h"

void AddApproachEntry(uint32_t, uint32_t, int32_t, int32_t) {}

std::string KilometreText(int32_t) { return {}; }
