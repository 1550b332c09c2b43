#pragma once
// The protocol converter of one channel: between the port thread, which
// feeds it received bytes and asks it for bytes to send, and the model. It
// assembles frames into I/O buffers and hands complete ones to the pool's
// received list, keeps the queue of outgoing frames, runs two timers,
// counts errors and writes the channel's status text. Each protocol kind
// derives its own converter; `CreateDataConversioner` picks it.
#include <cstdint>
#include <string>

#include "Uart/ChannelDescription.h"
#include "Uart/IoManager.h"
#include "platform/sync.h"
#include "platform/tick.h"
#include "platform/wait_events.h"

struct UART_ChannelRecord;

// Error bits of the converters' counters.
enum : int {
  kErrNoBuffer = 16,
  kErrNegativeAck = 17,
  kErrReceiveChecksum = 18,
  kErrRelayConvert = 19,
  kErrQueueFull = 20,
  kErrRelaySplit = 21,
  kErrHbxRestart = 22,
  kErrRetriesOut = 23,
  kErrFillFailed = 25,
  kErrUdpReceive = 26,
};
inline constexpr int kErrorBits = 32;
// The name of an error bit in the status text ("НЕИЗВ" for a bit without
// one).
const char* UartErrorName(int bit);

// The most frames a send queue holds before it refuses more.
inline constexpr int kSendQueueLimit = 332;
// The converter's wait handles, in the order the port threads wait on them.
enum : int {
  kWaitWriteDone = 0,
  kWaitReadDone = 1,
  kWaitSendEnable = 2,
  kWaitFrameQueued = 3,
  kWaitThread1 = 4,
  kWaitThread2 = 5,
  kWaitConnected = 6,
  kWaitClosed = 7,
  kWaitSocket = 8,
  kWaitHandleCount = 9,
};
// The marker of a raw frame in place of a station number.
inline constexpr int kRawFrameStation = -73;

class DC_base {
 public:
  DC_base(const ChannelDescription& description, uint8_t protocolKind);
  virtual ~DC_base();
  DC_base(const DC_base&) = delete;
  DC_base& operator=(const DC_base&) = delete;

