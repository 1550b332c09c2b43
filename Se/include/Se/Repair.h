#pragma once
// The element model's side of a repair by the fault and repair service.
#include <cstdint>

// After a repair: a switch takes the state its position gives again, a
// track section is freed or occupied by the units found on it. An index
// outside the model memory is logged and refused (false).
bool RepairObject(int32_t index);
