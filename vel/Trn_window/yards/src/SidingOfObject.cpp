// The siding of an object as the movement asks it (TrnFreight/Sidings.h).
// A siding is named there by its join object's record address, which its
// member list holds first. Each answer the movement asks is a file of its
// own, so that a test of the movement links its own siding in place of one.
#include "TrnFreight/Sidings.h"
#include "TrnYards/SidingRegistry.h"

int32_t FindShipYardForObject(int32_t object) {
  const TDescrShipYard* yard = object != 0 ? FindShipYardForObject(object, true) : nullptr;
  return yard ? yard->JoinObject() : 0;
}
