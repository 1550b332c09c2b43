#pragma once
// A speed warning acts on a rolling unit by its limit: KODF_PE is the limit
// in force, VBAD_PE the unit's own limit saved while warnings hold it (-1
// none saved). While a limit is saved further limits move KODF_PE but never
// above the saved one; the release gives the saved limit back. Inside the
// model lock.
#include <cstdint>

class CPe;

// A negative `limit` keeps the limit in force, a negative `saved` releases;
// then the unit's motion takes the limit (a moving unit whose speed now
// differs gets a speed-change event at the current second).
void SetUnitSpeedLimit(CPe& unit, int32_t limit, int32_t saved);
// The warnings' limit in force for the unit (the limit it held is saved).
bool LimitUnitSpeed(CPe& unit, int32_t limit);
// Gives back the saved limit; nothing when none is saved.
void ReleaseUnitSpeedLimit(CPe& unit);
bool UnitIsMoving(const CPe& unit);
int32_t UnitSpeedNow(const CPe& unit);
