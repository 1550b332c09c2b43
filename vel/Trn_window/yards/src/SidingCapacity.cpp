// A siding's room as the movement asks it (TrnFreight/Sidings.h): the yard
// takes a unit only while no locomotive stands in it.
#include "TrnFreight/Sidings.h"
#include "TrnYards/SidingRegistry.h"

int32_t ShipYardTotalCapacity(int32_t siding) {
  TDescrShipYard* yard = siding != 0 ? FindShipYardForObject(siding, true) : nullptr;
  if (!yard) return 0;
  yard->RefreshTracks();
  return yard->ShipYardWithoutLocomotive() ? 1 : 0;
}
