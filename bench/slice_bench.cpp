// The station slices of a networked game's server on the sample polygon.
// The sample's model is loaded as the server loads it; its client table
// holds the server's own row and 2 or 30 pupils' rows that view both
// stations, each pupil a loopback socket here (bench/loopback_peers.h).
//
//   BM_RedrawPassSlices/<rows>: every station object's state changes, the
//     redraw pass finds the changes and sends each station's slice to every
//     row, and the pass ends when every row's socket has read its slices.
//     In turns with it, its baseline: the same slices' bytes (sub-kind,
//     37-byte head, the station's bytes) written to the same peers through
//     the peer exchange directly, without the change book or the rights.
//     Counters: ratio (pass / raw write), slices_per_pass, ns_per_op and
//     baseline_ns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/StationSlices.h"
#include "Se/ModelMemory.h"
#include "Se/RedrawPass.h"
#include "against_baseline.h"
#include "frame/ModelHooks.h"
#include "loopback_peers.h"
#include "sample_model.h"
#include "shell/ExchangeMode.h"

namespace {

using bench::kLoopback;
using bench::kPeers;

class SliceBench {
 public:
  SliceBench() {
    InstallModelHooks();
    loaded_ = LoadSampleModel(VEL_SLICE_SAMPLE);
    if (!loaded_) return;
    SetExchangeMode(Exchange::Server);
    peers_ = std::make_unique<bench::LoopbackPeers>(false);
    AddServerOwnRecord();
  }
  bool Ready() const { return loaded_ && peers_ && peers_->Ready(); }

  // The server's own row and `rows` pupils' rows viewing every station.
  void UseRows(int rows) {
    ClientTable& table = ClientTable::Instance();
    while (table.Count() > 1) table.Erase(table.Count() - 1);
    const size_t width = static_cast<size_t>(TheNetModel().StationCount());
    for (int i = 0; i < rows; ++i) {
      ClientRecordView v;
      v.roleName = "ДСП_" + std::to_string(i + 1);
      v.address = kLoopback;
      v.port = peers_->PeerPort(i);
      v.roleType = 2;
      v.connected = true;
      const size_t row = table.Add(MakeClientRecord(v));
      table.AddRightsRow(width);
      for (size_t s = 0; s < width; ++s) table.SetRightsAt(row, s, kRightView);
    }
    rows_ = rows;
  }

  // Every station object's state byte changes, then the redraw pass; false
  // when a row's slices did not arrive within 10 s.
  bool Pass() {
    ModelMemory& m = ModelMemory::Instance();
    std::vector<uint8_t>& live = m.Live();
    for (int32_t s = 1; s <= TheNetModel().StationCount(); ++s) {
      const NetStation st = TheNetModel().Station(s);
      for (int32_t i = st.first; i <= st.last; ++i) live[static_cast<size_t>(i)] ^= 1;
    }
    const uint32_t before = Received();
    DrawObjectsPass();
    return AwaitSlices(before);
  }

  // The same slices' bytes through the peer exchange alone.
  bool RawWrite() {
    uint32_t size = 0;
    const uint8_t* drawn = TheNetModel().DrawnMemory(size);
    const uint32_t before = Received();
    for (int32_t s = 1; s <= TheNetModel().StationCount(); ++s) {
      const NetStation st = TheNetModel().Station(s);
      SliceHeader h;
      h.code = st.code;
      h.length = st.last - st.first + 1;
      std::vector<uint8_t> block = PackSliceHeader(h);
      block.insert(block.begin(), kNwSubSlice);
      block.insert(block.end(), drawn + st.first, drawn + st.last + 1);
      for (int i = 0; i < rows_; ++i) {
        NxConnInterface out;
        out.Add(kLoopback, peers_->PeerPort(i), block.data(), static_cast<uint32_t>(block.size()), kNxKindModelBlock);
        NxConn_Write(out, kLoopback, peers_->PeerPort(i), false);
      }
    }
    return AwaitSlices(before);
  }

  uint32_t Received() const {
    uint32_t n = 0;
    for (int i = 0; i < rows_; ++i) n += peers_->At(i).frames.load();
    return n;
  }
  int32_t SlicesPerPass() const { return TheNetModel().StationCount() * rows_; }

 private:
  bool AwaitSlices(uint32_t before) {
    const uint32_t want = before + static_cast<uint32_t>(SlicesPerPass());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Received() < want)
      if (std::chrono::steady_clock::now() > until) return false;
    return true;
  }

  bool loaded_ = false;
  std::unique_ptr<bench::LoopbackPeers> peers_;
  int rows_ = 0;
};

SliceBench& TheBench() {
  static SliceBench bench;
  return bench;
}

void BM_RedrawPassSlices(benchmark::State& state) {
  SliceBench& b = TheBench();
  if (!b.Ready()) {
    state.SkipWithError("the sample did not load or the peers did not connect");
    return;
  }
  b.UseRows(static_cast<int>(state.range(0)));
  bool lost = false;
  const uint32_t first = b.Received();
  bench::RunAgainstBaseline(
      state, 4, [&] { lost |= !b.Pass(); }, [&] { lost |= !b.RawWrite(); });
  if (lost) {
    state.SkipWithError("a row's slices did not arrive");
    return;
  }
  // Both sides send the same number; half of what arrived is the passes'.
  state.counters["slices_per_pass"] =
      static_cast<double>(b.Received() - first) / 2.0 / (static_cast<double>(state.iterations()) * 4);
}
BENCHMARK(BM_RedrawPassSlices)->Arg(2)->Arg(kPeers)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
