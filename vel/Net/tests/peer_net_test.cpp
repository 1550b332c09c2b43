// The peer exchange between real processes on loopback: the nx_peer tool
// is a workstation's layer; the test plays the other workstation itself
// where it must see or damage the bytes on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "Net/TimeSync.h"
#include "peer_process.h"
#include "testsupport/wait.h"

using namespace nxtest;

namespace {

// How long a wait for a line, a frame or a count may take (ms): it ends as
// soon as what it waits for comes, so a busy machine gets the time it needs.
constexpr uint32_t kLong = 30000;

std::string Known(uint16_t port) { return std::to_string(port) + ":127.0.0.1"; }

struct Recv {
  uint16_t port;
  uint32_t kind;
  size_t length;
  uint32_t serial;
};
Recv ParseRecv(const std::string& line) {
  Recv r{};
  std::istringstream in(line.substr(5));
  in >> r.port >> r.kind >> r.length >> r.serial;
  return r;
}

struct Counters {
  unsigned bad = 0, ahead = 0, kwit = 0, retry = 0, under = 0, damaged = 0;
  unsigned long long held = 0, peak = 0, cap = 0;
  unsigned overCap = 0, refused = 0, silent = 0;
};
Counters AskCounters(PeerProcess& p) {
  p.Say("counters");
  Counters c;
  std::sscanf(p.Wait("COUNTERS", kLong).value_or("").c_str(), "COUNTERS %u %u %u %u %u %u %llu %llu %llu %u %u %u",
              &c.bad, &c.ahead, &c.kwit, &c.retry, &c.under, &c.damaged, &c.held, &c.peak, &c.cap, &c.overCap,
              &c.refused, &c.silent);
  return c;
}

// Waits for "CHANNELS <want>" by asking again and again; a failure names
// the last answer.
bool WaitChannels(PeerProcess& p, const std::string& want) {
  std::string last = "no answer";
  return testsupport::WaitUntil(
      [&] {
        p.Say("channels");
        if (auto line = p.Wait("CHANNELS", 1000)) last = *line;
        return last == "CHANNELS " + want;
      },
      "CHANNELS " + want, [&] { return last; });
}

// The serials of the RECV lines, in the order they came.
std::vector<uint32_t> Serials(const std::vector<std::string>& lines) {
  std::vector<uint32_t> out;
  for (const auto& l : lines) out.push_back(ParseRecv(l).serial);
  return out;
}
std::vector<uint32_t> OneTo(uint32_t n) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = i + 1;
  return v;
}

// A raw peer connected to `tool` and identified as listening on `asPort`.
void Identified(RawPeer& raw, PeerProcess& tool, uint16_t toolPort, uint16_t asPort, uint32_t flags = 0x3) {
  ASSERT_TRUE(raw.Connect(toolPort));
  auto first = raw.Read(kLong, 1);
  ASSERT_EQ(first.size(), 1u);
  NxIdentify id;
  ASSERT_EQ(first[0].kind, kNxKindControl);
  ASSERT_EQ(first[0].number, 1u);
  ASSERT_EQ(NxCheckIdentify(reinterpret_cast<const uint8_t*>(first[0].data.data()), first[0].data.size(), id), 4);
  EXPECT_EQ(id.port, toolPort);
  EXPECT_EQ(id.flags, 0xFFFFFFFFu);  // an accepted connection offers every kind
  ASSERT_TRUE(raw.Write(Identify(asPort, flags)));
  ASSERT_TRUE(tool.Wait("CONNECT " + std::to_string(asPort), kLong));
}

}  // namespace

