// The Neman converter on its line bytes and the state message.
#include "Uart/DcNeman.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "Uart/ThreadUart.h"
#include "fieldpartners_fixture.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/ports.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A message of `body` bytes after its 6-byte head (type 3, length), with
// room for the CRC.
Bytes Message(const Bytes& body) {
  // The length in bytes 4-5, low byte first, counts the head and the two CRC bytes as well, so it
  // is written after the resize: a body of 4 gives 12. The CRC's place stays 0; Encode is what
  // fills it on the way out.
  Bytes m = {3, 0, 0, 0, 0, 0};
  m.insert(m.end(), body.begin(), body.end());
  m.resize(m.size() + 2);
  m[4] = static_cast<uint8_t>(m.size());
  m[5] = static_cast<uint8_t>(m.size() >> 8);
  return m;
}

// The line form of a message as the peer frames it.
Bytes Framed(const Bytes& message) {
  // 7E 80 opens and 7E closes. Inside, 7E becomes 7D 5E and 7D becomes 7D 5D, so a bare 7E on the
  // line cannot be message data.
  Bytes line = {0x7E, 0x80};
  for (uint8_t b : message) {
    if (b == 0x7E || b == 0x7D) {
      line.push_back(0x7D);
      line.push_back(b == 0x7E ? 0x5E : 0x5D);
    } else {
      line.push_back(b);
    }
  }
  line.push_back(0x7E);
  return line;
}

// Gives each test a profile and an error folder of its own and drives the converter directly:
// Described builds its description, Sent reads its outgoing line bytes, Received empties the
// received list.
class DcNemanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    // A code in this list is a station's code with one digit added: 123451 is found for 12345 and
    // 99990 for 9999, as the state message test shows.
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n[Неман]\r\nСтанции=123451, 99990\r\n").c_str()));
    IO_manager::Instance().AddChannels(2);
  }
  void TearDown() override {
    // The record holds the converter and the thread of the loopback test, which use the manager's
    // buffers, so it goes before the manager.
    record_.reset();
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  static ChannelDescription Described(const char* value) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_3", value, d, error)) << error;
    ApplyTimingDefaults(d, false, ChannelPauses{});
    return d;
  }
  static Bytes Sent(DC_base& c) {
    c.PollSend();
    // Room for the longest line: 3072 message bytes, each escaped to two, and 3 framing bytes make
    // 6147.
    Bytes out(8000);
    const int n = c.ReadBytesToSend(static_cast<int>(out.size()), out.data());
    out.resize(static_cast<size_t>(n));
    return out;
  }
  static std::vector<Bytes> Received() {
    std::vector<Bytes> frames;
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      EXPECT_EQ(b->kind, 12);
      frames.emplace_back(b->data, b->data + b->length);
      IO_manager::Instance().Free(b);
    }
    return frames;
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  testsupport::TempFolder dir_;
  plat::CriticalSection shared_;
  std::unique_ptr<UART_ChannelRecord> record_;
};

TEST(DcNeman, TheCrcIsKermit) {
  const char* text = "123456789";
  // 0x2189 is the known check value of CRC-16/KERMIT for these nine digits; with no bytes the
  // start value 0 comes back.
  EXPECT_EQ(NemanCrc(reinterpret_cast<const uint8_t*>(text), 9), 0x2189);
  EXPECT_EQ(NemanCrc(nullptr, 0), 0);
}

