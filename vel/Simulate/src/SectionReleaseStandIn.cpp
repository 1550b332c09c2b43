// Stand-ins until the interlocking reacts to occupied and freed sections:
// nothing is released or locked.
#include "Simulate/SectionRelease.h"

void SectionFreed(uint32_t) {}
void SectionOccupied(uint32_t) {}
