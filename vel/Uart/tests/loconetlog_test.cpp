// The LocoNet diagnostic log: its bound, the filtered positions, the lock
// between the adding threads and the GUI thread, and the converter that
// feeds it while [отладка] "диагностика_loconet" is on.
#include "Uart/LocoNetLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Uart/ChannelDescription.h"
#include "Uart/ChannelPorts.h"
#include "Uart/DcLoconet.h"
#include "Uart/IoManager.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A line that names the opcode the way the data column does.
std::string OpcodeLine(const LocoNetLogEntry& e) {
  char text[8];
  std::snprintf(text, sizeof text, " %02X", e.bytes.empty() ? 0 : e.bytes[0]);
  return text;
}

void Add(const Bytes& b, uint8_t direction = kLocoNetLogReceived) {
  LocoNetLogAddAt(b.data(), static_cast<int>(b.size()), direction, SYSTEMTIME{});
}

class LocoNetLogTest : public ::testing::Test {
 protected:
  void SetUp() override { LocoNetLogCreate(); }
  void TearDown() override { LocoNetLogDestroy(); }
  static void Filter(const std::string& text, bool expression = false) {
    std::string error;
    ASSERT_TRUE(LocoNetLogPutFilter(text, expression, error)) << error;
  }
};

// Entries 0, 5 and 9 of 200000 are sensor reports; the 200001st entry
// drops the first, so the sensor reports are then at 4 and 8.
TEST_F(LocoNetLogTest, TheEntryPastTheBoundDropsTheOldestAndMovesTheFilteredIndexesDown) {
  const Bytes sensor = {0xB2, 0x05, 0x71, 0x39}, power = {0x83, 0x7C};
  for (uint32_t i = 0; i < kLocoNetLogMaxEntries; ++i) Add(i == 0 || i == 5 || i == 9 ? sensor : power);
  Filter("b2");
  EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), 3);
  EXPECT_EQ(LocoNetLogFilteredIndexes(), (std::vector<uint32_t>{0, 5, 9}));
  EXPECT_EQ(LocoNetLogTakeDropped(), 0u);

  Add(power);
  EXPECT_EQ(LocoNetLogCount(), kLocoNetLogMaxEntries);
  EXPECT_EQ(LocoNetLogFilteredIndexes(), (std::vector<uint32_t>{4, 8}));
  EXPECT_EQ(LocoNetLogTakeDropped(), 1u);
  EXPECT_EQ(LocoNetLogTakeDropped(), 0u) << "read and cleared";
  LocoNetLogEntry e;
  ASSERT_TRUE(LocoNetLogFilteredEntry(0, e));
  EXPECT_EQ(e.bytes, sensor);
  EXPECT_FALSE(LocoNetLogFilteredEntry(2, e)) << "a position past the filtered array";
  EXPECT_FALSE(LocoNetLogFilteredEntry(-1, e));
  EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), 2) << "the new entry is tested, the old ones are not again";
}

// A refresh tests only what came since the last one; a new filter starts
// over; an empty filter takes every entry without asking for lines.
TEST_F(LocoNetLogTest, ARefreshTestsOnlyTheNewEntriesAndANewFilterStartsOver) {
  int asked = 0;
  auto counted = [&](const LocoNetLogEntry& e) {
    ++asked;
    return OpcodeLine(e);
  };
  Add({0xB2, 0x05, 0x71, 0x39});
  Add({0x83, 0x7C});
  Filter("83");
  EXPECT_EQ(LocoNetLogRefreshWith(counted), 1);
  EXPECT_EQ(asked, 2);
  Add({0x83, 0x7C});
  EXPECT_EQ(LocoNetLogRefreshWith(counted), 2);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(LocoNetLogRefreshWith(counted), 2);
  EXPECT_EQ(asked, 3) << "nothing new, nothing tested";
  Filter("");
  asked = 0;
  EXPECT_EQ(LocoNetLogRefreshWith(counted), 3);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(LocoNetLogFilteredIndexes(), (std::vector<uint32_t>{0, 1, 2}));
}

// An expression that does not compile, one with a back-reference (which
// the matcher without backtracking does not take) and one longer than the
// bound are refused; the filter in force stays as it was.
TEST_F(LocoNetLogTest, ABadExpressionIsRefusedAndTheFilterInForceStays) {
  Add({0xB2, 0x05, 0x71, 0x39});
  Add({0x83, 0x7C});
  Filter("83", true);
  EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), 1);
  for (const std::string& bad : {std::string("(83"), std::string("(8)\\1"), std::string(kLocoNetLogMatchLength + 1, 'a')}) {
    SCOPED_TRACE(bad.substr(0, 20));
    std::string error;
    EXPECT_FALSE(LocoNetLogPutFilter(bad, true, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(LocoNetLogFilterText(), "83");
    EXPECT_TRUE(LocoNetLogFilterIsExpression());
    EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), 1);
  }
  std::string error;
  EXPECT_TRUE(LocoNetLogPutFilter("(83", false, error)) << "as plain text it is a filter like any";
  EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), 0);
}

