#pragma once
// The server side of the runtime: one TCP endpoint serving one interface.
//
// Each connection carries one call at a time: its frames are read, the call
// runs on one of the server's call threads, the reply is written, and only
// then is the next frame read. The call threads are as many as the
// concurrency limit; a call beyond the limit waits for a free thread, it is
// not refused. A call of a quick procedure (see Interface) runs on the
// reading thread instead, while fewer calls than the limit run. A frame that is damaged, too long, for another interface or
// procedure, or whose arguments do not decode gets a fault frame, and its
// connection is closed; every other connection goes on.
//
// One address holds at most SetMaxConnectionsPerAddress connections at once
// (kRpcMaxConnectionsPerAddress unless set); one more is closed as soon as
// it is accepted. A connection on which the server waits for its peer (for
// the next call, the rest of a call, or the peer to take its answer) longer
// than the idle time (SetIdleTimeout; none unless set) is closed; the time a
// routine runs does not count.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qzlib/ByteImage.h"
#include "rpc/Frame.h"

namespace rpc {

// A procedure's dispatch entry: reads the call's payload, runs the routine
// and writes the reply's payload; false when the arguments do not decode
// (the engine's ServerCall::Read). It may throw; the server answers a fault.
using Entry = bool (*)(qz::ByteReader& in, qz::ByteWriter& out);

struct Interface {
  InterfaceId id;
  const Entry* entries = nullptr;  // indexed by procedure number; null: none
  size_t count = 0;
  // Indexed like `entries` (null: none is): a procedure whose routine never
  // waits (no lock, no input, no other call) is answered on the thread that
  // read its call, without handing it to a call thread and back.
  const bool* quick = nullptr;
};

// The server's answer to one frame: a reply or fault frame, and whether the
// connection closes after it.
struct Answer {
  std::string frame;
  bool close = false;
};

// The answer to a call whose head was read (ReadFrameHead true) and whose
// payload is `payload`.
Answer AnswerCall(const Interface& iface, const FrameHeader& header, std::string_view payload);
// The answer to a head that ReadFrameHead refused.
Answer AnswerBadHead(const FrameHeader& header);
// The answer to the bytes of one frame as a peer sent them: what the server
// answers after reading them from a connection. A frame cut short gets no
// answer (empty frame): the server would wait for the rest.
Answer AnswerFrameBytes(const Interface& iface, std::string_view bytes);

// The bytes a server holds for all its connections together: payloads
// read and not yet answered, and answers not yet written.
struct ServerBuffers {
  size_t held = 0;
  size_t peak = 0;   // the most held at once
  size_t limit = 0;  // the cap
  uint32_t closedOverLimit = 0;  // connections closed because they would pass it
};
// Holds a 4 MiB call of each of 30 pupils at once with half the cap to spare.
constexpr size_t kDefaultBufferLimit = 256u << 20;

// The IPv4 address (host byte order) of the peer whose call the calling
// thread runs now inside a server's routine; none outside one (a local
// call of the same routine).
struct CallPeer {
  bool remote = false;
  uint32_t address = 0;
};
CallPeer CurrentCallPeer();

// Decides per call whether a peer (IPv4 address in host byte order) is
// served the procedure it calls; a refused call gets the fault
// kFaultAccessDenied. Asked on a call thread before the routine, holding
// none of the server's locks, so it may take the caller's own.
using PeerFilter = std::function<bool(uint32_t address, uint16_t procedure)>;

// The connections one peer address may hold open at once.
inline constexpr unsigned kRpcMaxConnectionsPerAddress = 8;

// The server's connections: open now, and closed by the server on its own
// (not by a fault or the peer).
struct ServerConnections {
  uint32_t open = 0;
  uint32_t accepted = 0;          // every connection taken, the closed ones too
  uint32_t closedAtAccept = 0;    // over the cap of their address
  uint32_t closedIdle = 0;        // the peer silent longer than the idle time
};

// The IPv4 address (host byte order) of the peer whose call the current
// thread is running for a server; 0 on a thread that runs no served call
// (a routine called locally). Routines that act for "the caller" check it.
uint32_t CallerAddress();

class Server {
 public:
  explicit Server(const Interface& iface);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Takes the port on every IPv4 address (0: a free port) and serves with
  // at most `maxCalls` calls at once. False when the port cannot be taken.
  bool Listen(uint16_t port, unsigned maxCalls);
  // The same on one IPv4 address only (host byte order; 0x7F000001 keeps
  // the endpoint to this machine's loopback).
  bool Listen(uint32_t address, uint16_t port, unsigned maxCalls);
  // The port taken by Listen.
  uint16_t Port() const;
  // The cap of the bytes held for all connections together. A connection
  // whose next payload or answer would pass it is closed, and the error
  // log says so (at most once a second). Payloads and answers above 64 KiB
  // may only use the cap less an eighth: the rest stays for small calls.
  void SetBufferLimit(size_t bytes);
  ServerBuffers Buffers() const;
  // 0: no cap per address.
  void SetMaxConnectionsPerAddress(unsigned connections);
  // 0 (the default): a silent connection stays open.
  void SetIdleTimeout(std::chrono::milliseconds idle);
  ServerConnections Connections() const;
  void SetPeerFilter(PeerFilter filter);
  // Closes the endpoint and every connection; waits for running calls.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rpc
