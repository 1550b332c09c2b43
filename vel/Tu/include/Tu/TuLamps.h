#pragma once
// What the redraw pass asks of and tells the telecontrol: its list of
// two-bit lamps, its "tu_" lamps, and the stations whose activity changed.
// They come with the telecontrol model; until then there are no such lamps
// and no station changes its activity.
#include <cstdint>

// Whether the telecontrol settings list the lamp at a record address.
bool TelecontrolLampListed(uint32_t address);
// A "tu_" lamp's new state.
void TelecontrolLampHook(uint32_t address, uint8_t state);
// The next station that became active (becameActive) or stopped being
// active since it was last asked; 0 when none is left.
int NextStationActivityChange(bool becameActive);
