// The channel set over real ports: pseudo-terminals linked beside the
// settings file, as the channel's "COMn" entry.
#include "Uart/ChannelSet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelFlags.h"
#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/DcBase.h"
#include "Uart/IoManager.h"
#include "Uart/ThreadUart.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

// A pseudo-terminal pair; the channel opens the slave through a link.
struct Pty {
  // Minus one marks a descriptor that was never opened. The destructor tests for it, so a failed
  // openpty, which is only recorded as a test failure, does not lead to closing a bad handle.
  int master = -1;
  int slave = -1;
  std::string slaveName;
  Pty() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
    // The channel opens its own handle; the test's keeps the line alive.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  std::string ReadAll() {
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
};

// Runs each test in a temporary folder of its own that serves as error folder, settings folder and
// home of the port links at once. The channel set and the buffer pool are singletons that outlive
// a test, so SetUp fills the pool and TearDown empties both again.
class ChannelSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    IO_manager::Instance().AddChannels(1);
  }
  void TearDown() override {
    // The channels go before the pool: a running channel holds buffers taken from it, so shutting
    // IO_manager down first would leave the threads with frames whose pool is gone.
    UART_ChannelSet::Instance().StopAll();
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // Puts the lines under the section header of a fresh ambrin.ini and makes that the current
  // settings file. An ASSERT in a helper leaves the helper only; the calling test goes on after a
  // failure.
  void Settings(const std::string& lines) {
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n" + lines).c_str()));
  }
  void LinkPort(const char* name, const Pty& pty) {
    std::filesystem::create_symlink(pty.slaveName, dir_ / name);
  }
  // Parses one settings entry as the settings reader would see it, key and value apart. EXPECT is
  // used because the ASSERT macros need a function returning void; after a failed parse the caller
  // gets whatever the parser left in the description.
  ChannelDescription Described(const char* key, const char* value) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription(key, value, d, error)) << error;
    return d;
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  testsupport::TempFolder dir_;
  // StartAll is handed the address of this lock. TearDown stops the channels before the fixture's
  // members are destroyed, so the lock outlives the threads that were started with it.
  plat::CriticalSection shared_;
  ChannelPauses pauses_;
};

// With no descriptions StartAll reports false and leaves the started flag down, and each lookup
// gives its own "nothing" answer: null for a record, -1 for an index, 0 for a count.
TEST_F(ChannelSetTest, AnEmptyListStartsNothing) {
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  ChannelDescriptionList none;
  EXPECT_FALSE(set.StartAll(none, &shared_, false, pauses_));
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.At(0), nullptr);
  EXPECT_EQ(set.IndexOf(1), -1);
  EXPECT_EQ(set.FindByProtocol(4), nullptr);
  EXPECT_EQ(set.BytesReceived(), 0u);
  EXPECT_FALSE(UartChannelsStarted());
}

