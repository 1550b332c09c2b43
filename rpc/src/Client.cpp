#include "rpc/Client.h"

// Boost 1.74 Asio uses std::exchange without including <utility>.
#include <utility>

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio.hpp>

#include "qzlib/ByteImage.h"

namespace rpc {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

const char* CallStatusText(CallStatus status) {
  switch (status) {
    case CallStatus::InvalidBinding: return "invalid binding";
    case CallStatus::ConnectFailed: return "server unavailable";
    case CallStatus::ConnectionLost: return "connection lost";
    case CallStatus::TimedOut: return "call timed out";
    case CallStatus::Fault: return "fault";
    case CallStatus::BadReply: return "bad reply";
    case CallStatus::BadArguments: return "null reference argument";
  }
  return "call failed";
}

CallError::CallError(CallStatus status, uint32_t fault)
    : std::runtime_error(CallStatusText(status)), status_(status), fault_(fault) {}

struct Binding::Connection {
  asio::io_context ctx;
  tcp::socket socket{ctx};
  uint64_t generation = 0;

  // Runs the pending operation until `done` or the deadline; on the
  // deadline the socket is closed and the operation's handler drained.
  bool RunUntil(Clock::time_point deadline, const bool& done) {
    ctx.restart();
    while (!done && ctx.run_one_until(deadline) > 0) {
    }
    if (done) return true;
    boost::system::error_code ignored;
    socket.close(ignored);
    ctx.restart();
    ctx.run();
    return false;
  }

  // A transfer within the deadline: throws the call's failure.
  template <class Start>
  void Transfer(Clock::time_point deadline, CallStatus onError, Start start) {
    bool done = false;
    boost::system::error_code ec;
    start([&](const boost::system::error_code& e, size_t) {
      ec = e;
      done = true;
    });
    if (!RunUntil(deadline, done)) throw CallError(CallStatus::TimedOut);
    if (ec) throw CallError(onError);
  }

  // Whether the connection, idle since its last reply, can carry a call:
  // not when the server closed it meanwhile (it closes connections silent
  // for too long) nor when it holds bytes nobody asked for. Asked before
  // the call is sent, so that a call is never sent on a connection already
  // gone and then again on another.
  bool StillOpen() {
    if (!socket.is_open()) return false;
    pollfd p{socket.native_handle(), POLLIN, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready == 0) return true;
    if (ready < 0) return false;
    char c;
    const ssize_t n = ::recv(p.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
};

Binding::Binding(const InterfaceId& iface) : iface_(iface) {}

Binding::~Binding() = default;

bool Binding::Bind(const std::string& host, uint16_t port) {
  uint32_t address = 0;
  try {
    asio::io_context ctx;
    tcp::resolver resolver(ctx);
    for (const auto& entry : resolver.resolve(tcp::v4(), host, "")) {
      address = entry.endpoint().address().to_v4().to_uint();
      break;
    }
  } catch (const boost::system::system_error&) {
    address = 0;
  }
  std::lock_guard<std::mutex> guard(m_);
  ++generation_;
  idle_.clear();
  bound_ = address != 0;
  address_ = address;
  port_ = port;
  return bound_;
}

void Binding::Unbind() {
  std::lock_guard<std::mutex> guard(m_);
  ++generation_;
  bound_ = false;
  idle_.clear();
}

bool Binding::Bound() const {
  std::lock_guard<std::mutex> guard(m_);
  return bound_;
}

void Binding::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard<std::mutex> guard(m_);
  timeout_ = timeout;
}

std::chrono::milliseconds Binding::Timeout() const {
  std::lock_guard<std::mutex> guard(m_);
  return timeout_;
}

void Binding::ReturnConnection(std::unique_ptr<Connection> connection) {
  std::lock_guard<std::mutex> guard(m_);
  if (bound_ && connection->generation == generation_) idle_.push_back(std::move(connection));
}

std::string Binding::Call(uint16_t procedure, std::string_view payload) {
  std::unique_ptr<Connection> conn;
  tcp::endpoint endpoint;
  uint32_t callId = 0;
  uint64_t generation = 0;
  Clock::time_point deadline;
  {
    std::lock_guard<std::mutex> guard(m_);
    if (!bound_) throw CallError(CallStatus::InvalidBinding);
    endpoint = tcp::endpoint(asio::ip::address_v4(address_), port_);
    callId = nextCallId_++;
    generation = generation_;
    deadline = Clock::now() + timeout_;
    while (!idle_.empty() && !conn) {
      conn = std::move(idle_.back());
      idle_.pop_back();
      if (!conn->StillOpen()) conn.reset();
    }
  }
  if (!conn) {
    conn = std::make_unique<Connection>();
    conn->generation = generation;
    conn->Transfer(deadline, CallStatus::ConnectFailed, [&](auto handler) {
      conn->socket.async_connect(endpoint, [handler](const boost::system::error_code& e) { handler(e, 0); });
    });
    boost::system::error_code ignored;
    conn->socket.set_option(tcp::no_delay(true), ignored);
  }

  const std::string frame = WriteFrame(FrameKind::Call, iface_, procedure, callId, payload);
  conn->Transfer(deadline, CallStatus::ConnectionLost,
                 [&](auto handler) { asio::async_write(conn->socket, asio::buffer(frame), handler); });
  uint8_t head[kFrameHeadSize];
  conn->Transfer(deadline, CallStatus::ConnectionLost,
                 [&](auto handler) { asio::async_read(conn->socket, asio::buffer(head), handler); });
  FrameHeader header;
  if (!ReadFrameHead(head, sizeof head, header) || header.kind == FrameKind::Call || header.callId != callId ||
      header.procedure != procedure)
    throw CallError(CallStatus::BadReply);
  std::string body(header.PayloadSize(), '\0');
  conn->Transfer(deadline, CallStatus::ConnectionLost,
                 [&](auto handler) { asio::async_read(conn->socket, asio::buffer(body), handler); });
  if (header.kind == FrameKind::Fault) {
    qz::ByteReader r(body);
    const uint32_t code = r.U32();
    throw CallError(CallStatus::Fault, r.ok() ? code : 0);
  }
  if (header.iface != iface_) throw CallError(CallStatus::BadReply);
  ReturnConnection(std::move(conn));
  return body;
}

}  // namespace rpc
