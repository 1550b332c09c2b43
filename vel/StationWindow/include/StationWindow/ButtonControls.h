#pragma once
// Which panel buttons of a station window a control is, by its window id:
// a route button (4000..4999) or a station button (5000..5999).
#include "wl/window.h"

bool IsRouteButtonControl(const wl::TWindow& control);
bool IsStationButtonControl(const wl::TWindow& control);