TEST(PeerWire, IdentifyFramesAcksDamageAndOverlongLengths) {
  Folder folder("wire");
  const uint16_t pa = PortBase(), pq = PortBase() + 1;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED " + std::to_string(pa), kLong));
  RawPeer raw;
  Identified(raw, a, pa, pq);
  // Our identify is acknowledged by its number; the channel takes the
  // kinds both sides announced.
  auto acks = raw.Read(kLong, 1);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].kind, kNxKindAck);
  EXPECT_EQ(acks[0].number, 1u);
  ASSERT_TRUE(raw.Write(Ack(1)));
  a.Say("state " + std::to_string(pq));
  EXPECT_EQ(a.Wait("STATE", kLong).value_or(""), "STATE " + std::to_string(pq) + " 3");

  // An 8-byte kind-4 message is 29 bytes on the wire.
  raw.raw.clear();
  a.Say("send " + std::to_string(pq) + " 4 8");
  auto msg = raw.Read(kLong, 1);
  ASSERT_EQ(msg.size(), 1u);
  ASSERT_EQ(raw.raw.size(), 29u);
  const uint8_t head[13] = {0xA7, 4, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(raw.raw.data(), head, 13), 0);
  EXPECT_EQ(raw.raw, NxBuildFrame(4, 2, msg[0].data.data(), 8));
  ASSERT_TRUE(raw.Write(Ack(2)));

  // 150 frames in one piece: an acknowledgement once 100 numbers were
  // counted from the first, one at the end.
  std::string batch;
  for (uint32_t n = 2; n <= 151; ++n) {
    std::string data(8, char(n));
    std::memcpy(data.data(), &n, 4);
    batch += Frame(1, n, data);
  }
  ASSERT_TRUE(raw.Write(batch));
  EXPECT_EQ(a.CountUntil("RECV", 150, kLong), 150u);
  std::vector<uint32_t> ackNumbers;
  for (const auto& f : raw.Read(1500))
    if (f.kind == kNxKindAck) ackNumbers.push_back(f.number);
  EXPECT_EQ(ackNumbers, (std::vector<uint32_t>{101, 151}));

  // A frame with a bad data checksum is dropped up to the next start mark;
  // the one after it is out of order then. Sent again, both arrive once.
  std::string bad = Frame(1, 152, std::string("\x98\0\0\0abcd", 8));
  bad.back() ^= 0x55;
  std::string data153("\x99\0\0\0abcd", 8);
  ASSERT_TRUE(raw.Write(bad + Frame(1, 153, data153)));
  // A header that announces 2^31 bytes is damage, not a wait.
  ASSERT_TRUE(raw.Write(OverlongHeader(152)));
  for (const auto& f : raw.Read(1000)) {
    if (f.kind == kNxKindAck) {
      EXPECT_EQ(f.number, 151u);
    }
  }
  ASSERT_TRUE(raw.Write(Frame(1, 152, std::string("\x98\0\0\0abcd", 8)) + Frame(1, 153, data153)));
  EXPECT_EQ(a.CountUntil("RECV", 152, kLong), 152u);
  const auto all = Serials(a.Collect("RECV", 300));
  ASSERT_EQ(all.size(), 152u);
  EXPECT_EQ(all[150], 0x98u);
  EXPECT_EQ(all[151], 0x99u);
  const Counters counters = AskCounters(a);
  EXPECT_GE(counters.bad, 1u);
  EXPECT_GE(counters.damaged, 17u);
  EXPECT_TRUE(a.Alive());
}

TEST(PeerWire, UnacknowledgedFramesAreResentWithAGrowingTimeOut) {
  Folder folder("resend");
  const uint16_t pa = PortBase() + 2, pq = PortBase() + 3;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  RawPeer raw;
  Identified(raw, a, pa, pq);
  // More than ten numbers used: the time-out grows on every resend.
  a.Say("send " + std::to_string(pq) + " 1 8 12");
  std::vector<uint32_t> identifyCopies;
  const uint32_t start = Ms();
  for (const auto& f : raw.Read(16500))
    if (f.kind == kNxKindControl && f.number == 1) identifyCopies.push_back(f.at - start);
  // Only the first unacknowledged frame is sent again, each time later.
  ASSERT_GE(identifyCopies.size(), 4u);
  const int32_t expected[] = {3000, 4500, 5000};
  for (int i = 0; i < 3 && i + 1 < int(identifyCopies.size()); ++i) {
    const int32_t gap = int32_t(identifyCopies[i + 1] - identifyCopies[i]);
    EXPECT_NEAR(gap, expected[i], 400) << i;
  }
}

namespace {

// Forwards one connection between `listenPort` and `targetPort`; the next
// data frame from the connecting side gets a damaged header when asked.
class FaultProxy {
 public:
  FaultProxy(uint16_t listenPort, uint16_t targetPort) : target_(targetPort) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(listenPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 1);
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultProxy() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }
  std::atomic<bool> damageNext{false};
  std::atomic<uint32_t> damagedNumber{0}, damagedAt{0}, resentAt{0};
  std::atomic<uint32_t> acksBack{0};

