#pragma once
// The channel set: the one object that owns every field-device channel of
// the workstation (its record with the description, the port thread and the
// protocol converter), starts them at start-up, answers the parts that send
// to a station or read received frames, and stops them at the end. Beside it
// what the shell uses: the exchange step and its post-step, the black-box
// replay flag, the reading of the channel options and the command sink.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Uart/ChannelDescription.h"
#include "platform/sync.h"

struct UART_ChannelRecord;
struct IO_tstamp_buffer;
struct ChannelPauses;

class UART_ChannelSet {
 public:
  // The process's set of channels, created on first use.
  static UART_ChannelSet& Instance();
  // Stops all channels and releases the set and the buffer pool (run at
  // the program's end). A started layer first writes each channel's line
  // and the channel report to the program's trace.
  static void Shutdown();

  UART_ChannelSet() = default;
  ~UART_ChannelSet();
  UART_ChannelSet(const UART_ChannelSet&) = delete;
  UART_ChannelSet& operator=(const UART_ChannelSet&) = delete;

  // Builds a record for every description (writing its channel number into
  // it), starts every thread and waits until each is ready or has ended.
  // False at once for an empty list, and false (logged) when a thread ended
  // during start-up.
  bool StartAll(ChannelDescriptionList& descriptions, plat::CriticalSection* sharedLock, bool externalTrainer,
                const ChannelPauses& pauses);
  // Asks every thread to stop, waits for them (at most 60 s) and destroys
  // every record.
  void StopAll();

  int Count() const { return static_cast<int>(records_.size()); }
  // The record of that index, or null.
  UART_ChannelRecord* At(int index) const;
  // The first channel whose converter serves the station, or -1 (a station
  // above 127 is served by none).
  int IndexOf(int station) const;
  // The first channel whose converter speaks the protocol of that kind, or
  // none.
  const UART_ChannelRecord* FindByProtocol(int kind) const;
  // Every thread running and ready, or ended; false at the first running
  // one that is not ready.
  bool AllStarted() const;
  bool AllRunning() const;
  bool AnyRunning() const;
  // The converters' received bytes, summed.
  uint32_t BytesReceived() const;

  // The oldest received frame, kept as pending until taken; null when none.
  IO_tstamp_buffer* PeekReceived();
  // The kind of the pending frame, 0 when none.
  uint8_t ReceivedKind();
  // Copies the pending frame to `out` and gives its buffer back to the
  // pool; without one, `out` is emptied.
  void TakeReceived(IO_tstamp_buffer& out);

  // Non-zero while a received frame waits for another exchange pass.
  uint8_t WantsAnotherPass();
  // Whether any channel's thread runs.
  bool AnyChannelRuns() const { return AnyRunning(); }

  // Copied from [настройка] "ПереворотБитовМЦОС" for the Trakt converter.
  uint8_t bitReversal = 0;
  // The exchange's counters for the channel report: buffers taken,
  // messages handled, telesignals applied.
  uint32_t buffersTaken = 0;
  uint32_t messagesHandled = 0;
  uint32_t telesignalsApplied = 0;
  // The game time of the last intake for the model.
  uint32_t intakeTime = 0;

 private:
  std::vector<std::unique_ptr<UART_ChannelRecord>> records_;
  IO_tstamp_buffer* pending_ = nullptr;
};

// The intake of received frames for the model: 2 with a frame in `out`, 1
// when none is pending, 0 when a frame could not be taken.
int UartTakeFrameForModel(IO_tstamp_buffer& out);

// The index of the first channel description whose key name equals `name`
// exactly, or -1.
int UartChannelIndexByName(const char* name);
// The description list the channel options reader loaded (empty before).
const ChannelDescriptionList& UartChannelDescriptions();

// The exchange step of a display of field equipment: reads the channels
// into the model memory; 1 when nothing more is pending or no channel runs.
uint32_t ChannelExchangeStep(uint8_t* modelMemory);
// The channels' work of each cycle after the exchange passes.
void ChannelPostStep(uint8_t* modelMemory);

// Set while the workstation replays a black box through its channels.
bool BlackBoxReplay();

// Reads the channel options of the settings: 0 the channel exchange only,
// 1 all channels. `live`: the model's live states, reported to the
// channels' images at the start.
void UartReadChannelOptions(int allChannels, std::vector<uint8_t>* live = nullptr);
// Whether the channel options read describe outside channels (records
// "ЛК_..."); none before the options are read and after the shut-down.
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
// Waits up to `ms` milliseconds while a channel of that protocol still
// holds frames to send (the last frames of a shut-down leave before the
// channels stop).
void UartWaitWhileSending(int protocol, int ms);
