// The ends of a station element's picture: which two the element shows now,
// and the cell at one of them, where the neighbour is looked up.
#include "Se/Painted.h"
#include "Se/SimulationServices.h"

void StationPairOfObject(uint32_t object, int32_t& first, int32_t& second) {
  first = second = 0;
  o_base element(static_cast<recstore::DbAddr>(object));
  if (element.Address() == 0 || !IsClassifiable(element)) return;
  ClassifyObject(element);
  o_spaint painted(element);
  painted.EndCount();  // the ends are numbered before they are asked for
  // No picture matching the components' states (logged by the picture):
  // both codes stay 0.
  if (const auto ends = painted.CurrentEnds()) {
    first = static_cast<uint16_t>(ends->first);
    second = static_cast<uint16_t>(ends->second);
  }
}

ObjectEndRecord& ObjectEndCell(ObjectEndRecord& record, o_spaint& element, int32_t code) {
  record = ObjectEndRecord{};
  element.EndCount();
  // An end code no picture has leaves the offsets 0: the element's own cell.
  if (const auto end = element.EndDescriptor(code)) {
    record.dx = end->dx;
    record.dy = end->dy;
    record.x = static_cast<int16_t>(end->x);
    record.y = static_cast<int16_t>(end->y);
    record.code = code;
  }
  record.station = &element.Station();
  record.elementX = static_cast<int16_t>(element.OBJ_X);
  record.elementY = static_cast<int16_t>(element.OBJ_Y);
  record.x = static_cast<int16_t>(record.x + record.elementX);
  record.y = static_cast<int16_t>(record.y + record.elementY);
  return record;
}
