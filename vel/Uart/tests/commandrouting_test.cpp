// The command routing over real channels on pseudo-terminals: sends and
// polls reach the port of the first channel that serves the station,
// received code words become commands, the external-trainer step and the
// object-state image swap.
#include "Uart/CommandRouting.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/IoManager.h"
#include "Uart/LinkControl.h"
#include "Uart/Telesignals.h"
#include "fieldpartners_fixture.h"
#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slaveName;
  // Collects over all calls to Read. A frame may arrive in several parts, and a wait that looked
  // only at the newest part could miss it.
  std::string seen;
  Pty() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
    // The master must not block: Read is called from inside a wait's condition, and on a quiet
    // line a blocking read would hang there past the wait's own limit.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // Everything the channel wrote so far.
  const std::string& Read() {
    char buffer[512];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
    return seen;
  }
};

// Shows bytes for failure messages, so C7 02 becomes "C7 02 ". The loop variable is unsigned
// because a signed 0xC7 would be widened to a negative int and print as FFFFFFC7. Four chars hold
// two digits, the blank and the terminator.
std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

class CommandRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    IO_manager::Instance().AddChannels(2);
    UartCommandRoutingReset();
  }
  void TearDown() override {
    // Channels first, then the pool their frames come from, then the routing and telesignal state.
    UART_ChannelSet::Instance().StopAll();
    IO_manager::ShutDown();
    UartCommandRoutingReset();
    UartTsReset();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  ChannelDescription Described(const char* key, const char* value) {
    ChannelDescription d;
    std::string error;
    EXPECT_TRUE(ParseChannelDescription(key, value, d, error)) << error;
    return d;
  }
  // Starts the channels, each on a pseudo-terminal linked as its port.
  void Start(std::vector<std::pair<const char*, const char*>> channels) {
    ChannelDescriptionList list;
    int n = 3;
    for (auto& [key, tail] : channels) {
      const std::string port = "COM" + std::to_string(n++);
      // The size of the list is read before the push_back below, so the first channel takes
      // ports_[0] as COM3 and the second ports_[1] as COM4. Only two terminals exist; a third
      // entry would index past the array.
      std::filesystem::create_symlink(ports_[list.size()].slaveName, dir_ / port);
      list.push_back(Described(key, (port + " 9600 N 8 1 IRQ4 " + tail).c_str()));
    }
    ASSERT_TRUE(UART_ChannelSet::Instance().StartAll(list, &shared_, false, pauses_)) << SeriousErr();
  }
  std::string SeriousErr() { return testsupport::ReadFile(dir_ / "serious.err"); }
  testsupport::TempFolder dir_;
  plat::CriticalSection shared_;
  ChannelPauses pauses_;
  Pty ports_[2];
  // Has to be declared before installed_, which is constructed with a reference to it. Members are
  // destroyed in reverse order, so the installation ends while the partners still exist.
  RecordedPartners partners_;
  PartnersInstalled installed_{partners_};
};

TEST_F(CommandRoutingTest, ACommandLeavesOnTheFirstChannelThatServesTheStationAsItsCodeWord) {
  // Both serve station 1; the first in description order carries it.
  Start({{"ЛК_1", "neva 1-1"}, {"ЛК_2", "neva 1-2"}});
  const uint8_t word[4] = {0xC7, 0x02, 0x00, 0x00};
  EXPECT_EQ(UartSendToChannel(1, word, 4), 1);
  EXPECT_EQ(UartSendToChannel(2, word, 4), 1) << "station 2 only the second serves";
  // The explicit length is needed because the word contains a zero byte; built from the literal
  // alone, the string would end after C7 02.
  const std::string expected("\xC7\x02\x00\x80", 4);  // the last byte with bit 7 set
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ports_[0].Read().size() >= 4 && ports_[1].Read().size() >= 4; },
                                     "both code words on their ports",
                                     [&] { return Hex(ports_[0].seen) + "| " + Hex(ports_[1].seen); }));
  // An exact comparison, not just a prefix. Both channels serve station 1, so a command copied to
  // every matching channel would leave extra bytes on the second port and fail here.
  EXPECT_EQ(ports_[0].seen, expected);
  EXPECT_EQ(ports_[1].seen, expected);
  // A station no channel serves: nothing sent, 0 for the telecontrol's log.
  EXPECT_EQ(UartSendToChannel(3, word, 4), 0);
  EXPECT_EQ(UartSendToChannel(200, word, 4), 0);
  // Station 1 is served, so this 0 comes from the null data pointer and not from a failed lookup.
  EXPECT_EQ(UartSendToChannel(1, nullptr, 4), 0);
}

TEST_F(CommandRoutingTest, AStationIsPolledOnceForEachPollCodeUpToTheFirstZero) {
  Start({{"ЛК_1", "tk 1-1"}});
  // Codes 3, 0, 7: one poll, of subscriber 2; the 7 behind the 0 is no code.
  partners_.pollCodes[0] = 3;
  partners_.pollCodes[2] = 7;
  // The codes are read in order until one is zero. A subscriber's number on the line is its code
  // less one, so code 3 is sent as 2.
  EXPECT_EQ(UartPollStation(1), 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ports_[0].Read().size() >= 3; }, "the poll frame on the port",
                                     [&] { return Hex(ports_[0].seen); }));
  EXPECT_EQ(static_cast<uint8_t>(ports_[0].seen[0]), 13) << Hex(ports_[0].seen);
  EXPECT_EQ(static_cast<uint8_t>(ports_[0].seen[1]), 2) << "subscriber code 3 - 1";
  EXPECT_EQ(UartPollStation(4), 0) << "no channel serves station 4";
}

