// The peer exchange on loopback: the layer of this process sends, and 30
// peers played by plain sockets here identify themselves, acknowledge each
// read batch as a workstation does and note what arrived.
//   BM_FanOut: one changed 100-byte message to 30 connected peers, the time
//              until all 30 have read it.
//   BM_FanOutAgainstRaw: the same in turns with its baseline, the same bytes
//              written on 30 raw loopback sockets.
//   BM_OneChannel: frames per second on one channel, the send queue kept
//              full as the send-more notices invite.
//   BM_AckUnderTrickle: while 100 more peers each send one byte every
//              50 ms, a peer sends a frame every 10 ms and waits for its
//              acknowledgement; the time per frame is the delay, and
//              ack_ms_max the worst of them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
#include "against_baseline.h"
#include "loopback_peers.h"
#include "Net/NxFrame.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

using bench::kLoopback;
using bench::kPeers;
using bench::Peer;
using Bench = bench::LoopbackPeers;

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// One changed 100-byte message carrying `serial` to every peer, and the wait
// until all have read it; false when one has not after 10 s.
bool FanOut(Bench& b, uint32_t serial) {
  std::vector<uint8_t> message(100, 0x5A);
  std::memcpy(message.data(), &serial, 4);
  for (int i = 0; i < kPeers; ++i) {
    NxConnInterface out;
    out.Add(kLoopback, b.PeerPort(i), message.data(), 100, 2);
    NxConn_Write(out, kLoopback, b.PeerPort(i), false);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; i < kPeers; ++i)
    while (b.At(i).lastSerial.load() < serial)
      if (std::chrono::steady_clock::now() > until) return false;
  return true;
}

