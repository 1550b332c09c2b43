// The TS/TK link against real clients on loopback: the frames the link
// builds from the model memory, its list of stations, and its server's
// receipts, resends and losses on a clock of the test's own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "ExtIo/ExtIoLink.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

Bytes Tk(uint32_t number, uint32_t tail = 0) {
  Bytes tk{'T', 'K'};
  for (int i = 0; i < 4; ++i) tk.push_back(static_cast<uint8_t>(number >> (8 * i)));
  for (int i = 0; i < 4; ++i) tk.push_back(static_cast<uint8_t>(tail >> (8 * i)));
  return tk;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A TS frame as an outside system would send it (sums right).
Bytes Ts(uint32_t number, const Bytes& data) {
  Bytes f{'T', 'S'};
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(number >> (8 * i)));
  f.resize(19, 0);
  f.push_back(static_cast<uint8_t>(data.size()));
  f.push_back(static_cast<uint8_t>(data.size() >> 8));
  f.push_back(ExtIoSum(f.data(), 21));
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(ExtIoSum(data.data(), data.size()));
  return f;
}

// A scripted TS/TK client: connects to the link's port on loopback and
// takes every frame the link sends, checked as it arrives.
class TsClient {
 public:
  explicit TsClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TsClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const Bytes& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), (ssize_t)bytes.size()); }
  // Reads what has come and splits it into frames (TS by their length, TK
  // by ten bytes); a frame with a wrong sum is a failure of the link.
  void Take() {
    uint8_t chunk[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) {
        closed_ = true;
        break;
      }
      buffer_.insert(buffer_.end(), chunk, chunk + got);
    }
    for (;;) {
      if (buffer_.size() >= 2 && buffer_[0] == 'T' && buffer_[1] == 'K' && buffer_.size() >= 10) {
        tks_.emplace_back(buffer_.begin(), buffer_.begin() + 10);
        buffer_.erase(buffer_.begin(), buffer_.begin() + 10);
        continue;
      }
      if (buffer_.size() < 22) break;
      ASSERT_EQ(buffer_[0], 'T');
      ASSERT_EQ(buffer_[1], 'S');
      ASSERT_EQ(ExtIoSum(buffer_.data(), 21), buffer_[21]) << "header sum";
      const size_t n = buffer_[19] | (buffer_[20] << 8);
      if (buffer_.size() < n + 23) break;
      ASSERT_EQ(ExtIoSum(buffer_.data() + 22, n), buffer_[22 + n]) << "data sum";
      frames_.emplace_back(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n + 23));
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n + 23));
    }
  }
  const std::vector<Bytes>& Frames() { return Take(), frames_; }
  const std::vector<Bytes>& Tks() { return Take(), tks_; }
  std::vector<uint32_t> Numbers() {
    std::vector<uint32_t> out;
    for (const Bytes& f : Frames()) out.push_back(Le32(&f[2]));
    return out;
  }
  std::string Describe() {
    std::string s;
    for (uint32_t n : Numbers()) s += std::to_string(n) + " ";
    return s + "(" + std::to_string(tks_.size()) + " TK)";
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  Bytes buffer_;
  std::vector<Bytes> frames_, tks_;
};

class ExtIoTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kIndices = 64;

  void SetUp() override {
    game_.Install();
    SetErrorFolder(folder_.path().string());
    StationTable() = {Station("Первая", 1234, 1, 1, 10), Station("Вторая", 5678, 2, 11, 40)};
    ResetStationIdentityCaches();
    ModelMemory::Instance().SetCount(kIndices);
  }
  void TearDown() override {
    StationTable().clear();
    ResetStationIdentityCaches();
  }
  static StationRecord Station(const char* name, int32_t code, uint8_t number, int32_t first, int32_t last) {
    StationRecord s{};
    std::strcpy(s.StationName, name);
    s.EsrCode = code;
    s.Number = number;
    s.FirstIndex = first;
    s.LastIndex = last;
    return s;
  }
  void UseSettings(const std::string& section) {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[Обмен с внешними АРМ]\r\n" + section).c_str()));
  }
  static void Object(uint32_t index, uint8_t width, uint8_t state) {
    ModelMemory& m = ModelMemory::Instance();
    m.BitCounts()[index] = width;
    m.StateView()[index] = state;
  }
  // A link on loopback with the test's clock, serving the given stations.
  void StartLink(const std::string& list = "1234") {
    UseSettings("СобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=" + list + "\r\n");
    ASSERT_TRUE(link_.Init());
    ASSERT_NE(link_.Thread(), nullptr);
    ASSERT_NE(link_.Thread()->Port(), 0);
  }
  void WaitClients(size_t n) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Clients() == n; }, "the link's clients",
                                       [&] { return std::to_string(link_.Thread()->Clients()); }));
  }
  // Moves the link's clock on and waits until the thread has made a whole
  // pass on the new time (its timers taken).
  void Tick(uint32_t ms) {
    now_ += ms;
    const uint64_t from = link_.Thread()->Passes();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Passes() >= from + 2; }, "a pass of the thread",
                                       [&] { return std::to_string(link_.Thread()->Passes() - from); }));
  }
  // A frame of station 1234 posted by the link (a change of the station).
  void PostFrame() {
    link_.StationChanged(1234);
    link_.Poll();
  }

  testsupport::TempFolder folder_{"extio"};
  GameSlots game_;
  std::atomic<uint32_t> now_{100001};  // odd: deadlines fall on whole steps
  ExtIoLink link_{[this] { return now_.load(); }};
};

