#include "Uart/ChannelFlags.h"

#include "Uart/ChannelSet.h"

bool UartChannelsRunning() { return UART_ChannelSet::Instance().AnyChannelRuns(); }

bool UartRepeatFlag() { return false; }
