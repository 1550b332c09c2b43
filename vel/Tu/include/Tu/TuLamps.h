#pragma once
// What the redraw pass asks of and tells the telecontrol: its list of
// two-bit lamps, its "tu_" lamps, and the stations whose activity changed;
// and the lit-lamp list: a "tu_" lamp that stays lit for ten model seconds
// runs the command bound to it (message 13001 to the MDI client, which
// hands it to ExecuteObjectTuCommand for the active station window).
#include <cstdint>
#include <vector>

struct TuSystem;

// The message posted to the MDI client with a lamp's record address.
inline constexpr uint32_t kTuObjectCommandMessage = 13001;

// Whether the telecontrol settings list the lamp at a record address.
bool TelecontrolLampListed(uint32_t address);
// A "tu_" lamp's new state (bit 0x40 cleared), at the game's model second.
void TelecontrolLampHook(uint32_t address, uint8_t state);
// The next station that became active (becameActive) or stopped being
// active since it was last asked; 0 when none is left.
int NextStationActivityChange(bool becameActive);

// State 1 remembers the lamp, due ten seconds after `modelSecond`; any
// other forgets every entry of the lamp. Only while telecontrol is ready.
void TuLampChanged(TuSystem& system, uint32_t lamp, uint8_t state, int32_t modelSecond);
// The lamps due at `modelSecond` (in the order they lit), taken out of the
// list.
std::vector<uint32_t> TakeDueTuLamps(TuSystem& system, int32_t modelSecond);
// The main tick's part: the due lamps posted to the MDI client (none while
// the program is still loading).
void TuLampTick();
