#pragma once
// The Yug link: outside dispatching workstations of the Yug system connect
// to the workstation over TCP. Every client gets, for every exported
// station, a data message 'P' 'D' with the station's state and flash bit
// images, at least every P ms (10 000, 2000 in the external-trainer mode)
// and at once after a change; it confirms each with a receipt 'P' 'd'.
// A client may send telecontrol commands 'P' 'U', which the link confirms
// with 'P' 'u' and hands to the GUI thread, where they are decoded and
// executed (external-trainer mode) or relayed to the station's channel.
//
// Data message (little-endian): 'P' 'D', message number (2), station
// number, game second (4), m (2, signed: twice the image length), the
// state image (m/2), the flash image (m/2), the sum of bytes 0..10+m.
// Command: 'P' 'U', number (2), station number, two unused bytes, the
// command code (4), the sum of bytes 0..10. Receipt: 'P', 'd' or 'u', the
// number (2), the sum of bytes 0..3.
//
// `ExtYug_Thread` owns the listening socket and every client, and sends an
// unconfirmed data message again every 1000 ms, five sends in all, before
// it is dropped and counted lost (as the TS/TK link does).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ExtIo/ExtIoLink.h"
#include "Uart/UartClue.h"

#pragma pack(push, 1)
struct ExtYugStationEntry {
  uint32_t deadline;  // next regular send, bit 0 set; 0 none yet
  uint32_t thread;    // the number of the link's thread (1), every entry the same
  int32_t station;    // ESR code
  uint8_t changed;
  uint32_t spare;
};
#pragma pack(pop)
static_assert(sizeof(ExtYugStationEntry) == 17, "ExtYugStationEntry is 17 bytes");

inline constexpr size_t kYugHeaderSize = 11;   // up to the images
inline constexpr size_t kYugCommandSize = 12;
inline constexpr size_t kYugReceiptSize = 5;
inline constexpr uint32_t kYugPeriodMs = 10000;
inline constexpr uint32_t kYugTrainerPeriodMs = 2000;
inline constexpr uint32_t kYugStopWaitMs = 2000;
// The longest image a data message carries (m is signed 16-bit).
inline constexpr size_t kYugMaxImage = 16256;
// Received messages waiting for the GUI thread, at most.
inline constexpr size_t kYugMaxInbound = 256;

// The length of the message at `data` (at least 2 bytes): m + 12 for 'D',
// 12 for 'U', 5 for 'd' and 'u'; any other type is logged and takes 12.
// A 'D' with a negative m is no message (0).
size_t ExtYugMessageLength(const uint8_t* data, size_t size);
// The offset of the first plausible message start ('P' 'D', 'P' 'U' or
// 'P' 'd', incomplete or with a right sum); the offset of the last byte
// when there is none.
size_t ExtYugScanFrame(const uint8_t* data, size_t size);
// The receipt ('d' or 'u') of a message number.
std::vector<uint8_t> ExtYugReceipt(uint8_t type, uint16_t number);
// The two images of a station's objects packed in index order (the Yug
// table of widths and states); the images are `half` bytes each, in one
// buffer of 2 x half. The index of the last byte holding a bit + 1.
size_t ExtYugPackImages(const uint8_t* states, const uint8_t* widths, const uint8_t* exported,
                        const uint32_t* aliases, size_t count, uint8_t* buffer, size_t half);
// The image length of `used` bytes: rounded up to a multiple of 128.
inline constexpr size_t ExtYugImageLength(size_t used) { return (used + 127) / 128 * 128; }

// A message received from a client, with the client's dotted address.
struct ExtYugReceived {
  std::vector<uint8_t> bytes;
  std::string address;
};

// One client connection of the Yug thread (the thread alone touches it).
class ExtYug_FlowSocket : public ExtFlowSocket {
 public:
  ExtYug_FlowSocket(int fd, ExtIoTicks ticks, std::string address = {})
      : ExtFlowSocket(fd, std::move(ticks)), address_(std::move(address)) {}

  // Parses the input buffer; true when a 'd' confirmed a pending message.
  bool ParseInput() override;
  // The messages received since the last call.
  std::vector<ExtYugReceived> TakeInbound();

 protected:
  uint32_t ReceiptNumberOf(const std::vector<uint8_t>& message) const override;

 private:
  std::string address_;
  std::vector<ExtYugReceived> inbound_;
};

