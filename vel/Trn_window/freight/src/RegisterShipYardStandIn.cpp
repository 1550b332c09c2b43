// Stand-in until the freight work is built: nothing is registered.
#include "TrnFreight/Sidings.h"

int32_t RegisterUnitInShipYard(int32_t, int32_t) { return 0; }
