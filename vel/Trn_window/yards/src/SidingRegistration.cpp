// A unit that arrived at a siding (TrnFreight/Sidings.h) tries to enter its
// cargo yard; 1 when the yard took it in.
#include "TrnFreight/Sidings.h"
#include "TrnYards/SidingRegistry.h"

int32_t RegisterUnitInShipYard(int32_t siding, int32_t unit) {
  TDescrShipYard* yard = siding != 0 ? FindShipYardForObject(siding, true) : nullptr;
  return yard && yard->TrainTriesToEnter(unit) ? 1 : 0;
}
