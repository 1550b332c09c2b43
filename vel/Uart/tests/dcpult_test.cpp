// The panel-table frame, the kind-14 converter's one request at a time,
// and the channel on a pseudo-terminal with the test as the panel's
// modules on the far end.
#include "Uart/DcPult.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "wl/testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const PanelFrame& f) { return Bytes(f.data, f.data + f.length); }
// Copies the bytes exactly as given, without building a checksum, so that a test can also make a
// damaged frame. The bytes must fit in the frame's data.
PanelFrame FrameOf(const Bytes& b) {
  PanelFrame f;
  std::copy(b.begin(), b.end(), f.data);
  f.length = static_cast<int32_t>(b.size());
  return f;
}
// A 20-byte frame of the type with every data byte `fill`, checksummed.
Bytes Long(uint8_t address, uint8_t type, uint8_t fill) {
  // The count byte is the frame's length less 2, so 18 goes with 20 bytes. Build then overwrites
  // the last fill byte with the checksum.
  Bytes b(20, fill);
  b[0] = address;
  b[1] = 18;
  b[2] = type;
  return Of(PanelFrame::Build(b.data(), 20));
}
std::string Hex(const Bytes& b) {
  std::string s;
  char x[4];
  for (uint8_t v : b) {
    std::snprintf(x, sizeof x, "%02X ", v);
    s += x;
  }
  return s;
}

TEST(PanelFrame, BuildAddsTheChecksumAfterTheCountsBytes) {
  const struct {
    Bytes given, built;
  } cases[] = {
      {{8, 2, 3}, {8, 2, 3, 0x0D}},
      // A wrong checksum typed is replaced; bytes past the count are left.
      {{8, 2, 3, 0x55, 0x66}, {8, 2, 3, 0x0D}},
      // A count other than 2 or 18 keeps the bytes as given.
      {{8, 3, 3}, {8, 3, 3}},
      {{8}, {8}},
      {{}, {}},
  };
  // The checksum is the low byte of the sum of the bytes before it: 8 + 2 + 3 = 13 = 0x0D.
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.given));
    EXPECT_EQ(Of(PanelFrame::Build(c.given.data(), static_cast<int>(c.given.size()))), c.built);
  }
  // Nineteen bytes are given and Build appends the twentieth. The sum is 8 + 18 + 4 + 254 + 15 x
  // 255 = 4109 = 0x100D, whose low byte is 0x0D.
  Bytes lamps{8, 0x12, 4, 0xFE};
  lamps.resize(19, 0xFF);
  const PanelFrame f = PanelFrame::Build(lamps.data(), static_cast<int>(lamps.size()));
  ASSERT_EQ(f.length, 20);
  EXPECT_EQ(f.data[19], 0x0D);
  EXPECT_TRUE(f.IsValid());
  // More than 20 bytes given: only 20 are taken.
  Bytes many(40, 1);
  // The count byte here is 1, so no checksum is built and the length shows the cap alone.
  EXPECT_EQ(PanelFrame::Build(many.data(), 40).length, 20);
}

TEST(PanelFrame, OnlyAKnownTypeAtItsLengthWithItsChecksumIsValid) {
  const struct {
    const char* what;
    Bytes bytes;
    bool valid;
    int expected;
  } cases[] = {
      {"poll", {8, 2, 3, 0x0D}, true, 4},
      {"answer", {9, 2, 0, 0x0B}, true, 4},
      {"type 12", {9, 2, 12, 0x17}, true, 4},
      {"type 7", {8, 2, 7, 0x11}, false, 4},
      {"wrong checksum", {8, 2, 3, 0x0E}, false, 4},
      {"count 18 in four bytes", {8, 18, 3, 0x1D}, false, 20},
      {"three bytes", {8, 2, 3}, false, 4},
      {"one byte", {8}, false, 2},
      {"lamp image", Long(8, 4, 0xFF), true, 20},
      {"20 bytes with count 2", [] { Bytes b = Long(8, 4, 0); b[1] = 2; return b; }(), false, 4},
  };
  // ExpectedLength goes by the count byte alone: 2 gives 4 and 18 gives 20, however many bytes are
  // held. With one byte the count has not come yet, so 2 are wanted. The type 7 case has a right
  // checksum (8 + 2 + 7 = 0x11), so it is the type that fails it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PanelFrame f = FrameOf(c.bytes);
    EXPECT_EQ(f.IsValid(), c.valid);
    EXPECT_EQ(f.ExpectedLength(), c.expected);
  }
}

