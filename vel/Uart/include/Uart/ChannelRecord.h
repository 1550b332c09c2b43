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

#include <cstdint>
#include <string>

// The channel's status: its converter's text, or its port name when it has
// no converter.
std::string UartChannelStatusText(UART_ChannelRecord& record, bool withTitle);
// Hands a command for `station` to the channel's converter; 0 when the
// channel has none or the converter refuses it.
uint8_t UartChannelSend(UART_ChannelRecord& record, int station, uint8_t kind, const uint8_t* data, int length);
// Sends a frame as it stands: the converter takes its size from the message.
uint8_t UartChannelSendRaw(UART_ChannelRecord& record, uint8_t kind, const uint8_t* data);
// Passes a request code to the channel's converter; 0 without one.
uint8_t UartChannelRequest(UART_ChannelRecord& record, int code);
