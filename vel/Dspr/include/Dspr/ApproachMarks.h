#pragma once
// What the station model's loading hands to the speed warnings.
#include <cstdint>
#include <string>

// A track approach element that the composition links to a warning mark:
// (record address, the linked value, 0, its STAGE_END) into the warnings'
// mark list.
void AddApproachEntry(uint32_t address, uint32_t value, int32_t zero, int32_t stageEnd);

// The text of a station's kilometre position for its title; empty when the
// warnings give none.
std::string KilometreText(int32_t position);
