// The runtime between two processes on loopback: the test interface served
// by rpc_test_server, called through its stubs and through raw frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "rpc/Client.h"
#include "rpc/Frame.h"
#include "rpc/Server.h"
#include "raw_connection.h"
#include "server_process.h"
#include "test_interface.h"
#include "testsupport/wait.h"

namespace rpctest {

rpc::Binding& TestBinding() {
  static rpc::Binding binding(TestInterfaceId());
  return binding;
}

// A second binding to the test's server, for a look beside the call that a
// test holds on TestBinding.
rpc::Binding& ProbeBinding() {
  static rpc::Binding binding(TestInterfaceId());
  return binding;
}

}  // namespace rpctest

namespace {

// The bounds of the waiting loops (never a measured time).
using Clock = std::chrono::steady_clock;

using namespace rpctest;

class RpcNet : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = StartServer(0);
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port_));
    TestBinding().SetTimeout(std::chrono::seconds(10));
  }
  void TearDown() override { TestBinding().Unbind(); }

  uint16_t StartServer(uint16_t port) {
    const std::string line = server_.Start({RPC_TEST_SERVER, std::to_string(port)});
    if (line.rfind("PORT ", 0) != 0) return 0;
    return static_cast<uint16_t>(std::stoi(line.substr(5)));
  }

  ServerProcess server_;
  uint16_t port_ = 0;
};

std::string CallFrame(uint16_t procedure, const std::string& payload, rpc::InterfaceId id = TestInterfaceId()) {
  return rpc::WriteFrame(rpc::FrameKind::Call, id, procedure, 42, payload);
}

TEST_F(RpcNet, EveryParameterKindTravelsBothWays) {
  EXPECT_EQ(client::Add(40, 2), 42);

  char in[5] = {'a', 'b', 'c', 'd', 'e'};
  char out[5] = {};
  EXPECT_EQ(client::Reverse(5, in, out), 5);
  EXPECT_EQ(std::string(out, 5), "edcba");

  EXPECT_EQ(client::Length("Станция", 3), 10);  // 1251: one byte a letter

  int32_t size = 6;
  int32_t old = 0;
  char buffer[7] = "abcdef";
  client::Halve(&size, buffer, &old);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(old, 6);
  // Only the bytes the size says after the call come back.
  EXPECT_EQ(std::string(buffer), "ABCdef");

  int32_t count = 5;
  Pair pairs[5] = {};
  Pair one{};
  const int32_t longs[4] = {1, 2, 3, 4};
  EXPECT_EQ(client::Pairs(&count, pairs, &one, longs, 4), 10);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(pairs[2].a, 20);
  EXPECT_EQ(pairs[2].b, -2);
  EXPECT_EQ(pairs[3].a, 0);  // beyond the size after the call: untouched
  EXPECT_EQ(one.a, 77);
}

