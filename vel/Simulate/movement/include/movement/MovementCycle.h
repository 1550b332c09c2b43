#pragma once
// The movement cycle's operations on a unit that the stop uses.
#include <cstdint>

#include "movement/CPe.h"

// The unit's stopping deceleration (mm/s², negative; 0 for a unit that
// cannot brake by itself).
int32_t StopDeceleration(const CPe& unit);
// The nearest unit behind re-plans now when it moves.
void ReplanUnitBehind(CPe& unit);
// A standing unit ahead at a finite distance: the unit advances up to it.
void AdvanceToStandingUnitAhead(CPe& unit);
