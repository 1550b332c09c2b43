#pragma once
// The speed limit that a fault of a rolling unit imposes. FEATURES 0x0020:
// a limit is armed, not yet in force; 0x0040: it is in force. The fault
// behaviour of the units imposes it, the event MS_REACH_VLIMIT (type 5)
// brings it into force when the speed reaches it, and a repair lifts it.
#include <cstdint>

class CPe;

// Arms the limit; a unit not speeding up and faster than the limit brakes
// at once with the smooth-braking deceleration and its driver reports the
// loss of traction (situation 4).
void ImposeFaultSpeedLimit(CPe& unit, int32_t limit);
// Clears both bits (nothing when neither is set), applies the warnings'
// limit and re-plans a moving unit.
void LiftFaultSpeedLimit(CPe& unit);