TEST_F(CommandRoutingTest, ReceivedCodeWordsAreExecutedOrLoggedWithTheDecodersText) {
  Start({{"ЛК_1", "neva 1-1"}});
  partners_.knownWords = {0x2C7};
  // A zero word is accepted and counted, with a return of 1, but is only logged and never passed
  // on for execution. That is why the count reaches 2 while executedWords holds a single entry.
  EXPECT_EQ(UartExecutePcCommand(0, 0), 1);
  EXPECT_EQ(UartExecutePcCommand(0x2C7, 0), 1);
  EXPECT_EQ(UartPcCommandCount(), 2u) << "every word counts";
  EXPECT_EQ(partners_.executedWords, std::vector<uint32_t>{0x2C7});
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("PCCMD: Нулевая команда (команда 0)"), std::string::npos) << log;
  // The executed one is kept with the channel it came on.
  EXPECT_NE(log.find("PCCMD: канал"), std::string::npos) << log;
  EXPECT_NE(log.find("COM3"), std::string::npos) << log;
  EXPECT_NE(log.find("выполнена команда 2C7"), std::string::npos) << log;

  // An outside trainer's Neva frame is such a word.
  IO_tstamp_buffer frame;
  // The word travels with its low byte first: C7 02 00 00 is 0xC7 + 0x02 * 256 = 0x2C7, the same
  // known word as above.
  const uint8_t bytes[4] = {0xC7, 0x02, 0, 0};
  frame.fill(4, bytes, 4, 0);
  frame.channel = 0;
  EXPECT_EQ(UartNevaCommandIntake(frame), 1);
  EXPECT_EQ(partners_.executedWords.size(), 2u);
  frame.length = 3;
  EXPECT_EQ(UartNevaCommandIntake(frame), 0) << "shorter than a word";
}

// The records are built by hand and get their converters from the factory, with no port and no
// thread. What a step queues can therefore be read from the converter directly.
TEST_F(CommandRoutingTest, TheTrainerStepSkipsChannelsWithoutAFieldSideAndLogsThemOnce) {
  UART_ChannelRecord tk;
  tk.description = Described("ЛК_1", "COM3 9600 N 8 1 IRQ4 tk 1-1");
  CreateDataConversioner(tk, true);
  ASSERT_NE(tk.converter, nullptr);
  UartCaspStep(tk, 1000);
  UartCaspStep(tk, 2000);
  const std::string log = SeriousErr();
  const std::string line = "не имеет полевой стороны";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  // Looks for a second occurrence behind the first. Two steps were made at different times, so a
  // single line shows that the note is kept per channel and not written at each step.
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "once per channel: " << log;

  // A Neva channel sends its telesignal image.
  UART_ChannelRecord neva;
  neva.description = Described("ЛК_2", "COM4 9600 N 8 1 IRQ4 neva 1-1");
  CreateDataConversioner(neva, true);
  ASSERT_NE(neva.converter, nullptr);
  TsTable& t = UartTs().Open(1);
  ASSERT_TRUE(t.AddInterval(0, 16));
  // Drains what the converter has ready. The tick far ahead lets any running timer expire that
  // would hold the queue, and PollSend then enables sending; without these steps a queued image
  // could read as 0 bytes. The buffer of 600 leaves room beyond the expected 480, so the count is
  // not cut off.
  auto sent = [&] {
    neva.converter->TimerTick(plat::GetTickCount() + 100000);
    neva.converter->PollSend();
    uint8_t out[600] = {};
    return neva.converter->ReadBytesToSend(sizeof out, out);
  };
  // Establishes that nothing was queued before the step, so the 480 bytes that follow can only
  // come from it.
  EXPECT_EQ(sent(), 0);
  UartCaspStep(neva, 100000);
  EXPECT_EQ(sent(), 480) << "the image is queued";
}

// The first and third arguments are the ends of the range, both included. A fourth argument of 1
// moves bytes from the buffer into the image and clears them, and 0 copies them from the image
// into the buffer.
TEST(CommandRouting, TheStateImageSwapMovesOrCopiesItsRangeAndNothingFromZero) {
  UartTsReset();
  UartCommandRoutingReset();
  UartTs().addressOf.assign(8, 0);
  uint8_t buffer[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  UartStateImageSwap(0, buffer, 3, 1, sizeof buffer);
  EXPECT_EQ(buffer[1], 1) << "first 0: nothing";
  UartStateImageSwap(2, buffer, 4, 1, sizeof buffer);
  const uint8_t moved[8] = {0, 1, 0, 0, 0, 5, 6, 7};
  EXPECT_EQ(std::memcmp(buffer, moved, 8), 0) << "moved and cleared";
  uint8_t back[8] = {};
  // Asks for 1 to 5, wider than the 2 to 4 moved before. Bytes 1 and 5 come back as 0 because the
  // image never received them, and 2, 3 and 4 return with their old values.
  UartStateImageSwap(1, back, 5, 0, sizeof back);
  const uint8_t copied[8] = {0, 0, 2, 3, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(back, copied, 8), 0) << "copied from the image";
  UartStateImageSwap(2, back, 9, 0, sizeof back);  // past both: nothing, no write
  UartCommandRoutingReset();
  UartTsReset();
}

}  // namespace