// Error and trace files go to a temporary folder, and message boxes are answered by a hook, so a
// test can read what was written or shown without anyone at the screen.
class DcPultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    // The profile switches on the printout that Trace() reads back; the tests that look for marks
    // such as "R->" depend on it.
    ASSERT_TRUE(ProfileSetFile(
        dir_.Write("ambrin.ini", "[настройка]\r\n[отладка]\r\nloconet_распечатка=1\r\n").c_str()));
    IO_manager::Instance().AddChannels(2);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
  }
  // Channels are stopped first, while the manager and the message box hook they may still use are
  // in place. The folder dir_ is removed only after this, when the fixture is destroyed, so the
  // paths are reset before it goes.
  void TearDown() override {
    UART_ChannelSet::Instance().StopAll();
    wl::testing::SetMessageBoxHook(nullptr);
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  static ChannelDescription Described() {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription("ЛК_2", "COM4 9600 N 8 1 IRQ4 pultTable", d, error)) << error;
    ApplyTimingDefaults(d, false, ChannelPauses{});
    return d;
  }
  // Empties the manager's queue, so a second call shows only what came after the first.
  static std::vector<Bytes> Received() {
    std::vector<Bytes> out;
    while (IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived()) {
      EXPECT_EQ(b->kind, kPanelProtocol);
      out.emplace_back(b->data, b->data + b->length);
      IO_manager::Instance().Free(b);
    }
    return out;
  }
  static void Put(DC_pult& c, const Bytes& bytes) {
    for (uint8_t b : bytes) c.PutByte(b);
  }
  // What the converter lets go on the line now.
  static Bytes Sent(DC_pult& c) {
    uint8_t out[64];
    // The room is 64 bytes, enough for several frames; when only one comes back, it is the
    // converter that held the others, not the buffer.
    const int n = c.ReadBytesToSend(sizeof out, out);
    return Bytes(out, out + n);
  }
  // The trace lines written so far.
  std::string Trace() {
    // Without the flush, lines still held in memory would be missing from the file.
    DebugTrace().Flush();
    return testsupport::ReadFile(dir_ / "system.dbg");
  }
  testsupport::TempFolder dir_;
};

TEST_F(DcPultTest, OneRequestAtATimeTheNextAfterItsAnswerAndACopyForAnotherAddress) {
  DC_pult c(Described());
  c.channelNumber = 0;
  const Bytes poll8{8, 2, 3, 0x0D}, lamps16 = Long(16, 4, 0xFF);
  // With nothing outstanding, the first frame becomes the request at once, before any byte is read
  // for the line; the second stays in the queue.
  ASSERT_EQ(c.Encode(0, kPanelProtocol, poll8.data(), 4), 1);
  ASSERT_EQ(c.Encode(0, kPanelProtocol, lamps16.data(), 20), 1);
  EXPECT_EQ(Of(c.Outstanding()), poll8);
  EXPECT_EQ(Sent(c), poll8) << "the second waits for the answer to the first";
  EXPECT_NE(c.timerB, kNoDeadline) << "the answer time-out runs";
  EXPECT_EQ(Sent(c), Bytes{});

  // A valid frame from another module: handed on, and the request queued
  // once more behind the waiting frame; it stays outstanding.
  const Bytes answer9 = Long(9, 0, 0xFF);
  Put(c, answer9);
  EXPECT_EQ(Received(), std::vector<Bytes>{answer9});
  EXPECT_EQ(Of(c.Outstanding()), poll8);
  EXPECT_EQ(Sent(c), Bytes{}) << "nothing goes while the time-out runs";

  // The answer: the head goes and becomes the request.
  const Bytes answer8 = Long(8, 0, 0xFE);
  // The first byte decides: 8 matches the address of the outstanding poll. The queue now held the
  // lamp frame and then the copy of the poll, so the lamp frame is next.
  Put(c, answer8);
  EXPECT_EQ(Received(), std::vector<Bytes>{answer8});
  EXPECT_EQ(Of(c.Outstanding()), lamps16);
  EXPECT_EQ(Sent(c), lamps16);
  // 16 + 2 + 0 = 18, a valid short answer from the address of the lamp frame; it brings up the
  // copy of the poll.
  Put(c, {16, 2, 0, 18});
  EXPECT_EQ(Of(c.Outstanding()), poll8) << "the copy queued for the other address";
  EXPECT_EQ(Sent(c), poll8);
  // The frame from address 9 counts too, though it answered no request.
  EXPECT_EQ(c.framesReceived, 3u);

  const std::string trace = Trace();
  EXPECT_NE(trace.find("-->"), std::string::npos) << trace;
  EXPECT_NE(trace.find("<--"), std::string::npos) << trace;
}

