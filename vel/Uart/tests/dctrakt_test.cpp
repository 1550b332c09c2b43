// The Trakt converter on its bytes: command frames built from the model's
// words, the stream's resynchronisation, the command gate and a scrambled
// datagram link with a peer on loopback.
#include "Uart/DcTrakt.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "Uart/ThreadUart.h"
#include "Uart/TraktFrame.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/ports.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The type-1300 frame of one telesignal sub-record whose gate value is
// `value`, with its CRC; its first word `firstWord`, the other three
// `otherWords`.
Bytes TelesignalFrame(uint8_t value, uint32_t firstWord = 1, uint32_t otherWords = 0) {
  Bytes f = {0x24, 0x00, 0x14, 0x05, 0x77, 0x07, 0x01, 0x00, 0x80, 0x70, 0x00, 0x00, 0x01, 0x00,
             0x14, 0x00, 0x31, value};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>((w ? otherWords : firstWord) >> (8 * i)));
  f.resize(36, 0);
  TraktFrameSetCrc(f.data());
  return f;
}

class DcTraktTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    IO_manager::Instance().AddChannels(2);
    GameClock::Instance().Set(28800, 0);
    Settings("адресКП_1=0x0001\r\nадресКП_2=513\r\n");
  }
  void TearDown() override {
    record_.reset();
    UART_ChannelSet::Instance().bitReversal = 0;
    MinskCommandsSetup(false, nullptr);
    IO_manager::ShutDown();
    // The next test finds the addressing of empty settings.
    Settings("");
    ProfileSetFile("");
    SetErrorFolder("");
  }
  void Settings(const std::string& trakt) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n[Тракт]\r\n" + trakt).c_str()));
    TraktLoadAddresses();
  }
  static ChannelDescription Described(const char* value) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_2", value, d, error)) << error;
    ApplyTimingDefaults(d, false, ChannelPauses{});
    return d;
  }
  // Everything the converter sends now.
  static Bytes Sent(DC_base& c) {
    c.PollSend();
    uint8_t out[256];
    const int n = c.ReadBytesToSend(sizeof out, out);
    return Bytes(out, out + n);
  }
  // The frames handed to the model, oldest first.
  static std::vector<Bytes> Received() {
    std::vector<Bytes> frames;
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      EXPECT_EQ(b->kind, 9);
      frames.emplace_back(b->data, b->data + b->length);
      IO_manager::Instance().Free(b);
    }
    return frames;
  }
  testsupport::TempFolder dir_;
  plat::CriticalSection shared_;
  std::unique_ptr<UART_ChannelRecord> record_;
};

TEST_F(DcTraktTest, ACommandWordBecomesAFrameToTheStationsAddress) {
  DC_Trakt c(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), false);
  const uint8_t word[4] = {0xC7, 0x02, 0x00, 0x00};
  ASSERT_EQ(c.Encode(1, 9, word, 4), 1);
  const Bytes expected = {0x20, 0x00, 0x05, 0x05, 0x01, 0x00, 0x77, 0x07, 0x80, 0x70, 0x00, 0x00, 0xD0, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0xC7, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD, 0x2F};
  EXPECT_EQ(Sent(c), expected);
  EXPECT_NE(c.timerB, kNoDeadline) << "the pause after a frame";
  EXPECT_EQ(Sent(c), Bytes{});
  ASSERT_EQ(c.Encode(2, 9, word, 4), 1);
  c.TimerTick(plat::GetTickCount() + 1000);
  const Bytes second = Sent(c);
  ASSERT_EQ(second.size(), 32u);
  EXPECT_EQ(second[4], 0x01);
  EXPECT_EQ(second[5], 0x02) << "адресКП_2=513";
  EXPECT_EQ(second[12], 0xD1) << "the next frame of the same sender and type";
  EXPECT_TRUE(TraktFrameCrcOk(second.data(), second.size()));
  uint32_t received = 0, sent = 0;
  int queued = -1;
  c.Counters(received, sent, queued);
  EXPECT_EQ(sent, 2u);
  EXPECT_EQ(queued, 0);

  EXPECT_EQ(c.Encode(3, 9, word, 4), 0) << "a station without an address";
  EXPECT_EQ(c.Encode(1, 9, word, 2), 0) << "less than a word";
  Settings("отправитель=-1\r\nадресКП_1=1\r\n");
  EXPECT_EQ(c.Encode(1, 9, word, 4), 0) << "no own address";
  Settings("отправитель=0x10\r\nадресКП_1=1\r\n");
  ASSERT_EQ(c.Encode(1, 9, word, 4), 1);
  c.TimerTick(plat::GetTickCount() + 2000);
  const Bytes third = Sent(c);
  ASSERT_EQ(third.size(), 32u);
  EXPECT_EQ(third[6], 0x10);
  EXPECT_EQ(third[12], static_cast<uint8_t>(0x11 * 0x506)) << "a fresh counter for a new sender";
}

