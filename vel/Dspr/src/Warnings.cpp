#include "Dspr/Warnings.h"

namespace {
int32_t g_nextDue = kNoDueWarning;
}

int32_t NextDueWarningTime() { return g_nextDue; }
void SetNextDueWarningTime(int32_t gameTime) { g_nextDue = gameTime; }

// No warnings can be entered yet: a pass finds none, so none is due after it.
void WarningsPassRun() { g_nextDue = kNoDueWarning; }

// No warning has ever been logged: the reload finds none.
void WarningsReloadFromLog() {}
