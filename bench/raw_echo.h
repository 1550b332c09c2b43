#pragma once
// The raw TCP ping-pong that the remote-call benchmarks run beside the
// program's calls: a peer that answers each request with as many bytes as
// the request asks, and its client, both on loopback with TCP_NODELAY, as
// the runtime's connections are.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace bench {

inline bool ReadAll(int fd, char* p, size_t n) {
  while (n) {
    const ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// The ping-pong peer: each request starts with its own length and the
// length of the answer wanted.
class RawEcho {
 public:
  RawEcho() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 8);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        std::thread([fd] {
          int one = 1;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          std::vector<char> buf(1 << 16);
          uint32_t sizes[2];
          while (ReadAll(fd, reinterpret_cast<char*>(sizes), 8) && ReadAll(fd, buf.data(), sizes[0] - 8))
            if (send(fd, buf.data(), sizes[1], MSG_NOSIGNAL) < 0) break;
          close(fd);
        }).detach();
      }
    });
    thread_.detach();
  }
  uint16_t Port() const { return port_; }

 private:
  int listen_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// A raw client of the echo peer: one ping-pong of the given sizes.
class RawClient {
 public:
  RawClient(uint16_t port, size_t request, size_t reply) : out_(request), in_(reply) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const uint32_t sizes[2] = {static_cast<uint32_t>(request), static_cast<uint32_t>(reply)};
    std::memcpy(out_.data(), sizes, 8);
  }
  ~RawClient() { close(fd_); }
  bool RoundTrip() {
    send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    return ReadAll(fd_, in_.data(), in_.size());
  }

 private:
  int fd_ = -1;
  std::vector<char> out_, in_;
};

}  // namespace bench