TEST_F(DcTraktTest, BitReversalTurnsTheLowEighteenBits) {
  struct {
    uint32_t word, sent;
  } cases[] = {{0x00000001, 0x00020000}, {0x0003FFFF, 0x0003FFFF}, {0x00040000, 0}, {0x00020000, 1},
               {0xFFFC0003, 0x00030000}};
  UART_ChannelSet::Instance().bitReversal = 1;
  DC_Trakt c(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), false);
  for (auto& k : cases) {
    EXPECT_EQ(TraktReverseCommandBits(k.word), k.sent) << std::hex << k.word;
    uint8_t word[4];
    std::memcpy(word, &k.word, 4);
    ASSERT_EQ(c.Encode(1, 9, word, 4), 1);
    c.TimerTick(plat::GetTickCount() + 1000);
    const Bytes f = Sent(c);
    ASSERT_EQ(f.size(), 32u);
    uint32_t got = 0;
    std::memcpy(&got, f.data() + 18, 4);
    EXPECT_EQ(got, k.sent) << std::hex << k.word;
  }
}

TEST_F(DcTraktTest, RawFramesGoOutByTheirOwnLength) {
  DC_Trakt c(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), false);
  const Bytes frame = TelesignalFrame(5);
  EXPECT_EQ(c.Encode(kRawFrameStation, 9, frame.data(), 20), 0) << "a frame longer than the bytes given";
  EXPECT_EQ(c.ErrorCount(kErrFillFailed), 1u);
  EXPECT_EQ(c.rawSend, 1);
  ASSERT_EQ(c.Encode(kRawFrameStation, 9, frame.data(), static_cast<int>(frame.size())), 1);
  EXPECT_EQ(Sent(c), frame);

  // An outside trainer's channel passes the model's frames as they are.
  DC_Trakt trainer(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), true);
  ASSERT_EQ(trainer.Encode(1, 9, frame.data(), static_cast<int>(frame.size())), 1);
  EXPECT_EQ(trainer.rawSend, 0);
  EXPECT_EQ(Sent(trainer), frame);
}

TEST_F(DcTraktTest, AStreamLosesOnlyTheBytesThatAreNoFrame) {
  DC_Trakt c(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), false);
  c.streamFlag = 1;
  const Bytes good = TelesignalFrame(5);
  Bytes broken = good;
  broken[20] ^= 0x40;
  // A container's header with a length field of 3073: were it taken, the
  // frame after it would be swallowed.
  const Bytes longHead = {0x01, 0x0C, 0x75, 0x04};
  Bytes line = {0xAA, 0x55, 0x14};
  line.insert(line.end(), good.begin(), good.end());
  line.insert(line.end(), broken.begin(), broken.end());
  line.insert(line.end(), longHead.begin(), longHead.end());
  line.insert(line.end(), good.begin(), good.end());
  // Fed in uneven pieces, as reads of a socket come.
  for (size_t at = 0; at < line.size();) {
    const size_t n = std::min<size_t>(line.size() - at, 1 + at % 5);
    c.Feed(static_cast<int>(n), line.data() + at);
    at += n;
  }
  EXPECT_EQ(Received(), (std::vector<Bytes>{good, good}));
  EXPECT_EQ(c.CurrentFrame() ? c.CurrentFrame()->length : 0, 0);
  EXPECT_EQ(c.BytesReceived(), line.size());
  EXPECT_EQ(c.StatusText(false).find("Ошибки:"), std::string::npos) << c.StatusText(false);
}

