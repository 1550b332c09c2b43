#pragma once
// The channel layer's pass over received indications, on a copy of the
// model memory; 1 when nothing more is pending. A stand-in
// (src/InterlockingStandIns.cpp) until the channels deliver indications.
#include <cstdint>

uint32_t UartPostStep(uint8_t* modelMemoryCopy);