 private:
  void Run() {
    int in = -1;
    while (!stop_ && in < 0) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) in = accept(listen_, nullptr, nullptr);
    }
    if (in < 0) return;
    RawPeer out;
    if (!out.Connect(target_)) return;
    std::string forward;  // from the connecting side, split into frames
    while (!stop_) {
      pollfd p[2] = {{in, POLLIN, 0}, {out.Fd(), POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      char buf[8192];
      if (p[0].revents & POLLIN) {
        const ssize_t n = recv(in, buf, sizeof buf, 0);
        if (n <= 0) break;
        forward.append(buf, size_t(n));
        for (;;) {
          const NxSplit s = NxFrameSplit(reinterpret_cast<const uint8_t*>(forward.data()), forward.size());
          if (s.kind == NxSplit::Incomplete) break;
          std::string frame = forward.substr(0, s.count);
          forward.erase(0, s.count);
          const NxFrameHeader h = NxReadHeader(reinterpret_cast<const uint8_t*>(frame.data()));
          if (h.kind < 128 && damagedNumber && h.number == damagedNumber && !resentAt) resentAt = Ms();
          if (h.kind < 128 && damageNext.exchange(false)) {
            damagedNumber = h.number;
            damagedAt = Ms();
            frame[3] ^= 0x40;  // inside the kind: the header checksum fails
          }
          if (!out.Write(frame)) break;
        }
      }
      if (p[1].revents & POLLIN) {
        const ssize_t n = recv(out.Fd(), buf, sizeof buf, 0);
        if (n <= 0) break;
        if (send(in, buf, size_t(n), MSG_NOSIGNAL) != n) break;
      }
    }
    close(in);
  }
  uint16_t target_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(PeerExchange, MutualConnectsMergeAndEveryKindGoesBothWays) {
  Folder folder("mutual");
  const uint16_t pa = PortBase() + 4, pb = PortBase() + 5;
  PeerProcess a(folder.Write("a.ini", Settings(pa, {Known(pb)})));
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(pa)})));
  ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  ASSERT_TRUE(b.Wait("CONNECT " + std::to_string(pa), kLong));
  // One channel per peer, holding the accepted and the connected socket.
  EXPECT_TRUE(WaitChannels(a, "1 1"));
  EXPECT_TRUE(WaitChannels(b, "1 1"));

  const uint32_t kinds[] = {0, 1, 2, 3, 4, 5};
  for (uint32_t kind : kinds) {
    a.Say("send " + std::to_string(pb) + " " + std::to_string(kind) + " 100 40");
    b.Say("send " + std::to_string(pa) + " " + std::to_string(kind) + " 100 40");
  }
  EXPECT_EQ(a.CountUntil("RECV", 240, kLong), 240u);
  EXPECT_EQ(b.CountUntil("RECV", 240, kLong), 240u);
  for (PeerProcess* p : {&a, &b}) {
    const auto lines = p->Collect("RECV", 500);
    // Nothing twice, nothing lost, in the order sent, every kind.
    EXPECT_EQ(Serials(lines), OneTo(240));
    std::map<uint32_t, int> perKind;
    for (const auto& l : lines) ++perKind[ParseRecv(l).kind];
    for (uint32_t kind : kinds) EXPECT_EQ(perKind[kind], 40) << kind;
  }
  EXPECT_EQ(a.Collect("CONNECT", 0).size(), 1u);
  EXPECT_EQ(b.Collect("CONNECT", 0).size(), 1u);
}

TEST(PeerExchange, ADamagedHeaderResynchronisesAndTheFrameIsResent) {
  Folder folder("proxy");
  const uint16_t pa = PortBase() + 6, pb = PortBase() + 7, px = PortBase() + 8;
  FaultProxy proxy(px, pa);
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(px)})));
  ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  ASSERT_TRUE(b.Wait("CONNECT " + std::to_string(pa), kLong));
  proxy.damageNext = true;
  b.Say("send " + std::to_string(pa) + " 2 64 5");
  EXPECT_EQ(a.CountUntil("RECV", 5, kLong), 5u);
  EXPECT_EQ(Serials(a.Collect("RECV", 500)), OneTo(5));
  ASSERT_NE(proxy.damagedAt.load(), 0u);
  ASSERT_NE(proxy.resentAt.load(), 0u);
  // The lost frame comes again at the latest with the acknowledgement
  // time-out (2000 ms after the last acknowledgement), or at once when an
  // acknowledgement arrives that leaves the window short. The bound leaves
  // a loaded machine 3 s of scheduling beside the time-out; a resend that
  // waited for anything else (the 30 s connection watch) is far above it.
  EXPECT_GT(int32_t(proxy.resentAt - proxy.damagedAt), 0);
  EXPECT_LT(int32_t(proxy.resentAt - proxy.damagedAt), 2000 + 3000);
  EXPECT_GT(AskCounters(a).damaged, 0u);
}

