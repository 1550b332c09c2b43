// Stand-ins until the layout binding of station objects is built: there are
// no bound elements and no haul objects to generate.
#include "Layout/LayoutHauls.h"

void GenerateHauls() {}
void SetLayoutBindingState(int32_t, uint8_t) {}
uint8_t LayoutBindingValue(int32_t) { return 0; }