class ExtYug_Thread : public UartClue {
 public:
  // `restart` is the link's restart flag, set whenever a client connects.
  ExtYug_Thread(std::string ownAddress, ExtIoTicks ticks, std::atomic<uint8_t>* restart);
  ~ExtYug_Thread() override;
  bool Open();
  uint16_t Port() const { return port_.load(); }
  void RequestStop() override;
  // A 'D' or 'U' message for every client connected now; other types and
  // a thread without its listening socket ignore it.
  void Post(const std::vector<uint8_t>& message);
  // The first received message when it holds at least 12 bytes: its first
  // 12 bytes (and the sender's address), the message removed.
  bool TakeReceived(uint8_t (&out)[kYugCommandSize], std::string* address = nullptr);
  size_t Clients() const { return clients_.load(); }
  uint32_t LostTotal() const { return lostTotal_.load(); }
  uint64_t Passes() const { return passes_.load(); }
  uint32_t Restarts() const { return restarts_.load(); }
  // Whether the listening socket is open (false between a failure and the
  // new start).
  bool Listening() const { return listening_.load(); }
  // Makes the next pass of the loop end in an exception (the restart path).
  void FailNextPass() { failNext_ = true; }

 protected:
  int Run() override;

 private:
  bool Listen();
  void Wake();
  void Distribute();
  void Accept();
  void Gather();
  void UpdateStatus();
  void Pass(std::vector<struct pollfd>& fds);

  std::string ownAddress_;
  ExtIoTicks ticks_;
  std::atomic<uint8_t>* restart_;
  int listen_ = -1;
  int wake_ = -1;
  std::atomic<uint16_t> port_{0};  // kept over a restart
  std::mutex lock_;  // guards posted_ and inbound_
  std::deque<std::vector<uint8_t>> posted_;
  std::deque<ExtYugReceived> inbound_;
  std::vector<std::unique_ptr<ExtYug_FlowSocket>> sockets_;
  std::atomic<size_t> clients_{0};
  std::atomic<uint32_t> lostTotal_{0};
  std::atomic<uint64_t> passes_{0};
  std::atomic<uint32_t> restarts_{0};
  std::atomic<bool> failNext_{false};
  std::atomic<bool> listening_{false};  // the GUI thread's view of listen_
  uint32_t inboundDropped_ = 0;
};

// What becomes of a received command: decoded on the stations' command
// tables, the decoded records executed on the command road with the
// client's link as the caller, or the raw code relayed to the channel that
// serves the station.
class ExtYugCommands {
 public:
  virtual ~ExtYugCommands() = default;
  // Decodes the code; false with the decoder's text. Keeps the records
  // for Execute.
  virtual bool Decode(int32_t station, uint32_t code, std::string& message) = 0;
  // Runs the records last decoded; `client` is the sending client's dotted
  // address.
  virtual void Execute(const std::string& client) = 0;
  virtual void Relay(int32_t station, uint32_t code) = 0;
};

class ExtYugLink {
 public:
  explicit ExtYugLink(ExtIoTicks ticks = {});
  ~ExtYugLink();
  ExtYugLink(const ExtYugLink&) = delete;
  ExtYugLink& operator=(const ExtYugLink&) = delete;

  bool Init();
  void StationChanged(int32_t code);
  void Poll();
  void CommandCheck();
  void Stop();
  // The station's data message; empty when none is to be sent.
  std::vector<uint8_t> BuildData(int32_t code);

  const std::vector<ExtYugStationEntry>& Stations() const { return stations_; }
  ExtYug_Thread* Thread() { return thread_.get(); }
  bool Active() const { return active_; }
  uint32_t Period() const { return period_; }
  uint16_t NextNumber() const { return counter_; }
  // The command handling (the program's when none is set).
  void SetCommands(ExtYugCommands* commands) { commands_ = commands; }

 private:
  // Stops and joins the thread; the game's road is not touched (the
  // destructor runs while the game goes).
  void StopThread();
  void RelayIfServed(ExtYugCommands& commands, int32_t station, uint32_t code, const std::string& client);

  ExtIoTicks ticks_;
  std::vector<ExtYugStationEntry> stations_;
  int32_t lastNoticed_ = 0;
  uint16_t counter_ = 1;
  std::atomic<uint8_t> restart_{0};
  std::unique_ptr<ExtYug_Thread> thread_;
  bool active_ = false;
  bool trainer_ = false;
  uint32_t period_ = kYugPeriodMs;
  int emptyMessages_ = -1;  // "Сообщения_длины_0", read on first use
  ExtYugCommands* commands_ = nullptr;
  std::unique_ptr<ExtYugCommands> program_;
  bool tooLong_ = false;
};

// The program's link, driven by the hooks of OutsideLinks.h.
ExtYugLink& TheExtYugLink();
void ExtYugStationChanged(int32_t code);
void ExtArmsLinkPoll();
void ExtArmsCommandCheck();
void ExtArmsLinkStop();
std::vector<uint8_t> ExtYugBuildData(int32_t code);
void ExtYugPost(ExtYug_Thread* thread, const std::vector<uint8_t>& message);
bool ExtYugTakeReceived(ExtYug_Thread* thread, uint8_t (&out)[kYugCommandSize]);
