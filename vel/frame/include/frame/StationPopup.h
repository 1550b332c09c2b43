#pragma once
#include "wl/window.h"

// While a print preview of the MDI client is open the station window may
// grow beyond the screen: WM_GETMINMAXINFO after the default handling.
void StationMinMaxDuringPreview(wl::LPARAM minMaxInfo);
