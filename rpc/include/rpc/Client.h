#pragma once
// The client side of the runtime: a binding names a server's endpoint for
// one interface and carries every call of the process made on it.
//
// A call takes an idle connection of the binding (or opens one), sends the
// call frame and waits for its reply within the binding's time-out; a
// connection that failed or timed out is closed, never reused. An idle
// connection that the server closed meanwhile (a server closes silent
// ones) is dropped before anything is sent on it. A call is sent once: a
// call whose connection breaks fails, it is never sent again. Calls of
// several threads run at once, each on its own connection.
//
// A call that does not come back (no server, the connection lost, the time
// elapsed, a fault answered, a damaged reply) throws CallError: the failure
// reaches the caller as an outcome of its own, never as a procedure result.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rpc/Frame.h"

namespace rpc {

enum class CallStatus {
  InvalidBinding,  // the binding is not bound
  ConnectFailed,   // no server answers at the endpoint
  ConnectionLost,  // the connection broke during the call
  TimedOut,        // no reply within the time-out
  Fault,           // the server answered with a fault frame
  BadReply,        // the reply does not belong to the call or does not decode
  BadArguments,    // a reference argument was null
};

const char* CallStatusText(CallStatus status);

class CallError : public std::runtime_error {
 public:
  explicit CallError(CallStatus status, uint32_t fault = 0);
  CallStatus Status() const { return status_; }
  // The fault code of a fault frame (FaultCode), 0 otherwise.
  uint32_t FaultCodeSent() const { return fault_; }

 private:
  CallStatus status_;
  uint32_t fault_;
};

class Binding {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  explicit Binding(const InterfaceId& iface);
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  // Names the endpoint: a host name or dotted IPv4 address and a port. The
  // host is resolved here; false (and unbound) when it cannot be.
  bool Bind(const std::string& host, uint16_t port);
  // Forgets the endpoint and closes the idle connections.
  void Unbind();
  bool Bound() const;

  // Time-out of each call from its start (connecting included).
  void SetTimeout(std::chrono::milliseconds timeout);
  std::chrono::milliseconds Timeout() const;

  // One call: the reply's payload. Throws CallError.
  std::string Call(uint16_t procedure, std::string_view payload);

 private:
  struct Connection;
  std::unique_ptr<Connection> TakeConnection();
  void ReturnConnection(std::unique_ptr<Connection> connection);

  const InterfaceId iface_;
  mutable std::mutex m_;
  bool bound_ = false;
  uint32_t address_ = 0;  // host byte order
  uint16_t port_ = 0;
  uint64_t generation_ = 0;  // changes with every Bind and Unbind
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  uint32_t nextCallId_ = 1;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace rpc
