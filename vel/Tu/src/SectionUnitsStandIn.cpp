// Stand-in until the units on a section can be looked for: there are none.
#include "Tu/SectionUnits.h"

uint32_t FirstUnitOnSection(uint32_t) { return 0; }
