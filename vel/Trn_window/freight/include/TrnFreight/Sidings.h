#pragma once
// The industrial sidings ("ПНП") of the freight work as the movement asks
// them: the siding described at a section, its room for one more
// locomotive, and the registration of a unit that arrives there. The model
// names a siding by the key the freight work gives it; 0 is none.
#include <cstdint>
#include <string>

// The key of the siding whose description holds the object (a track
// section's database address); 0 when none does.
int32_t FindShipYardForObject(int32_t object);
// The name of the siding's key (the station's button that stands for it);
// empty for 0 or a siding that is not described.
std::string ShipYardKeyName(int32_t siding);
// How many more locomotives the siding takes now; 0 when it is full.
int32_t ShipYardTotalCapacity(int32_t siding);
// Registers the unit (its record's address) as arrived in the siding; the
// freight work's answer (0 when it registered nothing).
int32_t RegisterUnitInShipYard(int32_t siding, int32_t unit);
