#pragma once
// Inside the peer exchange layer: the socket record, the channel record,
// the network thread and the state they share under NxConnLock.
#include <atomic>
#include <utility>  // before Asio: its coroutine header needs std::exchange
#include <boost/asio.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Net/NxConn.h"
#include "Net/NxFrame.h"
#include "Uart/UartClue.h"
#include "qzlib/trace.h"

namespace asio = boost::asio;
using asio::ip::tcp;

// Network events, by their bit values.
enum : uint32_t {
  FD_READ = 0x01,
  FD_WRITE = 0x02,
  FD_ACCEPT = 0x08,
  FD_CONNECT = 0x10,
  FD_CLOSE = 0x20,
};

enum : int32_t {
  cis_ABSORBED = 2,
  cis_DEAD = 3,
  cis_WAIT_IDFY = 4,
  cis_ACTIVE = 5,
};

inline constexpr int kMaxNotKwited = 100;       // MAX_NOT_KWITED
inline constexpr int kSendQueueTarget = 500;
inline constexpr int32_t kKwitTimeoutStart = 2000;
inline constexpr int32_t kKwitTimeoutMax = 5000;
inline constexpr int32_t kOwnRecheckMs = 3600000;
inline constexpr size_t kReadChunk = 4096;
// Chunks one read event takes at most: a peer that sends without pause
// leaves the thread to the others between its events.
inline constexpr int kReadChunksPerEvent = 64;
inline constexpr int kMaxSendMoreNotices = 10;
// Bounds of what a peer can make this workstation hold. A peer that does
// not read, or a reader that does not take its messages, meets them; the
// numbering recovers what was refused.
inline constexpr size_t kMaxGroupBytes = 64u * 1024 * 1024;
inline constexpr size_t kMaxSendQueueBytes = 64u * 1024 * 1024;
inline constexpr size_t kMaxSendRingBytes = 32u * 1024 * 1024;
// A failed outgoing connection is tried again after this wait, so that a
// peer that refuses at once does not keep the thread busy.
inline constexpr int kReconnectDelayMs = 1000;
// Bounds for all peers together. The bytes held for every connection (what
// was received and not yet taken by the reader, and what waits for a
// socket) stay within the setting's cap; a connection whose buffer grows
// beyond kNxSmallBuffer may only use the cap less an eighth, which keeps
// room for the small frames of the other peers.
inline constexpr size_t kNxDefaultBufferCap = 512u * 1024 * 1024;
inline constexpr size_t kNxSmallBuffer = 64u * 1024;
// The queue of connections not yet accepted. A short one drops the
// connects of good peers while many others arrive at once (their connect
// then waits for the resend of its first packet, a second or more).
inline constexpr int kNxListenBacklog = 128;
// Connections accepted from one address at once.
inline constexpr size_t kNxMaxConnectionsPerAddress = 64;
// A connection that sends nothing this long is closed. A live peer sends
// a pulse or a resend at least every kKwitTimeoutMax, so the floor is twice
// that.
inline constexpr uint32_t kNxDefaultSilenceMs = 120000;
inline constexpr uint32_t kNxMinSilenceMs = 2 * kKwitTimeoutMax;
// Temporary ports of channels whose peer has not identified itself; 1 is
// the number of a record not yet in the table.
inline constexpr uint16_t kNxFirstTempPort = 2, kNxLastTempPort = 777;

// Bytes that the layer holds for its peers, counted for all of them
// together: a byte vector that adds its size to one count and takes it off
// again. Only the operations the channel uses are offered; each keeps the
// count exact.
class NxHeldBytes {
 public:
  using const_iterator = std::vector<uint8_t>::const_iterator;
  NxHeldBytes() = default;
  NxHeldBytes(const NxHeldBytes&) = delete;
  NxHeldBytes& operator=(const NxHeldBytes&) = delete;
  ~NxHeldBytes() { Release(bytes_.size()); }

  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const_iterator begin() const { return bytes_.begin(); }
  const_iterator end() const { return bytes_.end(); }
  // Appends at the end (the only place anything is inserted).
  template <typename It>
  void insert(const_iterator at, It first, It last) {
    const size_t before = bytes_.size();
    bytes_.insert(at, first, last);
    Hold(bytes_.size() - before);
  }
  void erase(const_iterator first, const_iterator last) {
    const size_t n = static_cast<size_t>(last - first);
    bytes_.erase(first, last);
    Release(n);
  }
  void clear() {
    Release(bytes_.size());
    bytes_.clear();
  }
  // Hands the bytes out of the count.
  std::vector<uint8_t> Take() {
    Release(bytes_.size());
    std::vector<uint8_t> out;
    out.swap(bytes_);
    return out;
  }
  // Moves every byte of `other` to the end of this one.
  void Append(NxHeldBytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    Hold(other.bytes_.size());
    other.clear();
  }

