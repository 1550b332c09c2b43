// The TS/TK link's socket thread and its client connections.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "ExtIo/ExtIoLink.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IpAddress.h"
#include "platform/tick.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"

namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::mutex& ExtLinkAddressLock() {
  static std::mutex lock;
  return lock;
}

// ---- A client ----

ExtFlowSocket::ExtFlowSocket(int fd, ExtIoTicks ticks) : fd_(fd), ticks_(std::move(ticks)) {}

ExtFlowSocket::~ExtFlowSocket() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }
}

bool ExtFlowSocket::OnRead() {
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got > 0) {
      Receive(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void ExtFlowSocket::Receive(const uint8_t* data, size_t size) {
  input_.insert(input_.end(), data, data + size);
  // The longest message that may wait for its bytes (a TS/TK frame of 65558
  // bytes, a Yug message of 32 779): more unparsed bytes than the bound can
  // only be noise.
  if (input_.size() > kExtIoMaxInput) input_.erase(input_.begin(), input_.end() - kExtIoMaxInput);
  if (ParseInput()) {
    sendCount_ = 1;
    deadline_ = UartDeadline(ticks_(), kExtIoResendMs);
  }
}

bool ExtIo_FlowSocket::ParseInput() {
  bool confirmed = false;
  while (!input_.empty()) {
    const size_t skip = ExtIoScanFrame(input_.data(), input_.size());
    if (skip > 0) {
      input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(skip));
      continue;
    }
    if (input_.size() < 2) break;
    qz::ByteReader r(input_.data(), input_.size());
    r.Skip(2);
    if (input_[1] == 'K') {
      if (input_.size() < kTkSize) break;
      const uint32_t number = r.U32();
      if (r.U32() == 0 && MatchReceipt(number)) {
        confirmed = true;
        PushFirstPending();
      }
      input_.erase(input_.begin(), input_.begin() + kTkSize);
      continue;
    }
    if (input_.size() < kTsHeaderSize) break;
    const uint32_t number = r.U32();
    r.Skip(13);
    const size_t n = r.U16();
    // The frame's bytes are only counted here, never allocated before they
    // came: the input buffer holds what arrived.
    if (input_.size() < n + 23) break;
    const std::vector<uint8_t> tk = ExtIoReceipt(number);
    output_.insert(output_.end(), tk.begin(), tk.end());
    ++inbound_;
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n + 23));
  }
  return confirmed;
}

uint32_t ExtIo_FlowSocket::ReceiptNumberOf(const std::vector<uint8_t>& frame) const { return Le32(&frame[2]); }

bool ExtFlowSocket::MatchReceipt(uint32_t number) {
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (ReceiptNumberOf(pending_[i]) != number) continue;
    lastConfirmed_ = number;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i + 1));
    return true;
  }
  return false;
}

void ExtFlowSocket::PushFirstPending() {
  if (!pending_.empty()) output_.insert(output_.end(), pending_.front().begin(), pending_.front().end());
}

void ExtFlowSocket::OnTimer() {
  deadline_ = kNoDeadline;
  const uint32_t now = ticks_();
  if (sendCount_ == 0) {
    sendCount_ = 1;
    if (pending_.empty()) return;
    PushFirstPending();
  } else if (sendCount_ < kExtIoSends) {
    ++sendCount_;
    PushFirstPending();
  } else {
    sendCount_ = 0;
    if (!pending_.empty()) {
      pending_.pop_front();
      ++lost_;
    }
    deadline_ = now | 1u;
    return;
  }
  deadline_ = UartDeadline(now, kExtIoResendMs);
}