TEST_F(DcPultTest, AnUnansweredRequestIsRepeatedAfterTenSecondsAheadOfTheQueue) {
  DC_pult c(Described());
  const Bytes poll8{8, 2, 3, 0x0D}, poll9{9, 2, 3, 0x0E};
  ASSERT_EQ(c.Encode(0, kPanelProtocol, poll8.data(), 4), 1);
  // Length 0 is accepted here only because of the raw frame station; with station 0 the same
  // length is refused, as WrongArgumentsQueueNothing shows.
  ASSERT_EQ(c.Encode(kRawFrameStation, kPanelProtocol, poll9.data(), 0), 1) << "a raw frame by its own length";
  // Read before the send, so the real deadline is this time plus the time-out or slightly later.
  // The margins of 200 before and 50 after allow for that.
  const uint32_t sentAt = plat::GetTickCount();
  EXPECT_EQ(Sent(c), poll8);
  // A byte of a frame begun; the repeat drops it.
  Put(c, {8});
  c.TimerTick(sentAt + kPanelAnswerTimeoutMs - 200);
  EXPECT_EQ(Sent(c), Bytes{}) << "not before the time-out";
  c.TimerTick(sentAt + kPanelAnswerTimeoutMs + 50);
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_EQ(Sent(c), poll8) << "the request goes again, before the frame that waits";
  EXPECT_NE(Trace().find("R->"), std::string::npos);
  // This answer is recognised only because the lone 8 was dropped; behind that byte it would be
  // read as 8 8 2 0 and lose its place.
  Put(c, {8, 2, 0, 0x0A});
  EXPECT_EQ(Sent(c), poll9);
}

TEST_F(DcPultTest, ADamagedShortFrameIsFilledToTwentyBytesAndDroppedOrPassedOnAtTheTimeOut) {
  DC_pult c(Described());
  c.channelNumber = 0;
  c.perByteTimeout = 32;
  const Bytes bad{8, 2, 0, 0x55};
  // Dropped once it holds 20 bytes.
  Put(c, bad);
  // The sum is 0x0A, not 0x55, so the four bytes are not a valid frame, but they are not dropped
  // yet either.
  ASSERT_NE(c.CurrentFrame(), nullptr) << "kept for more bytes";
  Put(c, Bytes(16, 0));
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_TRUE(Received().empty());
  EXPECT_NE(Trace().find("<ERR"), std::string::npos);

  // Complete by its count at the receive time-out: passed on, but never to
  // the panel's modules.
  Put(c, bad);
  // 40 x 32 + 50 puts the clock 1330 ms ahead, past the receive time-out.
  c.TimerTick(plat::GetTickCount() + 40 * c.perByteTimeout + 50);
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  IO_tstamp_buffer* b = IO_manager::Instance().TakeReceived();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Bytes(b->data, b->data + b->length), bad);
  // Static so that the lambda can use it without a capture. The separate assignment matters when
  // the test runs more than once in a process, as the initializer works only the first time.
  static int handed = 0;
  handed = 0;
  SetPanelReceiver([](const PanelFrame&) { ++handed; });
  EXPECT_FALSE(UartPanelReceived(*b));
  EXPECT_EQ(handed, 0);
  const Bytes good{8, 2, 0, 0x0A};
  // Only the bytes change; the buffer keeps its length of 4, so the checksum alone turns the
  // refusal into an acceptance.
  std::copy(good.begin(), good.end(), b->data);
  EXPECT_TRUE(UartPanelReceived(*b));
  EXPECT_EQ(handed, 1);
  // The receiver is global and would stay set for later tests.
  SetPanelReceiver(nullptr);
  IO_manager::Instance().Free(b);
  EXPECT_NE(Trace().find("<TM"), std::string::npos);

  // Incomplete at the time-out: dropped.
  Put(c, {8, 18, 4});
  // A count of 18 asks for 20 bytes and only three have come.
  c.TimerTick(plat::GetTickCount() + 40 * c.perByteTimeout + 50);
  EXPECT_EQ(c.CurrentFrame(), nullptr);
  EXPECT_TRUE(Received().empty());
  EXPECT_NE(Trace().find("<ERR_TM"), std::string::npos);
}

