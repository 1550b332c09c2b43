#pragma once
// Peers of the peer exchange played by plain loopback sockets in the
// benchmark's process: the layer of this process listens, 30 sockets connect
// to it, identify themselves (train graph and model), acknowledge each read
// batch as a workstation does and note what arrived.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Net/NxConn.h"
#include "Net/NxFrame.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace bench {

inline constexpr int kPeers = 30;
inline const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

struct Peer {
  int fd = -1;
  uint16_t port = 0;
  std::string buffer;
  std::atomic<uint32_t> lastSerial{0};
  std::atomic<uint32_t> frames{0};  // data frames read (kinds below 128), each number once
  uint32_t highest = 0;             // the highest frame number read
};

class LoopbackPeers {
 public:
  // With `ownSettings` the layer runs on settings of its own in a temporary
  // folder; without, the exchange port is written into the settings in use.
  explicit LoopbackPeers(bool ownSettings = true) {
    base_ = static_cast<uint16_t>(40000 + getpid() % 500 * 40);
    if (ownSettings) {
      dir_ = std::filesystem::temp_directory_path() / ("peer_bench_" + std::to_string(getpid()));
      std::filesystem::create_directories(dir_);
      SetErrorFolder(dir_.string());
      const auto ini = dir_ / "ambrin.ini";
      std::ofstream(ini, std::ios::binary) << "[СвязьГИД]\nПорт_Обмена=" << base_ << "\n";
      ProfileSetFile(ini.string().c_str());
    } else {
      ProfileWriteString("СвязьГИД", "Порт_Обмена", std::to_string(base_).c_str());
    }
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
  ~LoopbackPeers() {
    stop_ = true;
    reader_.join();
    for (Peer& p : peers_) close(p.fd);
    NxConn_Shutdown();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool Ready() const { return NxConn_ActivePeers().size() == size_t(kPeers); }
  Peer& At(int i) { return peers_[i]; }
  uint16_t PeerPort(int i) const { return htons(peers_[i].port); }
  uint16_t Port() const { return base_; }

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
            // A resent frame comes again with its number.
            if (h.kind < 128 && h.number > p.highest) ++p.frames;
            if (h.kind != kNxKindAck) p.highest = std::max(p.highest, h.number);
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

}  // namespace bench
