// The model interface's own table on loopback, in this process: the sample's
// model loaded as a stand-alone simulating workstation loads it, served by
// the model interface's server with its peer filter, called through the
// client stubs. Beside each call, in turns, the raw TCP ping-pong of the
// same frame sizes (bench/raw_echo.h); "ratio" is the call's time over the
// raw one's.
//
//   BM_ModelReadAgainstRaw    procedure 1 (the 944-byte snapshot of a unit
//                             placed on Березино's way 4П), which only
//                             reads the model;
//   BM_ModelChangeAgainstRaw  procedure 57 (a red cap on Березино's switch
//                             1, set and removed in turn), a road entry
//                             that changes the model.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Net/PeerAdmission.h"
#include "Se/o_base.h"
#include "against_baseline.h"
#include "frame/ModelHooks.h"
#include "raw_echo.h"
#include "recstore/engine.h"
#include "rpc/Server.h"
#include "sample_model.h"

namespace {

namespace fs = std::filesystem;

// The model's server and the echo peer, made once: the sample copied to a
// folder of this process, loaded, served on a free loopback port.
class ModelPeers {
 public:
  ModelPeers() {
    folder_ = fs::temp_directory_path() / ("vel-bench-model-rpc-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::copy(VEL_SLICE_SAMPLE, folder_, fs::copy_options::recursive, ec);
    if (ec) return;
    InstallModelHooks();
    if (!LoadSampleModel(folder_)) return;
    // A unit standing on Березино's way 4П, whose snapshot is read.
    recstore::PeRec pe{};
    pe.NOMER_PE = 2401;
    pe.VBAD_PE = -1;
    pe.LEN_PE = 100;
    pe.G_PE = pe.H_PE = o_base(std::string("4П") + '\x01', true).Address();
    if (pe.G_PE != 0 && recstore::CreateRecord(pe) == recstore::kOk) unit_ = pe.NOMER_PE;
    server_ = std::make_unique<rpc::Server>(ModelInterface());
    server_->SetPeerFilter(&AdmitModelPeer);
    ready_ = server_->Listen(0x7F000001, 0, kModelMaxCalls) && ModelBinding().Bind("127.0.0.1", server_->Port());
  }
  ~ModelPeers() {
    ModelBinding().Unbind();
    if (server_) server_->Stop();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  bool Ready() const { return ready_; }
  int32_t Unit() const { return unit_; }
  uint16_t EchoPort() const { return echo_.Port(); }

 private:
  fs::path folder_;
  bool ready_ = false;
  int32_t unit_ = 0;
  std::unique_ptr<rpc::Server> server_;
  bench::RawEcho echo_;
};

ModelPeers& ThePeers() {
  static ModelPeers* peers = new ModelPeers;
  return *peers;
}

// Procedure 1's frames: (unit, size, the record's bytes as sent, an empty
// name) and (size, the record's bytes as answered, the result).
constexpr int32_t kAsked = 944;
size_t ReadCallBytes() { return rpc::kFrameHeadSize + 4 + 4 + 4 + kAsked + 4 + 1; }
size_t ReadReplyBytes(int32_t answered) { return rpc::kFrameHeadSize + 4 + 4 + static_cast<size_t>(answered) + 4; }

void BM_ModelReadAgainstRaw(benchmark::State& state) {
  ModelPeers& peers = ThePeers();
  if (!peers.Ready()) return state.SkipWithError("the sample's model is not served");
  std::array<char, kAsked> record{};
  int32_t n = kAsked;
  if (rpcclient::rpcgetPeRecord(peers.Unit(), &n, record.data(), "") != 1 || n < 0 || n > kAsked)
    return state.SkipWithError("procedure 1 does not answer the unit on 4П");
  bench::RawClient raw(peers.EchoPort(), ReadCallBytes(), ReadReplyBytes(n));
  bool lost = false;
  bench::RunAgainstBaseline(
      state, 200,
      [&] {
        int32_t size = kAsked;
        benchmark::DoNotOptimize(rpcclient::rpcgetPeRecord(peers.Unit(), &size, record.data(), ""));
      },
      [&] { lost |= !raw.RoundTrip(); });
  if (lost) state.SkipWithError("echo lost");
}

void BM_ModelChangeAgainstRaw(benchmark::State& state) {
  ModelPeers& peers = ThePeers();
  if (!peers.Ready()) return state.SkipWithError("the sample's model is not served");
  const std::string switch1 = std::string("1") + '\x01';
  int32_t station = 0;
  // Set (0) and removed (1) in turn: each call changes the model.
  if (rpcclient::rpcsetRedCap(switch1.c_str(), 0, &station) != 1 ||
      rpcclient::rpcsetRedCap(switch1.c_str(), 1, &station) != 1)
    return state.SkipWithError("procedure 57 refuses the red cap on switch 1");
  const size_t call = rpc::kFrameHeadSize + 4 + switch1.size() + 1 + 4, reply = rpc::kFrameHeadSize + 4 + 4;
  bench::RawClient raw(peers.EchoPort(), call, reply);
  bool lost = false;
  int32_t action = 0;
  bench::RunAgainstBaseline(
      state, 200,
      [&] {
        benchmark::DoNotOptimize(rpcclient::rpcsetRedCap(switch1.c_str(), action, &station));
        action ^= 1;
      },
      [&] { lost |= !raw.RoundTrip(); });
  if (lost) state.SkipWithError("echo lost");
}

BENCHMARK(BM_ModelReadAgainstRaw)->UseManualTime();
BENCHMARK(BM_ModelChangeAgainstRaw)->UseManualTime();

}  // namespace
