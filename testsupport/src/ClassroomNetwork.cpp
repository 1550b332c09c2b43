#include "testsupport/ClassroomNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

bool LoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq ifr{};
  std::strcpy(ifr.ifr_name, "lo");
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  ::close(fd);
  return up;
}

int ListenOn(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ConnectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ClassroomNetwork::ClassroomNetwork(uint16_t relayPort, uint16_t databasePort) : databasePort_(databasePort) {
  machineNamespace_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (machineNamespace_ < 0) return;
  if (::unshare(CLONE_NEWNET) != 0) return;
  if (!LoopbackUp() || (listener_ = ListenOn(relayPort)) < 0) {
    ::setns(machineNamespace_, CLONE_NEWNET);
    return;
  }
  available_ = true;
  relay_ = std::thread([this] { Relay(); });
}

ClassroomNetwork::~ClassroomNetwork() {
  stop_ = true;
  if (relay_.joinable()) relay_.join();
  if (listener_ >= 0) ::close(listener_);
  if (available_) ::setns(machineNamespace_, CLONE_NEWNET);
  if (machineNamespace_ >= 0) ::close(machineNamespace_);
}

void ClassroomNetwork::Relay() {
  // This thread's new sockets are the machine's; the listener stays the
  // classroom's.
  if (::setns(machineNamespace_, CLONE_NEWNET) != 0) return;
  std::vector<std::pair<int, int>> pairs;
  while (!stop_) {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (auto [a, b] : pairs) {
      fds.push_back({a, POLLIN, 0});
      fds.push_back({b, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int inside = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int outside = inside >= 0 ? ConnectTo(databasePort_) : -1;
      if (outside >= 0) pairs.emplace_back(inside, outside);
      else if (inside >= 0) ::close(inside);
    }
    std::vector<std::pair<int, int>> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
      bool open = true;
      for (int side = 0; side < 2 && open; ++side) {
        const pollfd& p = fds[1 + 2 * i + side];
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char bytes[16384];
        const ssize_t n = ::read(p.fd, bytes, sizeof bytes);
        const int to = side == 0 ? pairs[i].second : pairs[i].first;
        if (n <= 0 || ::write(to, bytes, static_cast<size_t>(n)) != n) open = false;
      }
      if (open) {
        kept.push_back(pairs[i]);
      } else {
        ::close(pairs[i].first);
        ::close(pairs[i].second);
      }
    }
    pairs.swap(kept);
  }
  for (auto [a, b] : pairs) {
    ::close(a);
    ::close(b);
  }
}

}  // namespace testsupport
