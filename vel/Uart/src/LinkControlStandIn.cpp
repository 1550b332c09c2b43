// Stand-in until the field channels are built: no channel hears of links
// or refreshes a state index (the blocks sent to a station's channel go to
// the recording channel, RecordingChannel.cpp).
#include "Uart/LinkControl.h"

void UartObjectChanged(int, int) {}
bool UartIniLoad(int32_t) { return false; }
