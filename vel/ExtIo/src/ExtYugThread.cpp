// The Yug link's socket thread and its client connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "ExtIo/ExtYugLink.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IpAddress.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

// Reads low byte first; the caller must have two bytes available.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The pause before the thread listens again after its loop failed.
constexpr int kRestartPauseMs = 500;

}  // namespace

// Returns 0 while the length cannot be told yet, or when the size field is negative. A 'D' message
// is its size field plus 12: 11 header bytes and the sum, so a size of 40 makes 52 bytes.
size_t ExtYugMessageLength(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  switch (data[1]) {
    case 'D': {
      if (size < kYugHeaderSize) return 0;
      qz::ByteReader r(data, size);
      r.Skip(9);
      const int16_t m = static_cast<int16_t>(r.U16());
      return m < 0 ? 0 : static_cast<size_t>(m) + 12;
    }
    case 'U': return kYugCommandSize;
    case 'd':
    case 'u': return kYugReceiptSize;
    default:
      LogError("неверный тип сообщения");
      return kYugCommandSize;
  }
}

// Finds where the next plausible frame starts, so the caller can drop the bytes before it. An
// incomplete frame is accepted at its 'P' and judged again when more has arrived; a complete one
// must have the right sum. For 01 02 'P' 'U' the result is 2.
size_t ExtYugScanFrame(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] != 'P') continue;
    const size_t left = size - i;
    switch (data[i + 1]) {
      case 'D': {
        // Too short to hold even an empty message, so it is left to grow.
        if (left < 12) return i;
        const int16_t m = static_cast<int16_t>(Le16(data + i + 9));
        // A negative length names no message: the 'P' is noise.
        if (m < 0) continue;
        const size_t length = static_cast<size_t>(m) + 12;
        if (left < length || ExtIoSum(data + i, length - 1) == data[i + length - 1]) return i;
        continue;
      }
      case 'U':
        if (left < kYugCommandSize || ExtIoSum(data + i, 11) == data[i + 11]) return i;
        continue;
      case 'd':
        if (left < kYugReceiptSize || ExtIoSum(data + i, 4) == data[i + 4]) return i;
        continue;
      default: continue;
    }
  }
  // Nothing found: all but the last byte may go, since that one could be the 'P' of a frame whose
  // type is still to come.
  return size == 0 ? 0 : size - 1;
}

std::vector<uint8_t> ExtYugReceipt(uint8_t type, uint16_t number) {
  // The receipt repeats the message's number, low byte first: type 'd' with number 0x0102 gives
  // 'P' 'd' 02 01 and the sum of these four.
  std::vector<uint8_t> r{'P', type, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
  r.push_back(ExtIoSum(r.data(), 4));
  return r;
}

// ---- A client ----

bool ExtYug_FlowSocket::ParseInput() {
  // Takes complete frames off the front of the input. Every pass of the loop either drops bytes or
  // leaves it to wait for more, so it comes to an end. The result tells whether at least one
  // receipt matched.
  bool confirmed = false;
  const auto drop = [&](size_t n) { input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n)); };
  // Four bytes cover the type and the number, which are read below without further checks.
  while (input_.size() >= 4) {
    const size_t skip = ExtYugScanFrame(input_.data(), input_.size());
    if (skip > 0) {
      // The scan runs again after the drop, so the code below sees a frame at the very start of
      // the input.
      drop(skip);
      continue;
    }
    const uint8_t type = input_[0] == 'P' ? input_[1] : 0;
    if (type == 'D' || type == 'U') {
      const size_t length = ExtYugMessageLength(input_.data(), input_.size());
      if (length == 0 || input_.size() < std::max<size_t>(length, 12)) break;  // wait for the rest
      // The receipt confirms arrival of the frame; it is queued before anyone looks at what the
      // message contains.
      const std::vector<uint8_t> receipt = ExtYugReceipt(type == 'D' ? 'd' : 'u', Le16(&input_[2]));
      output_.insert(output_.end(), receipt.begin(), receipt.end());
      inbound_.push_back({std::vector<uint8_t>(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(length)),
                          address_});
      drop(length);
      continue;
    }
    if (type == 'd') {
      if (input_.size() < kYugReceiptSize) break;
      // A receipt that matches nothing is dropped without effect, and the pending messages stay as
      // they are.
      if (MatchReceipt(Le16(&input_[2]))) {
        confirmed = true;
        PushFirstPending();
      }
      drop(kYugReceiptSize);
      continue;
    }
    drop(1);  // anything else, a 'u' among it, is noise here
  }
  return confirmed;
}

// The message must have at least four bytes; the number sits in bytes 2 and 3, where BuildData()
// put the counter.
uint32_t ExtYug_FlowSocket::ReceiptNumberOf(const std::vector<uint8_t>& message) const { return Le16(&message[2]); }

