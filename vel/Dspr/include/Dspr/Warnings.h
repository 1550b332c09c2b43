#pragma once
// What the shell uses of the speed warnings beside the timed pass
// (NextWarningMoment, WarningsTimedPass in Dspr/WarningApply.h): the moment
// that means no pass is due, and the reload at start (Dspr/WarningsFile.h).
#include <cstdint>

// NextWarningMoment when no warning falls due.
inline constexpr int32_t kNoDueWarning = 0x7FFFFFFF;

// Reloads the warnings from their log, the default warnings file
// (Dspr/WarningsFile.h), when it exists: its warnings join those in force,
// a duplicate refused (the loading pass of a workstation that does not
// simulate).
void WarningsReloadFromLog();