// Each hold ends once thirty have run at once (or after a minute, should
// fewer ever arrive) and answers how many holds had ended before it began: the
// one call beyond the limit began only after another had ended.
TEST_F(RpcNet, ThirtyCallsRunAtOnceAndTheThirtyFirstWaits) {
  // All callers share this machine's one address: no cap per address.
  ServerProcess uncapped;
  const std::string line = uncapped.Start({RPC_TEST_SERVER, "0", "per-address=0"});
  ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", static_cast<uint16_t>(std::stoi(line.substr(5)))));
  constexpr int kCallers = 31;
  std::vector<std::thread> callers;
  std::vector<int32_t> endedBefore(kCallers, -1);
  std::atomic<int> failures{0};
  TestBinding().SetTimeout(std::chrono::seconds(90));
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      try {
        endedBefore[i] = client::Hold(60000);
      } catch (const rpc::CallError&) {
        ++failures;
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(client::MostAtOnce(), 30);
  EXPECT_EQ(std::count(endedBefore.begin(), endedBefore.end(), 0), 30);
  EXPECT_EQ(std::count_if(endedBefore.begin(), endedBefore.end(), [](int32_t n) { return n > 0; }), 1);
}

TEST_F(RpcNet, ACallOverItsTimeOutFailsAndTheNextCallWorks) {
  TestBinding().SetTimeout(std::chrono::milliseconds(300));
  try {
    client::Hold(3000);
    FAIL() << "the call should time out";
  } catch (const rpc::CallError& e) {
    // Before the hold ended, which would have answered.
    EXPECT_EQ(e.Status(), rpc::CallStatus::TimedOut);
  }
  TestBinding().SetTimeout(std::chrono::seconds(10));
  EXPECT_EQ(client::Add(1, 2), 3);
}

TEST_F(RpcNet, AServerKilledMidCallIsAFailureOfTheCallAndARebindAfterItsRestartWorks) {
  std::atomic<bool> returned{false};
  rpc::CallStatus status = rpc::CallStatus::Fault;
  std::thread caller([&] {
    try {
      client::Hold(20000);
    } catch (const rpc::CallError& e) {
      status = e.Status();
    }
    returned = true;
  });
  // Killed once the server holds the call, not before it arrived: a quick
  // call beside it, on a binding of its own (so that the test's binding
  // keeps no connection of its own beyond the held one), sees the hold run.
  ASSERT_TRUE(ProbeBinding().Bind("127.0.0.1", port_));
  ASSERT_TRUE(testsupport::WaitUntil(
      [] {
        try {
          return rpc::Stub<&ProbeBinding, 2, int32_t>::Call() >= 1;
        } catch (const rpc::CallError&) {
          return false;
        }
      },
      "the server to hold the call"));
  ProbeBinding().Unbind();
  server_.Kill();
  caller.join();
  EXPECT_TRUE(returned);
  // Lost at the kill: a call left waiting would have timed out instead.
  EXPECT_EQ(status, rpc::CallStatus::ConnectionLost);

  // No server: the call cannot connect.
  try {
    client::Add(1, 1);
    FAIL() << "no server runs";
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::ConnectFailed);
  }

  ASSERT_EQ(StartServer(port_), port_);
  TestBinding().Unbind();
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port_));
  EXPECT_EQ(client::Add(2, 2), 4);
}

TEST_F(RpcNet, ACallerThatThePeerFilterRefusesGetsAFault) {
  ServerProcess refusing;
  const std::string line = refusing.Start({RPC_TEST_SERVER, "0", "refuse-loopback"});
  ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", static_cast<uint16_t>(std::stoi(line.substr(5)))));
  try {
    client::Add(1, 1);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::Fault);
    EXPECT_EQ(e.FaultCodeSent(), rpc::kFaultAccessDenied);
  }
}

TEST_F(RpcNet, AServerOnTheLoopbackAddressIsNotReachedAtAnotherAddress) {
  ServerProcess loopback;
  const std::string line = loopback.Start({RPC_TEST_SERVER, "0", "address=127.0.0.1"});
  ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
  const uint16_t port = static_cast<uint16_t>(std::stoi(line.substr(5)));
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port));
  EXPECT_EQ(client::Add(2, 3), 5);
  // 127.0.0.2 is this machine too, but not the address the server took.
  ASSERT_TRUE(TestBinding().Bind("127.0.0.2", port));
  try {
    client::Add(1, 1);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::ConnectFailed);
  }
}

TEST_F(RpcNet, TheRoutineKnowsTheAddressOfItsCaller) {
  int32_t address = 0;
  EXPECT_EQ(client::Caller(&address), 1);
  EXPECT_EQ(static_cast<uint32_t>(address), 0x7F000001u);
  // Outside a server's routine no call is running for a peer.
  EXPECT_FALSE(rpc::CurrentCallPeer().remote);
}

TEST_F(RpcNet, AnUnboundBindingRefusesTheCall) {
  TestBinding().Unbind();
  try {
    client::Add(1, 1);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::InvalidBinding);
  }
}