TEST_F(DcTraktTest, ADatagramIsTakenOnlyWithAHeaderItsTypeAllows) {
  struct {
    const char* what;
    uint16_t length, type;
    bool waited;
  } cases[] = {
      {"a telesignal frame", 36, 0x0514, true},
      {"a length past 256", 257, 0x0514, false},
      {"a length of 3073", 3073, 0x0475, false},
      {"a container shorter than a frame inside it", 20, 0x0475, false},
      {"an unknown type", 36, 0x0300, false},
  };
  for (auto& k : cases) {
    DC_Trakt c(Described("UdpIp(LOCAL=127.0.0.1/0;REMOTE=127.0.0.1/9) trakt 1-2"), false);
    c.streamFlag = 0;
    const uint8_t head[4] = {static_cast<uint8_t>(k.length), static_cast<uint8_t>(k.length >> 8),
                             static_cast<uint8_t>(k.type), static_cast<uint8_t>(k.type >> 8)};
    c.Feed(4, head);
    EXPECT_EQ(c.CurrentFrame() != nullptr, k.waited) << k.what;
    EXPECT_EQ(c.ErrorCount(kErrReceiveChecksum), k.waited ? 0u : 1u) << k.what;
    c.Abort();
    EXPECT_EQ(c.CurrentFrame(), nullptr);
  }
}

TEST_F(DcTraktTest, TheGateOpensBetweenItsBoundsAndClosesOutside) {
  MinskCommandsSetup(true, "вкл 1-10");
  TraktCommandGate& gate = TraktGate();
  EXPECT_EQ(gate.off.load(), 0);
  EXPECT_EQ(gate.open.load(), 0);
  DC_Trakt c(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), false);
  c.streamFlag = 1;
  // Only words whose top twelve bits are clear carry the gate's value.
  struct {
    uint8_t value;
    uint32_t first, others;
    uint8_t open;
  } steps[] = {{5, 1, 0, 1},          {10, 1, 0, 0}, {5, 0x00100000, 0x80000000, 0}, {5, 0x00100000, 0, 1},
               {1, 7, 0xFFF00000, 0}, {2, 7, 7, 1},  {0, 7, 7, 0}};
  for (auto& s : steps) {
    const Bytes f = TelesignalFrame(s.value, s.first, s.others);
    c.Feed(static_cast<int>(f.size()), f.data());
    EXPECT_EQ(gate.open.load(), s.open) << "value " << int(s.value);
  }
  EXPECT_NE(c.timerB, kNoDeadline) << "opening starts the send at once";
  EXPECT_EQ(Received().size(), std::size(steps));

  // Sub-records of other kinds are stepped over by their own length.
  const auto twoRecords = [](uint8_t otherValue, uint8_t telesignalValue) {
    Bytes f = {0, 0, 0x14, 0x05, 0x77, 0x07, 0x01, 0x00, 0, 0, 0, 0, 0, 0,
               0x0C, 0x00, 0x32, otherValue, 0, 0, 0, 0, 0, 0, 0, 0,
               0x08, 0x00, 0x31, telesignalValue, 0, 0, 0, 0};
    f.resize(f.size() + 2);
    f[0] = static_cast<uint8_t>(f.size());
    TraktFrameSetCrc(f.data());
    return f;
  };
  for (auto [other, telesignal, open] : {std::tuple{5, 20, 0}, std::tuple{20, 5, 1}, std::tuple{5, 0, 0}}) {
    const Bytes f = twoRecords(static_cast<uint8_t>(other), static_cast<uint8_t>(telesignal));
    c.Feed(static_cast<int>(f.size()), f.data());
    EXPECT_EQ(gate.open.load(), open) << other << " then " << telesignal;
  }
  EXPECT_EQ(Received().size(), 3u);

  struct {
    const char* text;
    int lo, hi;
  } bounds[] = {{"вкл 1-10", 1, 10}, {"вкл 3-7", 3, 7}, {"вкл 7-3", 1, 10}, {"вкл", 1, 10}, {"вкл 4", 1, 10},
                {"вкл 0 - 200", 0, 200}};
  for (auto& b : bounds) {
    MinskCommandsSetup(true, b.text);
    EXPECT_EQ(gate.lo.load(), b.lo) << b.text;
    EXPECT_EQ(gate.hi.load(), b.hi) << b.text;
  }
  MinskCommandsSetup(false, "вкл 1-10");
  EXPECT_EQ(gate.off.load(), 1);
  EXPECT_EQ(gate.open.load(), 1);
}

