#include "Dspr/Warnings.h"

#include "qzlib/GameSlots.h"

namespace {
// What this file keeps of the game in hand.
struct DueWarningGame {
  int32_t nextDue = kNoDueWarning;
};
constinit const GameSlot<DueWarningGame> kDueWarningGameSlot("due warnings");
DueWarningGame& Game() { return *kDueWarningGameSlot; }
}

int32_t NextDueWarningTime() { return Game().nextDue; }
void SetNextDueWarningTime(int32_t gameTime) { Game().nextDue = gameTime; }

// No warnings can be entered yet: a pass finds none, so none is due after it.
void WarningsPassRun() { Game().nextDue = kNoDueWarning; }

// No warning has ever been logged: the reload finds none.
void WarningsReloadFromLog() {}
