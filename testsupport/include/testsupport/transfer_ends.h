#pragma once
// The two ends of a transfer on real loopback sockets: a sender of files
// and a receiver that takes them as a pupil does (value packets between
// files; inside a file chunk and marker in turn) and records every packet.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Net/Transfer/TrnTransfer.h"

namespace transfer_test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Short waits: an attempt waits 4 × 50 ms for its receipt.
inline constexpr TransferTimings kQuick{50, 4, 5};

// One packet as the receiver read it: its length, and its value when 4 long.
struct Packet {
  size_t size;
  int64_t value;
  bool operator==(const Packet&) const = default;
};

class Receiver : public CTrnTransfer {
 public:
  using CTrnTransfer::CTrnTransfer;
  // Sent as the first packet when not empty (a pupil's game folder path).
  std::string sendFirst;
  std::vector<Packet> packets;
  // Files by kind, in the order they ended, and how often each kind came.
  std::map<int32_t, std::string> files;
  std::map<int32_t, int> fileCount;
  bool ended = false;  // TrnMarkTransferEnd came

 protected:
  int Run() override {
    enum { Between, Kind, Chunk, Marker } state = Between;
    int32_t kind = 0;
    std::string file;
    if (!sendFirst.empty() && !SendPacket(sendFirst)) return 0;
    for (;;) {
      const int wait = AnswerWait();
      if (wait == TrnWaitTimeout) continue;
      if (wait != TrnWaitRead) return 0;
      std::string data;
      if (!ReadPacket(data)) {
        if (Failed()) return 0;
        continue;
      }
      int64_t value = -1;
      if (data.size() == 4) {
        uint32_t v;
        std::memcpy(&v, data.data(), 4);
        value = v;
      }
      packets.push_back({data.size(), value});
      switch (state) {
        case Between:
          if (value == TrnMarkTransferEnd) {
            ended = true;
            return 1;
          }
          if (value == TrnMarkFileStart) state = Kind;
          break;
        case Kind:
          kind = static_cast<int32_t>(value);
          file.clear();
          state = Chunk;
          break;
        case Chunk:
          file += data;
          state = Marker;
          break;
        case Marker:
          if (value == TrnMarkNextChunk) {
            state = Chunk;
          } else if (value == TrnMarkLastChunk) {
            files[kind] = file;
            ++fileCount[kind];
            state = Between;
          }
          break;
      }
    }
  }
};

// Sends its files in order, then TrnMarkTransferEnd.
class Sender : public CTrnTransfer {
 public:
  Sender(tcp::socket s, std::vector<std::pair<int32_t, std::string>> files, TransferTimings t = kQuick)
      : CTrnTransfer(std::move(s), t), files_(std::move(files)) {}

 protected:
  int Run() override {
    for (const auto& [kind, bytes] : files_)
      if (!SendFile(kind, bytes)) return 0;
    return SendPacket(TrnMarkTransferEnd);
  }

 private:
  std::vector<std::pair<int32_t, std::string>> files_;
};

// A connected pair of loopback sockets.
inline std::pair<tcp::socket, tcp::socket> SocketPair(asio::io_context& io) {
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  tcp::socket a(io), b(io);
  a.connect(acceptor.local_endpoint());
  acceptor.accept(b);
  a.set_option(tcp::no_delay(true));
  b.set_option(tcp::no_delay(true));
  return {std::move(a), std::move(b)};
}

// Bytes of a file that show a lost, doubled or shifted chunk.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 4096) & 0xFF);
  return s;
}

}  // namespace transfer_test
