#pragma once
// What the station model calls of the interlocking's reaction to sections
// that trains occupy and free (record addresses of the sections).
#include <cstdint>

void SectionFreed(uint32_t sectionAddress);
void SectionOccupied(uint32_t sectionAddress);
