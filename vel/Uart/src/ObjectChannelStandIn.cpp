// Stand-in until the channel layer exchanges station objects: nothing is
// fetched, nothing is sent, no work is pending.
#include "Uart/ObjectChannel.h"

void UartBitProcess(uint32_t) {}
void UartProcessFrame(uint32_t, uint8_t) {}
void UartApplyObjectCode(std::vector<uint8_t>&, uint32_t) {}
bool UartNeedsRefetch(uint32_t) { return false; }
void UartSendObjectByte(uint32_t, uint8_t) {}
bool UartHasPending() { return false; }
void UartProcessPending() {}
void ChannelPostPass() {}
void OutsideLinksStationChanged(int32_t) {}
void OutsideLinksEndOfPass() {}