  // The bytes held now for all peers, and the most held at once.
  static size_t Total() { return total_.load(); }
  static size_t Peak() { return peak_.load(); }

 private:
  static void Hold(size_t n) {
    const size_t now = total_.fetch_add(n) + n;
    for (size_t p = peak_.load(); now > p && !peak_.compare_exchange_weak(p, now);) {
    }
  }
  static void Release(size_t n) { total_.fetch_sub(n); }
  std::vector<uint8_t> bytes_;
  static inline std::atomic<size_t> total_{0};
  static inline std::atomic<size_t> peak_{0};
};

// The layer's trace "<inipath>/NxOutput.dbg", switch [СвязьГИД] "отладка".
class NxD_Xprintf : public Xprintf {
 public:
  NxD_Xprintf();
  std::string Format(const std::string& text) override;
  static bool IsOn();
  // Reads the switch; the GUI thread calls it before the thread starts.
  static void ReadSwitch();

 private:
  uint32_t lastTick_ = 0;
  uint32_t sequence_ = 0;
};
NxD_Xprintf& NxTrace();
template <typename... Args>
void NxLog(const char* format, const Args&... args) {
  if (NxD_Xprintf::IsOn()) NxTrace().PrintFmt(format, args...);
}

std::recursive_mutex& NxConnLock();
using NxGuard = std::lock_guard<std::recursive_mutex>;

uint32_t NxNow();  // tick count, ms
// Signed difference of tick counts.
inline int32_t NxTicksUntil(uint32_t at, uint32_t now) { return static_cast<int32_t>(at - now); }

class NxSocket {
 public:
  explicit NxSocket(asio::io_context& io);
  ~NxSocket();

  bool IsOpen() const;
  // Would-block counts as 0 bytes and success; any other error is -1.
  int Send(const uint8_t* bytes, size_t n);
  int Receive(uint8_t* buffer, size_t n);
  size_t Available();
  Nx_ChanId_t LocalAddress() const;
  std::string LocalText() const;
  std::string PeerText() const;
  void Dump(const char* caption) const;
  void SelectEvents(uint32_t bits) { EventMask |= bits; }
  void DeselectEvents(uint32_t bits) { EventMask &= ~bits; }
  void HardClose();
  // A new socket in place of the closed one: a listener on the address it
  // had, or a client that connects to the stored peer address again.
  void ReMake(bool asListener);
  // Binds and listens on the stored address; false with the error.
  bool Listen(int backlog, boost::system::error_code& ec);
  // Starts a connect to the stored peer address (after `delayMs`).
  void StartConnect(int delayMs);

  asio::io_context& io;
  tcp::socket sock;
  tcp::acceptor acceptor;
  bool listener = false;
  Nx_ChanId_t Address;  // the peer (for a listener: the bound local address)
  Nx_ChanId_t bindLocal;  // where an outgoing socket binds, or (0, 0)
  uint32_t EventMask = 0;
  int Channel = -1;
  int32_t State = cis_DEAD;
  uint64_t serial = 0;
  uint64_t generation = 0;  // bumped whenever the handle changes
  bool readArmed = false;
  bool writeArmed = false;
  bool connecting = false;
  uint32_t lastHeard = 0;  // tick count of the connect, accept or last bytes received
  bool leftReadable = false;  // a bounded turn left bytes or connections to take
  std::unique_ptr<asio::steady_timer> retry;
};

// One peer.
class CI_t {
 public:
  CI_t();
  Nx_ChanId_t Address() const;
  NxSocket* WorkSocket() const;
  bool HasSocket() const { return AccSock || ConnSock; }