// Both descriptions name COM3, so two channels open the same slave. That is enough to check
// numbering, the station lookup and the byte count with a single pseudo-terminal.
TEST_F(ChannelSetTest, AChannelOnAPseudoTerminalStartsServesItsStationsAndCountsItsBytes) {
  Settings("");
  Pty pty;
  LinkPort("COM3", pty);
  ChannelDescriptionList list{Described("ЛК_1", "COM3 9600 N 8 1 IRQ4 neva 1-1"),
                              Described("ЛК_2", "COM3 9600 N 8 1 IRQ4 neva 5-7")};
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  ASSERT_TRUE(set.StartAll(list, &shared_, false, pauses_)) << SeriousErr();
  EXPECT_TRUE(UartChannelsStarted());
  ASSERT_EQ(set.Count(), 2);
  // StartAll writes into the caller's list as well as into its own records: the second entry ends
  // up with index 1 in both places. The list therefore has to be a modifiable variable.
  EXPECT_EQ(list[1].channelIndex, 1) << "the source description gets its channel number";
  EXPECT_EQ(set.At(1)->description.channelIndex, 1);
  EXPECT_EQ(set.At(2), nullptr);
  EXPECT_EQ(set.At(-1), nullptr);
  EXPECT_TRUE(set.AllStarted());
  EXPECT_TRUE(set.AllRunning());
  EXPECT_TRUE(set.AnyRunning());

  // Pairs of station and expected channel. The ranges are 1-1 and 5-7 with both ends included, so
  // 5 and 7 give channel 1, while 2 falls in the gap between them. Zero, negative and large
  // numbers must give -1 too and not index outside whatever the lookup uses.
  struct {
    int station, index;
  } served[] = {{1, 0}, {5, 1}, {7, 1}, {2, -1}, {0, -1}, {127, -1}, {128, -1}, {500, -1}, {-3, -1}};
  for (auto& c : served) EXPECT_EQ(set.IndexOf(c.station), c.index) << "station " << c.station;
  ASSERT_NE(set.FindByProtocol(4), nullptr);
  // Both channels have protocol 4, and the lookup settles on the first in list order, not the
  // last.
  EXPECT_EQ(set.FindByProtocol(4), set.At(0));
  EXPECT_EQ(set.FindByProtocol(9), nullptr);
  // 9600 baud, 8N1: ten bits a character.
  EXPECT_EQ(set.At(0)->converter->perByteTimeout, 32u);

  // The values 3 and 4 are a terminal's default interrupt and end-of-file characters, which a line
  // left in its default mode would swallow. Seeing all five thus also shows that the channel has
  // set its port to pass raw bytes.
  ASSERT_EQ(write(pty.master, "\x01\x02\x03\x04\x05", 5), 5);
  uint32_t seen = 0;
  // Two channels read the same line and a byte goes to whichever reads first, so neither channel's
  // own count is predictable; the wait is on the set's total. The lambda keeps the last value in
  // seen so that a timeout can report how far it got.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (seen = set.BytesReceived()) >= 5; }, "five bytes received",
                                     [&] { return std::to_string(seen); }));
  set.StopAll();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_FALSE(UartChannelsStarted());
  EXPECT_EQ(SeriousErr().find("DestroyBeforeExit"), std::string::npos);
}

// One good channel and one bad one: COM4 is a real pseudo-terminal, COM3 an empty file. The good
// one comes first, so the failure has to be found behind a channel that is running well.
TEST_F(ChannelSetTest, AThreadThatEndsDuringStartUpIsNamed) {
  Settings("");
  // A plain file is no terminal: the port's settings cannot be read.
  dir_.Write("COM3", "");
  Pty pty;
  LinkPort("COM4", pty);
  ChannelDescriptionList list{Described("ЛК_1", "COM4 9600 N 8 1 IRQ4 neva 1-1"),
                              Described("ЛК_2", "COM3 9600 N 8 1 IRQ4 neva 2-2")};
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  // False here does not mean that the set is empty. Both records stay in it, the ended one
  // included, which is what lets the later checks read its stopError and status text. A caller
  // that gives up after false still has to stop the channels.
  EXPECT_FALSE(set.StartAll(list, &shared_, false, pauses_));
  EXPECT_TRUE(UartChannelsStarted()) << "the flag is set even when the check fails";
  ASSERT_EQ(set.Count(), 2);
  EXPECT_TRUE(set.AllStarted()) << "an ended thread counts as started";
  EXPECT_FALSE(set.AllRunning());
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("Нить обмена COM3 завершилась сразу после запуска."), std::string::npos) << log;
  EXPECT_NE(log.find("Ошибка открытия порта \"COM3\" (операция GetCommState"), std::string::npos) << log;
  EXPECT_NE(set.At(1)->converter->stopError, 0u);
  EXPECT_NE(UartChannelStatusText(*set.At(1), true).find("прекратила работу"), std::string::npos);
}

