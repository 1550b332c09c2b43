#pragma once
// The TS/TK link: the workstation serves the telesignal state of chosen
// stations to outside train-graph clients over TCP. `ExtIoLink` builds the
// TS frames on the GUI thread from the model memory; `ExtIo_Thread` owns
// the listening socket and every client, sends each client every frame
// posted after it connected, takes its TK receipts and sends an
// unconfirmed frame again every 1000 ms, five sends in all, before it is
// dropped and counted lost.
//
// TS frame (little-endian): 'T' 'S', message number (4), ESR code (4), day,
// month, year (2), hour, minute, second, milliseconds (2), data length n
// (2), the sum of bytes 0..20, n data bytes, the sum of the data bytes.
// TK receipt: 'T' 'K', the confirmed number (4), four zero bytes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Uart/UartClue.h"

// Milliseconds of the link's clock (the tick count; tests drive their own).
using ExtIoTicks = std::function<uint32_t()>;

#pragma pack(push, 1)
struct ExtIoStationEntry {
  uint32_t deadline;  // refresh deadline, bit 0 set; 0 none yet
  int32_t station;    // ESR code
  uint8_t changed;
  uint32_t spare;
};
#pragma pack(pop)
static_assert(sizeof(ExtIoStationEntry) == 13, "ExtIoStationEntry is 13 bytes");

inline constexpr size_t kTsHeaderSize = 22;
inline constexpr size_t kTkSize = 10;
inline constexpr uint32_t kExtIoResendMs = 1000;
inline constexpr int kExtIoSends = 5;
inline constexpr uint32_t kExtIoRefreshMs = 29000;
// What a peer may hold of the workstation: clients per link, received
// bytes not yet parsed per client, frames waiting per client.
inline constexpr size_t kExtIoMaxClients = 8;
inline constexpr size_t kExtIoMaxInput = 128 * 1024;
inline constexpr size_t kExtIoMaxPending = 256;

// Whether an armed deadline (bit 0 set, 0 none) is due at `now`: reached
// or passed, so that a deadline set to the current tick is taken at once.
inline constexpr bool ExtIoDue(uint32_t deadline, uint32_t now) {
  return deadline != 0 && static_cast<int32_t>(deadline - now) <= 0;
}

// Serialises the parsing (and resolving) of the links' own addresses.
std::mutex& ExtLinkAddressLock();
// The 8-bit sum of a byte range.
uint8_t ExtIoSum(const uint8_t* data, size_t size);
// Parses "СписокПередачи": signed decimal integers separated by any mix of
// blanks, ',', ';' and '.'; false unless the whole text is such a list.
bool ExtIoParseStationList(const std::string& text, std::vector<int32_t>& out);
// The telesignal image of the model-memory indexes first..last (2-bit slots
// from the top bits of byte 0, by each object's telesignal width).
std::vector<uint8_t> ExtIoPackImage(const uint8_t* states, const uint8_t* widths, size_t count);
// The TK receipt of a message number.
std::vector<uint8_t> ExtIoReceipt(uint32_t number);
// The offset of the first plausible frame start in a buffer (the offset of
// the last byte when none).
size_t ExtIoScanFrame(const uint8_t* data, size_t size);

// What the outside links' client connections share (each link's thread
// alone touches its own): the socket, closed with the object; the received
// bytes up to the input bound; the pending messages, each sent up to five
// times a second apart until a receipt confirms it and everything before it,
// else counted lost; and the bytes waiting to go out. A link's own class
// parses what it received and says which number a pending message's
// receipt carries.
class ExtFlowSocket {
 public:
  ExtFlowSocket(int fd, ExtIoTicks ticks);
  virtual ~ExtFlowSocket();
  ExtFlowSocket(const ExtFlowSocket&) = delete;
  ExtFlowSocket& operator=(const ExtFlowSocket&) = delete;

  int Fd() const { return fd_; }
  // Reads what waits; false when the peer closed or the connection broke.
  bool OnRead();
  // Takes received bytes as OnRead does after reading them.
  void Receive(const uint8_t* data, size_t size);
  // Parses the input buffer; true when a receipt confirmed a pending message.
  virtual bool ParseInput() = 0;
  // Confirms a pending message and everything before it; false on no match.
  bool MatchReceipt(uint32_t number);
  void PushFirstPending();
  void OnTimer();
  void OnWrite();
  // A message for this client (the oldest is dropped as lost beyond the bound).
  void AddPending(const std::vector<uint8_t>& message);

