// The server process of the runtime's tests: serves the test interface on
// the port of its first argument (0: a free one), prints "PORT <n>" and
// serves until it is killed or its standard input closes. Further
// arguments: "refuse-loopback" refuses every caller from 127.0.0.1;
// "limit=<bytes>" caps the bytes held for all connections; "errors=<dir>"
// is where the error log goes; "address=<dotted IPv4>" serves on that
// address only. Each "b" on its standard input prints
// "BUFFERS <held> <peak> <limit> <closed over the limit>".
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "qzlib/error.h"
#include "rpc/Server.h"
#include "test_interface.h"

namespace rpctest {

// The calls the server runs at once.
constexpr int kMaxCalls = 30;

// The holds running now, the most that ran at once and those that ended.
std::mutex g_holds;
std::condition_variable g_holdsChanged;
int g_running = 0;
int g_most = 0;
int g_ended = 0;

int32_t Add(int32_t a, int32_t b) { return a + b; }

// Holds the call for `ms` or until as many calls have run at once as the
// server allows, whichever comes first, and answers how many holds had ended when
// it began: the calls that had to wait for a free call thread are those
// that answer more than 0.
int32_t Hold(int32_t ms) {
  std::unique_lock lock(g_holds);
  const int endedBefore = g_ended;
  g_most = std::max(g_most, ++g_running);
  g_holdsChanged.notify_all();
  g_holdsChanged.wait_for(lock, std::chrono::milliseconds(ms),
                          [] { return g_most >= kMaxCalls; });
  --g_running;
  ++g_ended;
  return endedBefore;
}

int32_t MostAtOnce() {
  std::lock_guard lock(g_holds);
  return g_most;
}

int32_t Reverse(int32_t n, const char* in, char* out) {
  for (int32_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
  return n;
}

int32_t Length(const char* text, char extra) { return static_cast<int32_t>(std::strlen(text)) + extra; }

// Halves the buffer: its first half becomes upper case, and only that half
// goes back.
void Halve(int32_t* size, char* buffer, int32_t* old) {
  *old = *size;
  *size /= 2;
  for (int32_t i = 0; i < *size; ++i) buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
}

// Fills *count pairs (and says at most 3 were wanted), one record, and the
// sum of the longs.
int32_t Pairs(int32_t* count, Pair* pairs, Pair* one, const int32_t* longs, int32_t n) {
  for (int32_t i = 0; i < *count; ++i) pairs[i] = {i * 10, static_cast<int16_t>(-i)};
  *count = std::min<int32_t>(*count, 3);
  *one = {77, 7};
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += longs[i];
  return sum;
}

void Twin(int32_t, char*, char*) {}

// Whether the routine runs for a remote call (1) and the caller's address.
int32_t Caller(int32_t* address) {
  const rpc::CallPeer peer = rpc::CurrentCallPeer();
  *address = static_cast<int32_t>(peer.address);
  return peer.remote ? 1 : 0;
}

template <class Ret, class... P>
bool Serve(typename rpc::Procedure<Ret, P...>::Fn* fn, qz::ByteReader& in, qz::ByteWriter& out) {
  rpc::ServerCall<Ret, P...> call;
  if (!call.Read(in)) return false;
  call.Invoke(fn);
  call.Write(out);
  return true;
}

#define RPCTEST_ENTRY(num, name, ret, ...) \
  [](qz::ByteReader& in, qz::ByteWriter& out) { return Serve<ret __VA_OPT__(, ) __VA_ARGS__>(&name, in, out); },
const rpc::Entry kEntries[kProcedureCount] = {RPCTEST_PROCEDURES(RPCTEST_ENTRY)};
#undef RPCTEST_ENTRY

// Every routine but Hold never waits: the server answers them on its
// reading thread, so the tests of the parameter kinds, the faults and the
// cap go that road, and the holds the call threads'.
const bool kQuick[kProcedureCount] = {true, false, true, true, true, true, true, true, false};

}  // namespace rpctest

int main(int argc, char** argv) {
  const uint16_t port = argc > 1 ? static_cast<uint16_t>(std::atoi(argv[1])) : 0;
  // "handed-off": no procedure is quick, every call goes to a call thread.
  bool handedOff = false;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "handed-off") == 0) handedOff = true;
  const rpc::Interface iface{rpctest::TestInterfaceId(), rpctest::kEntries, rpctest::kProcedureCount,
                             handedOff ? nullptr : rpctest::kQuick};
  rpc::Server server(iface);
  uint32_t address = INADDR_ANY;
  int open = -1;
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], "open=", 5) == 0) open = std::atoi(argv[i] + 5);
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "address=", 8) == 0) address = ntohl(inet_addr(argv[i] + 8));
    if (std::strcmp(argv[i], "refuse-loopback") == 0)
      server.SetPeerFilter(
          [open](uint32_t address, uint16_t procedure) { return address != 0x7F000001u || procedure == open; });
    if (std::strncmp(argv[i], "limit=", 6) == 0) server.SetBufferLimit(std::strtoull(argv[i] + 6, nullptr, 10));
    if (std::strncmp(argv[i], "per-address=", 12) == 0)
      server.SetMaxConnectionsPerAddress(static_cast<unsigned>(std::strtoul(argv[i] + 12, nullptr, 10)));
    if (std::strncmp(argv[i], "idle-ms=", 8) == 0)
      server.SetIdleTimeout(std::chrono::milliseconds(std::strtoll(argv[i] + 8, nullptr, 10)));
    if (std::strncmp(argv[i], "errors=", 7) == 0) SetErrorFolder(argv[i] + 7);
  }
  if (!server.Listen(address, port, rpctest::kMaxCalls)) {
    std::printf("BUSY\n");
    return 3;
  }
  std::printf("PORT %u\n", server.Port());
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
    if (c == 'b') {
      const rpc::ServerBuffers b = server.Buffers();
      std::printf("BUFFERS %zu %zu %zu %u\n", b.held, b.peak, b.limit, b.closedOverLimit);
    } else if (c == 'c') {
      const rpc::ServerConnections n = server.Connections();
      std::printf("CONNECTIONS %u %u %u %u\n", n.open, n.accepted, n.closedAtAccept, n.closedIdle);
    } else {
      continue;
    }
    std::fflush(stdout);
  }
  _exit(0);
}