TEST_F(ExtIoTest, StationListTakesKnownStationsOnceAndTracesTheOthers) {
  UseSettings("СобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=1234, 5678;1234 .99\r\n");
  ASSERT_TRUE(link_.Init());
  ASSERT_EQ(link_.Stations().size(), 2u);
  EXPECT_EQ(qz::Value(link_.Stations()[0].station), 1234);
  EXPECT_EQ(qz::Value(link_.Stations()[1].station), 5678);
  DebugTrace().Flush();
  const std::string trace = folder_.Read("system.dbg");
  EXPECT_NE(trace.find("(код ЕСР 99) - нет такой станции"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("(код ЕСР 1234) - нет"), std::string::npos);
}

TEST(ExtIoStationList, ParsesOnlyWholeLists) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int32_t> codes;
  } cases[] = {
      {"1234, 5678;1234 .99", true, {1234, 5678, 1234, 99}},
      {"", true, {}},
      {" ;,. ", true, {}},
      {"-5,+7", true, {-5, 7}},
      {"12a", false, {}},
      {"1234;x", false, {}},
      {"1-2", false, {}},
      {"99999999999", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> out;
    EXPECT_EQ(ExtIoParseStationList(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.codes) << c.text;
    }
  }
}

TEST_F(ExtIoTest, EmptyOwnAddressOrBadListLeavesTheLinkInactive) {
  UseSettings("СписокПередачи=1234\r\n");
  EXPECT_FALSE(link_.Init());
  UseSettings("СобственныйАдрес=127.0.0.1:0\r\nСписокПередачи=1234/5678\r\n");
  EXPECT_FALSE(link_.Init());
  EXPECT_EQ(link_.Thread(), nullptr);
}

TEST_F(ExtIoTest, AnAddressThatCannotBeBoundLeavesTheLinkInactiveAndLogged) {
  // A port that another socket holds.
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t size = sizeof a;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &size);
  UseSettings("СобственныйАдрес=127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "\r\nСписокПередачи=1234\r\n");
  EXPECT_FALSE(link_.Init());
  EXPECT_EQ(link_.Thread(), nullptr);
  EXPECT_NE(folder_.Read("serious.err").find("не удалось открыть адрес"), std::string::npos);
  ::close(holder);
}

