// Stand-ins of the interlocking logic and of the channel layer's pass,
// until they are built: commands are reported as not carried out, route
// upkeep has no routes and no channel delivers indications.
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

uint32_t UartPostStep(uint8_t*) { return 1; }
