// Routines of the model interface that the fault subsystem answers with
// "none" (the fault manager's own are in FaultRemote.cpp and
// FaultProcedures.cpp): procedures 33 and 41 have no effect. The unit
// look-ups (37, 40) are the movement's (movement/FaultUnits.cpp).
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>
#include <string>

#include "Lgk/LgkConfirmation.h"

int32_t rpcfaultIsOnPe(int32_t, int32_t, char*) { return 0; }
int32_t rpcfaultCounter(int32_t, int32_t) { return 0; }

// The program does not ask the duty-shift component who is on duty yet
// (its wrapper in the program is still to come): nobody is on duty, so a
// logic-fault confirmation offers only its count-down.
std::string LgkCurrentDispatcher() { return {}; }