TEST_F(DcPultTest, WrongArgumentsQueueNothing) {
  DC_pult c(Described());
  const Bytes poll{8, 2, 3, 0x0D};
  // The poll itself is valid, so each refusal here comes from the one argument that is wrong: the
  // protocol, the null pointer, the zero length, or 21 bytes where 20 is the most.
  EXPECT_EQ(c.Encode(0, kLocoNetProtocol, poll.data(), 4), 0);
  EXPECT_EQ(c.Encode(0, kPanelProtocol, nullptr, 4), 0);
  EXPECT_EQ(c.Encode(0, kPanelProtocol, poll.data(), 0), 0);
  EXPECT_EQ(c.Encode(0, kPanelProtocol, poll.data(), 21), 0);
  EXPECT_EQ(c.Outstanding().length, 0);
  EXPECT_EQ(Sent(c), Bytes{});
}

// A pseudo-terminal pair; the channel opens the slave through a link.
struct Pty {
  // The pair keeps its own slave descriptor open for its whole life, so the master has a far end
  // even while the channel does not hold the port.
  int master = -1, slave = -1;
  std::string slaveName;
  Pty() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
    // Non-blocking, so that the read loop on the master ends when no bytes are left instead of
    // hanging the test.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

TEST_F(DcPultTest, OnALineTypedCommandsGoOutOneRequestAtATime) {
  Pty pty;
  // The link must carry the port name that Described() gives, COM4.
  std::filesystem::create_symlink(pty.slaveName, dir_ / "COM4");
  ChannelDescriptionList list{Described()};
  plat::CriticalSection shared;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  ASSERT_TRUE(set.StartAll(list, &shared, false, ChannelPauses{}))
      << testsupport::ReadFile(dir_ / "serious.err");
  Bytes line;
  // Bytes are added to line over repeated tries until at least count are there, so line has to be
  // cleared before a new frame is awaited.
  auto readLine = [&](size_t count) {
    return testsupport::WaitUntil(
        [&] {
          uint8_t b[64];
          for (ssize_t n; (n = read(pty.master, b, sizeof b)) > 0;) line.insert(line.end(), b, b + n);
          return line.size() >= count;
        },
        "bytes on the line", [&] { return Hex(line); });
  };

  // In turn: an unknown type, a value too big for a byte, a word, nothing at all, and a negative
  // number. Each must show exactly one box.
  for (const char* wrong : {"8 2 7", "8 2 300", "8 two 3", "", "8 2 3 -1"}) {
    wl::testing::BoxLog().clear();
    PanelCommand(wrong);
    ASSERT_EQ(wl::testing::BoxLog().size(), 1u) << wrong;
    EXPECT_EQ(wl::testing::BoxLog()[0].caption, AnsiToUtf8("Команда для пульт-табло"));
    EXPECT_EQ(wl::testing::BoxLog()[0].text,
              AnsiToUtf8("Допустимый формат X1 X2 X3[ Xi] \n описание побайтно.Все цифрами."));
  }
  wl::testing::BoxLog().clear();
  // Spaces, tabs and newlines all separate the numbers, and the checksum is not typed: 0x0D is
  // added on the way out.
  PanelCommand(" 8\t2\n3 ");
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  ASSERT_TRUE(readLine(4));
  EXPECT_EQ(line, (Bytes{8, 2, 3, 0x0D})) << "the wrong commands sent nothing";
  line.clear();
  const Bytes lamps = Long(8, 4, 0xFE);
  // Accepted means queued, not sent: the typed poll has had no answer yet. The next frame is
  // refused for its checksum, 0 instead of 0x0D.
  ASSERT_TRUE(PanelSend(FrameOf(lamps)));
  EXPECT_FALSE(PanelSend(FrameOf({8, 2, 3, 0})));
  // The channel record holds the converter by its base type.
  DC_pult* converter = dynamic_cast<DC_pult*>(set.At(0)->converter);
  ASSERT_NE(converter, nullptr);
  uint32_t received = 0, sent = 0;
  int queued = 0;
  converter->Counters(received, sent, queued);
  EXPECT_EQ(queued, 1) << "the frame waits for the answer";
  // The test answers as module 8, which releases the lamp frame. The length is given as a number
  // because the answer contains a zero byte.
  ASSERT_EQ(write(pty.master, "\x08\x02\x00\x0A", 4), 4);
  ASSERT_TRUE(readLine(20));
  EXPECT_EQ(line, lamps);
}

}  // namespace
