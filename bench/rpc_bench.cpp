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
#include "raw_echo.h"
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

// The same interface served without quick procedures: every call goes to
// a call thread and its answer back.
rpc::Binding& HandedOffBinding() {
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
constexpr auto& HandedOffAddStub = rpc::Stub<&HandedOffBinding, 0, int32_t, rpc::Long, rpc::Long>::Call;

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

// Both routines never wait: the server answers them on its reading thread.
const bool kQuick[] = {true, true};

struct Peers {
  Peers() : server(rpc::Interface{BenchId(), kEntries, 2, kQuick}), handedOff(rpc::Interface{BenchId(), kEntries, 2}) {
    // The 30 callers come from one address, past the runtime's cap of
    // connections per address.
    server.SetMaxConnectionsPerAddress(0);
    server.Listen(0, 30);
    BenchBinding().Bind("127.0.0.1", server.Port());
    handedOff.Listen(0, 30);
    HandedOffBinding().Bind("127.0.0.1", handedOff.Port());
  }
  rpc::Server server, handedOff;
  bench::RawEcho echo;
};

Peers& ThePeers() {
  static Peers* peers = new Peers;
  return *peers;
}

// Each pair runs the call and the raw round trip of the same frame sizes in
// turns, so that both see the same load of the machine; "ratio" is the
// call's time over the raw one's.
void BM_RpcSmallAgainstRaw(benchmark::State& state) {
  ThePeers();
  bench::RawClient raw(ThePeers().echo.Port(), kSmallCall, kSmallReply);
  bool lost = false;
  bench::RunAgainstBaseline(
      state, 200, [] { benchmark::DoNotOptimize(AddStub(20, 22)); }, [&] { lost |= !raw.RoundTrip(); });
  if (lost) state.SkipWithError("echo lost");
}

// The small call handed to a call thread and back.
void BM_RpcSmallHandedOffAgainstRaw(benchmark::State& state) {
  ThePeers();
  bench::RawClient raw(ThePeers().echo.Port(), kSmallCall, kSmallReply);
  bool lost = false;
  bench::RunAgainstBaseline(
      state, 200, [] { benchmark::DoNotOptimize(HandedOffAddStub(20, 22)); }, [&] { lost |= !raw.RoundTrip(); });
  if (lost) state.SkipWithError("echo lost");
}

void BM_RpcRecord944AgainstRaw(benchmark::State& state) {
  ThePeers();
  bench::RawClient raw(ThePeers().echo.Port(), kRecordCall, kRecordReply);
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
BENCHMARK(BM_RpcSmallHandedOffAgainstRaw)->UseManualTime();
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
  // The goals, as scripts/bench collects them.
  std::fflush(stdout);
  auto goal = [&](const char* name, const char* figure, double most) {
    if (auto r = reporter.ratios.find(name); r != reporter.ratios.end())
      std::printf("goal: %s | %.2fx | <= %.1fx | %s\n", figure, r->second, most, r->second <= most ? "met" : "not met");
  };
  goal("BM_ModelReadAgainstRaw/manual_time", "model interface, read procedure 1 against raw TCP", 1.3);
  goal("BM_ModelChangeAgainstRaw/manual_time", "model interface, model-changing procedure 57 against raw TCP", 1.5);
  benchmark::Shutdown();
  return 0;
}