TEST(PeerExchange, APeerSendingGarbageIsDroppedAndTheOthersAreServed) {
  Folder folder("garbage");
  const uint16_t pa = PortBase() + 9, pb = PortBase() + 10, pr = PortBase() + 11;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(pa)})));
  ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));

  RawPeer raw;
  Identified(raw, a, pa, pr);
  std::mt19937 random(7);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  ASSERT_TRUE(raw.Write(noise));
  ASSERT_TRUE(raw.Write(OverlongHeader(2)));
  ASSERT_TRUE(raw.Write(Frame(1, 2, std::string(100, 'z')).substr(0, 40)));
  raw.Close();
  EXPECT_TRUE(a.Wait("BREAK " + std::to_string(pr), kLong));

  b.Say("send " + std::to_string(pa) + " 1 50 20");
  a.Say("send " + std::to_string(pb) + " 1 50 20");
  EXPECT_EQ(a.CountUntil("RECV", 20, kLong), 20u);
  EXPECT_EQ(b.CountUntil("RECV", 20, kLong), 20u);
  EXPECT_TRUE(a.Alive());
  EXPECT_TRUE(WaitChannels(a, "1 0"));
}

TEST(PeerExchange, AConnectionToItselfIsClosedNotMerged) {
  Folder folder("self");
  const uint16_t pa = PortBase() + 12;
  PeerProcess a(folder.Write("a.ini", Settings(pa, {Known(pa)})));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  EXPECT_FALSE(a.Wait("CONNECT", 4000));
  EXPECT_TRUE(WaitChannels(a, "0 0"));
  EXPECT_TRUE(a.Alive());
}

TEST(PeerExchange, APupilTakesConnectionsFromItsServerAlone) {
  Folder folder("pupil");
  const uint16_t pa = PortBase() + 15;
  PeerProcess pupil(folder.Write("a.ini", Settings(pa)), "127.0.0.2");
  ASSERT_TRUE(pupil.Wait("STARTED", kLong));
  RawPeer stranger;
  ASSERT_TRUE(stranger.Connect(pa));
  // No identify: the connection is closed, not attached to a channel.
  EXPECT_TRUE(stranger.Read(kLong).empty());
  EXPECT_TRUE(stranger.closedByPeer);
  EXPECT_TRUE(WaitChannels(pupil, "0 0"));
}

TEST(PeerExchange, APeerThatGoesAwayBreaksAndComesBack) {
  Folder folder("away");
  const uint16_t pa = PortBase() + 13, pb = PortBase() + 14;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  const std::string bIni = folder.Write("b.ini", Settings(pb, {"HEM>" + Known(pa)}));
  {
    PeerProcess b(bIni);
    ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
    b.Kill();
    EXPECT_TRUE(a.Wait("BREAK " + std::to_string(pb), kLong));
  }
  // The flags of a peer whose channel went stay known: HEM from B's entry,
  // TRN added by a workstation that runs no field channels.
  a.Say("state " + std::to_string(pb));
  EXPECT_EQ(a.Wait("STATE", kLong).value_or(""), "STATE " + std::to_string(pb) + " 3");
  PeerProcess again(bIni);
  EXPECT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  again.Say("send " + std::to_string(pa) + " 1 10 3");
  EXPECT_EQ(a.CountUntil("RECV", 3, kLong), 3u);
}


// --- bounds for all peers together ---

namespace {

// The loopback addresses the crowds of a test come from: 25 of every 100
// from each, so that the cap of connections per address does not meet them.
std::string CrowdAddress(int i) { return "127.0.1." + std::to_string(1 + i % 4); }

// Opens `count` connections to `port` from `source` without waiting for
// each, in groups of 8, each group connected (or refused) before the next
// starts; the descriptors go to `fds`.
void OpenIdle(std::vector<int>& fds, const char* source, uint16_t port, int count) {
  sockaddr_in from = LoopbackAddress(source, 0);
  sockaddr_in to = LoopbackAddress("127.0.0.1", port);
  for (int i = 0; i < count; i += 8) {
    std::vector<int> group;
    for (int k = i; k < std::min(count, i + 8); ++k) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0) return;
      fds.push_back(fd);
      if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) continue;
      (void)!connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
      group.push_back(fd);
    }
    for (const uint32_t until = Ms() + kLong; int32_t(until - Ms()) > 0; usleep(2000)) {
      bool all = true;
      for (int fd : group) {
        pollfd one{fd, POLLOUT, 0};
        if (poll(&one, 1, 0) <= 0) all = false;
      }
      if (all) break;
    }
  }
}

