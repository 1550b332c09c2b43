// The name of a siding's key as the movement asks it (TrnFreight/Sidings.h),
// in a file of its own like the other answers, so that a test of the
// movement links its own siding in place of one.
#include "TrnFreight/Sidings.h"
#include "TrnYards/SidingRegistry.h"

std::string ShipYardKeyName(int32_t siding) {
  const TDescrShipYard* yard = siding != 0 ? FindShipYardForObject(siding, true) : nullptr;
  return yard ? yard->sidingKey : std::string();
}