TEST_F(DcNemanTest, AMessageGoesOutEscapedWithItsCrcThenThePause) {
  DC_Neman c(Described("UdpIp(LOCAL=127.0.0.1/0;REMOTE=127.0.0.1/9) neman 1-1"));
  // 01 7E 7D 02, then the length field (8) and the CRC's place.
  Bytes m = {0x01, 0x7E, 0x7D, 0x02, 0x08, 0x00, 0x00, 0x00};
  ASSERT_EQ(c.Encode(1, 12, m.data(), static_cast<int>(m.size())), 1);
  // The CRC covers the 6 bytes before its place and goes in low byte first. Encode got m with
  // zeros there, so the CRC on the line is the converter's own.
  const uint16_t crc = NemanCrc(m.data(), 6);
  m[6] = static_cast<uint8_t>(crc);
  m[7] = static_cast<uint8_t>(crc >> 8);
  const Bytes line = Sent(c);
  ASSERT_GE(line.size(), 9u);
  EXPECT_EQ(Bytes(line.begin(), line.begin() + 8), (Bytes{0x7E, 0x80, 0x01, 0x7D, 0x5E, 0x7D, 0x5D, 0x02}));
  EXPECT_EQ(line, Framed(m));
  EXPECT_NE(c.timerB, kNoDeadline);
  uint32_t received = 0, sent = 0;
  int queued = -1;
  c.Counters(received, sent, queued);
  EXPECT_EQ(sent, 1u);
  EXPECT_EQ(queued, 0);

  EXPECT_EQ(c.Encode(1, 9, m.data(), 8), 0) << "another kind";
  // 8 bytes are given, and the length field is set to 9, then to 5, which is less than the 6-byte
  // head.
  m[4] = 9;
  EXPECT_EQ(c.Encode(1, 12, m.data(), 8), 0) << "a length past the bytes given";
  m[4] = 5;
  EXPECT_EQ(c.Encode(1, 12, m.data(), 8), 0) << "a length below the head";
  // The refused kind is not counted here, only the two bad lengths.
  EXPECT_EQ(c.ErrorCount(kErrFillFailed), 2u);
}

TEST_F(DcNemanTest, ReceivedFramesAreUnescapedAndTheirGarbageDropped) {
  DC_Neman c(Described("UdpIp(LOCAL=127.0.0.1/0;REMOTE=127.0.0.1/9) neman 1-1"));
  // In the first case 0x42 does not complete an escape, so only the 0x7D is dropped. In the second
  // the last 0x7D stands before the end flag, and the flag still ends the frame. In the third 7E
  // 22 is no start, as only 7E 80 opens a frame.
  struct {
    const char* what;
    Bytes line;
    std::vector<Bytes> frames;
  } cases[] = {
      {"a lone escape is dropped", {0x7E, 0x80, 0x41, 0x7D, 0x42, 0x7E}, {{0x41, 0x42}}},
      {"both escapes", {0x7E, 0x80, 0x7D, 0x5E, 0x7D, 0x5D, 0x7D, 0x7E}, {{0x7E, 0x7D}}},
      {"garbage and a flag without its second byte", {0x11, 0x7E, 0x22, 0x7E, 0x80, 0x33, 0x7E}, {{0x33}}},
      {"two frames in one piece", {0x7E, 0x80, 0x01, 0x7E, 0x7E, 0x80, 0x02, 0x7E}, {{0x01}, {0x02}}},
      {"an empty frame is never handed on", {0x7E, 0x80, 0x7E, 0x7E, 0x80, 0x05, 0x7E}, {{0x05}}},
  };
  for (auto& k : cases) {
    c.Feed(static_cast<int>(k.line.size()), k.line.data());
    EXPECT_EQ(Received(), k.frames) << k.what;
    EXPECT_EQ(c.Pending(), 0) << k.what;
  }
  EXPECT_NE(SeriousErr().find("IO_tstamp_buffer::fill - bad size (+dmp)"), std::string::npos);
  // A frame split over reads waits for its end byte.
  const Bytes line = Framed(Message({0x7E, 1, 2, 3}));
  // The body holds 0x7E, so its escape pair is split too: 0x7D has to be kept until 0x5E arrives
  // with the next call.
  for (uint8_t b : line) c.Feed(1, &b);
  const std::vector<Bytes> got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Message({0x7E, 1, 2, 3}));
  uint32_t received = 0, sent = 0;
  int queued = 0;
  c.Counters(received, sent, queued);
  // Six frames from the table and the split one. The empty frame is not counted.
  EXPECT_EQ(received, 7u);
}