struct CloseAll {
  std::vector<int>& fds;
  ~CloseAll() {
    for (int fd : fds) close(fd);
  }
};

std::string ErrorLog(const Folder& folder) {
  std::ifstream in(folder.Path() + "/serious.err", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(PeerBounds, TricklingPeersHoldUpNeitherTheHandshakeNorTheAcksOfAGoodPeer) {
  Folder folder("trickle");
  const uint16_t pa = PortBase() + 30, pg = PortBase() + 31;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED " + std::to_string(pa), kLong));
  // 100 peers, each sending its identify one byte every 50 ms but the last
  // byte, which waits until the good peer below is done (or the long wait
  // is over): so no slow frame is whole while the good peer is served,
  // however slowly the machine runs.
  constexpr int kSlow = 100;
  std::vector<std::unique_ptr<RawPeer>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(slow.back()->ConnectFrom(CrowdAddress(i).c_str(), pa)) << i;
  }
  std::vector<std::string> slowFrames;
  for (int i = 0; i < kSlow; ++i) slowFrames.push_back(Identify(static_cast<uint16_t>(50000 + i), 0x3));
  const size_t slowLength = slowFrames[0].size();
  std::atomic<size_t> sentBytes{0};
  std::atomic<bool> slowWhole{false}, goodDone{false};
  std::jthread trickle([&](std::stop_token stop) {
    for (size_t b = 0; b < slowLength; ++b) {
      if (b + 1 == slowLength) {
        for (const uint32_t until = Ms() + kLong; !goodDone && !stop.stop_requested() && int32_t(until - Ms()) > 0;)
          usleep(10000);
        slowWhole = true;
      }
      for (int i = 0; i < kSlow; ++i) (void)!send(slow[i]->Fd(), slowFrames[i].data() + b, 1, MSG_NOSIGNAL);
      sentBytes = b + 1;
      usleep(50000);
    }
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return sentBytes >= 4; }, "the slow peers' first four bytes",
                                     [&] { return std::to_string(sentBytes) + " bytes sent"; }));

  // A good peer identifies itself and then sends 30 frames one after the
  // other, each when the one before was acknowledged.
  RawPeer good;
  ASSERT_TRUE(good.Connect(pa));
  auto first = good.Read(kLong, 1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].number, 1u);
  ASSERT_TRUE(good.Write(Identify(pg, 0x3)));
  ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pg), kLong));
  const bool handshakeBeforeSlow = !slowWhole;
  // Its identify is acknowledged as frame 1.
  uint32_t acked = 0;
  for (const uint32_t until = Ms() + kLong; acked < 1 && int32_t(until - Ms()) > 0;)
    for (const auto& f : good.Read(100, 1))
      if (f.kind == kNxKindAck) acked = std::max(acked, f.number);
  for (uint32_t n = 2; n <= 31 && acked == n - 1; ++n) {
    ASSERT_TRUE(good.Write(Frame(1, n, std::string(16, 'g'))));
    for (const uint32_t until = Ms() + kLong; acked < n && int32_t(until - Ms()) > 0;)
      for (const auto& f : good.Read(100, 1))
        if (f.kind == kNxKindAck) acked = std::max(acked, f.number);
  }
  const bool acksBeforeSlow = !slowWhole;
  goodDone = true;
  trickle.join();
  EXPECT_EQ(acked, 31u);
  EXPECT_TRUE(handshakeBeforeSlow);
  EXPECT_TRUE(acksBeforeSlow);
  // The slow frames are taken whole all the same, and A reported the good
  // peer before any of them.
  EXPECT_EQ(a.CountUntil("CONNECT 5", kSlow, kLong), size_t(kSlow));
  const auto connects = a.Collect("CONNECT", 0);
  ASSERT_FALSE(connects.empty());
  EXPECT_EQ(connects.front(), "CONNECT " + std::to_string(pg));
}