TEST_F(RpcNet, BadFramesGetAFaultAndTheirConnectionClosesWhileOthersAreServed) {
  rpc::InterfaceId otherUuid = TestInterfaceId();
  otherUuid.uuid[0] ^= 0xFF;
  rpc::InterfaceId otherVersion = TestInterfaceId();
  otherVersion.major = 2;
  std::string tooLong = CallFrame(0, "");
  const uint32_t huge = static_cast<uint32_t>(rpc::kHeaderSize + rpc::kMaxPayload + 1);
  std::memcpy(tooLong.data(), &huge, 4);
  std::string reply = CallFrame(0, U32(1) + U32(2));
  reply[4] = static_cast<char>(rpc::FrameKind::Reply);

  struct Case {
    const char* what;
    std::string frame;
    uint32_t fault;
  } cases[] = {
      {"procedure out of range", CallFrame(kProcedureCount, ""), rpc::kFaultProcedureRange},
      {"arguments cut short", CallFrame(0, U32(1)), rpc::kFaultBadStubData},
      {"bytes beyond the arguments", CallFrame(0, U32(1) + U32(2) + "x"), rpc::kFaultBadStubData},
      {"array count above the bytes sent", CallFrame(3, U32(4) + U32(4) + "ab"), rpc::kFaultBadStubData},
      {"array count not its size", CallFrame(3, U32(4) + U32(2) + "ab"), rpc::kFaultBadStubData},
      {"size of 2^31", CallFrame(3, U32(0x80000000u) + U32(0x80000000u)), rpc::kFaultBadStubData},
      {"text without its NUL", CallFrame(4, U32(3) + "abc" + "\x01"), rpc::kFaultBadStubData},
      {"text count above the bytes", CallFrame(4, U32(100) + "abc" + std::string(1, '\0')), rpc::kFaultBadStubData},
      {"out array of 2^31", CallFrame(6, U32(0x80000000u) + U32(0) + U32(0)), rpc::kFaultBadStubData},
      {"out arrays over one frame together", CallFrame(7, U32(3u << 20)), rpc::kFaultBadStubData},
      {"wrong interface", CallFrame(0, U32(1) + U32(2), otherUuid), rpc::kFaultUnknownInterface},
      {"wrong version", CallFrame(0, U32(1) + U32(2), otherVersion), rpc::kFaultUnknownInterface},
      {"frame over the maximum", tooLong, rpc::kFaultTooBig},
      {"not a call", reply, rpc::kFaultBadFrame},
  };
  RawConnection bystander(port_);
  ASSERT_TRUE(bystander.Connected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FaultThenClose(port_, c.frame), c.fault);

    // The connection opened before is still served.
    EXPECT_EQ(ReplyPayload(bystander, CallFrame(0, U32(5) + U32(6))), U32(11));
  }
  EXPECT_EQ(client::Add(1, 1), 2);
}

