#pragma once
// The approach notice window: a small modeless window under the main
// window's client that names the station a train approaches. The approach
// bells open it (one per station until it is closed) and close it; when it
// is gone it tells the bells to forget it.
#include <cstdint>

// Opens the notice for the station (code); the window's handle, 0 when it
// could not be made (no main window, no dialog template).
uint32_t OpenApproachNoticeWindow(int32_t stationCode);
// Asks the window to close (WM_CLOSE).
void CloseApproachNoticeWindow(uint32_t window);
