#pragma once
// What the station windows ask of the cargo yards and industrial sidings.
// The yards come with the freight work; until then no name is a yard's, no
// shipping window opens and no train spotting dialog takes an object
// (src/ShippingYardsStandIn.cpp).
#include <cstdint>
#include <string>

struct ShipYard;

// The yard of that name (1251), or none; without `exact`, a name no yard has
// is looked up without its last character among the yards of the station
// that character names.
const ShipYard* FindShipYardByName(const std::string& name, bool exact);
// Brings the shipping window of the siding and kind (0 task, 1 work, 2) to
// the front, or opens it.
void OpenShippingWindow(const std::string& siding, int kind, int stationNumber);
// The open train spotting dialog takes the element at a record address.
void TrainSpottingTakeObject(uint32_t address);
