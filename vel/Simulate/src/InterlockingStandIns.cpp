// Stand-ins of the interlocking logic and of the channel layer's pass,
// until they are built: commands are reported as not carried out, route
// upkeep has no routes, no channel delivers indications and the
// completions of timed commands find nothing to complete (no switch throw,
// route cancellation or manual cancellation can have been started).
#include "Simulate/InterlockingCommands.h"

#include "qzlib/trace.h"

void ExecuteNumberedCommand(int32_t number) {
  Mprintf("Логика централизации ещё не доступна: команда %d не выполнена", static_cast<int>(number));
}

void ExecuteButtonCommand(const char* name, int, int, int) {
  Mprintf("Логика централизации ещё не доступна: команда %s не выполнена", name ? name : "");
}

bool RetryRouteRequest() { return false; }
void CheckSetRoute() {}
bool RouteRequestsExist() { return false; }
bool SetRoutesExist() { return false; }

int CompleteManualCancel(uint32_t) { return 0; }
int CompleteSwitchThrow(const recstore::ObjRec&, int32_t) { return 0; }
int CompleteCrankThrow(const recstore::ObjRec&, int32_t) { return 0; }
int CompleteRouteCancel(int32_t, uint32_t, int32_t) { return 0; }

uint32_t UartPostStep(uint8_t*) { return 1; }
