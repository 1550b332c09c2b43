#pragma once
// What the station model asks of the rolling units on a track section.
#include <cstdint>

// The record address of the first rolling unit on a track section (by its
// record address), 0 when none.
uint32_t FirstUnitOnSection(uint32_t sectionAddress);
