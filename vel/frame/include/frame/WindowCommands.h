#pragma once
// The windows that the main menu's commands open in the MDI client.
#include <cstdint>

#include "qzlib/Exchange.h"
#include "vel/CommandRows.h"

class TVelMDIClient;

// Opens or activates the window of station n (1 ..).
void OpenStationWindow(TVelMDIClient& client, int32_t n);
void OpenTrainGraphWindow(TVelMDIClient& client);
// Station n may have a window here: within the station table, shown on this
// workstation and, for a pupil or a server, with the right to view it
// (bit 0x01 of the station's rights).
bool StationMayOpen(int32_t n, int32_t stationCount, bool shown, uint8_t rights, Exchange exchangeMode);
// The same of the station table and this workstation's rights.
bool StationMayOpen(int32_t n, const ShellFacts& facts);
// The language switch: Russian <-> Latvian on the live menu. A pack whose
// menu lacks a pop-up of the live menu is refused with a box; the language
// and the texts stay as they were. False when refused.
bool CmSwitchLanguage(TVelMDIClient& client);