// No channel is started here. The converter delivers straight into the pool's received list, and
// the set's methods read from that list, so the path from converter to model is tested without a
// port or a thread.
TEST_F(ChannelSetTest, ReceivedFramesReachTheModelOldestFirstAndOnlyOnce) {
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  IO_tstamp_buffer out;
  EXPECT_EQ(UartTakeFrameForModel(out), 1) << "nothing pending";
  EXPECT_EQ(set.WantsAnotherPass(), 0);

  DC_stub converter(Described("ЛК_1", "COM3 9600 N 8 1 IRQ4 neva 1-1"), 4);
  converter.channelNumber = 3;
  for (uint8_t first : {0x11, 0x22}) {
    // The order a converter keeps: BeginFrame takes a buffer, the data and length are filled in,
    // and DeliverFrame passes the buffer on. CurrentFrame has to be fetched again for the second
    // frame, since delivery gave the first one away.
    ASSERT_TRUE(converter.BeginFrame(4));
    IO_tstamp_buffer* frame = converter.CurrentFrame();
    const uint8_t word[4] = {first, 2, 3, 4};
    std::memcpy(frame->data, word, 4);
    frame->length = 4;
    converter.DeliverFrame();
  }
  EXPECT_EQ(set.WantsAnotherPass(), 1);
  EXPECT_EQ(set.ReceivedKind(), 4);
  // The number of all buffers the pool owns, free or in use. Comparing it with the free list at
  // the end shows that taking a frame copies it into out and returns its buffer; a leak of one
  // frame would leave the free count short by one.
  const int allocated = IO_manager::Instance().Allocated();
  for (uint8_t first : {0x11, 0x22}) {
    ASSERT_EQ(UartTakeFrameForModel(out), 2);
    EXPECT_EQ(out.kind, 4);
    EXPECT_EQ(out.length, 4);
    EXPECT_EQ(out.data[0], first);
    EXPECT_EQ(out.channel, 3);
  }
  EXPECT_EQ(UartTakeFrameForModel(out), 1);
  EXPECT_EQ(set.WantsAnotherPass(), 0);
  EXPECT_EQ(IO_manager::Instance().FreeList().Count(), allocated) << "both buffers went back to the pool";
  // With nothing received, TakeReceived clears the caller's buffer. Before this call out still
  // holds the second frame with length 4 and kind 4, so the zeros below cannot be left over from
  // its construction.
  set.TakeReceived(out);
  EXPECT_EQ(out.length, 0);
  EXPECT_EQ(out.kind, 0);
}

TEST_F(ChannelSetTest, ChannelsAreFoundByTheirKeyNamesOnceTheOptionsAreRead) {
  // Plain files are no terminals: both threads end at once, which is no
  // matter for the names.
  dir_.Write("COM8", "");
  dir_.Write("COM9", "");
  // The keys are written in the opposite order to the ports on purpose. ЛК_1 sits on COM9 and ЛК_2
  // on COM8, so after sorting by port ЛК_2 gets index 0, and an index taken from the order of the
  // keys would be wrong.
  Settings("ЛК_1=COM9 9600 N 8 1 IRQ4 neva 1-1\r\nЛК_2=COM8 9600 N 8 1 IRQ4 tk 2-2\r\n");
  EXPECT_EQ(UartChannelIndexByName("ЛК_1"), -1) << "before the options are read";
  EXPECT_FALSE(OuterChannelRecordsPresent());
  UartReadChannelOptions(1);
  EXPECT_TRUE(UartExchangeInitialised());
  EXPECT_TRUE(OuterChannelRecordsPresent());
  EXPECT_FALSE(UartRepeatFlag());
  // The list is sorted by port: COM8 first.
  struct {
    // A name must match exactly: another letter case, a trailing blank, an empty string and a null
    // pointer all give -1. The null row is also why the failure message picks its text with a
    // condition, as streaming a null char pointer is undefined.
    const char* name;
    int index;
  } cases[] = {{"ЛК_2", 0}, {"ЛК_1", 1}, {"ЛК_3", -1}, {"лк_1", -1}, {"ЛК_1 ", -1}, {"", -1}, {nullptr, -1}};
  for (auto& c : cases) EXPECT_EQ(UartChannelIndexByName(c.name), c.index) << (c.name ? c.name : "(null)");
  EXPECT_EQ(UART_ChannelSet::Instance().Count(), 2);
  // Shutdown goes further than StopAll: it also takes back the initialised flag and the channel
  // records, so names no longer resolve. Instance() can still be called afterwards and gives an
  // empty set.
  UART_ChannelSet::Shutdown();
  EXPECT_FALSE(UartExchangeInitialised());
  EXPECT_FALSE(OuterChannelRecordsPresent());
  EXPECT_EQ(UartChannelIndexByName("ЛК_1"), -1);
  EXPECT_EQ(UART_ChannelSet::Instance().Count(), 0);
}