void ExtFlowSocket::OnWrite() {
  while (!output_.empty()) {
    const ssize_t sent = ::send(fd_, output_.data(), output_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      output_.erase(output_.begin(), output_.begin() + sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    return;  // would block or failed: the bytes stay
  }
}

void ExtFlowSocket::AddPending(const std::vector<uint8_t>& message) {
  if (pending_.empty()) {
    // A frame onto an empty queue goes at once and gets its own sends: the
    // resend count may still be running on from the frame before it (its
    // receipt came, the timer went on counting), and a frame taken into
    // that count's last step was dropped before it was ever sent.
    pending_.push_back(message);
    sendCount_ = 0;
    deadline_ = ticks_() | 1u;
    return;
  }
  if (pending_.size() >= kExtIoMaxPending) {
    // A client that confirms nothing holds at most the bound: its oldest
    // message goes, counted lost, and the next one starts its own sends.
    pending_.pop_front();
    ++lost_;
    if (sendCount_ != 0) {
      sendCount_ = 0;
      deadline_ = ticks_() | 1u;
    }
  }
  pending_.push_back(message);
  if (deadline_ == kNoDeadline) deadline_ = ticks_() | 1u;
}

// ---- The thread ----

ExtIo_Thread::ExtIo_Thread(std::string ownAddress, ExtIoTicks ticks)
    : UartClue("==>ExtIo_Thread::Run"), ownAddress_(std::move(ownAddress)), ticks_(std::move(ticks)) {
  if (ownAddress_.size() > 99) ownAddress_.resize(99);
}

ExtIo_Thread::~ExtIo_Thread() {
  RequestStop();
  Join();
  sockets_.clear();
  if (listen_ >= 0) ::close(listen_);
  if (wake_ >= 0) ::close(wake_);
}

bool ExtIo_Thread::Open() {
  IpAddress address;
  {
    std::lock_guard<std::mutex> guard(ExtLinkAddressLock());
    address.Parse(ownAddress_);
  }
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  if (wake_ < 0 || listen_ < 0 || ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listen_, address.SocketAddress(), sizeof(sockaddr_in)) != 0 || ::listen(listen_, 5) != 0) {
    LogError("Передача ТС: не удалось открыть адрес \"%s\" (код %d): связь не работает", ownAddress_.c_str(), errno);
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
    return false;
  }
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &size);
  port_ = ntohs(bound.sin_port);
  return true;
}

void ExtIo_Thread::Wake() {
  if (wake_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void ExtIo_Thread::RequestStop() {
  UartClue::RequestStop();
  Wake();
}

void ExtIo_Thread::Post(const std::vector<uint8_t>& frame) {
  if (listen_ < 0) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    posted_.push_back(frame);
  }
  Wake();
}

void ExtIo_Thread::Distribute() {
  std::deque<std::vector<uint8_t>> frames;
  {
    std::lock_guard<std::mutex> guard(lock_);
    frames.swap(posted_);
  }
  for (auto& client : sockets_)
    for (const auto& frame : frames) client->AddPending(frame);
}

void ExtIo_Thread::Accept() {
  for (;;) {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (sockets_.size() >= kExtIoMaxClients) {
      ::close(fd);
      if (refused_++ == 0)
        LogError("Передача ТС: клиентов уже %d, новые подключения отклоняются", static_cast<int>(kExtIoMaxClients));
      continue;
    }
    sockets_.push_back(std::make_unique<ExtIo_FlowSocket>(fd, ticks_));
  }
}

void ExtIo_Thread::UpdateStatus() {
  uint32_t lost = 0;
  for (const auto& client : sockets_) lost += client->Lost();
  lostTotal_ = lost;
  firstConfirmed_ = sockets_.empty() ? 0 : sockets_.front()->LastConfirmed();
  clients_ = sockets_.size();
}

int ExtIo_Thread::Run() {
  if (listen_ < 0) return 0;
  SetReady(true);
  std::vector<pollfd> fds;
  while (!StopRequested()) {
    uint32_t now = ticks_();
    int wait = 100;
    for (const auto& client : sockets_) {
      const uint32_t deadline = client->Deadline();
      if (deadline == kNoDeadline) continue;
      const int left = ExtIoDue(deadline, now) ? 0 : static_cast<int>(deadline - now);
      wait = std::min(wait, left);
    }
    fds.assign({{wake_, POLLIN, 0}, {listen_, POLLIN, 0}});
    for (const auto& client : sockets_)
      fds.push_back({client->Fd(), static_cast<short>(POLLIN | (client->WantsWrite() ? POLLOUT : 0)), 0});
    if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
    }
    // What was posted before the clients' receipts came is pending before
    // they are matched, so that a receipt sends the next frame at once.
    Distribute();
    for (size_t i = sockets_.size(); i-- > 0;) {
      if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (!sockets_[i]->OnRead()) sockets_.erase(sockets_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A client accepted after the distribution gets only what is posted
    // after it.
    if (fds[1].revents & POLLIN) Accept();
    now = ticks_();
    for (auto& client : sockets_)
      if (ExtIoDue(client->Deadline(), now)) client->OnTimer();
    for (auto& client : sockets_) client->OnWrite();
    UpdateStatus();
    ++passes_;
  }
  sockets_.clear();
  UpdateStatus();
  return 1;
}
