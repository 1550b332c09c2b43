#pragma once
// What the station windows ask of the cargo yards and industrial sidings.
// The yards are those of the siding registry (FindShipYardByName,
// TrnYards/SidingRegistry.h); until the siding windows come no shipping
// window opens and no train spotting dialog takes an object
// (src/ShippingYardsStandIn.cpp).
#include <cstdint>
#include <string>

#include "TrnYards/SidingRegistry.h"

// Brings the shipping window of the siding and kind (0 task, 1 work, 2) to
// the front, or opens it.
void OpenShippingWindow(const std::string& siding, int kind, int stationNumber);
// The open train spotting dialog takes the element at a record address.
void TrainSpottingTakeObject(uint32_t address);
