#include "Uart/ChannelSet.h"

#include "Uart/IoManager.h"

#include "qzlib/trace.h"

UART_ChannelSet& UART_ChannelSet::Instance() {
  static UART_ChannelSet set;
  return set;
}

// The pool goes with the channels it served.
void UART_ChannelSet::Shutdown() { IO_manager::ShutDown(); }

uint32_t ChannelExchangeStep(uint8_t*) { return 1; }
void ChannelPostStep(uint8_t*) {}
bool BlackBoxReplay() { return false; }

// The channel descriptions are read with the channels themselves; until
// then the settings describe none.
void UartReadChannelOptions(int) {}
bool OuterChannelRecordsPresent() { return false; }

const char* ChannelCommandSink(uint8_t*, uint32_t, const char*, int, int, int, int) {
  Mprintf("Каналы связи с полевыми устройствами ещё не доступны: команда не передана");
  return nullptr;
}

// No channel runs until the channel set is built: nothing is relayed.
bool UartChannelsStarted() { return false; }
uint8_t UartChannelSendRawTo(int, uint8_t, const uint8_t*, int) { return 0; }
