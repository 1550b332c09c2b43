#pragma once
// What the station windows ask of the cargo yards and industrial sidings.
// The yards are those of the siding registry (FindShipYardByName,
// TrnYards/SidingRegistry.h); until the siding windows come no shipping
// window opens and no train spotting dialog takes an object
// (src/ShippingYardsStandIn.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "wl/geometry.h"
#include "wl/langpack.h"
#include "wl/window.h"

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
// (Trn_window/ShippingJournal.h); kind 0 the state window
// (Trn_window/ShipState.h).
void OpenShippingWindow(const std::string& siding, int kind, int stationNumber);

// The station panel's siding menu (menu 120) for the siding the click
// chose (SetSelectedSidingKey): the notice of forthcoming shunting work
// (kCmSidingNotice, only with the control rights of the station), the
// state window (kCmSidingState), the task or work window (kCmSidingWork,
// only with the control rights, a locomotive in the yard and the siding
// free for this workstation) and the journal (kCmSidingJournal). An item's
// enabled state and its command ask the same question.
bool SidingCommandEnabled(const std::string& siding, unsigned command, int32_t stationNumber);
// Runs the command for the siding when it is enabled; whether it ran.
bool RunSidingCommand(const std::string& siding, unsigned command, int32_t stationNumber);
// The menu's items with their enabled states; empty without the menu or
// for a key no siding has.
std::vector<wl::TMenuItem> SidingMenuItems(const std::string& siding, int32_t stationNumber);
// Shows that menu for the station window `owner` at a screen point; while
// it stays open the siding's messages of kinds 2 to 5 refresh it
// (RefreshSidingPopup). Nothing for a key no siding has.
void ShowSidingPopup(wl::TWindow& owner, const std::string& siding, int32_t stationNumber, wl::TPoint screen);
// When the siding menu of `yard` is still open, its items are enabled anew
// by the current state and, when any of them changed, the menu is shown
// again at the same point with them; nothing otherwise.
void RefreshSidingPopup(const TDescrShipYard& yard);
