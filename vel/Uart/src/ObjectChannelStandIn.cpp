// Stand-in until the outside links keep a list of pending work: none is
// pending.
#include "Uart/ObjectChannel.h"

bool UartHasPending() { return false; }
void UartProcessPending() {}