TEST(PeerBounds, ConnectionsThatWouldPassTheCapOfHeldBytesAreClosedAndAGoodPeerIsServed) {
  Folder folder("cap");
  const uint16_t pa = PortBase() + 32, pb = PortBase() + 33;
  constexpr unsigned long long kCap = 32ull * 1024 * 1024;
  PeerProcess a(folder.Write("a.ini", Settings(pa, {}, "Предел_Буферов_МБ=32\n")));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(pa)})));
  ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  ASSERT_TRUE(b.Wait("CONNECT " + std::to_string(pa), kLong));

  // 100 connections, each sending a frame of the longest data length but
  // its last byte: what would be held is 25 times the cap.
  constexpr int kHogs = 100;
  std::string frame = Frame(1, 1, std::string(kNxMaxDataLength, 'h'));
  frame.pop_back();
  std::vector<std::unique_ptr<RawPeer>> hogs;
  std::vector<size_t> done(kHogs, 0);
  std::vector<bool> closed(kHogs, false);
  for (int i = 0; i < kHogs; ++i) {
    hogs.push_back(std::make_unique<RawPeer>());
    ASSERT_TRUE(hogs.back()->ConnectFrom(CrowdAddress(i).c_str(), pa)) << i;
  }
  unsigned long long mostHeld = 0;
  int open = kHogs;
  for (const uint32_t until = Ms() + kLong; open > 0 && int32_t(until - Ms()) > 0;) {
    open = 0;
    for (int i = 0; i < kHogs; ++i) {
      if (closed[i]) continue;
      if (!hogs[i]->WriteSome(frame, done[i]) || hogs[i]->ClosedByOther()) closed[i] = true;
      else if (done[i] < frame.size()) ++open;
    }
    const Counters c = AskCounters(a);
    mostHeld = std::max(mostHeld, c.held);
  }
  EXPECT_EQ(open, 0);
  // What the sockets took from the hogs is read, or their connections go.
  // The cap leaves room for three such frames; the others' connections go.
  int closedCount = 0;
  for (const uint32_t until = Ms() + kLong; int32_t(until - Ms()) > 0; usleep(50000)) {
    for (int i = 0; i < kHogs; ++i)
      if (!closed[i] && hogs[i]->ClosedByOther()) closed[i] = true;
    closedCount = int(std::count(closed.begin(), closed.end(), true));
    mostHeld = std::max(mostHeld, AskCounters(a).held);
    if (closedCount >= kHogs - 3) break;
  }
  EXPECT_GE(closedCount, kHogs - 3);
  EXPECT_LT(closedCount, kHogs);

  // The good peer is served while the cap is taken, in both directions.
  b.Say("send " + std::to_string(pa) + " 2 200 20");
  a.Say("send " + std::to_string(pb) + " 2 200 20");
  EXPECT_EQ(a.CountUntil("RECV", 20, kLong), 20u);
  EXPECT_EQ(b.CountUntil("RECV", 20, kLong), 20u);

  const Counters c = AskCounters(a);
  EXPECT_EQ(c.cap, kCap);
  EXPECT_LE(mostHeld, kCap);
  EXPECT_LE(c.peak, kCap);
  EXPECT_GE(c.held, 2 * (unsigned long long)kNxMaxDataLength);  // the hogs that fit are still held
  EXPECT_EQ(c.overCap, unsigned(closedCount));
  EXPECT_NE(ErrorLog(folder).find("буферы обмена всех соединений достигли предела"), std::string::npos);
  EXPECT_TRUE(a.Alive());
}

TEST(PeerBounds, AThousandIdleConnectionsFromOneAddressLeaveAPeerOfAnotherServed) {
  ASSERT_GE(RaiseFileLimit(4096), rlim_t(1200));
  Folder folder("idle");
  const uint16_t pa = PortBase() + 34, pb = PortBase() + 35;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  {
    RawPeer first;  // once it connects, the layer listens
    ASSERT_TRUE(first.Connect(pa));
  }
  // The connections are opened without waiting for each: the layer takes
  // them as they come, and closes those beyond the cap of one address.
  constexpr int kIdle = 1000;
  std::vector<int> idle;
  CloseAll closeAll{idle};
  OpenIdle(idle, "127.0.0.1", pa, kIdle);
  unsigned refused = 0;
  testsupport::WaitUntil([&] { return (refused = AskCounters(a).refused) >= kIdle - 64 - 8; },
                         "the connections beyond the cap of one address refused",
                         [&] { return std::to_string(refused) + " refused"; });

  // Another workstation, whose connection comes from 127.0.0.2.
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(pa)}, "ЛокальныйАдрес=" + std::to_string(pb) + ":127.0.0.2\n")));
  EXPECT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  EXPECT_TRUE(b.Wait("CONNECT " + std::to_string(pa), kLong));
  b.Say("send " + std::to_string(pa) + " 1 20 5");
  EXPECT_EQ(a.CountUntil("RECV", 5, kLong), 5u);
  const Counters c = AskCounters(a);
  EXPECT_GE(c.refused, unsigned(kIdle - 64 - 8));
  EXPECT_TRUE(WaitChannels(a, "65 0"));
  EXPECT_TRUE(a.Alive());
}