  void Message_Single_Send(const void* data, uint32_t length, uint32_t kind);
  int Message_Group_Send(const uint8_t* frames, size_t total);
  void PutToSendBuff_round(const uint8_t* bytes, size_t length);
  void GenerateAndSend_Kwit(uint32_t number);
  void GenerateIdentify(NxSocket* socket);
  // False when the socket failed while it was read, or when what it sent
  // would pass the cap of the bytes held for all peers (the caller closes
  // it; `overCap` tells the second).
  bool Data_Was_Received(NxSocket* socket, bool* overCap = nullptr);
  bool Received_Msg(NxSocket* socket, const uint8_t* frame);
  int Received_Kwit(uint32_t number);
  void ProcessTO();
  // Hands the unacknowledged window to the ring again (a socket that could
  // not write before can now).
  void ResendWindow();
  void UpdateStatus();
  void Absorb(CI_t& other);
  std::vector<uint8_t> Message_Group_Take();
  void NotifyReceived(bool first);
  void NotifySendMore(int count);
  void DebugPrint(int index) const;

  uint32_t Flags = 0xFFFFFFFFu;
  uint32_t IamOwner = 0;
  int32_t State = cis_DEAD;
  int32_t TimeOut_WaitKwit = kKwitTimeoutStart;
  uint32_t CanWrite = 1;
  uint32_t TimeOutAt;
  int32_t LastRoundTrip = 0;
  int32_t RoundTrip = 0;
  int32_t PulseNumber = -5;
  uint32_t PulseSentAt = 0;
  int32_t SendNumber = 1;
  int32_t ReceiveNumber = 1;
  int32_t NotifyPending = 0;
  std::atomic<int32_t> SendMoreNotices{0};
  NxSocket* AccSock = nullptr;
  NxSocket* ConnSock = nullptr;
  NxHeldBytes RecvBuffer;
  NxHeldBytes SendRing;
  uint16_t RemotePort = 1;  // host order
  NxHeldBytes GroupBuffer;
  std::deque<std::string> SendQueue;  // whole numbered frames, in number order
  size_t SendQueueBytes = 0;

 private:
  void Post(uint32_t message, uint32_t kind, uint32_t value) const;
  bool PostNotice(uint32_t message, uint32_t kind, uint32_t value) const;
  void Queue(std::string frame);
  void HandOn(size_t from, size_t count);
};

struct NxKnownPeer {
  Nx_ChanId_t id;
  uint32_t flags = 0;
};

// State shared by the thread, the channels and the interface; guarded by
// NxConnLock except the counters.
struct NxShared {
  std::vector<std::unique_ptr<CI_t>> channels;  // NxChannelTable
  std::vector<NxKnownPeer> known;               // NxKnownPeers
  bool merged = false;                          // NxChannelsMerged
  int knownServerTrn = -1;                      // NxKnownServerTrn; -1 untouched
  std::atomic<uint16_t> ownPort{0};
  NxConnUpcalls upcalls;
  std::atomic<uint32_t> badMessages{0}, aheadMessages{0}, unknownAcks{0}, retries{0}, underruns{0},
      damagedBytes{0}, refusedFrames{0};
  // Connections closed for the cap of held bytes, refused at the accept
  // (too many from one address, no temporary port left), closed for silence.
  std::atomic<uint32_t> closedOverCap{0}, refusedConnections{0}, closedSilent{0};
  // The cap of the bytes held for all peers together (the settings').
  std::atomic<size_t> bufferCap{kNxDefaultBufferCap};
};
NxShared& Nx();

int NxConn_FindChannel(uint32_t address, uint16_t port, bool includeOwn);
// The lowest temporary port that no channel of the table holds; 0 when all
// are taken.
uint16_t NxConn_TempPort();
// Whether `more` bytes may be added to a buffer of `bufferSize` bytes
// without passing the cap of the bytes held for all peers.
bool NxRoomFor(size_t bufferSize, size_t more);
void NxConn_RememberPeer(uint32_t address, uint16_t port, uint32_t flags);
void NxConn_AskToSend(uint32_t address, uint16_t port);
bool NxConn_PostNotice(uint32_t message, const Nx_ChanId_t& id, uint32_t kind, uint32_t value);

// A known peer of [СвязьГИД] "LRUList": "[HEM,TRN>]port:address".
struct NxKnownAddress {
  Nx_ChanId_t id;
  uint32_t kinds = 0xFFFFFFFFu;
  std::string text;
};
// False for an entry that is skipped (no colon, a port below 1024, an
// address that is not a dotted IPv4 address; `badAddress` tells the last).
bool NxParseKnownAddress(const std::string& value, NxKnownAddress& out, bool& badAddress);
// "port:address" of [СвязьГИД] "ЛокальныйАдрес"; false when unusable.
bool NxParseLocalAddress(const std::string& value, Nx_ChanId_t& out);

