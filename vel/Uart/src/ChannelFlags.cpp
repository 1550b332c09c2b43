#include "Uart/ChannelFlags.h"

#include "Uart/ChannelSet.h"

bool UartChannelsRunning() { return UART_ChannelSet::Instance().AnyChannelRuns(); }

// "ЛК=повтор" among the channel descriptions: the black box's parcels
// take the field channels' place.
bool UartRepeatFlag() { return BlackBoxReplay(); }
