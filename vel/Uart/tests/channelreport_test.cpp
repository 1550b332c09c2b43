// The channel report: the buffer pool and the exchange's counters, the
// link-watch table's rows of marks, and the report of a channel set
// started from real settings on a pseudo-terminal, as the channel layer's
// shut-down leaves it in the program's trace; and the channel protocol's
// list that shows it.
#include "Uart/ChannelTexts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/GroupTable.h"
#include "Uart/IoManager.h"
#include "Uart/LinkWatch.h"
#include "Uart/ProtocolWindows.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "wl/window.h"

namespace {

const std::string kWatchHeader =
    "\r\nАбонент\r\n   Станция\r\n      Активность\r\n           Разъем1  Разъем2  Разъем3  Разъем4  ...\r\n";
const std::string kMore = "\r\n    (прод.)";

// The report's closing lines: the three exchange counters and, without a
// link-watch table, its end.
std::string CounterLines(uint32_t taken, uint32_t handled, uint32_t applied) {
  return "  обработано " + std::to_string(taken) + ".   \r\n   правильно " + std::to_string(handled) +
         ".   \r\nиспользовано " + std::to_string(applied) + ".   \r\n";
}

std::string PoolLines(int free, int received) {
  return "Буферов: \r\nсвободно " + std::to_string(free) + ".   \r\nзанято   " + std::to_string(received) +
         ".   \r\nВСЕГО    " + std::to_string(free + received) + ".   \r\n";
}

class ChannelReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    UartLinkWatchRecords().clear();
    UART_ChannelSet& set = UART_ChannelSet::Instance();
    saved_[0] = set.buffersTaken;
    saved_[1] = set.messagesHandled;
    saved_[2] = set.telesignalsApplied;
    IO_manager::ShutDown();
    IO_manager::Instance().AddChannels(1);
  }
  void TearDown() override {
    UART_ChannelSet::Shutdown();
    UartLinkWatchRecords().clear();
    UART_ChannelSet& set = UART_ChannelSet::Instance();
    set.buffersTaken = saved_[0];
    set.messagesHandled = saved_[1];
    set.telesignalsApplied = saved_[2];
    IO_manager::ShutDown();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  void SetCounters(uint32_t taken, uint32_t handled, uint32_t applied) {
    UART_ChannelSet& set = UART_ChannelSet::Instance();
    set.buffersTaken = taken;
    set.messagesHandled = handled;
    set.telesignalsApplied = applied;
  }
  // The part of the report after the pool and the counters.
  static std::string AfterCounters(const std::string& report) {
    const size_t at = report.find("использовано ");
    if (at == std::string::npos) return "(no counters) " + report;
    return report.substr(report.find("\r\n", at) + 2);
  }
  testsupport::TempFolder dir_{"channel-report"};
  uint32_t saved_[3] = {};
};

TEST_F(ChannelReportTest, AnEmptyLinkWatchTableEndsTheReportAfterTheCountersWithAFullStop) {
  // Two buffers back on the free list, one frame waiting for the model.
  IO_manager& pool = IO_manager::Instance();
  IO_tstamp_buffer* a = pool.Alloc(4);
  IO_tstamp_buffer* b = pool.Alloc(4);
  IO_tstamp_buffer* c = pool.Alloc(4);
  ASSERT_TRUE(a && b && c);
  pool.Free(a);
  pool.Free(b);
  pool.PushReceived(c);
  SetCounters(12, 10, 4000000000u);
  EXPECT_EQ(UartChannelReport(false), PoolLines(2, 1) + CounterLines(12, 10, 4000000000u) + ".");
  // Without channels the channel section is a heading alone.
  EXPECT_EQ(UartChannelReport(true), "\r\n Данные по каналам ввода-вывода\r\n\r\n" + PoolLines(2, 1) +
                                         CounterLines(12, 10, 4000000000u) + ".");
}

TEST_F(ChannelReportTest, AWatchRecordPrintsAMarkPerExpectedBitInGroupsOfEight) {
  UartWatchRecord sixteen;
  sixteen.subscriber = 0x1A;
  sixteen.station = 3;
  sixteen.state = kLinkPart;
  sixteen.expectedBits = 16;
  sixteen.position = 5;
  UartLinkMarkBits(sixteen, 0, 2);
  UartLinkMarkBits(sixteen, 9, 1);
  UartLinkMarkBits(sixteen, 5, 1);  // the position's mark wins over its bit
  UartLinkWatchRecords() = {sixteen};
  EXPECT_EQ(AfterCounters(UartChannelReport(false)),
            kWatchHeader + "\r\n" + "1A  3 PART" + kMore + "**---!--" + " " + "-*------" + "  " + " \r\n" + ".");
}

TEST_F(ChannelReportTest, WatchRowsGoByThreesWithTheirStatesAndStopAtTheReceivedSetsEnd) {
  UartWatchRecord none;  // no expected bits: the stop blank right away
  none.subscriber = 0;
  none.station = 1;
  none.expectedBits = 0;
  UartWatchRecord ok = none;  // past one block: a second "(прод.)" line
  ok.subscriber = 0xFF;
  ok.station = 12;
  ok.state = kLinkOk;
  ok.expectedBits = 72;
  ok.position = 64;
  UartWatchRecord odd = none;
  odd.station = 2;
  odd.state = 7;
  odd.expectedBits = 3;
  UartWatchRecord huge = none;  // more than the received set holds
  huge.subscriber = 5;
  huge.station = 123;
  huge.expectedBits = 300;
  UartLinkWatchRecords() = {none, ok, odd, huge};

  std::string block = "--------";
  for (int i = 0; i < 7; ++i) block += " --------";
  std::string hugeMarks;
  for (int i = 0; i < 4; ++i) hugeMarks += kMore + block;
  const std::string expected = kWatchHeader +
                               "\r\n"
                               " 0  1 NONE" + kMore + " " + " \r\n" +
                               "FF 12 -ok-" + kMore + block + kMore + "!-------" + "  " + " \r\n" +
                               " 0  2 ??? " + kMore + "---" + " " + " \r\n" +
                               "\r\n"
                               " 5 123 NONE" + hugeMarks + " \r\n" + ".";
  EXPECT_EQ(AfterCounters(UartChannelReport(false)), expected);
}

