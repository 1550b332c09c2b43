// The element model's questions to the model's routines (Se/Tracks.h): the
// local routine where the model runs here, else the teacher's server's
// procedure, as every call site of the model does.
#include "Net/ModelInterface.h"
#include "Se/Tracks.h"

int32_t ObjectFlagsAnywhere(const char* name, int32_t* flags) { return model::rpcgetObjectFlags(name, flags); }

int32_t ObjectFaultAnywhere(int32_t address, int32_t* fault) { return model::rpcfaultGetObjectFault(address, fault); }

// Procedure 52 gives the fault's text, which is where a trailing says how
// the switch was forced.
int32_t FaultTextAnywhere(int32_t fault, int32_t* length, char* text) {
  return model::rpcfaultGetName(fault, length, text);
}
