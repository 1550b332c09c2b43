// Stand-in until the field channels are built: no channel hears of links,
// takes commands, or refreshes a state index.
#include "Uart/LinkControl.h"

void UartObjectChanged(int, int) {}
void UartSendToChannel(int, const uint8_t*, int) {}
bool UartIniLoad(int32_t) { return false; }