// A pseudo-terminal pair whose slave the channel opens through a link
// beside the settings file.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string slaveName;
  Pty() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

TEST_F(ChannelReportTest, ARealChannelSetReportsItsChannelsItsBuffersAndTheExchangesCounters) {
  Pty pty;
  std::filesystem::create_symlink(pty.slaveName, dir_ / "COM3");
  ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\nЛК_1=COM3 9600 N 8 1 IRQ4 neva 1-1\r\n").c_str()));
  UartReadChannelOptions(0);
  ASSERT_TRUE(UartExchangeInitialised());
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  ASSERT_EQ(set.Count(), 1);
  SetCounters(0, 0, 0);

  // Two Neva words delivered as the channel's converter delivers them.
  ChannelDescription d;
  std::string error;
  ASSERT_TRUE(ParseChannelDescription("ЛК_1", "COM3 9600 N 8 1 IRQ4 neva 1-1", d, error)) << error;
  DC_stub converter(d, 4);
  for (uint8_t first : {0x11, 0x22}) {
    ASSERT_TRUE(converter.BeginFrame(4));
    const uint8_t word[4] = {first, 2, 3, 4};
    std::memcpy(converter.CurrentFrame()->data, word, 4);
    converter.CurrentFrame()->length = 4;
    converter.DeliverFrame();
  }
  IO_manager& pool = IO_manager::Instance();
  const int free = pool.FreeList().Count();
  // The channel's line: its status text with the title (whose activity
  // mark the running thread turns), then a blank and the line's end.
  const std::string report = UartChannelReport(true);
  const std::string head = "\r\n Данные по каналам ввода-вывода\r\n\r\nЛК_1(COM3) -----";
  EXPECT_EQ(report.substr(0, head.size()), head) << report;
  const size_t poolAt = report.find("Буферов: ");
  ASSERT_NE(poolAt, std::string::npos) << report;
  const std::string statusEnd = ".   \r\n \r\n";
  ASSERT_GT(poolAt, head.size() + statusEnd.size());
  EXPECT_EQ(report.substr(poolAt - statusEnd.size(), statusEnd.size()), statusEnd) << report;
  EXPECT_EQ(report.substr(poolAt), PoolLines(free, 2) + CounterLines(0, 0, 0) + ".");

  EXPECT_EQ(UartPostStep(nullptr), 0u);
  const uint32_t handled = set.messagesHandled, applied = set.telesignalsApplied;
  EXPECT_EQ(UartChannelReport(false), PoolLines(free + 1, 1) + CounterLines(1, handled, applied) + ".")
      << "the frame taken for the model went back to the free list";

  // The shut-down leaves the report in the program's trace, below its title.
  UART_ChannelSet::Shutdown();
  const std::string trace = testsupport::ReadFile(dir_ / "system.dbg");
  const size_t title = trace.find(std::string(kChannelReportTraceTitle) + "\n");
  ASSERT_NE(title, std::string::npos) << trace;
  const size_t tracedPool = trace.find(" \r\nБуферов: \r\nсвободно ", title);
  ASSERT_NE(tracedPool, std::string::npos) << trace;
  EXPECT_NE(trace.find("ЛК_1(COM3) -----", title), std::string::npos) << "with the channel's status";
  EXPECT_NE(trace.find(CounterLines(1, handled, applied) + ".\n", tracedPool), std::string::npos) << trace;
}

}  // namespace

namespace {

std::vector<std::string> Items(const ZProtUart& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.GetString(i));
  return items;
}

// The channel protocol's list shows the last text line by line, a shorter
// text leaving nothing of the longer one, and keeps the selected line.
TEST(ChannelReportWindow, TheListShowsTheLastTextLineByLineAndKeepsTheSelection) {
  EXPECT_EQ(ZProtUart::Open(), nullptr);
  {
    wl::TWindow parent(nullptr, "protocol");
    auto* list = new ZProtUart(&parent);  // the parent deletes it
    ASSERT_TRUE(parent.Create());
    EXPECT_EQ(ZProtUart::Open(), list);
    EXPECT_EQ(NewChannelProtocolList("again"), nullptr) << "one list at a time";

    list->SetText("Буферов: \r\nсвободно 3.   \r\nзанято   0.   \r\nВСЕГО    3.   \r\n.");
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"Буферов: ", "свободно 3.   ", "занято   0.   ",
                                                      "ВСЕГО    3.   ", "."}));
    list->SetSelIndex(3);
    list->SetText("a\r\n\r\nb\r\n");
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(list->GetSelIndex(), 2) << "moved to the last line";
    list->SetSelIndex(0);
    list->SetText("c\r\n\r\nb\r\nd");
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"c", "", "b", "d"}));
    EXPECT_EQ(list->GetSelIndex(), 0);
    EXPECT_EQ(list->Text(), "c\r\n\r\nb\r\nd");
    list->SetText("");
    EXPECT_EQ(list->GetCount(), 0);
  }
  EXPECT_EQ(ZProtUart::Open(), nullptr) << "the closed list is no longer the open one";
}

}  // namespace
