#pragma once
// What the station model asks of the links to outside workstations.
#include <cstdint>
#include <string_view>

// Whether the outside links export an element in the bit image of its
// station, from its type code, its alias index in the model memory (a
// positive one: it repeats another element, which carries the bits) and its
// own name: types 1 to 8, 10 and 17 to 19; type 9 unless its name begins
// with "..", with "ICN", or is "КРК" and two more characters; types 22 to
// 24 only on a simulator (`simulator`); no other type.
bool ExtYugStationBits(int type, uint32_t aliasIndex, std::string_view name, bool simulator);