// [СвязьГИД] "Предел_Буферов_МБ": MiB; 0, missing or not a number the
// default, at most 64 GiB.
size_t NxBufferCapFromText(const std::string& text);
// [СвязьГИД] "Предел_Молчания_с": seconds; 0 or missing the default, at
// least kNxMinSilenceMs.
uint32_t NxSilenceFromText(const std::string& text);

// What the thread takes from the settings, read on the GUI thread.
struct NxThreadSettings {
  std::vector<NxKnownAddress> known;
  std::vector<std::string> badAddresses;
  Nx_ChanId_t localBind;
  std::string localText;
  bool localBad = false;
  size_t bufferCap = kNxDefaultBufferCap;
  uint32_t silenceMs = kNxDefaultSilenceMs;
};

class ThreadNxConnection : public UartClue {
 public:
  ThreadNxConnection(uint16_t port, NxThreadSettings settings);
  ~ThreadNxConnection() override;

  void RequestStop();
  // A write turn for a socket whose channel has bytes the socket did not
  // take; any thread.
  void RequestWriteTurn(NxSocket* socket);
  // From any thread: a connected socket to a peer that the thread attaches
  // at the top of its next loop pass (with kinds all ones, not accepted).
  void HandOverConnection(int nativeHandle);
  // From any thread: a peer (network order) that the thread connects to at
  // the top of its next loop pass, the way it connects to a known address.
  void ConnectPeer(uint32_t address, uint16_t port);

  void AddSocket(std::unique_ptr<NxSocket> socket);
  void QueueForRemoval(NxSocket* socket);
  bool ConnToChannel(NxSocket* socket, uint32_t flags, bool accepted, bool own);
  void DisconFromChannel(NxSocket* socket, bool queueForDelete);
  void Destruct_And_TryConstruct(NxSocket* socket);
  bool ChRemPort(CI_t* channel);
  void DebugPrint(const char* tag);
  // A connection of this workstation to itself: closed, and that address
  // is not connected again.
  void DropSelfConnection(NxSocket* socket);

  asio::io_context& Io() { return io_; }
  // An event of a socket, as the completion handlers report it.
  void OnEvent(uint64_t serial, uint64_t generation, uint32_t event, boost::system::error_code ec);

 protected:
  int Run() override;

 private:
  void CreateListenSockets();
  void CalcSelfAddress();
  void ConnectAlreadyKnownServers();
  void ProceedRemoveSocket();
  // Closes the connections that sent nothing for the silence limit.
  void CloseSilent();
  // Closes the accepted connection that has waited longest without
  // identifying itself, when every temporary number is taken; false when
  // there is none.
  bool EvictOldestUnidentified();
  // Whether one more connection from `address` is taken.
  bool AcceptFrom(uint32_t address);
  // Logs a connection closed or refused by one of the bounds.
  void LogClosed(const char* why, const Nx_ChanId_t& from);
  void TakeHandedOver();

 public:
  void Arm(NxSocket* socket);

 private:
  void HandleEvent(NxSocket* socket, uint32_t event, const boost::system::error_code& ec);
  void OnAccept(NxSocket* listener);
  NxSocket* FindSocket(uint64_t serial) const;
  std::unique_ptr<NxSocket> NewSocket();

  asio::io_context io_;
  std::atomic<bool> stop_{false};
  std::vector<std::unique_ptr<NxSocket>> sockets_;
  std::vector<NxSocket*> removal_;
  uint64_t nextSerial_ = 1;
  NxThreadSettings settings_;
  std::vector<std::unique_ptr<CI_t>> graveyard_;
  std::set<std::pair<uint32_t, uint16_t>> selfPeers_;
  std::mutex handOverLock_;
  std::vector<int> handedOver_;
  std::vector<std::pair<uint32_t, uint16_t>> toConnect_;
  uint32_t nextSilenceCheck_ = 0;
  uint32_t lastClosedLog_ = 0;
  uint32_t closedUnlogged_ = 0;
};
ThreadNxConnection* NxThread();
