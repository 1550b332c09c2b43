// Stand-in until the channel layer exchanges station objects: nothing is
// sent, no work is pending.
#include "Uart/ObjectChannel.h"

void UartSendObjectByte(uint32_t, uint8_t) {}
bool UartHasPending() { return false; }
void UartProcessPending() {}