std::vector<ExtYugReceived> ExtYug_FlowSocket::TakeInbound() {
  std::vector<ExtYugReceived> out;
  // The swap hands over the messages and leaves the member empty for the next read.
  out.swap(inbound_);
  return out;
}

// ---- The thread ----

ExtYug_Thread::ExtYug_Thread(std::string ownAddress, ExtIoTicks ticks, std::atomic<uint8_t>* restart)
    : UartClue("==>ExtYug_Thread::Run"), ownAddress_(std::move(ownAddress)), ticks_(std::move(ticks)),
      restart_(restart) {
  if (ownAddress_.size() > 99) ownAddress_.resize(99);
}

ExtYug_Thread::~ExtYug_Thread() {
  // The thread must have ended before its sockets and descriptors are closed. The wake descriptor
  // has to outlast RequestStop(), which writes to it.
  RequestStop();
  Join();
  sockets_.clear();
  if (listen_ >= 0) ::close(listen_);
  if (wake_ >= 0) ::close(wake_);
}

// Runs in Open() for the first start and again in Run() after a failure. On failure listen_ is
// back at -1, which Run() takes as the sign to try again.
bool ExtYug_Thread::Listen() {
  IpAddress address;
  {
    // Parsing is done under a lock obtained from outside this class.
    std::lock_guard<std::mutex> guard(ExtLinkAddressLock());
    address.Parse(ownAddress_);
  }
  sockaddr_in bind{};
  std::memcpy(&bind, address.SocketAddress(), sizeof bind);
  // After a restart the link listens on the port it had, so that clients
  // find it again where the own address left the port to the system.
  if (port_ != 0) bind.sin_port = htons(port_);
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  // The chain stops at the first call that fails, so errno still belongs to it when it is logged,
  // before close() can change it.
  if (listen_ < 0 || ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listen_, reinterpret_cast<const sockaddr*>(&bind), sizeof bind) != 0 || ::listen(listen_, 5) != 0) {
    LogError("Связь Юг: не удалось открыть адрес \"%s\" (код %d): связь не работает", ownAddress_.c_str(), errno);
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
    return false;
  }
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &size);
  // Asks the system for the port really bound, which matters if the address gave port 0.
  port_ = ntohs(bound.sin_port);
  listening_ = true;
  return true;
}

bool ExtYug_Thread::Open() {
  // Created before listening, as Post() and RequestStop() use it to interrupt the thread's poll.
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) return false;
  return Listen();
}

void ExtYug_Thread::Wake() {
  if (wake_ < 0) return;
  const uint64_t one = 1;
  // The result may be ignored: a full counter is already readable, so poll wakes up all the same.
  // Several wakes before a read merge into one.
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void ExtYug_Thread::RequestStop() {
  // The stop flag is set before the wake, so the awakened thread finds it.
  UartClue::RequestStop();
  Wake();
}

// Queues a message for the clients connected when the thread next passes. While the link is not
// listening, messages are dropped, not saved up.
void ExtYug_Thread::Post(const std::vector<uint8_t>& message) {
  if (!listening_ || message.size() < 2 || message[0] != 'P' || (message[1] != 'D' && message[1] != 'U')) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    posted_.push_back(message);
  }
  Wake();
}

bool ExtYug_Thread::TakeReceived(uint8_t (&out)[kYugCommandSize], std::string* address) {
  // The queue is filled by the socket thread in Gather(), hence the lock. False means either an
  // empty queue or a short message just discarded; a longer message is cut to the command size.
  std::lock_guard<std::mutex> guard(lock_);
  if (inbound_.empty() || inbound_.front().bytes.size() < kYugCommandSize) {
    // A message shorter than a command cannot be one: it goes.
    if (!inbound_.empty()) inbound_.pop_front();
    return false;
  }
  std::memcpy(out, inbound_.front().bytes.data(), kYugCommandSize);
  if (address) *address = inbound_.front().address;
  inbound_.pop_front();
  return true;
}

void ExtYug_Thread::Distribute() {
  std::deque<std::vector<uint8_t>> messages;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping keeps the lock short: checking and handing out run on the local copy. If no client
    // is connected, these messages are lost.
    messages.swap(posted_);
  }
  // Post lets only 'D' and 'U' messages in: another type here is a fault
  // of the program, which no client or file can cause.
  for (const auto& m : messages)
    if (m.size() < 2 || (m[1] != 'D' && m[1] != 'U')) SystemFailureAt("cc", "ExtYug_MsgQueues", 113);
  for (auto& client : sockets_)
    for (const auto& m : messages) client->AddPending(m);
}

void ExtYug_Thread::Gather() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& client : sockets_)
    for (ExtYugReceived& m : client->TakeInbound()) {
      if (inbound_.size() >= kYugMaxInbound) {
        // The GUI thread takes one command per pass: a peer that floods the
        // link loses its oldest messages, not the workstation its memory.
        inbound_.pop_front();
        // Counts every loss but logs the first one alone.
        if (inboundDropped_++ == 0)
          LogError("Связь Юг: принятых сообщений больше %d, старые отброшены", static_cast<int>(kYugMaxInbound));
      }
      inbound_.push_back(std::move(m));
    }
}