TEST_F(RpcNet, CallsThatWouldPassTheCapOfHeldBytesCloseTheirConnectionAndSmallCallsAreServed) {
  const auto errors = std::filesystem::temp_directory_path() / ("rpc_cap_" + std::to_string(getpid()));
  std::filesystem::create_directories(errors);
  constexpr size_t kLimit = 16u << 20;
  ServerProcess capped;
  // The ten hogs below come from one address: no cap per address.
  const std::string line = capped.Start(
      {RPC_TEST_SERVER, "0", "limit=" + std::to_string(kLimit), "errors=" + errors.string(), "per-address=0"});
  ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
  const uint16_t port = static_cast<uint16_t>(std::stoi(line.substr(5)));
  // Ten calls announcing the largest payload, each short of its last byte:
  // the server would hold 40 MiB for them. The cap less an eighth (14 MiB)
  // takes three.
  std::string head = CallFrame(3, std::string(rpc::kMaxPayload, 'x'));
  head.pop_back();
  std::vector<std::unique_ptr<RawConnection>> hogs;
  for (int i = 0; i < 10; ++i) {
    hogs.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(hogs.back()->Connected());
    hogs.back()->Send(head.substr(0, rpc::kFrameHeadSize + 1000));
  }
  std::vector<bool> gone(hogs.size(), false);
  int closed = 0;
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && closed < 7;) {
    for (size_t i = 0; i < hogs.size(); ++i)
      if (!gone[i] && hogs[i]->ClosedWithin(10)) gone[i] = true;
    closed = int(std::count(gone.begin(), gone.end(), true));
  }
  EXPECT_EQ(closed, 7);
  // A small call is served while the cap is taken.
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port));
  EXPECT_EQ(client::Add(40, 2), 42);
  unsigned long long held = 0, peak = 0, limit = 0;
  unsigned over = 0;
  // The small call's answer counts until the server has seen it written.
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until;) {
    ASSERT_EQ(std::sscanf(capped.Ask("b").c_str(), "BUFFERS %llu %llu %llu %u", &held, &peak, &limit, &over), 4);
    if (held == 3 * rpc::kMaxPayload) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(limit, kLimit);
  EXPECT_EQ(held, 3 * rpc::kMaxPayload);
  EXPECT_LE(peak, kLimit);
  EXPECT_EQ(over, 7u);
  // When the held calls go, their bytes come free.
  hogs.clear();
  for (const auto until = Clock::now() + std::chrono::seconds(5); Clock::now() < until && held != 0;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::sscanf(capped.Ask("b").c_str(), "BUFFERS %llu", &held);
  }
  EXPECT_EQ(held, 0u);
  std::ifstream log(errors / "serious.err", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("не помещаются в предел буферов всех соединений"), std::string::npos);
  std::filesystem::remove_all(errors);
}

TEST_F(RpcNet, ANegativeArraySizeIsRefusedByTheServer) {
  // A negative size sends an empty array, which the server does not take
  // for the size it names.
  int32_t size = -4;
  int32_t old = 0;
  char buffer[4] = {};
  try {
    client::Halve(&size, buffer, &old);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::Fault);
    EXPECT_EQ(e.FaultCodeSent(), rpc::kFaultBadStubData);
  }
}


// A server of its own with these arguments after the port; its port, 0 when
// it did not start.
uint16_t StartWith(ServerProcess& server, std::vector<std::string> args) {
  args.insert(args.begin(), {RPC_TEST_SERVER, "0"});
  const std::string line = server.Start(args);
  return line.rfind("PORT ", 0) == 0 ? static_cast<uint16_t>(std::stoi(line.substr(5))) : 0;
}

struct Connections {
  unsigned open = 0, accepted = 0, closedAtAccept = 0, closedIdle = 0;
};
Connections ConnectionsOf(ServerProcess& server) {
  Connections c;
  std::sscanf(server.Ask("c").c_str(), "CONNECTIONS %u %u %u %u", &c.open, &c.accepted, &c.closedAtAccept,
              &c.closedIdle);
  return c;
}
std::string Shown(const Connections& c) {
  return "open " + std::to_string(c.open) + ", accepted " + std::to_string(c.accepted) + ", closed at accept " +
         std::to_string(c.closedAtAccept) + ", closed idle " + std::to_string(c.closedIdle);
}

