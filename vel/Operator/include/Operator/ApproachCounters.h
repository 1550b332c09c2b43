#pragma once
// The approach counters of the entry sections of the polygon: how many
// units wait to enter at a section, with the kept maximum.
#include <cstdint>

// Raises the kept maximum of the section's counter.
void ApproachMaxUpdate(uint32_t section);
// A unit that waited at the section has entered.
void ApproachRelease(uint32_t section);