TEST_F(ExtIoTest, FramePacksTheObjectsIntoTwoBitSlots) {
  const uint8_t states[] = {0x01, 0x02, 0x80, 0x81, 0x82};
  // Station 1234 spans 1..10: objects at 1..5, the rest width 0.
  for (uint32_t i = 0; i < 5; ++i) Object(1 + i, 2, states[i]);
  UseSettings("");
  const Bytes frame = link_.BuildTsFrame(1234);
  ASSERT_EQ(frame.size(), 10u + 23u);
  EXPECT_EQ(frame[0], 0x54);
  EXPECT_EQ(frame[1], 0x53);
  EXPECT_EQ(Le32(&frame[2]), 1u);
  EXPECT_EQ(Le32(&frame[6]), 1234u);
  EXPECT_EQ(frame[19] | (frame[20] << 8), 10);
  EXPECT_EQ(frame[21], ExtIoSum(frame.data(), 21));
  const Bytes data(frame.begin() + 22, frame.begin() + 32);
  EXPECT_EQ(data, (Bytes{0x14, 0xF2, 0x80, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(frame.back(), ExtIoSum(data.data(), data.size()));
  // The number grows per frame; a station without slice gives none.
  EXPECT_EQ(Le32(&link_.BuildTsFrame(1234)[2]), 2u);
  EXPECT_TRUE(link_.BuildTsFrame(4321).empty());
}

TEST(ExtIoImage, SlotsByWidthAndState) {
  struct Case {
    Bytes states, widths, image;
  } cases[] = {
      // Five width-2 objects: n = 5.
      {{0x01, 0x02, 0x80, 0x81, 0x82}, {2, 2, 2, 2, 2}, {0x14, 0xF2, 0x80, 0, 0}},
      // 0x03 and 0x83 of width 2 are 11 11; the blink bit 0x40 and 0x20 are masked off.
      {{0x03, 0x83, 0x61}, {2, 2, 2}, {0xFF, 0x10, 0}},
      // Width 1: 00, 01, 11, 10; a state with bit 1 takes no slot.
      {{0x00, 0x02, 0x01, 0x80, 0x81}, {1, 1, 1, 1, 1}, {0x1E, 0, 0, 0, 0}},
      // Width 0 takes nothing.
      {{0x81, 0x01}, {0, 2}, {0x10, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtIoPackImage(c.states.data(), c.widths.data(), c.states.size()), c.image);
}

TEST(ExtIoScan, FindsTheFirstPlausibleFrame) {
  const Bytes good = Ts(3, {1, 2, 3});
  Bytes badData(good);
  badData[good.size() - 1] = static_cast<uint8_t>(good[good.size() - 1] ^ 1);
  Bytes badHeader = good;
  badHeader[21] ^= 1;
  struct Case {
    Bytes bytes;
    size_t offset;
  } cases[] = {
      {Cat({'x', 'y'}, good), 2},
      {Bytes{'T', 'x', 'T', 'K'}, 2},
      {badData, badData.size() - 1},    // a complete frame with a wrong data sum is no frame
      {badHeader, badHeader.size() - 1},
      {Bytes(good.begin(), good.begin() + 10), 0},  // too short to judge: waits
      {Bytes{'a', 'b', 'c'}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtIoScanFrame(c.bytes.data(), c.bytes.size()), c.offset);
}

TEST_F(ExtIoTest, StationIsSentOnItsChangeAndThenEvery29Seconds) {
  StartLink("1234, 5678");
  link_.Poll();
  EXPECT_EQ(link_.NextNumber(), 1u) << "a station that never changed is never sent";
  link_.StationChanged(5678);
  link_.StationChanged(5678);
  link_.Poll();
  EXPECT_EQ(link_.NextNumber(), 2u);
  now_ += 28999;
  link_.Poll();
  EXPECT_EQ(link_.NextNumber(), 2u);
  now_ += 1;
  link_.Poll();
  EXPECT_EQ(link_.NextNumber(), 3u) << "sent again 29 s after its last frame, unchanged";
  // A change sends it at once, before its deadline.
  link_.StationChanged(5678);
  link_.Poll();
  EXPECT_EQ(link_.NextNumber(), 4u);
}

TEST_F(ExtIoTest, TwoTsFramesInOneReadGetTheirReceiptsInOrder) {
  StartLink();
  TsClient client(link_.Thread()->Port());
  ASSERT_TRUE(client.Connected());
  client.Send(Cat(Cat({'x'}, Ts(7, {1, 2})), Ts(8, {})));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Tks().size() >= 2; }, "two TK receipts",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Tks()[0], Tk(7));
  EXPECT_EQ(client.Tks()[1], Tk(8));
}

TEST_F(ExtIoTest, ReceiptConfirmsEverythingUpToItsNumberAndSendsTheNextAtOnce) {
  for (int i = 0; i < 4; ++i) link_.BuildTsFrame(1234);  // numbers 1..4 go nowhere
  StartLink();
  TsClient client(link_.Thread()->Port());
  WaitClients(1);
  for (int i = 0; i < 4; ++i) PostFrame();  // 5, 6, 7, 8
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == 1; }, "the first frame",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Numbers(), std::vector<uint32_t>{5});
  // A receipt with a non-zero tail is no receipt.
  client.Send(Tk(7, 1));
  client.Send(Tk(7));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == 2; }, "frame 8 at once",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Numbers(), (std::vector<uint32_t>{5, 8}));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->FirstClientConfirmed() == 7; }, "confirmed 7",
                                     [&] { return std::to_string(link_.Thread()->FirstClientConfirmed()); }));
  // A receipt of a number no longer pending changes nothing; 8 goes again
  // after 1000 ms, and its receipt ends the sends.
  client.Send(Tk(6));
  now_ += 1000;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == 3; }, "frame 8 again",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Numbers().back(), 8u);
  client.Send(Tk(8));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->FirstClientConfirmed() == 8; }, "confirmed 8",
                                     [&] { return std::to_string(link_.Thread()->FirstClientConfirmed()); }));
  for (int i = 0; i < 6; ++i) Tick(1000);
  PostFrame();  // 9: the next frame this client gets, with nothing lost before it
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == 4; }, "frame 9",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Numbers().back(), 9u);
  EXPECT_EQ(link_.Thread()->LostTotal(), 0u);
}

