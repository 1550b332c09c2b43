#pragma once
// What the shell uses of the field-device channels: the channel exchange
// step and its post-step, the query whether the channels want another
// exchange pass, the black-box replay flag, the reading of the channel
// options, and the channel command sink.
//
// The channels come with their own subsystem; until then no channel runs:
// the exchange step has nothing pending and no channel wants a pass.
#include <cstdint>

// One channel of the set: its description, thread and protocol converter.
struct UART_ChannelRecord;

class UART_ChannelSet {
 public:
  // The process's set of channels, created on first use.
  static UART_ChannelSet& Instance();
  // Stops all channels and releases the set.
  static void Shutdown();

  // Non-zero while a channel has input waiting for another exchange pass.
  uint8_t WantsAnotherPass() const { return 0; }
  // Whether any channel is described and runs.
  bool AnyChannelRuns() const { return false; }
  // The first channel whose converter speaks the protocol of that kind, or
  // none.
  const UART_ChannelRecord* FindByProtocol(int /*kind*/) const { return nullptr; }
};

// The exchange step of a display of field equipment: reads the channels
// into the model memory; 1 when nothing more is pending or no channel runs.
uint32_t ChannelExchangeStep(uint8_t* modelMemory);
// The channels' work of each cycle after the exchange passes.
void ChannelPostStep(uint8_t* modelMemory);

// Set while the workstation replays a black box through its channels.
bool BlackBoxReplay();

// Reads the channel options of the settings: 0 the channel exchange only,
// 1 all channels.
void UartReadChannelOptions(int allChannels);
// Whether the settings describe outside channels (records "ЛК_...").
bool OuterChannelRecordsPresent();

// The channel command sink: sends an operator command to the channel that
// serves the station.
const char* ChannelCommandSink(uint8_t* modelMemory, uint32_t size, const char* text, int press, int gate,
                               int extra, int source);

// Set once start-up has checked the channel threads; cleared when they stop.
bool UartChannelsStarted();
// Sends a raw frame (`length` bytes of `kind`) on the channel of that
// index; 0 when it is refused.
uint8_t UartChannelSendRawTo(int channel, uint8_t kind, const uint8_t* data, int length);
