#pragma once
// What the shell uses of the speed warnings: the game time of the next due
// warning, the pass that applies the due ones and the reload at start
// (Dspr/WarningApply.h, Dspr/WarningsFile.h).
#include <cstdint>

inline constexpr int32_t kNoDueWarning = 0x7FFFFFFF;

// The game time of the next due warning, kNoDueWarning when none. GUI
// thread only.
int32_t NextDueWarningTime();
void SetNextDueWarningTime(int32_t gameTime);

// Applies the speed warnings that have fallen due.
void WarningsPassRun();

// Reloads the warnings from their log, the default warnings file
// (Dspr/WarningsFile.h), when it exists: its warnings join those in force,
// a duplicate refused (the loading pass of a workstation that does not
// simulate).
void WarningsReloadFromLog();