// Asks the server until `done` holds, within a generous deadline; fails
// saying what it waited for and what it saw last.
bool AwaitConnections(ServerProcess& server, const char* what, const std::function<bool(const Connections&)>& done) {
  Connections last;
  for (const auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
    last = ConnectionsOf(server);
    if (done(last)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "waited 30 s for " << what << "; last seen: " << Shown(last);
  return false;
}

std::string AddFrame(uint32_t a, uint32_t b) { return CallFrame(0, U32(a) + U32(b)); }

TEST_F(RpcNet, TheFilterIsAskedForTheProcedureOfEachCall) {
  ServerProcess refusing;
  const uint16_t port = StartWith(refusing, {"refuse-loopback", "open=2"});
  ASSERT_NE(port, 0);
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port));
  // Procedure 2 stays open to the refused address, procedure 0 does not.
  EXPECT_EQ(client::MostAtOnce(), 0);
  try {
    client::Add(1, 1);
    FAIL() << "procedure 0 is refused";
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.FaultCodeSent(), rpc::kFaultAccessDenied);
  }
  EXPECT_EQ(client::MostAtOnce(), 0) << "the refusal closed only its own connection";
}

TEST_F(RpcNet, ANinthConnectionFromOneAddressIsClosedAtAcceptWhileOtherAddressesAreServed) {
  static_assert(rpc::kRpcMaxConnectionsPerAddress == 8);
  const auto errors = std::filesystem::temp_directory_path() / ("rpc_per_address_" + std::to_string(getpid()));
  std::filesystem::create_directories(errors);
  ServerProcess server;
  const uint16_t port = StartWith(server, {"errors=" + errors.string()});
  ASSERT_NE(port, 0);
  std::vector<std::unique_ptr<RawConnection>> eight;
  for (unsigned i = 0; i < rpc::kRpcMaxConnectionsPerAddress; ++i) {
    eight.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(eight.back()->Connected());
    EXPECT_EQ(ReplyPayload(*eight.back(), AddFrame(i, 1)), U32(i + 1)) << "connection " << i + 1;
  }
  RawConnection ninth(port);
  ASSERT_TRUE(ninth.Connected()) << "the kernel takes it; the server closes it";
  EXPECT_TRUE(ninth.ClosedWithin(30000)) << "the ninth connection of 127.0.0.1 stays open";
  // Another address of the machine has places of its own, and the eight
  // are still served.
  RawConnection other(port, 0x7F000002u);
  ASSERT_TRUE(other.Connected());
  EXPECT_EQ(ReplyPayload(other, AddFrame(20, 22)), U32(42));
  EXPECT_EQ(ReplyPayload(*eight.front(), AddFrame(2, 2)), U32(4));
  const Connections c = ConnectionsOf(server);
  EXPECT_EQ(c.closedAtAccept, 1u) << Shown(c);
  EXPECT_EQ(c.open, 9u) << Shown(c);
  // A connection that ends gives its place back: a new one is served.
  eight.pop_back();
  ASSERT_TRUE(AwaitConnections(server, "the eighth connection's end", [](const Connections& n) { return n.open == 8; }));
  RawConnection again(port);
  ASSERT_TRUE(again.Connected());
  EXPECT_EQ(ReplyPayload(again, AddFrame(3, 4)), U32(7));
  // One line for the refusal, which names the address.
  std::ifstream log(errors / "serious.err", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("127.0.0.1 закрыто при приёме"), std::string::npos) << text;
  std::filesystem::remove_all(errors);
}

TEST_F(RpcNet, ASilentConnectionIsClosedAndTheBindingsNextCallGoesOnceOnANewOne) {
  ServerProcess server;
  const uint16_t port = StartWith(server, {"idle-ms=300"});
  ASSERT_NE(port, 0);
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port));
  EXPECT_EQ(client::Add(1, 2), 3);
  // The binding keeps that connection idle; a raw one opened after it is
  // silent for less time. Once it is closed, so is the binding's.
  RawConnection silent(port);
  ASSERT_TRUE(silent.Connected());
  EXPECT_TRUE(silent.ClosedWithin(30000)) << "a connection silent past the idle time stays open";
  ASSERT_TRUE(AwaitConnections(server, "both silent connections closed",
                               [](const Connections& n) { return n.closedIdle == 2 && n.open == 0; }));
  // The call is not sent on the closed connection (it would be lost there),
  // but once, on a new one.
  EXPECT_EQ(client::Add(2, 3), 5);
  const Connections c = ConnectionsOf(server);
  EXPECT_EQ(c.accepted, 3u) << Shown(c);
  EXPECT_EQ(c.open, 1u) << Shown(c);
}

