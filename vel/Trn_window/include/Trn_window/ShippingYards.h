#pragma once
// What the station windows ask of the cargo yards and industrial sidings.
// The yards are those of the siding registry (FindShipYardByName,
// TrnYards/SidingRegistry.h); until the siding windows come no shipping
// window opens and no train spotting dialog takes an object
// (src/ShippingYardsStandIn.cpp).
#include <cstdint>
#include <string>

#include "TrnYards/SidingRegistry.h"

// Whether no other participant has a window of that kind open on the
// siding: its operator (asked of the model) is none, or this workstation's
// own participant, or the game has no participants.
bool IsSidingFreeForWorkstation(const std::string& siding, int kind);
// Brings the shipping window of the siding and kind (0 state, 1 shunting
// task or work, 2 journal) to the front, or opens it: nothing for a key no
// siding has, for kind 1 without the station's control rights or on a
// siding another participant works. Kind 1 is the shunting work window
// while a work runs on the siding, else the task window
// (Trn_window/ShippingTask.h); kind 2 the journal
// (Trn_window/ShippingJournal.h); the state window is not built: a trace
// line tells what would open.
void OpenShippingWindow(const std::string& siding, int kind, int stationNumber);
