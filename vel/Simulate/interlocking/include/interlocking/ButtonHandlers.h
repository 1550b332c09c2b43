#pragma once
// The work of the other interlocking concerns that the button interpreter
// hands a command to: route requests, route setting and cancel, switch
// throws, bells, block systems and red caps. Those not built yet are
// stand-ins (src/ButtonHandlerStandIns.cpp) that report on the message bar
// that the command is not carried out and answer "nothing done".
#include <cstdint>
#include <string>

#include "Se/o_base.h"

// Route requests and auto-action routes.
void AddRouteButton(const std::string& name, int32_t requestIndex, int32_t context);
int32_t ReopenSignal(const std::string& signalName, int32_t requestIndex);
void AutoActionButton(const std::string& name, int press);
// The station's route request in the request list, -1 when it has none.
int32_t RequestIndexOfStation(int station);
// Whether the request at the index holds a manual-cancel list.
bool RequestHasManualCancelList(int32_t requestIndex);

// Routes from signal buttons and route records.
void SetRouteFromSignalButton(const std::string& name, int32_t context);
void GroupRouteButton(const std::string& name, int press);
void RouteCancelModeButton(int station, int press);
void CancelPendingRequest(int32_t requestIndex);
// The group route of a button record and the route's n-th button (0: none).
recstore::DbAddr GroupRouteOfButton(recstore::DbAddr button);
recstore::DbAddr RouteButtonAt(recstore::DbAddr route, int n);
// The held route button's action ("=" at a station of route-button mode 1).
void HeldRouteButtonAction(const std::string& name, int press);

// Route cancel. CancelRoute gives up a route with the delay of its class
// (no class lamp is lit for it); with a button name that element shows 1.
// StartManualCancel confirms the marks of the station's manual cancel.
bool CancelRouteFromSignal(const std::string& name);
void CancelRoute(recstore::DbAddr route, const std::string& name);
void CancelRouteByTilde(const std::string& name);
bool MarkManualCancel(const std::string& name);
void StartManualCancel(int station);

// Signals of routes.
void SetSignalOpen(const o_base& signal, bool open);
// A signal's state with the movement engine told.
void SetSignalStateNotify(const o_base& signal, uint8_t state);
// Whether the signal shows its open aspect (for its kind).
bool SignalIsOpen(const o_base& signal);
// Tells the movement engine that the aspect of the signal changed.
void NotifySignalChange(recstore::DbAddr signal, int flag);
// Tells the movement engine that a haul section's occupation changed, so
// that the unit running towards it plans its movement again.
void NotifySectionChange(recstore::DbAddr section);

// Switch throws (SwitchThrows.cpp): 0 accepted, 1 refused. The "+" and "-"
// buttons, with the confirmation flag 0 for a throw that completes as a
// route throw; the "!" button takes the switch out of individual control.
int ThrowSwitchByButton(const std::string& switchName, char sign, int confirm);
int SwitchControlButton(const std::string& switchName);
// Whether neither the switch nor the switch paired with it is held by an
// auto-action route.
bool IsSwitchFreeOfAutoAction(recstore::DbAddr sw);
// The rolling unit standing on the element, 0 when none.
recstore::DbAddr IsUnderRollingStock(recstore::DbAddr element);
// Red caps lie on an element.
bool IsRedCapSet(const std::string& name);

// Bells: the bell of the station named by the character after "ooc_bell",
// and the bell-off lamp button.
void SilenceBellAt(int station);
void ToggleBellOffLamp(const std::string& name, int on);

// Block systems: the dispatcher permission of a block and the block buttons.
void DispatcherPermissionButton(const std::string& name, int press);
void HandleBlockButton(const std::string& name, int press, int setUp);

// The press counter of a button whose element's master is a counter
// (defined with the element services, Se/ObjectServices.h).
void IncrementMasterCounter(const std::string& name);
