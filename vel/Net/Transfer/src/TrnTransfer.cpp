/*
 * Carries numbered parcels over a TCP connection, with a receipt for each, and runs a transfer on
 * its own thread. To send, bytes are framed by ConvertPacketToParcel, and SendData repeats the
 * parcel until a receipt with its number arrives or the attempts run out. To receive, AnswerWait
 * waits, then ReadPacket collects bytes in buffer_, takes a parcel out, acknowledges it and hands
 * it over once. The sender's counter_ and the receiver's lastDelivered_ have to keep step.
 * TrnTransferList owns running transfers and joins their threads before freeing them.
 */
#include "Net/Transfer/TrnTransfer.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/registry.h"
#include "qzlib/ByteImage.h"
#include "qzlib/trace.h"

namespace {

uint32_t ByteSum(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

uint32_t ByteSum(std::string_view bytes) {
  return ByteSum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string DottedAddress(uint32_t hostOrder) {
  return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 0xFF) + "." +
         std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

}  // namespace

// Layout: kParcelStart, number, data length, sum over those eight bytes, data, sum over the data;
// 17 bytes around the data. The head has a sum of its own so that Take can judge the length before
// the data has arrived.
std::string ConvertPacketToParcel(std::string_view data, uint32_t number) {
  qz::ByteWriter head;
  head.U32(number);
  head.U32(static_cast<uint32_t>(data.size()));
  qz::ByteWriter w;
  w.U8(kParcelStart);
  w.Bytes(head.Out());
  w.U32(ByteSum(head.Out()));
  w.Bytes(data);
  w.U32(ByteSum(data));
  return w.Take();
}

std::string ValueParcel(uint32_t value, uint32_t number) {
  qz::ByteWriter v;
  v.U32(value);
  return ConvertPacketToParcel(v.Out(), number);
}

// Layout: kParcelStart, number, sum of the number's four bytes, nine bytes in all. Parcel 5 has
// the sum 5, parcel 256 the sum 1.
std::string MakeReceipt(uint32_t number) {
  qz::ByteWriter n;
  n.U32(number);
  qz::ByteWriter w;
  w.U8(kParcelStart);
  w.Bytes(n.Out());
  w.U32(ByteSum(n.Out()));
  return w.Take();
}

// ---- ParcelBuffer ----

bool ParcelBuffer::Append(std::string_view bytes) {
  // All or nothing: bytes that do not fit leave the buffer as it was, and ReadPacket then closes
  // the connection.
  if (bytes.size() > Room()) return false;
  qz::CopyView(bytes_ + fill_, bytes);
  fill_ += bytes.size();
  return true;
}

void ParcelBuffer::Drop(size_t count) {
  count = std::min(count, fill_);
  std::memmove(bytes_, bytes_ + count, fill_ - count);
  fill_ -= count;
}

// Finds the first parcel whose head sum, length, number and data sum all pass, and removes it with
// everything before it. Data may contain the marker byte, so a rejected candidate costs one byte
// and the search goes on behind it. Without a complete parcel, the bytes that can no longer begin
// one are dropped.
std::optional<ParcelBuffer::Parcel> ParcelBuffer::Take(size_t maxData, std::optional<Next> next) {
  // The first candidate that may still complete when more bytes come; the
  // bytes before it were rejected for good.
  std::optional<size_t> pending;
  for (size_t p = 0; p < fill_; ++p) {
    if (bytes_[p] != kParcelStart) continue;
    qz::ByteReader r(bytes_ + p, fill_ - p);
    r.U8();
    const uint32_t number = r.U32(), n = r.U32(), headSum = r.U32();
    if (!r.ok()) {
      pending = p;
      break;
    }
    // Judging the head first keeps a stray marker with a wild length from holding the scan at
    // pending.
    if (headSum != ByteSum(bytes_ + p + 1, 8) || n > maxData || (next && !next->Fits(number))) continue;
    std::string_view data = r.View(n);
    const uint32_t dataSum = r.U32();
    // A complete parcel further on has to wait too, as these bytes may be the start of an earlier
    // one.
    if (!r.ok()) {
      pending = p;
      break;
    }
    if (dataSum != ByteSum(data)) continue;
    Parcel parcel{number, std::string(data)};
    Drop(p + kParcelOverhead + n);
    return parcel;
  }
  Drop(pending.value_or(fill_));
  return std::nullopt;
}

// ---- ReceiptScanner ----

std::vector<uint32_t> ReceiptScanner::Scan(std::string_view bytes) {
  // Bytes are kept between calls, since TCP may split a receipt: four bytes now and five later
  // still make one.
  pending_.append(bytes);
  std::vector<uint32_t> found;
  size_t p = 0, keepFrom = pending_.size();
  for (; p < pending_.size(); ++p) {
    if (static_cast<uint8_t>(pending_[p]) != kParcelStart) continue;
    if (pending_.size() - p < kReceiptSize) {
      keepFrom = p;
      break;
    }
    qz::ByteReader r(pending_.data() + p, kReceiptSize);
    r.U8();
    std::string_view numberBytes = r.View(4);
    const uint32_t sum = r.U32();
    if (sum != ByteSum(numberBytes)) continue;
    qz::ByteReader n(numberBytes);
    found.push_back(n.U32());
    // Together with the loop's ++p this jumps the whole receipt, so a marker byte inside the
    // number is not taken for a new start.
    p += kReceiptSize - 1;
  }
  pending_.erase(0, keepFrom);
  return found;
}

// ---- CTrnTransfer ----

CTrnTransfer::CTrnTransfer(tcp::socket socket, TransferTimings timings)
    : socket_(std::move(socket)), timings_(timings) {
  boost::system::error_code ec;
  const tcp::endpoint peer = socket_.remote_endpoint(ec);
  if (!ec && peer.address().is_v4()) peerAddress_ = peer.address().to_v4().to_uint();
  peerText_ = DottedAddress(peerAddress_);
}

CTrnTransfer::~CTrnTransfer() {
  // A derived object is gone by now: its owner joins the thread first.
  if (thread_.joinable()) {
    terminate_ = true;
    thread_.join();
  }
}

void CTrnTransfer::Start() {
  thread_ = std::thread([this] {
    // Run is virtual, so the derived object has to be fully built before Start and stay alive
    // until the join.
    result_ = Run();
    ended_ = true;
  });
}

void CTrnTransfer::Join() {
  if (thread_.joinable()) thread_.join();
}

void CTrnTransfer::Close() {
  boost::system::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_both, ec);
  socket_.close(ec);
}

std::optional<size_t> CTrnTransfer::Available() {
  int count = 0;
  if (::ioctl(socket_.native_handle(), FIONREAD, &count) != 0 || count < 0) return std::nullopt;
  return static_cast<size_t>(count);
}

int CTrnTransfer::PollReadable(uint32_t ms) {
  pollfd fd{socket_.native_handle(), POLLIN, 0};
  const int got = ::poll(&fd, 1, static_cast<int>(ms));
  if (got < 0) return errno == EINTR ? 0 : -1;
  if (got == 0) return 0;
  // Hang-up and error count as readable, so that the caller goes on to find out which it is.
  return (fd.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
}

// Does not wait for bytes: a poll of zero length and the count of waiting bytes come before the
// read. The content of out is meaningful for Data alone.
CTrnTransfer::ReadOutcome CTrnTransfer::ReadAvailable(std::string& out) {
  out.clear();
  const int readable = PollReadable(0);
  if (readable < 0) return ReadOutcome::Error;
  if (readable == 0) return ReadOutcome::Nothing;
  const std::optional<size_t> waiting = Available();
  if (!waiting) return ReadOutcome::Error;
  if (*waiting == 0) {
    // Readable with nothing waiting: the peer closed (or an error waits).
    peerClosed_ = true;
    return ReadOutcome::Closed;
  }
  out.resize(*waiting);
  boost::system::error_code ec;
  const size_t got = socket_.read_some(boost::asio::buffer(out), ec);
  if (ec) return ReadOutcome::Error;
  out.resize(got);
  return ReadOutcome::Data;
}

std::chrono::steady_clock::time_point CTrnTransfer::WaitDeadline() const {
  return std::chrono::steady_clock::now() +
         std::chrono::milliseconds(uint64_t{timings_.waitSliceMs} * timings_.timeoutsPerWait);
}

int CTrnTransfer::WaitSocketUntil(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  for (;;) {
    // Termination is looked at at least every 100 ms.
    if (terminate_) return TrnWaitFailed;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return TrnWaitTimeout;
    const int readable = PollReadable(static_cast<uint32_t>(std::min<int64_t>(left, 100)));
    if (readable < 0) return TrnWaitFailed;
    if (readable == 0) continue;
    const std::optional<size_t> waiting = Available();
    if (!waiting) return TrnWaitFailed;
    if (*waiting == 0) {
      peerClosed_ = true;
      return TrnWaitClose;
    }
    return TrnWaitRead;
  }
}

int CTrnTransfer::AnswerWait() {
  if (buffer_.Size() >= kParcelOverhead) {
    // A parcel that arrived together with the one delivered last waits in
    // the buffer: the socket would not wake us for it.
    ParcelBuffer copy = buffer_;
    // Take removes what it finds, so the look is made on a copy and ReadPacket can still take the
    // parcel.
    if (copy.Take(kMaxDataParcel, ParcelBuffer::Next{lastDelivered_})) return TrnWaitRead;
  }
  return WaitSocketUntil(WaitDeadline());
}

// Returns 1 once the receipt of number is in and moves counter_ on; a 0 leaves counter_ as it was.
// failed_ is set for a failed write or read, not for running out of attempts. Bytes read during
// the wait go to receipts_ and not to buffer_, so a parcel arriving then is not delivered by this
// read.
int CTrnTransfer::SendData(const std::string& parcel, uint32_t number) {
  for (unsigned attempt = 0; attempt < timings_.attempts && !terminate_; ++attempt) {
    boost::system::error_code ec;
    boost::asio::write(socket_, boost::asio::buffer(parcel), ec);
    if (ec) {
      TrnTrace(peerText_ + " - CTrnTransfer::SendData: Write - FAILED: " + ec.message());
      failed_ = true;
      return 0;
    }
    // One attempt waits its whole time for the receipt: a receipt cut
    // between reads, or bytes that hold none, do not end it; a receipt of
    // another number sends the parcel again.
    const auto deadline = WaitDeadline();
    bool resend = false;
    while (!resend) {
      const int wait = WaitSocketUntil(deadline);
      if (wait == TrnWaitTimeout) break;
      if (wait != TrnWaitRead) {
        if (wait == TrnWaitClose) TrnTrace(peerText_ + " - соединение потеряно");
        return 0;
      }
      const std::optional<bool> got = ReadReceipt(number);
      if (peerClosed_ || failed_) return 0;
      if (!got) continue;
      if (*got) {
        ++counter_;
        return 1;
      }
      resend = true;
    }
  }
  TrnTrace(peerText_ + " - CTrnTransfer::SendData: no receipt of parcel " + std::to_string(number));
  return 0;
}

int CTrnTransfer::SendPacket(std::string_view bytes) {
  return SendData(ConvertPacketToParcel(bytes, counter_), counter_);
}

int CTrnTransfer::SendPacket(uint32_t value) { return SendData(ValueParcel(value, counter_), counter_); }

// Sends the start mark, the kind, then pairs of a chunk and a marker. The division plus one gives
// an empty file one empty chunk, and a file of exactly two chunks three rounds: their markers are
// next, last, last, with an empty parcel before the final one. A receiver has to cope with that
// second last marker.
int CTrnTransfer::SendFile(int32_t kind, std::string_view bytes) {
  if (!SendPacket(TrnMarkFileStart) || !SendPacket(static_cast<uint32_t>(kind))) return 0;
  const size_t chunks = bytes.size() / kChunkSize + 1;
  for (size_t i = 0; i < chunks; ++i) {
    if (terminate_) return 0;
    const size_t from = i * kChunkSize, remaining = bytes.size() - from;
    if (!SendPacket(bytes.substr(from, std::min(remaining, kChunkSize)))) return 0;
    if (!SendPacket(remaining > kChunkSize ? TrnMarkNextChunk : TrnMarkLastChunk)) return 0;
  }
  return 1;
}

// Returns 1 with the data of one new parcel, and 0 both when none is complete and on failure;
// failed_ tells the two apart. A 0 leaves data untouched.
int CTrnTransfer::ReadPacket(std::string& data, size_t maxData) {
  std::string read;
  switch (ReadAvailable(read)) {
    case ReadOutcome::Data:
      if (!buffer_.Append(read)) {
        TrnTrace(peerText_ + " - CTrnTransfer::ReadData: receive buffer full");
        failed_ = true;
        Close();
        return 0;
      }
      break;
    case ReadOutcome::Error:
      failed_ = true;
      return 0;
    case ReadOutcome::Nothing:
    case ReadOutcome::Closed:
      break;  // what is buffered may still hold a parcel
  }
  for (;;) {
    std::optional<ParcelBuffer::Parcel> parcel = buffer_.Take(maxData, ParcelBuffer::Next{lastDelivered_});
    if (!parcel) return 0;
    // The receipt goes out before the check for a resend, because a resend can mean that the
    // earlier receipt was lost.
    if (SendReceipt(parcel->number) <= 0) {
      failed_ = true;
      return 0;
    }
    if (lastDelivered_ == parcel->number) continue;  // a resend: acknowledged again only
    lastDelivered_ = parcel->number;
    data = std::move(parcel->data);
    return 1;
  }
}

// The wider type keeps -1 apart from all 32-bit values: 0xFFFFFFFF comes back as 4294967295. A
// parcel of another size also gives -1, though by then it has been acknowledged and removed.
int64_t CTrnTransfer::ReadPacketValue() {
  std::string data;
  if (!ReadPacket(data) || data.size() != 4) return -1;
  qz::ByteReader r(data);
  return r.U32();
}

int CTrnTransfer::SendReceipt(uint32_t number) {
  boost::system::error_code ec;
  const std::string receipt = MakeReceipt(number);
  const size_t written = boost::asio::write(socket_, boost::asio::buffer(receipt), ec);
  if (ec) {
    TrnTrace(peerText_ + " - CTrnTransfer::SendReceipt: " + ec.message());
    return -1;
  }
  return static_cast<int>(written);
}

// True means that the receipt of number has come, false that the parcel should go out again,
// nullopt that the wait goes on. For number 7, receipts 6 and 7 together give true, 8 alone gives
// false and 6 alone gives nullopt.
std::optional<bool> CTrnTransfer::ReadReceipt(uint32_t number) {
  std::string read;
  const ReadOutcome outcome = ReadAvailable(read);
  if (outcome == ReadOutcome::Error) failed_ = true;
  if (outcome != ReadOutcome::Data) return std::nullopt;
  const std::vector<uint32_t> numbers = receipts_.Scan(read);
  if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) return true;
  // A receipt of an earlier parcel is a late copy (its parcel came twice):
  // sending this parcel again for it would double every later parcel too.
  for (uint32_t n : numbers)
    if (n > number) return false;
  return std::nullopt;
}

void CTrnTransfer::Shake() {
  std::string read;
  (void)ReadAvailable(read);
}

// ---- TrnTransferList ----

TrnTransferList::~TrnTransferList() { JoinAll(); }

void TrnTransferList::Add(std::unique_ptr<CTrnTransfer> transfer) {
  Reap();
  std::lock_guard<std::mutex> guard(lock_);
  transfers_.push_back(std::move(transfer));
}

size_t TrnTransferList::Reap() {
  std::vector<std::unique_ptr<CTrnTransfer>> ended;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Ended transfers are moved out under the lock; joining and freeing them happens after it is
    // released, so other callers do not wait for that.
    auto keep = std::stable_partition(transfers_.begin(), transfers_.end(),
                                      [](const std::unique_ptr<CTrnTransfer>& t) { return !t->Ended(); });
    for (auto it = keep; it != transfers_.end(); ++it) ended.push_back(std::move(*it));
    transfers_.erase(keep, transfers_.end());
  }
  for (auto& t : ended) t->Join();
  return ended.size();
}