TEST_F(DcNemanTest, TheReceiveBufferIsBoundedAndOverlongFramesDropped) {
  DC_Neman c(Described("UdpIp(LOCAL=127.0.0.1/0;REMOTE=127.0.0.1/9) neman 1-1"));
  // A start sequence and then never an end byte.
  Bytes endless = {0x7E, 0x80};
  // 6244 bytes in all, 100 past the 6144 of two buffers. Without the bound a peer that never ends
  // a frame would make the receive buffer grow without limit.
  endless.resize(2 * 3072 + 100, 0x41);
  c.Feed(static_cast<int>(endless.size()), endless.data());
  EXPECT_LE(c.Pending(), 3) << "emptied once past twice a buffer";
  const Bytes good = {0x7E, 0x80, 0x09, 0x7E};
  c.Feed(4, good.data());
  EXPECT_EQ(Received(), std::vector<Bytes>{{0x09}});
  // 3073 bytes between the flags: more than a message holds.
  Bytes overlong = {0x7E, 0x80};
  // One byte too many for a message but far below 6144, so the bytes are kept until the end flag
  // and refused only when the message is filled.
  overlong.resize(2 + 3073, 0x42);
  overlong.push_back(0x7E);
  c.Feed(static_cast<int>(overlong.size()), overlong.data());
  EXPECT_TRUE(Received().empty());
  c.Feed(4, good.data());
  EXPECT_EQ(Received(), std::vector<Bytes>{{0x09}});
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("без конца посылки Неман"), std::string::npos) << log;
  EXPECT_NE(log.find("IO_tstamp_buffer::fill - bad size (+dmp)"), std::string::npos) << log;

  // Abort empties what was received and offers the queued message again,
  // from its start, after the second timing value.
  const Bytes partial = {0x7E, 0x80, 0x01};
  c.Feed(3, partial.data());
  Bytes m = Message({1, 2});
  ASSERT_EQ(c.Encode(1, 12, m.data(), static_cast<int>(m.size())), 1);
  c.PollSend();
  uint8_t first[3];
  ASSERT_EQ(c.ReadBytesToSend(3, first), 3);
  c.Abort();
  EXPECT_EQ(c.Pending(), 0);
  // Moves the clock 100 s on, past the wait that follows Abort, so that Sent finds the message
  // ready.
  c.TimerTick(plat::GetTickCount() + 100000);
  const Bytes again = Sent(c);
  ASSERT_GE(again.size(), 2u);
  EXPECT_EQ(again[0], 0x7E);
  EXPECT_EQ(again[1], 0x80);
}

TEST_F(DcNemanTest, PutByteFramesByTheLengthFieldAndRefusesImpossibleOnes) {
  DC_Neman c(Described("UdpIp(LOCAL=127.0.0.1/0;REMOTE=127.0.0.1/9) neman 1-1"));
  // The bytes here are bare messages without flags or escapes; PutByte finds their end from the
  // length in bytes 4-5.
  c.streamFlag = 0;
  struct {
    const char* what;
    Bytes bytes;
    size_t frames;
    // One converter serves the three cases, so this is a running total.
    uint32_t damaged;
  } cases[] = {
      {"a whole message", Message({1, 2, 3}), 1, 0},
      {"a length below the head", {3, 0, 0, 0, 5, 0}, 0, 1},
      {"a length past a buffer", {3, 0, 0, 0, 0x01, 0x0C}, 0, 2},
  };
  for (auto& k : cases) {
    // The two bad messages are only 6 bytes long: the length is judged as soon as the head is in,
    // 5 being less than the head and 0x0C01 = 3073 more than 3072.
    for (uint8_t b : k.bytes) c.PutByte(b);
    EXPECT_EQ(Received().size(), k.frames) << k.what;
    EXPECT_EQ(c.CurrentFrame(), nullptr) << k.what;
    EXPECT_EQ(c.ErrorCount(kErrReceiveChecksum), k.damaged) << k.what;
  }
}

