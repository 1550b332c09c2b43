#pragma once
// Test helpers of the network tests: a raw TCP connection to a server on
// loopback, for frames a stub would never send, and a private network
// namespace in which fixed ports are the test's own.
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "rpc/Frame.h"
#include "testsupport/PrivateNetwork.h"

// An IPv4 socket address from an address and a port in host byte order.
inline sockaddr_in Ipv4Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

// A raw connection to the server, for frames the stubs would never send.
class RawConnection {
 public:
  // From `source` (host byte order, another loopback address such as
  // 127.0.0.2) when not 0.
  explicit RawConnection(uint16_t port, uint32_t source = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (source != 0) {
      const sockaddr_in from = Ipv4Address(source, 0);
      if (bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) return;
    }
    const sockaddr_in a = Ipv4Address(INADDR_LOOPBACK, port);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawConnection() { close(fd_); }
  bool Connected() const { return connected_; }
  // Keeps what the peer's socket takes in small: a large answer then waits
  // in the server until this end reads.
  void ShrinkReceiveBuffer(int bytes) { setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
  void Send(const std::string& bytes) {
    if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) sendFailed_ = true;
  }
  // Reads one frame; false at the end of the stream or on a time-out.
  bool ReadFrame(rpc::FrameHeader& h, std::string& payload) {
    uint8_t head[rpc::kFrameHeadSize];
    if (!ReadAll(head, sizeof head)) return false;
    if (!rpc::ReadFrameHead(head, sizeof head, h)) return false;
    payload.assign(h.PayloadSize(), '\0');
    return ReadAll(payload.data(), payload.size());
  }
  // True when the server closed the connection within `ms`.
  bool ClosedWithin(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char c;
    return recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
  }
  // True when the server closed the connection.
  bool Closed() {
    char c;
    return recv(fd_, &c, 1, 0) == 0;
  }

 private:
  bool ReadAll(void* out, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t n = recv(fd_, static_cast<char*>(out) + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
  bool sendFailed_ = false;
};


// Sends one frame on a connection of its own: the fault code the server
// answers, provided it then closes the connection; 0 for anything else.
inline uint32_t FaultThenClose(uint16_t port, const std::string& frame) {
  RawConnection raw(port);
  if (!raw.Connected()) return 0;
  raw.Send(frame);
  rpc::FrameHeader h;
  std::string payload;
  if (!raw.ReadFrame(h, payload) || h.kind != rpc::FrameKind::Fault || payload.size() != 4) return 0;
  uint32_t code = 0;
  std::memcpy(&code, payload.data(), 4);
  return raw.Closed() ? code : 0;
}

// Sends one call on an open connection: the reply's payload, or "no reply"
// when the answer is not a reply frame.
inline std::string ReplyPayload(RawConnection& connection, const std::string& frame) {
  connection.Send(frame);
  rpc::FrameHeader h;
  std::string payload;
  if (!connection.ReadFrame(h, payload) || h.kind != rpc::FrameKind::Reply) return "no reply";
  return payload;
}

// A little-endian u32 as bytes.
inline std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

using testsupport::EnterPrivateNetwork;
