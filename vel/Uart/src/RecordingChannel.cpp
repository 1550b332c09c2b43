// The recording channel of the training runs: one local stream socket to a
// recording process, connected on first use.
#include "Uart/RecordingChannel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "Uart/LinkControl.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "platform/socket_io.h"

namespace {

constexpr size_t kMinFrame = 4;
constexpr size_t kMaxFrame = 64;

// The process's one connection, as the process has one set of channels.
class RecordingLink {
 public:
  static RecordingLink& Instance() {
    static RecordingLink link;
    return link;
  }

  bool Send(const std::string& frame) {
    if (!Connect()) return false;
    if (!plat::SendAll(fd_, frame)) {
      Close("передача не удалась");
      return false;
    }
    return true;
  }

  bool Receive(ReceivedCodeWord& out) {
    if (!Connect()) return false;
    char buffer[256];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        pending_.append(buffer, size_t(n));
        if (pending_.size() > 4096) {
          Close("слишком много непрочитанных данных");
          return false;
        }
        continue;
      }
      if (n == 0) {
        Close("канал закрыт");
        break;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Close("приём не удался");
      break;
    }
    for (;;) {
      int32_t station = 0;
      uint32_t word = 0;
      switch (TakeRecordingFrame(pending_, station, word)) {
        case RecordingFrame::NeedMore: return false;
        case RecordingFrame::Damaged: Close("неверная длина кадра"); return false;
        case RecordingFrame::NotCodeWord:
          LogError("Канал %s: блок станции %d не является кодовым словом", Name().c_str(), int(station));
          continue;
        case RecordingFrame::CodeWord:
          out.station = station;
          out.word = word;
          out.channel = Name();
          return true;
      }
    }
  }

 private:
  std::string Path() const {
    const char* path = std::getenv("VEL_RECORDING_CHANNEL");
    return path ? path : "";
  }
  std::string Name() const { return "запись " + Path(); }

  bool Connect() {
    if (fd_ >= 0) return true;
    const std::string path = Path();
    if (path.empty()) return false;
    // One attempt a second: the recording process may not listen yet.
    const auto now = std::chrono::steady_clock::now();
    if (tried_ && now - lastTry_ < std::chrono::seconds(1)) return false;
    tried_ = true;
    lastTry_ = now;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A recorder that does not take the connection (its queue is full: it
    // serves another program) must not stop the GUI thread: the connection
    // is tried without waiting, and again a second later.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return false;
    }
    // Once connected, sending waits for the recorder as before.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    pending_.clear();
    return true;
  }

  void Close(const char* why) {
    LogError("Канал %s: %s", Name().c_str(), why);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
  }

  int fd_ = -1;
  bool tried_ = false;
  std::chrono::steady_clock::time_point lastTry_{};
  std::string pending_;
};

}  // namespace

RecordingFrame TakeRecordingFrame(std::string& pending, int32_t& station, uint32_t& word) {
  qz::ByteReader r(pending);
  const uint16_t length = r.U16();
  if (!r.ok()) return RecordingFrame::NeedMore;
  if (length < kMinFrame || length > kMaxFrame) return RecordingFrame::Damaged;
  if (!r.Has(length)) return RecordingFrame::NeedMore;
  station = r.I32();
  const bool codeWord = length == 8;
  word = codeWord ? r.U32() : 0;
  // The frame goes only after its fields were read from the pending bytes.
  pending.erase(0, 2 + size_t(length));
  return codeWord ? RecordingFrame::CodeWord : RecordingFrame::NotCodeWord;
}

std::string RecordingChannelFrame(int32_t station, const uint8_t* block, int length) {
  if (length < 0 || size_t(length) + 4 > kMaxFrame || (length > 0 && !block)) return {};
  qz::ByteWriter w;
  w.U16(static_cast<uint16_t>(length + 4));
  w.I32(station);
  w.Bytes(block, size_t(length));
  return w.Take();
}

uint8_t RecordingChannelSend(int station, const uint8_t* block, int length) {
  const std::string frame = RecordingChannelFrame(station, block, length);
  if (frame.empty()) return 0;
  return RecordingLink::Instance().Send(frame) ? 1 : 0;
}

bool UartReceiveCodeWord(ReceivedCodeWord& received) { return RecordingLink::Instance().Receive(received); }
