#pragma once
// One channel of the channel set: its description, the thread that drives
// its port and the protocol converter between the port and the model.
#include "Uart/ChannelDescription.h"
#include "platform/sync.h"

class DC_base;
class UartClue;

struct UART_ChannelRecord {
  UART_ChannelRecord() = default;
  ~UART_ChannelRecord();
  UART_ChannelRecord(const UART_ChannelRecord&) = delete;
  UART_ChannelRecord& operator=(const UART_ChannelRecord&) = delete;

  // Owned; null when the factory failed.
  DC_base* converter = nullptr;
  // Owned; stopped and joined before the converter goes.
  UartClue* thread = nullptr;
  ChannelDescription description;
  // Serialises every call into the converter from outside its thread.
  plat::CriticalSection lock;
};