  uint32_t Deadline() const { return deadline_; }
  bool WantsWrite() const { return !output_.empty(); }
  uint32_t LastConfirmed() const { return lastConfirmed_.load(); }
  uint32_t Lost() const { return lost_.load(); }
  size_t PendingCount() const { return pending_.size(); }
  size_t InputSize() const { return input_.size(); }
  const std::vector<uint8_t>& Output() const { return output_; }
  int SendCount() const { return sendCount_; }

 protected:
  // The number that the receipt of a pending message carries.
  virtual uint32_t ReceiptNumberOf(const std::vector<uint8_t>& message) const = 0;

  int fd_;
  ExtIoTicks ticks_;
  std::vector<uint8_t> input_, output_;
  uint32_t deadline_ = 0;
  std::atomic<uint32_t> lastConfirmed_{0};
  std::atomic<uint32_t> lost_{0};
  std::deque<std::vector<uint8_t>> pending_;
  int sendCount_ = 0;
};

// One client connection of the TS/TK thread.
class ExtIo_FlowSocket : public ExtFlowSocket {
 public:
  ExtIo_FlowSocket(int fd, ExtIoTicks ticks) : ExtFlowSocket(fd, std::move(ticks)) {}

  // Parses the input buffer; true when a TK confirmed a pending frame.
  bool ParseInput() override;
  size_t InboundCount() const { return inbound_; }

 protected:
  uint32_t ReceiptNumberOf(const std::vector<uint8_t>& frame) const override;

 private:
  size_t inbound_ = 0;  // TS frames a client sent: confirmed, then dropped
};

class ExtIo_Thread : public UartClue {
 public:
  ExtIo_Thread(std::string ownAddress, ExtIoTicks ticks);
  ~ExtIo_Thread() override;
  // Binds and listens on the own address; false (logged) when it cannot.
  bool Open();
  // The listening port (host order), 0 before Open.
  uint16_t Port() const { return port_; }
  void RequestStop() override;
  // Hands a frame to every client connected now (dropped with none).
  void Post(const std::vector<uint8_t>& frame);
  size_t Clients() const { return clients_.load(); }
  uint32_t FirstClientConfirmed() const { return firstConfirmed_.load(); }
  uint32_t LostTotal() const { return lostTotal_.load(); }
  uint32_t Refused() const { return refused_.load(); }
  // Passes of the thread's loop so far: one more than a value read means
  // that a whole pass began after it (and saw the clock of that moment).
  uint64_t Passes() const { return passes_.load(); }

 protected:
  int Run() override;

 private:
  void Wake();
  void Distribute();
  void Accept();
  void UpdateStatus();

  std::string ownAddress_;
  ExtIoTicks ticks_;
  int listen_ = -1;
  int wake_ = -1;
  uint16_t port_ = 0;
  std::mutex lock_;  // guards posted_
  std::deque<std::vector<uint8_t>> posted_;
  std::vector<std::unique_ptr<ExtIo_FlowSocket>> sockets_;
  std::atomic<size_t> clients_{0};
  std::atomic<uint32_t> firstConfirmed_{0};
  std::atomic<uint32_t> lostTotal_{0};
  std::atomic<uint32_t> refused_{0};
  std::atomic<uint64_t> passes_{0};
};

class ExtIoLink {
 public:
  explicit ExtIoLink(ExtIoTicks ticks = {});
  ~ExtIoLink();
  ExtIoLink(const ExtIoLink&) = delete;
  ExtIoLink& operator=(const ExtIoLink&) = delete;

  bool Init();
  void StationChanged(int32_t code);
  void Poll();
  void Stop();
  std::string StatusText() const;
  // The station's TS frame; empty when the station or its slice is missing.
  std::vector<uint8_t> BuildTsFrame(int32_t code);
  void TsTablePrint(int32_t code);
  void ThreadPost(const std::vector<uint8_t>& frame);

  const std::vector<ExtIoStationEntry>& Stations() const { return stations_; }
  ExtIo_Thread* Thread() { return thread_.get(); }
  bool Active() const { return active_; }
  uint32_t NextNumber() const { return counter_; }

 private:
  ExtIoTicks ticks_;
  std::vector<ExtIoStationEntry> stations_;
  int32_t lastNoticed_ = 0;
  uint32_t counter_ = 1;
  std::unique_ptr<ExtIo_Thread> thread_;
  bool active_ = false;
};

// The program's link, driven by the hooks of OutsideLinks.h.
ExtIoLink& TheExtIoLink();
bool ExtIoInit();
void ExtIoStationChanged(int32_t code);
void ExtIoPoll();
void ExtIoStop();
std::string ExtIoStatusText();
std::vector<uint8_t> ExtIoBuildTsFrame(int32_t code);
void ExtIoTsTablePrint(int32_t code);
void ExtIoThreadPost(const std::vector<uint8_t>& frame);
