#pragma once
// The start-up transfer between the teacher's server and a pupil's
// workstation on TCP port 10001: framed parcels, each acknowledged by a
// 9-byte receipt, one parcel in flight (stop and wait). Both ends use
// CTrnTransfer; the server's per-pupil thread and the pupil's transfer
// thread derive from it. The wire format is in the folder's README.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

// The fixed TCP port of the transfer listener.
inline constexpr uint16_t kTrnTransferPort = 10001;

// Control values of the value packets.
enum TrnMark : uint32_t {
  TrnMarkFileStart = 21,   // a new file begins; its data kind follows
  TrnMarkNextChunk = 22,   // another chunk of the same file follows
  TrnMarkLastChunk = 23,   // the chunk just sent ended the file
  TrnMarkTransferEnd = 24  // no more files
};

inline constexpr size_t kParcelHead = 13;         // start byte, number, n, header sum
inline constexpr size_t kParcelOverhead = 17;     // head and the data sum
inline constexpr size_t kReceiptSize = 9;
inline constexpr size_t kChunkSize = 4096;        // bytes of a file per chunk
inline constexpr size_t kMaxDataParcel = 4096;    // the largest data length of a parcel
inline constexpr size_t kMaxPathParcel = 1024;    // the largest pupil's path parcel
inline constexpr size_t kReceiveBufferSize = 12288;
inline constexpr uint8_t kParcelStart = 0x01;

// The parcel of `data` under `number`: n + 17 bytes.
std::string ConvertPacketToParcel(std::string_view data, uint32_t number);
// A value packet (n = 4) under `number`.
std::string ValueParcel(uint32_t value, uint32_t number);
// The receipt of parcel `number`.
std::string MakeReceipt(uint32_t number);

// The receive buffer of one connection: bytes received and not yet consumed,
// never more than kReceiveBufferSize. Parcels are found by scanning for the
// start byte; a damaged candidate is skipped by scanning on.
class ParcelBuffer {
 public:
  struct Parcel {
    uint32_t number = 0;
    std::string data;
  };
  // False, with nothing stored, when the bytes do not fit behind what is
  // buffered: the connection then ends as failed.
  bool Append(std::string_view bytes);
  // The numbers the peer's next parcel can carry: 0 before any parcel was
  // delivered; afterwards the one after the last delivered, or the last
  // one again (a resend whose receipt was lost). The peer numbers its
  // parcels by its count of receipts, so no other number is the peer's.
  struct Next {
    std::optional<uint32_t> lastDelivered;
    bool Fits(uint32_t number) const {
      return lastDelivered ? number == *lastDelivered || number == *lastDelivered + 1 : number == 0;
    }
  };
  // The first intact parcel whose data length is at most `maxData` (and,
  // with `next`, whose number fits it); it and everything before it leave
  // the buffer. Without one, the bytes before the first candidate that may
  // still complete leave the buffer (they can begin no parcel) and the
  // rest stays. A file's bytes can hold what looks like a whole parcel (a
  // start byte and sixteen zeros is an empty parcel 0): when the parcel
  // around them is damaged, the scan meets them, and only the number tells
  // them apart.
  std::optional<Parcel> Take(size_t maxData, std::optional<Next> next = std::nullopt);
  size_t Size() const { return fill_; }
  size_t Room() const { return kReceiveBufferSize - fill_; }

 private:
  void Drop(size_t count);
  uint8_t bytes_[kReceiveBufferSize] = {};
  size_t fill_ = 0;
};

// Receipts found in bytes read from the socket. A receipt cut at the end of
// a read is kept for the next read (at most 8 bytes); everything else that is
// no receipt is discarded.
class ReceiptScanner {
 public:
  // The numbers of the valid receipts in `pending + bytes`, in order.
  std::vector<uint32_t> Scan(std::string_view bytes);

 private:
  std::string pending_;
};

// How long a wait lasts: `waitSliceMs` per time-out, and a wait returns
// "time-out" after `timeoutsPerWait` of them (so 6 × 3000 ms by default).
// A send makes `attempts` attempts.
struct TransferTimings {
  uint32_t waitSliceMs = 3000;
  unsigned timeoutsPerWait = 6;
  unsigned attempts = 5;
};

// Results of AnswerWait.
enum TrnWait : int {
  TrnWaitFailed = 0,  // failure or termination requested
  TrnWaitTimeout = 1,
  TrnWaitAbandoned = 2,
  TrnWaitAccept = 3,
  TrnWaitClose = 4,
  TrnWaitConnect = 5,
  TrnWaitOutOfBand = 6,
  TrnWaitRead = 7
};