void TrnTransferList::TerminateAll() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& t : transfers_) t->Terminate();
}

void TrnTransferList::JoinAll() {
  std::vector<std::unique_ptr<CTrnTransfer>> all;
  {
    std::lock_guard<std::mutex> guard(lock_);
    all.swap(transfers_);
  }
  // All are told to stop before the first join, so they wind down together and not one after
  // another. The swap above lets this happen without holding the lock.
  for (auto& t : all) t->Terminate();
  for (auto& t : all) t->Join();
}

size_t TrnTransferList::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return transfers_.size();
}

// ---- trace ----

namespace {

bool NetLoggingOn() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\Debug", key) != plat::RegOk) return false;
  uint32_t value = 0;
  return key.GetDword("NetLogging", value) == plat::RegOk && value != 0;
}

D_Xprintf* TransferTraceSink() {
  // The setting is read once, at the first trace, and a null sink is remembered as well; a later
  // change to the registry has no effect until the process restarts.
  static D_Xprintf* sink = []() -> D_Xprintf* {
    if (!NetLoggingOn()) return nullptr;
    std::error_code ec;
    const std::string path = (std::filesystem::current_path(ec) / "game" / "NxOutputEx.dbg").string();
    auto* s = new D_Xprintf(path.c_str(), 1048576);  // kept to the process's end, flushed line by line
    s->SetImmediate(true);
    return s;
  }();
  return sink;
}

}  // namespace

void TrnTrace(const std::string& line) {
  if (D_Xprintf* sink = TransferTraceSink()) sink->Print(line);
}