void ExtYug_Thread::Accept() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listening socket does not block, so the loop takes all waiting connections and leaves
    // when none remains or accept fails.
    if (fd < 0) return;
    // A client over the limit is accepted and closed at once, so it does not stay in the listen
    // queue and keep the poll waking.
    if (sockets_.size() >= kExtIoMaxClients) {
      ::close(fd);
      LogError("Связь Юг: клиентов уже %d, подключение отклонено", static_cast<int>(kExtIoMaxClients));
      continue;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
    sockets_.push_back(std::make_unique<ExtYug_FlowSocket>(fd, ticks_, dotted));
    // The new client is to get every station within one period.
    if (restart_) *restart_ = 1;
  }
}

void ExtYug_Thread::UpdateStatus() {
  // Summed in a local first, so the member goes from one complete sum to the next. It covers the
  // clients connected now; one that leaves takes its count along.
  uint32_t lost = 0;
  for (const auto& client : sockets_) lost += client->Lost();
  lostTotal_ = lost;
  clients_ = sockets_.size();
}

// One round of the loop: wait, hand out posted messages, read, gather, accept, run timers, write.
// Exceptions go up to Run(), which restarts the link.
void ExtYug_Thread::Pass(std::vector<pollfd>& fds) {
  // A one-time switch that forces a failure, so the restart path in Run() can be exercised.
  if (failNext_.exchange(false)) throw std::runtime_error("test");
  uint32_t now = ticks_();
  // Waits at most 100 ms, or less if a client's deadline is nearer: 30 ms ahead gives 30, an
  // overdue one gives 0.
  int wait = 100;
  for (const auto& client : sockets_) {
    const uint32_t deadline = client->Deadline();
    if (deadline == kNoDeadline) continue;
    const int left = ExtIoDue(deadline, now) ? 0 : static_cast<int>(deadline - now);
    wait = std::min(wait, left);
  }
  // Entry 0 is the wake descriptor, entry 1 the listening socket, and client i sits at i + 2. The
  // client list must therefore not change until the read loop below.
  fds.assign({{wake_, POLLIN, 0}, {listen_, POLLIN, 0}});
  for (const auto& client : sockets_)
    fds.push_back({client->Fd(), static_cast<short>(POLLIN | (client->WantsWrite() ? POLLOUT : 0)), 0});
  if (::poll(fds.data(), fds.size(), wait) < 0) {
    if (errno != EINTR) DebugTrace().PrintFmt("GetLastError = %d", errno);
    return;
  }
  if (fds[0].revents & POLLIN) {
    uint64_t count = 0;
    // Reading resets the counter; otherwise the next poll would return at once, again and again.
    [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
  }
  Distribute();
  // Goes backwards, so that erasing a client does not shift those still to be visited away from
  // their poll entries.
  for (size_t i = sockets_.size(); i-- > 0;) {
    if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (!sockets_[i]->OnRead()) sockets_.erase(sockets_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  Gather();
  // Comes after the read loop, because a new client has no poll entry in this pass.
  if (fds[1].revents & POLLIN) Accept();
  // Read again, since the poll may have used up much of the time to the next deadline.
  now = ticks_();
  for (auto& client : sockets_)
    if (ExtIoDue(client->Deadline(), now)) client->OnTimer();
  // Called for all clients without looking at POLLOUT, so receipts and messages queued in this
  // pass need not wait for the next.
  for (auto& client : sockets_) client->OnWrite();
  UpdateStatus();
}

// Returns 0 if the link was never opened and 1 after a requested stop.
int ExtYug_Thread::Run() {
  if (listen_ < 0) return 0;
  SetReady(true);
  std::vector<pollfd> fds;
  while (!StopRequested()) {
    try {
      if (listen_ < 0 && !Listen()) {
        // The pause waits on the wake descriptor, so a stop request cuts it short.
        pollfd w{wake_, POLLIN, 0};
        ::poll(&w, 1, kRestartPauseMs);
        continue;
      }
      Pass(fds);
    } catch (const std::exception&) {
      DebugTrace().PrintFmt("Вылет в %s %d", "ExtYug_Thread", 234);
      DebugTrace().Flush();
      // The loop starts over: the old sockets are closed, and after a
      // pause the link listens again.
      sockets_.clear();
      // From here until Listen() succeeds again, Post() turns messages away.
      listening_ = false;
      if (listen_ >= 0) ::close(listen_);
      listen_ = -1;
      UpdateStatus();
      ++restarts_;
      pollfd w{wake_, POLLIN, 0};
      ::poll(&w, 1, kRestartPauseMs);
    }
    ++passes_;
  }
  // Clients are closed on this thread as it ends; the listening socket and the wake descriptor are
  // left to the destructor.
  sockets_.clear();
  UpdateStatus();
  return 1;
}