TEST(PeerBounds, WithEveryTemporaryNumberTakenTheLongestUnidentifiedConnectionMakesRoom) {
  ASSERT_GE(RaiseFileLimit(4096), rlim_t(1200));
  Folder folder("numbers");
  const uint16_t pa = PortBase() + 38, pb = PortBase() + 39;
  PeerProcess a(folder.Write("a.ini", Settings(pa)));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  {
    RawPeer first;  // once it connects, the layer listens
    ASSERT_TRUE(first.Connect(pa));
  }
  // 13 addresses with 62 connections each: 806, more than the 776
  // temporary numbers.
  std::vector<int> idle;
  CloseAll closeAll{idle};
  for (int i = 0; i < 13; ++i) OpenIdle(idle, ("127.0.2." + std::to_string(1 + i)).c_str(), pa, 62);
  unsigned refused = 0;
  testsupport::WaitUntil([&] { return (refused = AskCounters(a).refused) >= 806 - 776; },
                         "the connections beyond the temporary numbers refused",
                         [&] { return std::to_string(refused) + " refused"; });
  EXPECT_EQ(AskCounters(a).refused, 806u - 776u);
  EXPECT_TRUE(WaitChannels(a, "776 0"));
  // A workstation that comes now still gets a channel of its own, and its
  // identify goes both ways.
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(pa)}, "ЛокальныйАдрес=" + std::to_string(pb) + ":127.0.0.2\n")));
  EXPECT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  EXPECT_TRUE(b.Wait("CONNECT " + std::to_string(pa), kLong));
  b.Say("send " + std::to_string(pa) + " 1 20 5");
  EXPECT_EQ(a.CountUntil("RECV", 5, kLong), 5u);
  EXPECT_EQ(Serials(a.Collect("RECV", 300)), OneTo(5));
  EXPECT_TRUE(a.Alive());
}

TEST(PeerBounds, AConnectionThatSendsNothingIsClosedAndAPulsingPeerStays) {
  Folder folder("silence");
  const uint16_t pa = PortBase() + 36, pb = PortBase() + 37;
  // Below the floor of twice the longest acknowledgement time-out: 10 s.
  PeerProcess a(folder.Write("a.ini", Settings(pa, {}, "Предел_Молчания_с=1\n")));
  ASSERT_TRUE(a.Wait("STARTED", kLong));
  PeerProcess b(folder.Write("b.ini", Settings(pb, {Known(pa)})));
  ASSERT_TRUE(a.Wait("CONNECT " + std::to_string(pb), kLong));
  RawPeer quiet;
  ASSERT_TRUE(quiet.Connect(pa));
  size_t identifies = 0;
  for (const auto& f : quiet.Read(kLong + 10000))
    if (f.kind == kNxKindControl && f.number == 1) ++identifies;
  EXPECT_TRUE(quiet.closedByPeer);
  // Not before the floor: the identify had been sent again on its
  // time-outs (after 2, 5 and 9.5 s) before the connection went.
  EXPECT_GE(identifies, 3u);
  EXPECT_TRUE(a.Collect("BREAK", 0).empty());
  b.Say("send " + std::to_string(pa) + " 1 20 3");
  EXPECT_EQ(a.CountUntil("RECV", 3, kLong), 3u);
  EXPECT_GE(AskCounters(a).silent, 1u);
}

// --- the game-time datagrams ---