// Follows a command and a state message through a real thread: datagram in, received list, then
// Encode, PollSend and a datagram out. The peer is a plain socket on one port of the reserved
// block, and the channel has the one before it.
TEST_F(DcNemanTest, AMessageLinkWithAPeerOnLoopback) {
  const uint16_t block = testsupport::ReservedPortBlock();
  ASSERT_NE(block, 0);
  const uint16_t own = block, other = static_cast<uint16_t>(block + 1);
  const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(other);
  ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  record_ = std::make_unique<UART_ChannelRecord>();
  const std::string value = "UdpIp(LOCAL=127.0.0.1/" + std::to_string(own) + ";REMOTE=127.0.0.1/" +
                            std::to_string(other) + ") neman 1-1";
  std::string error;
  ASSERT_TRUE(ParseChannelDescription("ЛК_3", value.c_str(), record_->description, error)) << error;
  ApplyTimingDefaults(record_->description, false, ChannelPauses{});
  CreateDataConversioner(*record_);
  DC_base& c = *record_->converter;
  ASSERT_NE(dynamic_cast<DC_Neman*>(&c), nullptr);
  EXPECT_EQ(c.streamFlag, 0);
  auto* thread = new ThUdpClient(record_.get(), &shared_);
  record_->thread = thread;
  ASSERT_NE(thread->Start(), 0u);
  // Also ends when the thread has stopped, so a failed start is reported at once by the next check
  // instead of after the full wait.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return thread->IsReady() || !thread->IsRunning(); }, "the thread ready"));
  ASSERT_TRUE(thread->IsReady()) << SeriousErr();

  // The peer's command, with garbage before it, in one datagram.
  const Bytes command = Message({0x7E, 0x7D, 0x10});
  // The stray 7E stands right before the real 7E 80 and must not swallow the start.
  Bytes line = {0x55, 0x7E};
  const Bytes framed = Framed(command);
  line.insert(line.end(), framed.begin(), framed.end());
  sockaddr_in to = a;
  to.sin_port = htons(own);
  ASSERT_EQ(sendto(peer, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(line.size()));
  std::vector<Bytes> got;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // Received() empties the list, so frames are gathered here over the repeated calls.
        for (Bytes& f : Received()) got.push_back(f);
        return !got.empty();
      },
      "the message handed to the model", [&] { return std::to_string(c.BytesReceived()) + " bytes received"; }));
  EXPECT_EQ(got, std::vector<Bytes>{command});

  Bytes state = Message({1, 2, 3, 4});
  ASSERT_EQ(c.Encode(1, 12, state.data(), static_cast<int>(state.size())), 1);
  c.PollSend();
  pollfd p{peer, POLLIN, 0};
  // The limit of 30 s makes an absent datagram fail the test; recv alone would block for good.
  ASSERT_EQ(poll(&p, 1, 30000), 1) << "the state datagram";
  uint8_t in[256];
  const ssize_t n = recv(peer, in, sizeof in, 0);
  ASSERT_GT(n, 0);
  const uint16_t crc = NemanCrc(state.data(), static_cast<int>(state.size()) - 2);
  state[state.size() - 2] = static_cast<uint8_t>(crc);
  state[state.size() - 1] = static_cast<uint8_t>(crc >> 8);
  EXPECT_EQ(Bytes(in, in + n), Framed(state));
  close(peer);
}

