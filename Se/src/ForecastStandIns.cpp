// The forecast subsystem's service over painted elements, until that
// subsystem is built: the end codes of the picture an element shows now.
#include "Se/Painted.h"
#include "Se/SimulationServices.h"

void StationPairOfObject(uint32_t object, int32_t& first, int32_t& second) {
  first = second = 0;
  o_base element(static_cast<recstore::DbAddr>(object));
  if (element.Address() == 0 || !IsClassifiable(element)) return;
  ClassifyObject(element);
  o_spaint painted(element);
  painted.EndCount();  // the ends are numbered before they are asked for
  if (const auto ends = painted.CurrentEnds()) {
    first = static_cast<uint16_t>(ends->first);
    second = static_cast<uint16_t>(ends->second);
  }
}
