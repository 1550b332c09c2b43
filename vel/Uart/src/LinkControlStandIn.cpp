// Stand-in until the link watch is built: no channel hears of links (the
// blocks sent to a station's channel go to the recording channel,
// RecordingChannel.cpp).
#include "Uart/LinkControl.h"

void UartObjectChanged(int, int) {}
