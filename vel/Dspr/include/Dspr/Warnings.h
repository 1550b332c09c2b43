#pragma once
// What the shell uses of the speed warnings: the game time of the next due
// warning, the pass that applies the due ones and the reload at start. The
// warnings come with their own subsystem; until then none is ever due.
#include <cstdint>

inline constexpr int32_t kNoDueWarning = 0x7FFFFFFF;

// The game time of the next due warning, kNoDueWarning when none. GUI
// thread only.
int32_t NextDueWarningTime();
void SetNextDueWarningTime(int32_t gameTime);

// Applies the speed warnings that have fallen due.
void WarningsPassRun();

// Reloads the warnings from their log (the loading pass of a workstation
// that does not simulate).
void WarningsReloadFromLog();