// The exchange step over the channel layer started from real settings: a
// TCP server channel on loopback that nothing connects to.
class ChannelExchangeTest : public ChannelSetTest {
 protected:
  // Brings the exchange up through the settings, the way the options are read in a run, rather
  // than through StartAll. Tests that need UartPostStep to take frames call this first; without it
  // the step leaves them in the list.
  void Start() {
    Settings("ЛК_1=Tcpip(REMOTE=127.0.0.1/0) nemanS 1-1\r\n");
    UartReadChannelOptions(0);
    ASSERT_TRUE(UartExchangeInitialised());
    ASSERT_EQ(UART_ChannelSet::Instance().Count(), 1) << SeriousErr();
  }
  void TearDown() override {
    // The channel started from the settings must be gone before the base class shuts the buffer
    // pool down.
    UART_ChannelSet::Shutdown();
    ChannelSetTest::TearDown();
  }
  // Delivers a received frame as a converter does.
  void Receive(uint8_t kind, const uint8_t* data, int length) {
    // The length is not compared with the size of the data or of the frame, so the caller has to
    // pass a matching pair. The frame then waits in the received list until a UartPostStep takes
    // it.
    ASSERT_TRUE(converter_.BeginFrame(kind));
    std::memcpy(converter_.CurrentFrame()->data, data, static_cast<size_t>(length));
    converter_.CurrentFrame()->length = length;
    converter_.DeliverFrame();
  }
  // A sourceIndex of 0 names channel 0 as the relay's target. The protocol word trakt goes with
  // kind 9, the kind passed to converter_ and used for the relayed frame below.
  ChannelDescription Relaying() {
    ChannelDescription d = Described("ЛК_1", "COM3 9600 N 8 1 IRQ4 trakt 1-1");
    d.sourceIndex = 0;
    return d;
  }
  DC_stub converter_{Relaying(), 9};
};

// KeepPiece is a plain function and has no place for state, so the pieces live in a function-local
// static. It keeps its contents from one test to the next and has to be cleared before a relay.
std::vector<std::vector<uint8_t>>& SentPieces() {
  static std::vector<std::vector<uint8_t>> pieces;
  return pieces;
}
bool KeepPiece(int, uint8_t kind, const uint8_t* data, int length) {
  EXPECT_EQ(kind, 1);
  SentPieces().emplace_back(data, data + length);
  return true;
}

// Start() is left out here. The step then returns 1, the same value as for an empty list, although
// a frame is waiting; ReceivedKind looks at that frame without removing it and so proves that it
// was not lost.
TEST_F(ChannelExchangeTest, NothingIsTakenBeforeStartUp) {
  Receive(4, reinterpret_cast<const uint8_t*>("\x01\x02\x03\x04"), 4);
  EXPECT_EQ(UartPostStep(nullptr), 1u);
  EXPECT_EQ(ChannelExchangeStep(nullptr), 1u) << "the display's step is the same step";
  EXPECT_EQ(UART_ChannelSet::Instance().ReceivedKind(), 4) << "the frame is still there";
}

