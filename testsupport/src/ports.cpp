#include "testsupport/ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace testsupport {

namespace {

constexpr uint16_t kFirstPort = 10000;
constexpr int kBlocks = (20000 - kFirstPort) / kReservedPortCount;
constexpr const char* kLockFolder = "/tmp/.vel-test-ports";

// Whether a socket of that type can be bound to the port on every address,
// as the programs under test bind their listening sockets.
bool Bindable(int type, uint16_t port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

bool BlockFree(uint16_t first) {
  for (uint16_t p = first; p < first + kReservedPortCount; ++p)
    if (!Bindable(SOCK_STREAM, p) || !Bindable(SOCK_DGRAM, p)) return false;
  return true;
}

}  // namespace

// The lock's descriptor stays open for the life of the process.
uint16_t TakePortBlock(int firstTried) {
  {
    const mode_t before = ::umask(0);
    ::mkdir(kLockFolder, 01777);
    ::umask(before);
  }
  const int start = ((firstTried % kBlocks) + kBlocks) % kBlocks;
  for (int i = 0; i < kBlocks; ++i) {
    const uint16_t first = static_cast<uint16_t>(kFirstPort + ((start + i) % kBlocks) * kReservedPortCount);
    const std::string path = std::string(kLockFolder) + "/" + std::to_string(first) + ".lock";
    const mode_t before = ::umask(0);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    ::umask(before);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    if (BlockFree(first)) return first;
    ::close(fd);
  }
  return 0;
}

uint16_t ReservedPortBlock() {
  static std::once_flag once;
  static uint16_t first = 0;
  std::call_once(once, [] { first = TakePortBlock(static_cast<int>(::getpid() % kBlocks)); });
  if (first == 0) ADD_FAILURE() << "no block of " << kReservedPortCount << " free ports from " << kFirstPort;
  return first;
}

}  // namespace testsupport
