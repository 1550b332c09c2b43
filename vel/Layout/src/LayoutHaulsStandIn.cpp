// Stand-in until the haul objects of the layout description are built:
// there are none to generate.
#include "Layout/LayoutHauls.h"

void GenerateHauls() {}
