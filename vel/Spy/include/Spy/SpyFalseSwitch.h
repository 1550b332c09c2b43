#pragma once
// A switch thrown under a unit: the units on the sections that hold the
// switch are cut back to what the new position allows, and switch records
// that belong to no section are logged.
#include <cstdint>

#include "recstore/schema.h"

// Result of a change that must wait for the later changes of the pass.
inline constexpr int kSpyDeferChange = 10;

// Every record of the switch's name: its section repaired. 10 when a
// section waits for a neighbour's change queued in this pass (only with
// `defer`), else 0.
int SpyFalseSwitch(recstore::DbAddr switchAddress, uint32_t newState, bool defer);
// One section holding the switch: the unit on it loses what lies beyond the
// switch (forgotten when it cannot be repaired). 10 or 0 as above.
int SpyFalseSwitchSection(recstore::DbAddr switchAddress, uint32_t newState, recstore::DbAddr section, bool defer);
