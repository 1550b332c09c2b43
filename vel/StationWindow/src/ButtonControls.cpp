/*
 * Classifies a window as a route or station button by its control id alone.
 */
#include "StationWindow/ButtonControls.h"

#include "interlocking/RouteRequestSetup.h"

bool IsRouteButtonControl(const wl::TWindow& control) { return IsRouteButtonId(control.GetId()); }
bool IsStationButtonControl(const wl::TWindow& control) { return IsStationButtonId(control.GetId()); }
