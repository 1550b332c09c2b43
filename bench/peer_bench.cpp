// The peer exchange on loopback: the layer of this process sends, and 30
// peers played by plain sockets here identify themselves, acknowledge each
// read batch as a workstation does and note what arrived.
//   BM_FanOut: one changed 100-byte message to 30 connected peers, the time
//              until all 30 have read it.
//   BM_OneChannel: frames per second on one channel, the send queue kept
//              full as the send-more notices invite.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Net/NxConn.h"
#include "Net/NxFrame.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

constexpr int kPeers = 30;
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

struct Peer {
  int fd = -1;
  uint16_t port = 0;
  std::string buffer;
  std::atomic<uint32_t> lastSerial{0};
};

class Bench {
 public:
  Bench() {
    dir_ = std::filesystem::temp_directory_path() / ("peer_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    SetErrorFolder(dir_.string());
    base_ = static_cast<uint16_t>(40000 + getpid() % 500 * 40);
    const auto ini = dir_ / "ambrin.ini";
    std::ofstream(ini, std::ios::binary) << "[СвязьГИД]\nПорт_Обмена=" << base_ << "\n";
    ProfileSetFile(ini.string().c_str());
    NxConnUpcalls up;
    up.postNotice = [](uint32_t, const NxConnNotice&) { return true; };
    NxConn_SetUpcalls(up);
    NxConn_Init();
    for (int i = 0; i < kPeers; ++i) {
      peers_[i].port = static_cast<uint16_t>(base_ + 1 + i);
      peers_[i].fd = Connect();
    }
    reader_ = std::thread([this] { Read(); });
    for (int i = 0; i < kPeers; ++i) {
      const std::string id = NxBuildIdentify(peers_[i].port, 0x3);
      const std::string f = NxBuildFrame(kNxKindControl, 1, id.data(), uint32_t(id.size()));
      (void)!send(peers_[i].fd, f.data(), f.size(), MSG_NOSIGNAL);
    }
    for (int w = 0; w < 500 && NxConn_ActivePeers().size() < size_t(kPeers); ++w)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Bench() {
    stop_ = true;
    reader_.join();
    for (Peer& p : peers_) close(p.fd);
    NxConn_Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool Ready() const { return NxConn_ActivePeers().size() == size_t(kPeers); }
  Peer& At(int i) { return peers_[i]; }
  uint16_t PeerPort(int i) const { return htons(peers_[i].port); }

 private:
  int Connect() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(base_);
    a.sin_addr.s_addr = kLoopback;
    for (int i = 0; i < 200 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fd;
  }
  // Reads every peer; acknowledges the last numbered frame of each batch.
  void Read() {
    std::vector<pollfd> fds(kPeers);
    while (!stop_) {
      for (int i = 0; i < kPeers; ++i) fds[i] = {peers_[i].fd, POLLIN, 0};
      if (poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (int i = 0; i < kPeers; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        Peer& p = peers_[i];
        char buf[65536];
        const ssize_t n = recv(p.fd, buf, sizeof buf, 0);
        if (n <= 0) continue;
        p.buffer.append(buf, size_t(n));
        uint32_t last = 0;
        for (;;) {
          const NxSplit s = NxFrameSplit(reinterpret_cast<const uint8_t*>(p.buffer.data()), p.buffer.size());
          if (s.kind == NxSplit::Incomplete) break;
          if (s.kind == NxSplit::Whole) {
            const NxFrameHeader h = NxReadHeader(reinterpret_cast<const uint8_t*>(p.buffer.data()));
            if (h.kind != kNxKindAck) last = h.number;
            if (h.kind < 128 && h.length >= 4) {
              uint32_t serial;
              std::memcpy(&serial, p.buffer.data() + kNxHeaderSize + kNxDataCrcSize, 4);
              // Resent frames come twice; only a newer serial counts.
              if (serial > p.lastSerial.load() || p.lastSerial.load() == 0) p.lastSerial = serial;
            }
          }
          p.buffer.erase(0, s.count);
        }
        if (last) {
          const std::string ack = NxBuildFrame(kNxKindAck, last, nullptr, 0);
          (void)!send(p.fd, ack.data(), ack.size(), MSG_NOSIGNAL);
        }
      }
    }
  }
  std::filesystem::path dir_;
  uint16_t base_ = 0;
  Peer peers_[kPeers];
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void BM_FanOut(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.Ready()) {
    state.SkipWithError("peers did not connect");
    return;
  }
  uint32_t serial = 0;
  std::vector<uint8_t> message(100, 0x5A);
  for (auto _ : state) {
    ++serial;
    std::memcpy(message.data(), &serial, 4);
    for (int i = 0; i < kPeers; ++i) {
      NxConnInterface out;
      out.Add(kLoopback, b.PeerPort(i), message.data(), 100, 2);
      NxConn_Write(out, kLoopback, b.PeerPort(i), false);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < kPeers; ++i)
      while (b.At(i).lastSerial.load() < serial)
        if (std::chrono::steady_clock::now() > until) {
          state.SkipWithError("a peer did not read the message");
          return;
        }
  }
  state.counters["peers"] = kPeers;
}
BENCHMARK(BM_FanOut)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OneChannel(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.Ready()) {
    state.SkipWithError("peers did not connect");
    return;
  }
  Peer& p = b.At(0);
  std::vector<uint8_t> message(100, 0x33);
  constexpr uint32_t kFirst = 0x40000000u;
  uint32_t sent = 0;
  auto received = [&] {
    const uint32_t last = p.lastSerial.load();
    return last >= kFirst ? last - kFirst + 1 : 0u;
  };
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::seconds(60);
  for (auto _ : state) {
    NxConnInterface out;
    for (int k = 0; k < 100; ++k) {
      const uint32_t serial = kFirst + sent++;
      std::memcpy(message.data(), &serial, 4);
      out.Add(kLoopback, b.PeerPort(0), message.data(), 100, 1);
    }
    NxConn_Write(out, kLoopback, b.PeerPort(0), false);
    // At most 500 frames queued, as the send-more notices invite.
    while (sent - received() > 500)
      if (std::chrono::steady_clock::now() > until) {
        state.SkipWithError("the peer stopped reading");
        return;
      }
  }
  while (received() < sent)
    if (std::chrono::steady_clock::now() > until) {
      state.SkipWithError("the peer stopped reading");
      return;
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["frames_per_s"] = double(sent) / seconds;
}
BENCHMARK(BM_OneChannel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