class CTrnTransfer {
 public:
  using tcp = boost::asio::ip::tcp;
  // Takes the connected socket (its io_context must outlive the transfer).
  explicit CTrnTransfer(tcp::socket socket, TransferTimings timings = {});
  virtual ~CTrnTransfer();
  CTrnTransfer(const CTrnTransfer&) = delete;
  CTrnTransfer& operator=(const CTrnTransfer&) = delete;

  // The thread: Start runs Run on a thread of its own; Terminate asks it to
  // stop at its next wait or send; Join waits for its end.
  void Start();
  void Terminate() { terminate_ = true; }
  bool TerminationRequested() const { return terminate_.load(); }
  void Join();
  bool Ended() const { return ended_.load(); }
  int Result() const { return result_.load(); }

  // 1 when the receipt of the parcel arrived (the parcel counter grows), 0
  // after a failed write, a close, termination or the last attempt.
  int SendData(const std::string& parcel, uint32_t number);
  int SendPacket(std::string_view bytes);
  int SendPacket(uint32_t value);
  // One file: TrnMarkFileStart, the kind, then ⌊size / 4096⌋ + 1 chunks, each
  // followed by TrnMarkNextChunk, or TrnMarkLastChunk after the chunk that
  // carried at most 4096 remaining bytes. 1 once the last marker was
  // acknowledged.
  int SendFile(int32_t kind, std::string_view bytes);

  // 1 and the data of one intact parcel of at most `maxData` bytes; 0 when no
  // complete parcel is buffered yet or the read failed (Failed() then says
  // so). Only the peer's next number or the last one's counts as a parcel
  // (ParcelBuffer::Next); a parcel with the number of the last one
  // delivered is acknowledged again and not delivered.
  int ReadPacket(std::string& data, size_t maxData = kMaxDataParcel);
  // The value of a packet of exactly 4 bytes; −1 for another length or when
  // no packet could be read.
  int64_t ReadPacketValue();
  int SendReceipt(uint32_t number);
  // Whether a receipt of `number` is among those the socket holds: true, or
  // false for a receipt of a later number; nullopt when no valid receipt,
  // or only receipts of earlier parcels, were found ("none", apart from any
  // number).
  std::optional<bool> ReadReceipt(uint32_t number);
  // Waits for the connection: TrnWaitRead when bytes wait (or a complete
  // parcel is buffered), TrnWaitClose when the peer closed, TrnWaitTimeout
  // after timeoutsPerWait slices, TrnWaitFailed on termination or an error.
  int AnswerWait();
  // Reads whatever the socket holds and discards it.
  void Shake();
  // Ends the connection (the peer sees it closed).
  void Close();

  bool Failed() const { return failed_; }
  uint32_t ParcelCounter() const { return counter_; }
  // The peer's address as dotted text, the prefix of every trace line.
  const std::string& PeerText() const { return peerText_; }
  // The peer's IPv4 address in host order (0 when unknown).
  uint32_t PeerAddress() const { return peerAddress_; }

 protected:
  virtual int Run() = 0;

 private:
  // Bytes the socket holds now; nullopt after an error.
  std::optional<size_t> Available();
  enum class ReadOutcome { Data, Nothing, Closed, Error };
  // Reads what the socket holds now into `out`, without waiting.
  ReadOutcome ReadAvailable(std::string& out);
  // One poll of at most `ms` for readability; -1 error, 0 nothing, 1 readable.
  int PollReadable(uint32_t ms);
  // Waits for the socket alone until `deadline`: TrnWaitRead, TrnWaitClose,
  // TrnWaitTimeout or TrnWaitFailed.
  int WaitSocketUntil(std::chrono::steady_clock::time_point deadline);
  std::chrono::steady_clock::time_point WaitDeadline() const;

  tcp::socket socket_;
  TransferTimings timings_;
  std::string peerText_;
  uint32_t peerAddress_ = 0;
  uint32_t counter_ = 0;
  std::optional<uint32_t> lastDelivered_;
  ParcelBuffer buffer_;
  ReceiptScanner receipts_;
  bool failed_ = false;
  bool peerClosed_ = false;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> result_{0};
  std::thread thread_;
};

// The transfers of one owner (the listener, the pupil's connect step): the
// ended ones are reaped when another is added, so the list holds only those
// that run.
class TrnTransferList {
 public:
  ~TrnTransferList();
  void Add(std::unique_ptr<CTrnTransfer> transfer);
  // Joins and forgets the transfers that have ended; their count.
  size_t Reap();
  // Asks every transfer to terminate.
  void TerminateAll();
  // Terminates, then joins every transfer.
  void JoinAll();
  size_t Size() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<CTrnTransfer>> transfers_;
};

// The trace of the start-up transfer ("NxOutputEx.dbg" in the game folder),
// on while the registry value "NetLogging" of "SOFTWARE\Ambrin\VEL\Debug" is
// set; read once. Lines go nowhere while it is off.
void TrnTrace(const std::string& line);
