// Round trips of the remote-procedure runtime on loopback against a raw TCP
// ping-pong of the same frame sizes, interleaved in batches: a small call
// (two longs in, one out) and a call that returns a 944-byte record; and
// the small call from 30 callers at once. The ratios are printed at the end.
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

#include "against_baseline.h"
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

// Both routines never wait: the server answers them on its reading thread.
const bool kQuick[] = {true, true};

struct Peers {
  Peers() : server(rpc::Interface{BenchId(), kEntries, 2, kQuick}) {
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

// A raw client of the echo peer: one ping-pong of the given sizes.
class RawClient {
 public:
  RawClient(size_t request, size_t reply) : out_(request), in_(reply) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(ThePeers().echo.Port());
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

// Each pair runs the call and the raw round trip of the same frame sizes in
// turns, so that both see the same load of the machine; "ratio" is the
// call's time over the raw one's.
void BM_RpcSmallAgainstRaw(benchmark::State& state) {
  ThePeers();
  RawClient raw(kSmallCall, kSmallReply);
  bool lost = false;
  bench::RunAgainstBaseline(
      state, 200, [] { benchmark::DoNotOptimize(AddStub(20, 22)); }, [&] { lost |= !raw.RoundTrip(); });
  if (lost) state.SkipWithError("echo lost");
}

void BM_RpcRecord944AgainstRaw(benchmark::State& state) {
  ThePeers();
  RawClient raw(kRecordCall, kRecordReply);
  std::vector<char> record(944);
  bool lost = false;
  bench::RunAgainstBaseline(
      state, 200, [&] { benchmark::DoNotOptimize(SnapshotStub(944, record.data())); },
      [&] { lost |= !raw.RoundTrip(); });
  if (lost) state.SkipWithError("echo lost");
}

// The small call from 30 callers at once, beside one caller alone.
void BM_RpcSmall(benchmark::State& state) {
  ThePeers();
  for (auto _ : state) benchmark::DoNotOptimize(AddStub(20, 22));
}

void BM_RpcSmall30Callers(benchmark::State& state) {
  ThePeers();
  for (auto _ : state) benchmark::DoNotOptimize(AddStub(1, 2));
}

BENCHMARK(BM_RpcSmallAgainstRaw)->UseManualTime();
BENCHMARK(BM_RpcRecord944AgainstRaw)->UseManualTime();
BENCHMARK(BM_RpcSmall)->UseRealTime();
BENCHMARK(BM_RpcSmall30Callers)->Threads(30)->UseRealTime();

// Keeps the time per iteration and the ratio counter of each run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations <= 0) continue;
      perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
      if (auto r = run.counters.find("ratio"); r != run.counters.end()) ratios[run.benchmark_name()] = r->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> perIteration, ratios;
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
  std::printf("\nRatios (time per round trip; goal at most 1.5 against raw TCP):\n");
  for (const auto& [name, r] : reporter.ratios) std::printf("%-60s %.2f\n", (name + " / raw").c_str(), r);
  ratio("BM_RpcSmall30Callers/real_time/threads:30", "BM_RpcSmall/real_time");
  benchmark::Shutdown();
  return 0;
}