// A round trip: the relay cuts a frame into pieces, which are then fed back as received frames.
// With the kind byte behind them the 30 bytes make 31, split as 14, 14 and 3.
TEST_F(ChannelExchangeTest, ALongFrameRelayedInPiecesIsDispatchedWholeAfterItsLastPiece) {
  Start();
  IO_tstamp_buffer frame;
  frame.kind = 9;
  frame.length = 30;
  for (int i = 0; i < 30; ++i) frame.data[i] = static_cast<uint8_t>(0x40 + i);
  SentPieces().clear();
  UartRelayFrameTo(converter_, frame, 1, &KeepPiece);
  ASSERT_EQ(SentPieces().size(), 3u);
  // The third byte is 0xC0 with the piece's whole size in its low bits. Four bytes in front, the
  // data, and two for sequence and checksum give 4 + 3 + 2 = 9, so 0xC9, and 4 + 14 + 2 = 20, so
  // 0xD4.
  const uint8_t third[] = {0xC9, 0xD4, 0xD4};
  const uint8_t number[] = {2, 1, 0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(SentPieces()[i][2], third[i]) << "piece " << i;
    EXPECT_EQ(SentPieces()[i][3], number[i]) << "piece " << i;
  }

  const UartDispatchLog& log = UartDispatched();
  // Counts are compared with a value read beforehand, because nothing here sets the log back to
  // zero. The step returns 0 for each piece, as it did take a buffer, but the kind 9 count may
  // rise only after piece 0, the last to arrive.
  const uint32_t before = log.byKind[9];
  for (size_t i = 0; i < 3; ++i) {
    Receive(1, SentPieces()[i].data(), static_cast<int>(SentPieces()[i].size()));
    EXPECT_EQ(UartPostStep(nullptr), 0u);
    EXPECT_EQ(log.byKind[9], before + (i == 2 ? 1 : 0)) << "after piece " << int(number[i]);
  }
  EXPECT_EQ(log.lastKind, 9);
  EXPECT_EQ(log.lastLength, 30);
  EXPECT_EQ(log.lastFirstByte, 0x40);
  EXPECT_EQ(UartPostStep(nullptr), 1u) << "nothing more pending";

  // A piece 1 without a piece 2 before it starts a frame of its own.
  Receive(1, SentPieces()[1].data(), static_cast<int>(SentPieces()[1].size()));
  Receive(1, SentPieces()[2].data(), static_cast<int>(SentPieces()[2].size()));
  // A return of 0 tells that a buffer was taken, not that a message came of it. Both pieces are
  // consumed here, yet the log must stay as the whole frame left it.
  EXPECT_EQ(UartPostStep(nullptr), 0u);
  EXPECT_EQ(UartPostStep(nullptr), 0u);
  // Pieces 1 and 0 alone make 28 bytes whose last, 0x5B, names no kind:
  // nothing is dispatched.
  EXPECT_EQ(log.byKind[9], before + 1);
  EXPECT_EQ(log.lastLength, 30);
}

TEST_F(ChannelExchangeTest, ARelayPieceThatLiesAboutItsSizeIsDroppedAndLoggedOnce) {
  Start();
  const UartDispatchLog& log = UartDispatched();
  const uint32_t dispatched = log.byKind[9];
  // Sizes below six bytes of header, and a piece number whose data would
  // fall past the reassembly area.
  const uint8_t shortPiece[] = {12, 254, 0xC3, 0, 9, 0};
  // A full-sized piece by its third byte, 0xD4, but with number 230. Each number stands for 14
  // bytes, so its data would begin at 230 * 14 = 3220. The short piece above claims a size of 3,
  // less than the header and trailer alone.
  const uint8_t farPiece[] = {12, 254, 0xD4, 230, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0};
  for (int round = 0; round < 2; ++round) {
    Receive(1, shortPiece, sizeof shortPiece);
    EXPECT_EQ(UartPostStep(nullptr), 0u);
    Receive(1, farPiece, sizeof farPiece);
    EXPECT_EQ(UartPostStep(nullptr), 0u);
  }
  EXPECT_EQ(log.byKind[9], dispatched);
  EXPECT_EQ(log.byKind[1], 0u) << "a piece is never a message of its own";
  const std::string text = SeriousErr();
  const std::string line = "Неверный фрагмент ретрансляции";
  // If the line is missing altogether, first is npos and first + 1 wraps to 0. The second search
  // then covers the whole text and finds nothing again, so only the check for presence fails.
  const size_t first = text.find(line);
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged once: " << text;
}

