#pragma once
// A workstation's report of an event of a fault to the repair service
// (procedure 49), such as the call of a recovery train.
#include <cstdint>

// Reports the event `kind` of the fault `fault` (0: none, which the
// service does not take); false when the service did not take it or the
// server was not reached.
bool FaultReportEvent(int32_t kind, int32_t fault);