TEST_F(DcTraktTest, ScramblingTwiceWithOneKeyRestoresTheData) {
  DC_Trakt plain(Described("Tcpip(REMOTE=127.0.0.1/9) trakt 1-2"), false);
  DC_Trakt scrambled(Described("Tcpip(REMOTE=127.0.0.1/9) traktn 1-2"), false);
  ASSERT_EQ(scrambled.scramble, 1);
  for (int size : {0, 1, 3, 4, 7, 36}) {
    Bytes data(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 1);
    Bytes once = data;
    plain.Scramble(0x12345678u, size, once.data());
    EXPECT_EQ(once, data) << "trakt leaves datagrams alone";
    scrambled.Scramble(0x12345678u, size, once.data());
    for (int i = 0; i < size; ++i)
      EXPECT_EQ(once[static_cast<size_t>(i)], data[static_cast<size_t>(i)] ^ (0x12345678u >> (8 * (i % 4)) & 0xFF))
          << size << " byte " << i;
    scrambled.Scramble(0x12345678u, size, once.data());
    EXPECT_EQ(once, data) << size;
  }
}

// The peer's side of the scrambling: every byte with the byte of the
// address in its place.
void PeerScramble(Bytes& data, uint32_t key) {
  for (size_t i = 0; i < data.size(); ++i) data[i] ^= static_cast<uint8_t>(key >> (8 * (i % 4)));
}


// A datagram channel of `keyword` to a peer socket on loopback, with its
// port thread running.
class TraktLink {
 public:
  TraktLink(std::unique_ptr<UART_ChannelRecord>& record, plat::CriticalSection& shared, const char* keyword) {
    const uint16_t block = testsupport::ReservedPortBlock();
    EXPECT_NE(block, 0);
    own_ = block;
    const uint16_t other = static_cast<uint16_t>(block + 1);
    peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(other);
    EXPECT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    record = std::make_unique<UART_ChannelRecord>();
    const std::string value = "UdpIp(LOCAL=127.0.0.1/" + std::to_string(own_) + ";REMOTE=127.0.0.1/" +
                              std::to_string(other) + ") " + keyword + " 1-1";
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_2", value.c_str(), record->description, error)) << error;
    CreateDataConversioner(*record);
    converter = record->converter;
    auto* thread = new ThUdpClient(record.get(), &shared);
    record->thread = thread;
    EXPECT_NE(thread->Start(), 0u);
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return thread->IsReady() || !thread->IsRunning(); }, "the thread ready"));
    ready = thread->IsReady();
  }
  ~TraktLink() { close(peer); }
  void Send(Bytes line) {
    if (converter->ProtocolKind() == 9 && static_cast<DC_Trakt*>(converter)->scramble) PeerScramble(line, kKey);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(own_);
    EXPECT_EQ(sendto(peer, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(line.size()));
  }
  // The next datagram the peer gets, unscrambled; empty after 30 s.
  Bytes Next() {
    pollfd p{peer, POLLIN, 0};
    if (poll(&p, 1, 30000) != 1) return {};
    uint8_t in[3072];
    const ssize_t n = recv(peer, in, sizeof in, 0);
    if (n <= 0) return {};
    Bytes got(in, in + n);
    if (static_cast<DC_Trakt*>(converter)->scramble) PeerScramble(got, kKey);
    return got;
  }
  static inline const uint32_t kKey = htonl(INADDR_LOOPBACK);
  int peer = -1;
  DC_base* converter = nullptr;
  bool ready = false;

 private:
  uint16_t own_ = 0;
};