// An object has two bits, so a byte holds four, from byte 14 on: object n is in byte 14 + n / 4 at
// bit 2 * (n % 4). With the two CRC bytes an empty message has 14 + 2 = 16, and one reaching
// object 9 has 14 + 3 + 2 = 19.
TEST_F(DcNemanTest, TheStateMessageGrowsByItsObjects) {
  NemanStateMessage m;
  m.Init(12345, 0);
  EXPECT_EQ(m.Esr(), 123451) << "a Neman station";
  EXPECT_EQ(m.Length(), 16);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_FALSE(m.Has(0));
  ASSERT_TRUE(m.Set(9, 3));
  EXPECT_EQ(m.Length(), 19) << "three state bytes";
  EXPECT_EQ(m.Count(), 10);
  EXPECT_TRUE(m.Has(9));
  EXPECT_FALSE(m.Has(10));
  EXPECT_EQ(m.Data()[14 + 2], 0x0C) << "object 9: bits 2-3 of state byte 2";
  ASSERT_TRUE(m.Set(0, 2));
  ASSERT_TRUE(m.Set(1, 1));
  // State 2 of object 0 in bits 0-1 and state 1 of object 1 in bits 2-3: 2 + 4 = 6.
  EXPECT_EQ(m.Data()[14], 0x06);
  EXPECT_EQ(m.Length(), 19) << "no growth for an object inside";
  // Object 9 held 3: merged by OR it would stay 3.
  ASSERT_TRUE(m.Set(9, 1));
  EXPECT_EQ(m.Get(9), 1) << "a state is replaced, not merged";
  EXPECT_EQ(m.Get(0), 2);
  EXPECT_EQ(m.Get(5), 0);
  EXPECT_EQ(m.Get(500), 0);

  // The last object whose byte fits the buffer, and the first that does not.
  const int last = 4 * (3072 - 16) - 1;
  // last is 4 * 3056 - 1 = 12223, in state byte 3055: 14 + 3056 + 2 = 3072. Object 12224 would
  // need one byte more, so Set refuses it and leaves the length and count alone.
  ASSERT_TRUE(m.Set(last, 3));
  EXPECT_EQ(m.Length(), 3072);
  EXPECT_EQ(m.Get(last), 3);
  EXPECT_FALSE(m.Set(last + 1, 3));
  EXPECT_EQ(m.Length(), 3072);
  EXPECT_EQ(m.Count(), last + 1);
  EXPECT_NE(SeriousErr().find("не помещается"), std::string::npos);

  NemanStateMessage other;
  other.Init(5555, 4);
  EXPECT_EQ(other.Esr(), 0) << "not a Neman station: type and length only";
  EXPECT_EQ(other.First(), 0);
  EXPECT_EQ(other.Length(), 16);
  NemanStateMessage later;
  later.Init(9999, 4);
  EXPECT_EQ(later.Esr(), 99990);
  EXPECT_EQ(later.First(), 4);
  ASSERT_TRUE(later.Set(4, 3));
  // Count runs from the first object, 4 - 4 + 1 = 1, but the place does not: 4 / 4 = 1 means two
  // state bytes and 14 + 2 + 2 = 18.
  EXPECT_EQ(later.Count(), 1);
  EXPECT_EQ(later.Length(), 18) << "object 4 is in state byte 1";
}

// Commands of the outside workstation on a Neman channel, taken by the
// exchange step in external-trainer mode.
std::vector<std::string>& Bar() {
  static std::vector<std::string> lines;
  return lines;
}

// A command message: type 3, its length, the ESR code at 38, the text at 42,
// the route-or-switch field at 74, the CRC.
Bytes Command(int32_t esr, const std::string& text, uint16_t kind = 1) {
  // The text has 32 bytes, 42 to 73, and at most 31 are copied, so a 0 ends it. The size 78 fits
  // one byte, so byte 5 stays 0, as do the CRC bytes 76-77.
  Bytes m(78, 0);
  m[0] = 3;
  m[4] = static_cast<uint8_t>(m.size());
  std::memcpy(&m[38], &esr, 4);
  std::memcpy(&m[42], text.data(), std::min<size_t>(text.size(), 31));
  std::memcpy(&m[74], &kind, 2);
  return m;
}

