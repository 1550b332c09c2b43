// Round trips of the remote-procedure runtime on loopback against a raw TCP
// ping-pong of the same frame sizes, in the same run: a small call (two
// longs in, one out), a call that returns a 944-byte record, and the small
// call from 30 callers at once. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rpc/Client.h"
#include "rpc/Marshal.h"
#include "rpc/Server.h"

namespace {

rpc::InterfaceId BenchId() {
  rpc::InterfaceId id;
  rpc::ParseUuid("0d9c1a55-7e3b-4f10-8a2c-51b6e0f4d7a9", id.uuid);
  id.major = 1;
  return id;
}

rpc::Binding& BenchBinding() {
  static rpc::Binding binding(BenchId());
  return binding;
}

int32_t Add(int32_t a, int32_t b) { return a + b; }
int32_t Snapshot(int32_t n, char* out) {
  std::memset(out, 0x5A, static_cast<size_t>(n));
  return 1;
}

using AddCall = rpc::ServerCall<int32_t, rpc::Long, rpc::Long>;
using SnapshotCall = rpc::ServerCall<int32_t, rpc::Long, rpc::OutArray<char, rpc::SizeIs<1>>>;
constexpr auto& AddStub = rpc::Stub<&BenchBinding, 0, int32_t, rpc::Long, rpc::Long>::Call;
constexpr auto& SnapshotStub = rpc::Stub<&BenchBinding, 1, int32_t, rpc::Long, rpc::OutArray<char, rpc::SizeIs<1>>>::Call;

template <class Call, auto Fn>
bool Serve(qz::ByteReader& in, qz::ByteWriter& out) {
  Call call;
  if (!call.Read(in)) return false;
  call.Invoke(Fn);
  call.Write(out);
  return true;
}
const rpc::Entry kEntries[] = {&Serve<AddCall, &Add>, &Serve<SnapshotCall, &Snapshot>};

// Frame sizes of the two calls: head, then the payload.
constexpr size_t kSmallCall = rpc::kFrameHeadSize + 8, kSmallReply = rpc::kFrameHeadSize + 4;
constexpr size_t kRecordCall = rpc::kFrameHeadSize + 4, kRecordReply = rpc::kFrameHeadSize + 4 + 944 + 4;

bool ReadAll(int fd, char* p, size_t n) {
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

struct Peers {
  Peers() : server(rpc::Interface{BenchId(), kEntries, 2}) {
    server.Listen(0, 30);
    BenchBinding().Bind("127.0.0.1", server.Port());
  }
  rpc::Server server;
  RawEcho echo;
};

Peers& ThePeers() {
  static Peers* peers = new Peers;
  return *peers;
}

void BM_RpcSmall(benchmark::State& state) {
  ThePeers();
  for (auto _ : state) benchmark::DoNotOptimize(AddStub(20, 22));
}

void BM_RpcRecord944(benchmark::State& state) {
  ThePeers();
  std::vector<char> record(944);
  for (auto _ : state) benchmark::DoNotOptimize(SnapshotStub(944, record.data()));
}

void RawPingPong(benchmark::State& state, size_t request, size_t reply) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(ThePeers().echo.Port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::vector<char> out(request), in(reply);
  const uint32_t sizes[2] = {static_cast<uint32_t>(request), static_cast<uint32_t>(reply)};
  std::memcpy(out.data(), sizes, 8);
  for (auto _ : state) {
    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    if (!ReadAll(fd, in.data(), in.size())) state.SkipWithError("echo lost");
  }
  close(fd);
}

void BM_RawSmall(benchmark::State& state) { RawPingPong(state, kSmallCall, kSmallReply); }
void BM_RawRecord944(benchmark::State& state) { RawPingPong(state, kRecordCall, kRecordReply); }

void BM_RpcSmall30Callers(benchmark::State& state) {
  ThePeers();
  for (auto _ : state) benchmark::DoNotOptimize(AddStub(1, 2));
}

BENCHMARK(BM_RpcSmall)->UseRealTime();
BENCHMARK(BM_RawSmall)->UseRealTime();
BENCHMARK(BM_RpcRecord944)->UseRealTime();
BENCHMARK(BM_RawRecord944)->UseRealTime();
BENCHMARK(BM_RpcSmall30Callers)->Threads(30)->UseRealTime();

// Keeps the time per iteration of each run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0) perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.perIteration;
  auto ratio = [&](const char* a, const char* b) {
    if (t.count(a) && t.count(b) && t[b] > 0) std::printf("%-60s %.2f\n", (std::string(a) + " / " + b).c_str(), t[a] / t[b]);
  };
  std::printf("\nRatios (time per round trip):\n");
  ratio("BM_RpcSmall/real_time", "BM_RawSmall/real_time");
  ratio("BM_RpcRecord944/real_time", "BM_RawRecord944/real_time");
  ratio("BM_RpcSmall30Callers/real_time/threads:30", "BM_RpcSmall/real_time");
  benchmark::Shutdown();
  return 0;
}
