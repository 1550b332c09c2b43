#include "Dspr/Warnings.h"

#include "Dspr/WarningApply.h"

// The shell's names of the pass and its moment.
int32_t NextDueWarningTime() { return NextWarningMoment(); }
void SetNextDueWarningTime(int32_t gameTime) { SetNextWarningMoment(gameTime); }
void WarningsPassRun() { WarningsTimedPass(); }