// Runs commands through the exchange step with recorded partners: Start sets the profile and
// starts the channels, Receive puts one message through, and the results are read from partners_,
// the message bar and the log.
class DcNemanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    Bar().clear();
    SetMessageBarHook([](const std::string& text) { Bar().push_back(text); });
    partners_.stationCodes = {{12345, 2}};
    partners_.routes = {{"Ч`Н1", 5, 6}, {"Ч`Н1`О", 5, 6}};
    // Each switch in the text is followed by a grave. The entry for a single "+1" has 0 as its
    // second key, and that command is expected to come out as unknown.
    partners_.switches = {{"+1`-3`", 7, 8}, {"+1`", 7, 0}};
  }
  void TearDown() override {
    SetMessageBarHook(nullptr);
    UART_ChannelSet::Shutdown();
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  void Start(const std::string& settings) {
    // settings follows the channel line directly, so its lines belong to [настройка] until it
    // opens a section of its own.
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nЛК_1=Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1\r\n" +
                                                            settings)
                                   .c_str()));
    UartReadChannelOptions(0);
    ASSERT_TRUE(UartExchangeInitialised());
  }
  // A message as the channel's converter hands it to the model, taken by
  // the exchange step: whether it counted as handled.
  bool Receive(const Bytes& m) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_1", "Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1", d, error)) << error;
    // A DC_stub puts the message on the received list, and the exchange step takes it from there.
    // The length has to be set before DeliverFrame hands the buffer over.
    DC_stub converter(d, 12);
    converter.channelNumber = 0;  // as the started channel ЛК_1 stamps its frames
    EXPECT_TRUE(converter.BeginFrame(12));
    std::memcpy(converter.CurrentFrame()->data, m.data(), m.size());
    converter.CurrentFrame()->length = static_cast<int>(m.size());
    converter.DeliverFrame();
    const uint32_t before = UART_ChannelSet::Instance().messagesHandled;
    EXPECT_EQ(UartPostStep(nullptr), 0u);
    return UART_ChannelSet::Instance().messagesHandled > before;
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  static uint32_t Key(const UartTuRecord& r, size_t at) {
    uint32_t v;
    std::memcpy(&v, &r[at], 4);
    return v;
  }
  testsupport::TempFolder dir_;
  RecordedPartners partners_;
  // Declared after partners_, from which it is built, so it is also destroyed before it.
  PartnersInstalled installed_{partners_};
};

TEST_F(DcNemanCommandTest, RouteCommandsRunOnTheirStationAndARepeatWaitsForTheSetting) {
  Start("ЛК.ВнешнийТренажер=да\r\n[Неман]\r\nПовторные_Команды=0\r\n");
  EXPECT_TRUE(Receive(Command(123451, "Ч Н1")));
  // The repeat still counts as handled, though with Повторные_Команды=0 it is not executed.
  EXPECT_TRUE(Receive(Command(123451, "Ч Н1")));
  EXPECT_TRUE(Receive(Command(123451, "Ч Н1 О")));
  ASSERT_EQ(partners_.executed.size(), 2u) << "the repeat is not executed";
  EXPECT_EQ(partners_.executed[0].station, 2) << "the station of code 12345";
  EXPECT_EQ(partners_.executed[0].priority, 10);
  EXPECT_EQ(Key(partners_.executed[0].record, 16), 5u);
  EXPECT_EQ(partners_.executed[1].priority, 30) << "a text with \" О\" is a cancel";
  EXPECT_EQ(partners_.decodedTexts[0], "route:Ч`Н1") << "blanks become graves";
  EXPECT_EQ(Bar(), (std::vector<std::string>{"от Неман [1]: выполняем Ч Н1 для 123451",
                                             "от Неман [2]: повторно Ч Н1 для 123451",
                                             "от Неман [3]: выполняем Ч Н1 О для 123451"}));
  // The log names the channel, once for each text.
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("от Неман, канал ЛК_1"), std::string::npos) << log;
  EXPECT_NE(log.find("выполняем Ч Н1 для 123451"), std::string::npos) << log;
  EXPECT_NE(log.find("повторно Ч Н1 для 123451"), std::string::npos) << log;

  // With repeats allowed (the default) the same command runs again, and the
  // log keeps its one line.
  UART_ChannelSet::Shutdown();
  IO_manager::ShutDown();
  // The recorders are emptied, but the error folder stays, so the log read below covers both runs.
  partners_.executed.clear();
  Bar().clear();
  Start("ЛК.ВнешнийТренажер=да\r\n");
  EXPECT_TRUE(Receive(Command(123451, "Ч Н1")));
  EXPECT_TRUE(Receive(Command(123451, "Ч Н1")));
  EXPECT_EQ(partners_.executed.size(), 2u);
  EXPECT_EQ(Bar().back(), "от Неман [2]: выполняем Ч Н1 для 123451") << "the counter starts again with the channels";
  const std::string again = SeriousErr();
  // The first and the last find meet at one place: the text is logged once although the command
  // ran three times over the two runs.
  EXPECT_EQ(again.find("выполняем Ч Н1 для 123451"), again.rfind("выполняем Ч Н1 для 123451")) << again;
}