TEST_F(ChannelExchangeTest, UnknownKindsAreDroppedWithoutCounting) {
  Start();
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 0};
  for (uint8_t kind : {7, 8, 11, 15, 200}) {
    // Read anew for every kind, so that a kind which does count is named by its own message and
    // does not make the following ones fail too.
    const uint32_t taken = set.buffersTaken;
    Receive(kind, bytes, sizeof bytes);
    EXPECT_EQ(UartPostStep(nullptr), 0u) << "kind " << int(kind);
    EXPECT_EQ(set.buffersTaken, taken) << "kind " << int(kind);
  }
  // The two counters part ways here. Kinds 4 and 3 both raise buffersTaken, by 2 together, while
  // only the kind 3 frame raises messagesHandled.
  const uint32_t taken = set.buffersTaken;
  const uint32_t handled = set.messagesHandled;
  Receive(4, bytes, 4);
  Receive(3, bytes, 1);
  EXPECT_EQ(UartPostStep(nullptr), 0u);
  EXPECT_EQ(UartPostStep(nullptr), 0u);
  EXPECT_EQ(set.buffersTaken, taken + 2);
  EXPECT_EQ(set.messagesHandled, handled + 1) << "the keyboard's frame counts, the Neva word waits for its decoder";
  EXPECT_EQ(UartPostStep(nullptr), 1u);
}

// The combining works on its arguments alone, so a plain TEST without channels or pool is enough.
// Some rows are pairs that differ in one input: the last two differ only in the second value,
// where 0x01 gives 0x81 and 0x00 gives 0x00.
TEST(ChannelExchange, NewBitsCombineWithTheStateByte) {
  struct {
    uint8_t s, m, f, c, d, expected;
  } cases[] = {
      {0x01, 0x02, 0, 0, 0x03, 0x01},     // a higher value than the state's two bits is refused
      {0x80, 0x01, 0, 0x80, 0x01, 0x81},  // blinking stays with its new bits
      {0x01, 0x00, 0, 0, 0x01, 0x20},     // cleared bits of the mask: unknown
      {0x00, 0x03, 0, 0, 0x03, 0x01},     // both low bits set lose bit 1
      {0x04, 0x00, 1, 0x80, 0x04, 0x04},  // flag 0: nothing new keeps the state
      {0x04, 0x01, 1, 0x80, 0x04, 0x85},  // flag 0: bits and set value added, no cut
      {0x23, 0x01, 2, 0, 0x01, 0x23},     // flag 1 keeps an unknown state
      {0x80, 0x01, 0, 0, 0x01, 0x80},     // blinking without a set value keeps the state
      {0x00, 0x01, 0, 0x80, 0x01, 0x81},
      {0x00, 0x00, 0, 0x80, 0x01, 0x00},
  };
  // The values are cast to int for the message because a uint8_t is streamed as a character, which
  // would make a failing row unreadable.
  for (auto& c : cases)
    EXPECT_EQ(UartCombineState(c.s, c.m, c.f, c.c, c.d), c.expected)
        << std::hex << "s=" << int(c.s) << " m=" << int(c.m) << " f=" << int(c.f) << " c=" << int(c.c)
        << " d=" << int(c.d);
}

}  // namespace