TEST_F(ExtIoTest, UnconfirmedFrameIsSentFiveTimesASecondApartThenCountedLost) {
  StartLink();
  TsClient client(link_.Thread()->Port());
  WaitClients(1);
  PostFrame();
  for (size_t sends = 1; sends <= 5; ++sends) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == sends; },
                                       "send " + std::to_string(sends), [&] { return client.Describe(); }));
    now_ += 1000;
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->LostTotal() == 1; }, "one frame lost",
                                     [&] { return std::to_string(link_.Thread()->LostTotal()); }));
  PostFrame();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == 6; }, "the next frame",
                                     [&] { return client.Describe(); }));
  EXPECT_EQ(client.Numbers(), (std::vector<uint32_t>{1, 1, 1, 1, 1, 2})) << "the lost frame is not sent again";
  EXPECT_NE(link_.StatusText().find("потеряно неподтвержденных всего 1 "), std::string::npos);
  EXPECT_NE(link_.StatusText().find("последнее переданное сообщение за № 2 "), std::string::npos);
}

// After a receipt the resend timer runs on for a few seconds with nothing
// to send; a frame posted at any second of that spell is sent at once, and
// none is counted lost.
TEST_F(ExtIoTest, AFramePostedAtAnySecondAfterAReceiptIsSentAtOnce) {
  StartLink();
  TsClient client(link_.Thread()->Port());
  WaitClients(1);
  for (size_t idle = 0; idle <= 6; ++idle) {
    PostFrame();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return client.Numbers().size() == idle + 1; },
                                       "the frame posted " + std::to_string(idle) + " s after the last receipt",
                                       [&] { return client.Describe(); }));
    const uint32_t number = client.Numbers().back();
    client.Send(Tk(number));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->FirstClientConfirmed() == number; },
                                       "the receipt of " + std::to_string(number),
                                       [&] { return std::to_string(link_.Thread()->FirstClientConfirmed()); }));
    for (size_t i = 0; i < idle; ++i) Tick(1000);
  }
  EXPECT_EQ(client.Numbers(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(link_.Thread()->LostTotal(), 0u);
}

TEST_F(ExtIoTest, ClientConnectingLateGetsOnlyLaterFrames) {
  StartLink();
  TsClient early(link_.Thread()->Port());
  WaitClients(1);
  PostFrame();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return early.Numbers().size() == 1; }, "frame 1 at the early client",
                                     [&] { return early.Describe(); }));
  early.Send(Tk(1));
  TsClient late(link_.Thread()->Port());
  WaitClients(2);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->FirstClientConfirmed() == 1; }, "confirmed 1",
                                     [&] { return std::to_string(link_.Thread()->FirstClientConfirmed()); }));
  PostFrame();
  // The early client's timer, still running from its receipt, takes it.
  now_ += 1000;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !late.Numbers().empty() && early.Numbers().size() >= 2; },
                                     "frame 2 at both", [&] { return early.Describe() + " / " + late.Describe(); }));
  // The late client may have had frame 2 twice by now (its own resend).
  for (uint32_t n : late.Numbers()) EXPECT_EQ(n, 2u) << late.Describe();
  EXPECT_EQ(early.Numbers()[0], 1u);
  EXPECT_EQ(early.Numbers()[1], 2u);
}

TEST_F(ExtIoTest, PeersCannotExhaustTheLink) {
  StartLink();
  std::vector<std::unique_ptr<TsClient>> clients;
  for (size_t i = 0; i < kExtIoMaxClients; ++i) clients.push_back(std::make_unique<TsClient>(link_.Thread()->Port()));
  WaitClients(kExtIoMaxClients);
  TsClient refused(link_.Thread()->Port());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->Refused() == 1; }, "one client refused",
                                     [&] { return std::to_string(link_.Thread()->Refused()); }));
  EXPECT_EQ(link_.Thread()->Clients(), kExtIoMaxClients);
  EXPECT_NE(folder_.Read("serious.err").find("новые подключения отклоняются"), std::string::npos);
  // Clients that confirm nothing hold at most the bound of frames each: the
  // oldest go, counted lost.
  for (size_t i = 0; i < kExtIoMaxPending + 4; ++i) PostFrame();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return link_.Thread()->LostTotal() == 4 * kExtIoMaxClients; },
                                     "four frames lost per client",
                                     [&] { return std::to_string(link_.Thread()->LostTotal()); }));
  // A header that claims 65535 data bytes holds only the bytes that came.
  Bytes header = Ts(1, {});
  header[19] = header[20] = 0xFF;
  header[21] = ExtIoSum(header.data(), 21);
  header.pop_back();
  clients[0]->Send(header);
  clients[0]->Send(Ts(2, {}));
  now_ += 1000;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !clients[1]->Frames().empty(); }, "the link still sends",
                                     [&] { return clients[1]->Describe(); }));
}

}  // namespace