TEST_F(DcNemanCommandTest, SwitchCommandsOtherTypesAndUnknownTexts) {
  Start("ЛК.ВнешнийТренажер=да\r\n");
  // The number in brackets counts messages whatever becomes of them, so the cases depend on their
  // order. Kind 0 in the third makes even a known route text unknown; the sixth claims 40 bytes
  // but has 7, so its code shows as 0 and its text as empty.
  struct {
    Bytes message;
    const char* line;
    bool executed;
  } cases[] = {
      {Command(123451, "+1 -3"), "от Неман [1]: выполняем по стрелкам +1 -3 для 123451", true},
      {Command(123451, "+1"), "от Неман [2]: неизвестная команда +1 для 123451", false},
      {Command(123451, "Ч Н1", 0), "от Неман [3]: неизвестная команда Ч Н1 для 123451", false},
      {Command(123451, "+1 -3 О"), "от Неман [4]: неизвестная команда +1 -3 О для 123451", false},
      {Bytes{5, 0, 0, 0, 8, 0, 0, 0}, "от Неман [5]: нечто", false},
      // A message too short for its fields reads none of them.
      {Bytes{3, 0, 0, 0, 40, 0, 'x'}, "от Неман [6]: неизвестная команда  для 0", false},
  };
  for (auto& c : cases) {
    partners_.executed.clear();
    EXPECT_TRUE(Receive(c.message)) << c.line;
    ASSERT_FALSE(Bar().empty());
    EXPECT_EQ(Bar().back(), c.line);
    EXPECT_EQ(partners_.executed.size(), c.executed ? 1u : 0u) << c.line;
  }
  // The first case: the record marked as a switch command, its second key
  // field cleared, at priority 10.
  Receive(Command(123451, "+1 -3"));
  ASSERT_EQ(partners_.executed.size(), 1u);
  const UartTuRecord& r = partners_.executed[0].record;
  EXPECT_EQ(r[122] & 0x20, 0x20);
  EXPECT_EQ(Key(r, 16), 7u);
  // The table gives 7 and 8 for this text; the 8 is not passed on.
  EXPECT_EQ(Key(r, 20), 0u);
  EXPECT_EQ(partners_.executed[0].priority, 10);
}

TEST_F(DcNemanCommandTest, OutsideExternalTrainerModeNothingIsTaken) {
  Start("");
  EXPECT_FALSE(Receive(Command(123451, "Ч Н1")));
  IO_tstamp_buffer m;
  const Bytes c = Command(123451, "Ч Н1");
  ASSERT_TRUE(m.fill(12, c.data(), static_cast<int>(c.size()), 0));
  // Called directly, past the exchange step, the command is still not executed in this mode.
  EXPECT_EQ(NemanExecuteCommand(m), 0);
  EXPECT_TRUE(partners_.executed.empty());
  EXPECT_TRUE(Bar().empty());
}

}  // namespace
