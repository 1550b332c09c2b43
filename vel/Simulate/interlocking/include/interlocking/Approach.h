#pragma once
// The approach zones and the bells as the interlocking works them: the
// registry of the zones (interlocking/ApproachRegistry.h), the bell lists
// (interlocking/BellLists.h) and the element state test they share.
#include <cstdint>

#include "interlocking/ApproachRegistry.h"
#include "interlocking/BellLists.h"

// True when the element is none, when its live state byte has a bit of
// `code` set, or when the byte equals `code`: code 1 asks whether a track
// element is occupied, code 0 whether the byte is 0.
bool StateMatches(uint32_t element, int32_t code);