// A pattern that backtracks exponentially on a long run of one letter
// finishes at once: the line is cut at the bound and the matcher keeps a
// set of states instead of backtracking.
TEST_F(LocoNetLogTest, APathologicalExpressionDoesNotHoldTheRefresh) {
  Add({0x83, 0x7C});
  Filter("(a+)+b", true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LocoNetLogRefreshWith([](const LocoNetLogEntry&) { return std::string(4000, 'a'); }), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Two threads add (the port thread and a sending thread) while the GUI
// thread refreshes and reads texts: nothing is lost, every read position is
// checked.
TEST_F(LocoNetLogTest, TwoAddingThreadsAndTheGuiThreadShareTheLog) {
  constexpr int kEach = 30000;
  std::atomic<bool> go{false};
  auto adder = [&](Bytes b, uint8_t direction) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < kEach; ++i) Add(b, direction);
  };
  Filter("b2");
  std::thread port(adder, Bytes{0xB2, 0x05, 0x71, 0x39}, kLocoNetLogReceived);
  std::thread sender(adder, Bytes{0x83, 0x7C}, kLocoNetLogSent);
  go = true;
  LocoNetLogEntry e;
  int reads = 0;
  while (LocoNetLogCount() < 2u * kEach) {
    const int n = LocoNetLogRefreshWith(OpcodeLine);
    if (n > 0 && LocoNetLogFilteredEntry(n - 1, e)) {
      EXPECT_EQ(e.bytes[0], 0xB2);
      ++reads;
    }
  }
  port.join();
  sender.join();
  EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), kEach);
  EXPECT_GT(reads, 0);
}

TEST(LocoNetLog, WithoutALogNothingIsKeptAndNothingIsRead) {
  ASSERT_FALSE(LocoNetLogExists());
  Add({0x83, 0x7C});
  EXPECT_EQ(LocoNetLogCount(), 0u);
  EXPECT_EQ(LocoNetLogRefreshWith(OpcodeLine), 0);
  LocoNetLogEntry e;
  EXPECT_FALSE(LocoNetLogFilteredEntry(0, e));
  std::string error;
  EXPECT_FALSE(LocoNetLogPutFilter("b2", false, error));
}

// The converter built while "диагностика_loconet" is on makes the log and
// enters each message received whole and each queued for sending; without
// the setting there is no log; destroying a converter ends it.
TEST(LocoNetLog, TheConverterFeedsTheLogWhileTheDiagnosticsAreOn) {
  testsupport::TempFolder dir;
  IO_manager::Instance().AddChannels(1);
  ChannelDescription d;
  std::string error;
  ASSERT_TRUE(ParseChannelDescription("ЛК_1", "COM3 9600 N 8 1 IRQ4 loconet", d, error)) << error;
  ApplyTimingDefaults(d, false, ChannelPauses{});

  ASSERT_TRUE(ProfileSetFile(dir.Write("off.ini", "[отладка]\r\nдиагностика_loconet=выкл\r\n").c_str()));
  {
    DC_loconet off(d);
    EXPECT_FALSE(LocoNetLogExists());
  }
  ASSERT_TRUE(ProfileSetFile(dir.Write("on.ini", "[отладка]\r\nдиагностика_loconet=вкл\r\n").c_str()));
  {
    DC_loconet c(d);
    ASSERT_TRUE(LocoNetLogExists());
    for (uint8_t b : {0x01, 0xB2, 0x05, 0x71, 0x39, 0xB2, 0x05}) c.PutByte(b);
    const uint8_t power[2] = {0x83, 0x7C};
    ASSERT_EQ(c.Encode(0, kLocoNetProtocol, power, 2), 1);
    ASSERT_EQ(LocoNetLogCount(), 2u) << "the noise and the incomplete message are not entered";
    LocoNetLogEntry e;
    ASSERT_TRUE(LocoNetLogEntryAt(0, e));
    EXPECT_EQ(e.bytes, (Bytes{0xB2, 0x05, 0x71, 0x39}));
    EXPECT_EQ(e.direction, kLocoNetLogReceived);
    EXPECT_GE(e.time.wYear, 2024);
    ASSERT_TRUE(LocoNetLogEntryAt(1, e));
    EXPECT_EQ(e.bytes, (Bytes{0x83, 0x7C}));
    EXPECT_EQ(e.direction, kLocoNetLogSent);
  }
  EXPECT_FALSE(LocoNetLogExists()) << "destroying the converter ends the log";
  ProfileSetFile((dir.path() / "none.ini").c_str());
  IO_manager::ShutDown();
}

}  // namespace