TEST_F(DcTraktTest, AScrambledDatagramLinkCarriesFramesBothWays) {
  TraktLink link(record_, shared_, "traktn");
  ASSERT_TRUE(link.ready);
  DC_base& c = *link.converter;
  ASSERT_NE(dynamic_cast<DC_Trakt*>(&c), nullptr);
  const Bytes frame = TelesignalFrame(5);
  link.Send(frame);
  std::vector<Bytes> got;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (Bytes& f : Received()) got.push_back(f);
        return !got.empty();
      },
      "the frame handed to the model", [&] { return std::to_string(c.BytesReceived()) + " bytes received"; }));
  EXPECT_EQ(got, std::vector<Bytes>{frame});

  const uint8_t word[4] = {0xC7, 0x02, 0x00, 0x00};
  ASSERT_EQ(c.Encode(1, 9, word, 4), 1);
  c.PollSend();
  const Bytes command = link.Next();
  ASSERT_EQ(command.size(), 32u) << "the command datagram";
  EXPECT_TRUE(TraktFrameCrcOk(command.data(), command.size()));
  EXPECT_EQ(command[18], 0xC7);
  EXPECT_EQ(command[4], 0x01);
}

TEST_F(DcTraktTest, PacedCommandsGoOneForEachOpeningOfTheGate) {
  MinskCommandsSetup(true, "вкл 1-10");
  TraktLink link(record_, shared_, "trakt");
  ASSERT_TRUE(link.ready);
  DC_base& c = *link.converter;
  const uint8_t first[4] = {0x01, 0x00, 0x00, 0x00};
  const uint8_t second[4] = {0x02, 0x00, 0x00, 0x00};
  ASSERT_EQ(c.Encode(1, 9, first, 4), 1);
  ASSERT_EQ(c.Encode(1, 9, second, 4), 1);
  c.PollSend();
  for (uint8_t expected : {0x01, 0x02}) {
    // The point reports a gate value inside the bounds: one command goes,
    // and the gate shuts behind it.
    link.Send(TelesignalFrame(5));
    const Bytes command = link.Next();
    ASSERT_EQ(command.size(), 32u) << "command " << int(expected);
    EXPECT_EQ(command[18], expected);
    uint8_t open = 1;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (open = TraktGate().open.load()) == 0; }, "the gate shut again",
                                       [&] { return std::to_string(open); }));
  }
  uint32_t received = 0, sent = 0;
  int queued = -1;
  c.Counters(received, sent, queued);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(Received().size(), 2u);
}

}  // namespace

namespace {

// A point on the other end of a TCP connection the channel makes.
struct TcpPoint {
  int listener = -1;
  uint16_t port = 0;
  TcpPoint() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~TcpPoint() { close(listener); }
  int Accept() {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

TEST_F(DcTraktTest, AStreamPeerSendingGarbageAndABrokenFrameIsCountedForItsGoodFramesOnly) {
  TcpPoint point;
  record_ = std::make_unique<UART_ChannelRecord>();
  const std::string value = "Tcpip(REMOTE=127.0.0.1/" + std::to_string(point.port) + ") trakt 2-2";
  std::string error;
  ASSERT_TRUE(ParseChannelDescription("ЛК_2", value.c_str(), record_->description, error)) << error;
  CreateDataConversioner(*record_);
  DC_base& c = *record_->converter;
  ASSERT_EQ(c.streamFlag, 1);
  auto* thread = new ThTcpClient(record_.get(), &shared_);
  record_->thread = thread;
  ASSERT_NE(thread->Start(), 0u);
  const int served = point.Accept();
  ASSERT_GE(served, 0) << "the channel connects";

  const Bytes good = TelesignalFrame(5);
  Bytes broken = good;
  broken[35] ^= 0x01;
  const Bytes second = TelesignalFrame(6);
  Bytes line = {0x13, 0x37, 0x42};
  for (const Bytes* part : std::initializer_list<const Bytes*>{&good, &broken, &second})
    line.insert(line.end(), part->begin(), part->end());
  ASSERT_EQ(send(served, line.data(), line.size(), 0), static_cast<ssize_t>(line.size()));
  std::vector<Bytes> got;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (Bytes& f : Received()) got.push_back(f);
        return got.size() >= 2 && c.BytesReceived() == line.size();
      },
      "two frames handed to the model",
      [&] { return std::to_string(got.size()) + " frames, " + std::to_string(c.BytesReceived()) + " bytes"; }));
  EXPECT_EQ(got, (std::vector<Bytes>{good, second}));
  const std::string status = UartChannelStatusText(*record_, true);
  EXPECT_NE(status.find("Принято      2"), std::string::npos) << status;
  EXPECT_EQ(status.find("Ошибки:"), std::string::npos) << status;
  close(served);
}

}  // namespace