// A call thread writes what the socket takes of its answer at once and the
// reading thread the rest: an answer larger than the sockets take arrives
// whole and in order, also to a peer that reads it only later, its bytes
// are given back once written, and the connection carries the next call.
TEST_F(RpcNet, AnswersOfCallThreadsArriveWholeAlsoWhenThePeerReadsThemLate) {
  ServerProcess server;
  const uint16_t port = StartWith(server, {"handed-off"});
  ASSERT_NE(port, 0);
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port));
  // The largest answer a frame carries: more than the sockets on the way
  // take at once.
  std::string in(rpc::kMaxPayload - 8, '\0');
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<char>(i * 7 + i / 251);
  const std::string reversed(in.rbegin(), in.rend());
  for (const size_t n : {size_t{1}, size_t{1000}, in.size()}) {
    SCOPED_TRACE(n);
    std::string out(n, '\0');
    ASSERT_EQ(client::Reverse(static_cast<int32_t>(n), in.data() + in.size() - n, out.data()), static_cast<int32_t>(n));
    EXPECT_TRUE(out == reversed.substr(0, n)) << "the answer's bytes came out of order or short";
    EXPECT_EQ(client::Add(40, 2), 42);
  }
  EXPECT_EQ(ConnectionsOf(server).accepted, 1u) << "each answer and call took the one connection";

  // A raw peer that takes its answer only once the server holds its rest.
  RawConnection late(port);
  ASSERT_TRUE(late.Connected());
  late.ShrinkReceiveBuffer(64 << 10);
  late.Send(CallFrame(3, U32(static_cast<uint32_t>(in.size())) + U32(static_cast<uint32_t>(in.size())) + in));
  unsigned long long held = 0;
  testsupport::WaitUntil(
      [&] {
        std::sscanf(server.Ask("b").c_str(), "BUFFERS %llu", &held);
        return held >= in.size();
      },
      "the server to hold the answer that the peer does not read yet",
      [&] { return "held " + std::to_string(held); });
  rpc::FrameHeader h;
  std::string payload;
  ASSERT_TRUE(late.ReadFrame(h, payload));
  ASSERT_EQ(payload.size(), 4 + in.size() + 4);
  EXPECT_TRUE(payload.compare(4, in.size(), reversed) == 0) << "the late peer's answer came out of order or short";
  late.Send(AddFrame(2, 3));
  ASSERT_TRUE(late.ReadFrame(h, payload));
  EXPECT_EQ(payload, U32(5));
  testsupport::WaitUntil(
      [&] {
        std::sscanf(server.Ask("b").c_str(), "BUFFERS %llu", &held);
        return held == 0;
      },
      "the written answers' bytes to come free",
      [&] { return "held " + std::to_string(held); });
}

TEST_F(RpcNet, TheIdleTimeCountsOnlyTheWaitsForThePeer) {
  ServerProcess server;
  const uint16_t port = StartWith(server, {"idle-ms=300"});
  ASSERT_NE(port, 0);
  ASSERT_TRUE(TestBinding().Bind("127.0.0.1", port));
  // A routine that runs five times the idle time: its connection is kept and
  // carries the next call.
  EXPECT_EQ(client::Hold(1500), 0);
  EXPECT_EQ(client::Add(1, 1), 2);
  EXPECT_EQ(ConnectionsOf(server).accepted, 1u);
  // A peer that stops in the middle of a call is silent too.
  RawConnection halfway(port);
  ASSERT_TRUE(halfway.Connected());
  const std::string frame = AddFrame(1, 1);
  halfway.Send(frame.substr(0, frame.size() - 2));
  EXPECT_TRUE(halfway.ClosedWithin(30000)) << "a call cut short keeps its connection open";
}

}  // namespace