void BM_FanOut(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.Ready()) {
    state.SkipWithError("peers did not connect");
    return;
  }
  uint32_t serial = 0;
  for (auto _ : state)
    if (!FanOut(b, ++serial)) {
      state.SkipWithError("a peer did not read the message");
      return;
    }
  state.counters["peers"] = kPeers;
}
BENCHMARK(BM_FanOut)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The baseline of the fan-out: the same frame's bytes written on 30 raw
// loopback connections, until a reader of the other ends has read each.
class RawFanOut {
 public:
  RawFanOut() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = kLoopback;
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, kPeers) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      close(listener);
      return;
    }
    for (int i = 0; i < kPeers; ++i) {
      readers_[i] = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(readers_[i], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
      writers_[i] = accept(listener, nullptr, nullptr);
      int one = 1;
      setsockopt(writers_[i], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    close(listener);
    ok_ = writers_[kPeers - 1] >= 0;
    reader_ = std::thread([this] { Read(); });
  }
  ~RawFanOut() {
    stop_ = true;
    reader_.join();
    for (int i = 0; i < kPeers; ++i) {
      close(readers_[i]);
      close(writers_[i]);
    }
  }
  bool Ok() const { return ok_; }
  // Writes the frame to all 30 and waits until each was read; false after
  // 10 s.
  bool Send(const std::string& frame, uint32_t serial) {
    for (int fd : writers_) (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const auto& last : lastSerial_)
      while (last.load() < serial)
        if (std::chrono::steady_clock::now() > until) return false;
    return true;
  }

 private:
  void Read() {
    std::vector<pollfd> fds(kPeers);
    std::string buffers[kPeers];
    while (!stop_) {
      for (int i = 0; i < kPeers; ++i) fds[i] = {readers_[i], POLLIN, 0};
      if (poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (int i = 0; i < kPeers; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        char buf[65536];
        const ssize_t n = recv(readers_[i], buf, sizeof buf, 0);
        if (n <= 0) continue;
        std::string& b = buffers[i];
        b.append(buf, size_t(n));
        for (;;) {
          const NxSplit split = NxFrameSplit(reinterpret_cast<const uint8_t*>(b.data()), b.size());
          if (split.kind == NxSplit::Incomplete) break;
          if (split.kind == NxSplit::Whole) {
            uint32_t serial;
            std::memcpy(&serial, b.data() + kNxHeaderSize + kNxDataCrcSize, 4);
            lastSerial_[i] = serial;
          }
          b.erase(0, split.count);
        }
      }
    }
  }
  int readers_[kPeers] = {}, writers_[kPeers] = {};
  std::atomic<uint32_t> lastSerial_[kPeers] = {};
  std::thread reader_;
  std::atomic<bool> stop_{false};
  bool ok_ = false;
};

// The fan-out and its raw baseline in turns: "ns_per_op" is one changed
// message reaching all 30 peers, "baseline_ns" the same bytes on 30 raw
// sockets, "ratio" the two (goal: within 2 ms and at most 2 times the raw).
void BM_FanOutAgainstRaw(benchmark::State& state) {
  Bench& b = TheBench();
  static RawFanOut raw;
  if (!b.Ready() || !raw.Ok()) {
    state.SkipWithError("peers did not connect");
    return;
  }
  static uint32_t serial = 0x20000000u;
  uint32_t rawSerial = 0;
  std::vector<uint8_t> message(100, 0x5A);
  bool lost = false;
  bench::RunAgainstBaseline(
      state, 1,
      [&] { lost |= !FanOut(b, ++serial); },
      [&] {
        ++rawSerial;
        std::memcpy(message.data(), &rawSerial, 4);
        lost |= !raw.Send(NxBuildFrame(1, rawSerial, message.data(), 100), rawSerial);
      });
  if (lost) state.SkipWithError("a peer did not read the message");
}
BENCHMARK(BM_FanOutAgainstRaw)->Unit(benchmark::kMicrosecond)->UseManualTime();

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

// A socket to the layer from the loopback address `source`.
int ConnectFrom(const char* source, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = kLoopback;
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads `fd` until an acknowledgement of `number` or later came (false
// after 10 s).
bool AwaitAck(int fd, std::string& buffer, uint32_t number) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    for (;;) {
      const NxSplit s = NxFrameSplit(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size());
      if (s.kind == NxSplit::Incomplete) break;
      bool done = false;
      if (s.kind == NxSplit::Whole) {
        const NxFrameHeader h = NxReadHeader(reinterpret_cast<const uint8_t*>(buffer.data()));
        done = h.kind == kNxKindAck && h.number >= number;
      }
      buffer.erase(0, s.count);
      if (done) return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char chunk[4096];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, size_t(n));
  }
  return false;
}

void BM_AckUnderTrickle(benchmark::State& state) {
  Bench& b = TheBench();
  constexpr int kSlow = 100;
  // From four addresses other than the bench peers', 25 each: within the
  // layer's cap of connections per address.
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    const std::string source = "127.0.1." + std::to_string(1 + i % 4);
    const int fd = ConnectFrom(source.c_str(), b.Port());
    if (fd >= 0) slow.push_back(fd);
  }
  // Each sends a long frame one byte every 50 ms; none is whole while the
  // bench runs.
  const std::string trickled = NxBuildFrame(1, 1, std::string(100000, 't').data(), 100000);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (size_t at = 0; !stop && at < trickled.size(); ++at) {
      for (int fd : slow) (void)!send(fd, trickled.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const int good = ConnectFrom("127.0.0.1", b.Port());
  std::string buffer;
  const std::string id = NxBuildIdentify(static_cast<uint16_t>(b.Port() + 200), 0x3);
  const std::string identify = NxBuildFrame(kNxKindControl, 1, id.data(), uint32_t(id.size()));
  bool ok = good >= 0 && send(good, identify.data(), identify.size(), MSG_NOSIGNAL) > 0 && AwaitAck(good, buffer, 1);
  double worst = 0;
  uint32_t number = 2;
  for (auto _ : state) {
    if (!ok) break;
    const auto start = std::chrono::steady_clock::now();
    const std::string frame = NxBuildFrame(1, number, "abcdefgh", 8);
    ok = send(good, frame.data(), frame.size(), MSG_NOSIGNAL) > 0 && AwaitAck(good, buffer, number);
    const double delay = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(delay);
    worst = std::max(worst, delay * 1000);
    ++number;
    // Frames 10 ms apart: the 200 of them span 40 rounds of the trickle.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  trickle.join();
  if (good >= 0) close(good);
  for (int fd : slow) close(fd);
  if (!ok) {
    state.SkipWithError("a frame was not acknowledged");
    return;
  }
  state.counters["slow_peers"] = double(slow.size());
  state.counters["ack_ms_max"] = worst;
}
BENCHMARK(BM_AckUnderTrickle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
