// Stand-ins of the model interface's routines of this subsystem
// (the train dialogs, approach lists and the windows of the "Setun" kind):
// until the subsystem is built each answers its "none" result (0, or the
// value the interface gives for an unknown object), clears its out values
// and changes nothing else.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>

int32_t rpcresetObjectRecord(int32_t, const char*) { return 0; }
