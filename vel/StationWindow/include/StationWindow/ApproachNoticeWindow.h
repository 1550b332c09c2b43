#pragma once
// The approach notice window: a small modeless window under the main
// window's client that names the station a train approaches. The approach
// bells open it (one per station until it is closed) and close it; when it
// is gone it tells the bells to forget it.
#include <cstdint>

// GUI thread only.
// Opens the notice for the station (code), the bell's `token` in hand (the
// station's open notice takes the token instead); the window's handle, 0
// when it could not be made (no main window, no dialog template). When it
// goes away it calls COccupayBellList::ForgetWindow(station, token).
uint32_t OpenApproachNoticeWindow(int32_t stationCode, uint32_t token);
// Closes the window now (WM_CLOSE).
void CloseApproachNoticeWindow(uint32_t window);
