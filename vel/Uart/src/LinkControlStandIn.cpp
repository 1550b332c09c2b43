// Stand-in until the field channels are built: no channel hears of links,
// takes commands, or refreshes a state index.
#include "Uart/LinkControl.h"

void UartObjectChanged(int, int) {}
uint8_t UartSendToChannel(int, const uint8_t*, int) { return 0; }
bool UartIniLoad(int32_t) { return false; }