  // One received byte.
  virtual void PutByte(uint8_t byte) = 0;
  // The next byte to send (asked only while sending is enabled).
  virtual uint8_t NextByte() = 0;
  // A failed transfer or a lost connection: drop the frame being received
  // and offer the send queue again.
  virtual void Abort() = 0;
  // Bytes still needed to complete the frame (0: complete).
  virtual int BytesMissing(const IO_tstamp_buffer& frame) = 0;
  // Counts the bytes and puts each in order.
  virtual void Feed(int length, const uint8_t* data);
  // Enables sending when timer B is not armed and a frame waits.
  virtual void PollSend();
  // Bit 0: timer A expired; bit 1: timer B expired.
  virtual void OnTimers(int mask, uint32_t now);
  virtual uint8_t Request(int code);
  // A model command or a raw frame (station kRawFrameStation) as queued
  // frames; non-zero on success.
  virtual uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) = 0;
  virtual std::string StatusText(bool withTitle);
  virtual void Scramble(uint32_t key, int length, uint8_t* data);

  // A buffer for an outgoing frame; null (and counted) when the queue is
  // full or the pool has none.
  IO_tstamp_buffer* AllocFrame();
  // A fresh buffer as the frame being received; false (counted) when none.
  bool BeginFrame(uint8_t kind);
  void QueueFrame(IO_tstamp_buffer* frame);
  // Queues a message as it stands, by its own length, which must lie within
  // the `length` bytes given (0: a buffer's size); 1 when queued, 0 when
  // refused (counted as a failed fill) or no buffer is free.
  uint8_t QueueMessageAsItStands(uint8_t kind, const uint8_t* data, int length);
  void SetActive(bool on);
  // Arms a deadline field `interval` ms after now (0 disarms it).
  void SetTimer(uint32_t interval, uint32_t& deadline, uint32_t now = plat::GetTickCount());
  // Runs the due timers; called by the port thread on every wake.
  void TimerTick(uint32_t now = plat::GetTickCount());
  int ReadBytesToSend(int maximum, uint8_t* buffer);
  void CountErrors(uint32_t mask);
  void SetNote(const char* text);
  void PrependNote(const char* text);
  void WaitHandles(plat::ManualEvent** handles, int size);
  // Frames received, frames sent and the send queue's length.
  void Counters(uint32_t& received, uint32_t& sent, int& queued);

  // Hands the frame being received to the pool's received list, stamped
  // with the channel number, and counts it.
  void DeliverFrame();
  // Gives the frame being received back to the pool.
  void DropFrame();

  // The frame being received, or null.
  IO_tstamp_buffer* CurrentFrame() const { return current_; }
  const char* Title() const { return title_; }
  const char* Note() const { return note_; }
  uint8_t ProtocolKind() const { return protocolKind_; }
  uint32_t ErrorCount(int bit) const { return bit >= 0 && bit < kErrorBits ? errors_[bit] : 0; }
  uint32_t BytesReceived() const { return bytesReceived_; }
  const std::bitset<128>& Stations() const { return stations_; }
  int RelayChannel() const { return relayChannel_; }

  uint32_t stopError = 0;
  uint8_t streamFlag = 1;
  int32_t channelNumber = -1;
  uint8_t rawSend = 0;
  uint32_t timerA = 0;
  uint32_t timerB = 0;
  uint32_t missingBytes = 0;
  uint32_t perByteTimeout = 1234567;
  uint32_t timing1 = 0;
  uint32_t timing2 = 0;
  uint32_t timing3 = 0;
  uint32_t activity = 0;
  uint32_t nextDeadline = 0;
  uint32_t framesReceived = 0;
  uint32_t framesSent = 0;
  uint32_t relayPieceCounter = 1;
  int32_t abonFirst = -1;
  int32_t abonLast = -1;
  uint32_t variantCounters[4] = {254, 254, 254, 254};
  uint32_t tsImageTime = 0;

 protected:
  // Send-queue primitives of the subclasses.
  bool QueueEmpty();
  bool HeadNotStarted();
  uint8_t NextQueuedByte();
  void RewindHead();
  void PopHead();
  // Counts received bytes for a converter that takes them without the
  // base's Feed.
  void CountReceived(int length) { bytesReceived_ += length > 0 ? static_cast<uint32_t>(length) : 0u; }

  plat::CriticalSection converterLock_;
  plat::CriticalSection sendLock_;
  BufferList sendQueue_;
  IO_tstamp_buffer* current_ = nullptr;
  uint8_t sendEnable_ = 0;
  plat::ManualEvent events_[kWaitHandleCount];

 private:
  char title_[49] = {};
  char note_[120] = {};
  uint8_t protocolKind_ = 0;
  uint32_t errors_[kErrorBits] = {};
  std::bitset<128> stations_;
  int32_t relayChannel_ = -1;
  uint32_t bytesReceived_ = 0;
};

// The converter of a channel without a protocol (and, until their own
// come, of the layout's and the panel's kinds): it takes everything and
// does nothing.
class DC_stub : public DC_base {
 public:
  using DC_base::DC_base;
  void PutByte(uint8_t) override {}
  uint8_t NextByte() override { return 0; }
  void Abort() override {}
  int BytesMissing(const IO_tstamp_buffer&) override { return 0; }
  void OnTimers(int, uint32_t) override {}
  uint8_t Encode(int, uint8_t, const uint8_t*, int) override { return 1; }
};

// The length of the message of `kind` that starts at `data` when
// `available` bytes are held: 0 while it cannot be told yet. The answer
// comes from outside bytes: callers treat one outside 1..3072 or beyond the
// bytes held as a damaged frame.
int UartMessageLength(uint8_t kind, const uint8_t* data, int available);

// Sends one raw frame on the channel of that index; false when refused.
using UartRawSender = bool (*)(int channel, uint8_t kind, const uint8_t* data, int length);
// Relays a complete received frame to the converter's relay channel: as a
// frame of `kind`, or split into tk pieces when the kinds differ and the
// frame is long. Nothing before the channels have started.
void UartRelayFrame(DC_base& converter, const IO_tstamp_buffer& frame, uint8_t kind);
// The relay's work once started, sending through `send`.
void UartRelayFrameTo(DC_base& converter, const IO_tstamp_buffer& frame, uint8_t kind, UartRawSender send);

// Creates the record's converter for its description's protocol kind and
// sets its stream flag and channel number. Unknown kinds stop the program.
void CreateDataConversioner(UART_ChannelRecord& record, bool externalTrainer = false);