namespace {

int UdpSocket(const char* address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address, &a.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void SendTime(int fd, uint16_t port, uint32_t time, uint32_t speed, uint32_t counter) {
  uint32_t d[3] = {time, speed, counter};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// "CLOCK <second> <speed> <refused>" once `accept` takes it, or the last.
std::string ClockUntil(PeerProcess& p, const std::function<bool(long, long, long)>& accept, uint32_t ms) {
  std::string last;
  const uint32_t until = Ms() + ms;
  while (int32_t(until - Ms()) > 0) {
    p.Say("clock");
    last = p.Wait("CLOCK", 1000).value_or("");
    long second = 0, speed = 0, refused = 0;
    std::sscanf(last.c_str(), "CLOCK %ld %ld %ld", &second, &speed, &refused);
    if (accept(second, speed, refused)) return last;
    usleep(100000);
  }
  return last;
}

std::string TimeSettings(const std::string& role) {
  return "[СвязьГИД]\nСинхронизацияВремени=" + role + "\nАдресСинхронизацииВремени=127.0.0.1\n";
}

}  // namespace

TEST(TimeSync, TheMasterSendsItsClockTwiceASecond) {
  Folder folder("master");
  const uint16_t pt = PortBase() + 20;
  const int listener = UdpSocket("127.0.0.1", pt + 1);
  ASSERT_GE(listener, 0);
  PeerProcess m(folder.Write("m.ini", TimeSettings("главный " + std::to_string(pt))));
  ASSERT_TRUE(m.Wait("STARTED", kLong));
  m.Say("timesync");
  std::vector<std::pair<uint32_t, TimeSyncDatagram>> got;
  const uint32_t until = Ms() + 2600;
  while (int32_t(until - Ms()) > 0) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    uint8_t buf[64];
    const ssize_t n = recv(listener, buf, sizeof buf, 0);
    TimeSyncDatagram d;
    ASSERT_TRUE(ReadTimeSyncDatagram(buf, size_t(n), d));
    got.push_back({Ms(), d});
  }
  close(listener);
  ASSERT_GE(got.size(), 4u);
  ASSERT_LE(got.size(), 7u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].second.counter, i + 1);
    EXPECT_EQ(got[i].second.speed, 1u);
    if (i) {
      EXPECT_GE(int32_t(got[i].first - got[i - 1].first), 400);
    }
  }
}

TEST(TimeSync, ASlaveFollowsOnlyItsMasterGoingForward) {
  Folder folder("slave");
  const uint16_t pt = PortBase() + 22;
  PeerProcess s(folder.Write("s.ini", TimeSettings("ведомый " + std::to_string(pt))));
  ASSERT_TRUE(s.Wait("STARTED", kLong));
  s.Say("timesync");
  s.Say("clock");  // the slave's socket is bound once it answers
  ASSERT_TRUE(s.Wait("CLOCK", 3000));
  const int master = UdpSocket("127.0.0.1", 0);
  ASSERT_GE(master, 0);
  // Speed 5 runs the slave at 4.
  SendTime(master, pt + 1, 100000, 5, 1);
  std::string c = ClockUntil(s, [](long t, long v, long) { return v == 4 && t >= 100000 && t < 100060; }, 3000);
  long second = 0, speed = 0, refused = 0;
  std::sscanf(c.c_str(), "CLOCK %ld %ld %ld", &second, &speed, &refused);
  EXPECT_EQ(speed, 4) << c;
  EXPECT_GE(second, 100000) << c;
  EXPECT_EQ(refused, 0) << c;

  // Another sender, a falling counter and an impossible speed are refused.
  const int stranger = UdpSocket("127.0.0.2", 0);
  if (stranger >= 0) {
    SendTime(stranger, pt + 1, 500000, 2, 2);
  }
  SendTime(master, pt + 1, 600000, 2, 1);
  SendTime(master, pt + 1, 700000, 11, 3);
  const long refusedWanted = stranger >= 0 ? 3 : 2;
  c = ClockUntil(s, [&](long, long, long r) { return r >= refusedWanted; }, 3000);
  std::sscanf(c.c_str(), "CLOCK %ld %ld %ld", &second, &speed, &refused);
  EXPECT_EQ(refused, refusedWanted);
  EXPECT_EQ(speed, 4);
  EXPECT_LT(second, 200000);

  // Speed 1 stays 1; speed 0 stops the clock, and a speed resumes it.
  SendTime(master, pt + 1, 200000, 1, 4);
  c = ClockUntil(s, [](long t, long v, long) { return v == 1 && t >= 200000; }, 3000);
  EXPECT_NE(c.find(" 1 "), std::string::npos) << c;
  SendTime(master, pt + 1, 300000, 0, 5);
  c = ClockUntil(s, [](long t, long v, long) { return v == 0 && t == 300000; }, 3000);
  EXPECT_EQ(c.substr(0, 14), "CLOCK 300000 0");
  SendTime(master, pt + 1, 300010, 3, 6);
  c = ClockUntil(s, [](long t, long v, long) { return v == 2 && t >= 300010; }, 3000);
  EXPECT_NE(c.find(" 2 "), std::string::npos) << c;
  close(master);
  if (stranger >= 0) close(stranger);
}
