// The logic-fault event queue (order, bound, wake-up) and the stations' KTS
// switch with the records it queues.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// Pushes records whose eventTime carries their push number through the queue, so that order and
// loss can be read back from what is taken out. The base fixture installs the game slots and sends
// the error log to a folder of its own, where the tests read it. The KTS fixture adds two
// stations, a profile and a set clock. Its test makes the station states, the settings table and
// the queue one after another and switches stations in between, which shows what a switch does at
// each stage.
LgkEventRecord Numbered(int32_t n) {
  LgkEventRecord r;
  r.kind = kLgkEventAlarm;
  r.eventTime = n;
  return r;
}

class LgkEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    // The error folder outlives the test, so the former one is kept here and put back by TearDown.
    previousErrorFolder_ = ErrorFolder();
    SetErrorFolder(folder_.path().string());
  }
  void TearDown() override { SetErrorFolder(previousErrorFolder_); }
  std::string Errors() const {
    // No file means nothing was logged, which callers get as an empty string.
    const fs::path file = folder_ / "serious.err";
    return fs::exists(file) ? testsupport::ReadFile(file) : std::string();
  }

  GameSlots game_;
  testsupport::TempFolder folder_{"lgk-events"};
  std::string previousErrorFolder_;
};

// Past its bound the queue drops its oldest records with one log line, and
// hands the rest out in push order.
TEST_F(LgkEventsTest, TheQueueKeepsPushOrderAndDropsTheOldestPastItsBound) {
  EXPECT_EQ(LgkEventQueueOfGame(), nullptr);
  LgkEventQueue& queue = CreateLgkEventQueue();
  EXPECT_EQ(LgkEventQueueOfGame(), &queue);
  // Three over the bound: records 1, 2 and 3 are pushed out, so 4 is the oldest one left.
  const int32_t total = static_cast<int32_t>(LgkEventQueue::kMaxRecords) + 3;
  for (int32_t n = 1; n <= total; ++n) queue.Push(Numbered(n));
  EXPECT_EQ(queue.Size(), LgkEventQueue::kMaxRecords);
  const std::string log = Errors();
  const size_t line = log.find("очередь событий переполнена");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.find("очередь событий переполнена", line + 1), std::string::npos) << "one line, not one per drop";

  LgkEventRecord r;
  int32_t expected = 4;
  while (queue.TakeFront(r)) EXPECT_EQ(int32_t{r.eventTime}, expected++);
  // Counting from 4 to total + 1 takes total - 3 steps, which is exactly kMaxRecords records
  // without a gap.
  EXPECT_EQ(expected, total + 1);
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.TakeFront(r));
  DestroyLgkEventQueue();
  EXPECT_EQ(LgkEventQueueOfGame(), nullptr);
}

// A push from another thread wakes the waiting drainer; pushes while it
// drains are all taken, in order, before it waits again.
TEST_F(LgkEventsTest, APushWakesTheDrainerAndNoPushIsLost) {
  LgkEventQueue& queue = CreateLgkEventQueue();
  // With nothing pushed yet, a wait of 0 reports a timeout, so a later Signalled has to come from
  // a push.
  EXPECT_EQ(queue.WaitForPush(0), plat::WaitResult::Timeout);
  std::thread producer([&] {
    for (int32_t n = 1; n <= 300; ++n) queue.Push(Numbered(n));
  });
  int32_t next = 1;
  // One wake-up may stand for several pushes, so the inner loop empties the queue before the next
  // wait. A wake-up that finds nothing to take just leads to another wait.
  while (next <= 300) {
    ASSERT_EQ(queue.WaitForPush(30000), plat::WaitResult::Signalled) << "waited for record " << next;
    LgkEventRecord r;
    while (queue.TakeFront(r)) ASSERT_EQ(int32_t{r.eventTime}, next++);
  }
  producer.join();
  EXPECT_TRUE(queue.Empty());
}

TEST(LgkEventRecordText, TextsAreCutToEndInsideTheirField) {
  LgkEventRecord r;
  // Filled with x first, so that a zero in the last byte shows the copy cleared the whole rest of
  // the field.
  std::memset(r.objectName, 'x', sizeof r.objectName);
  EXPECT_TRUE(LgkCopyText(r.objectName, sizeof r.objectName, "СТР1"));
  EXPECT_STREQ(r.objectName, "СТР1");
  EXPECT_EQ(r.objectName[sizeof r.objectName - 1], '\0') << "the rest of the field is zero";
  const std::string longText(300, 'a');
  // 300 characters do not fit: the answer is false, and the text is cut to the field's size less
  // one byte for the closing zero.
  EXPECT_FALSE(LgkCopyText(r.presetComment, sizeof r.presetComment, longText.c_str()));
  EXPECT_EQ(std::strlen(r.presetComment), sizeof r.presetComment - 1);
  EXPECT_EQ(int32_t{r.eventTime}, 0) << "nothing written past the field";
}

StationRecord NamedStation(const char* name, int32_t code, uint8_t number) {
  StationRecord s{};
  // The record starts zeroed and strncpy leaves its last byte alone, so a name that has to be cut
  // still ends inside the field.
  std::strncpy(s.StationName, name, sizeof s.StationName - 1);
  s.EsrCode = code;
  s.Number = number;
  return s;
}

class KtsSwitchTest : public LgkEventsTest {
 protected:
  void SetUp() override {
    LgkEventsTest::SetUp();
    // Code 750 lies in 700 to 799 and 12340 does not, so the two stations start in different
    // states.
    StationTable() = {NamedStation("Березино", 12340, 1), NamedStation("Семьсот", 750, 2)};
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    ResetStationIdentityCaches();
    // Differs from the 4000 given to InitKtsStationStates, so switchedAt tells a starting time
    // from the time of a switch.
    GameClock::Instance().Set(5000, 0);
  }
  void TearDown() override {
    StationTable().clear();
    ResetStationIdentityCaches();
    LgkEventsTest::TearDown();
  }
};

TEST_F(KtsSwitchTest, AStationOfTheTableQueuesItsSwitchAndOthersOnlyChangeState) {
  KtsStationSwitch(1, true);  // nothing made yet
  EXPECT_EQ(KtsStationStateOf(1), nullptr);

  InitKtsStationStates(4000);
  ASSERT_NE(KtsStationStateOf(2), nullptr);
  EXPECT_EQ(KtsStationStateOf(1)->state, 0);
  EXPECT_EQ(KtsStationStateOf(2)->state, 1) << "a station of code 700 to 799 starts on";
  EXPECT_EQ(KtsStationStateOf(2)->switchedAt, 4000);
  EXPECT_EQ(KtsStationStateOf(3), nullptr);

  KtsStationSwitch(1, true);  // no settings table: nothing changes
  EXPECT_EQ(KtsStationStateOf(1)->state, 0);

  LgkTable& table = CreateLgkTable();
  // Station 2 gets no valid settings record, so its switch below changes the state and queues
  // nothing.
  table.Station(1).valid = 1;
  LgkEventQueue& queue = CreateLgkEventQueue();
  KtsStationSwitch(1, true);
  EXPECT_EQ(KtsStationStateOf(1)->state, 1);
  EXPECT_EQ(KtsStationStateOf(1)->switchedAt, 5000);
  GameClock::Instance().Set(5100, 0);
  KtsStationSwitch(1, false);
  KtsStationSwitch(2, false);  // no valid settings record: no event
  EXPECT_EQ(KtsStationStateOf(2)->state, 0);
  KtsStationSwitch(9, true);   // out of range: nothing

  // Four switches were made with the queue in place, and two records come out: station 1 on and
  // station 1 off. The clock moved from 5000 to 5100 between them, so each record shows the time
  // of its own switch.
  LgkEventRecord on, off, none;
  ASSERT_TRUE(queue.TakeFront(on));
  ASSERT_TRUE(queue.TakeFront(off));
  EXPECT_FALSE(queue.TakeFront(none));
  EXPECT_EQ(int32_t{on.kind}, kLgkEventKtsOn);
  EXPECT_EQ(int32_t{on.faultType}, kLgkStationOn);
  EXPECT_EQ(int32_t{on.eventTime}, 5000);
  EXPECT_STREQ(on.stationName, "Березино");
  EXPECT_EQ(int32_t{on.stationCode}, 12340);
  EXPECT_EQ(int32_t{off.kind}, kLgkEventKtsOff);
  EXPECT_EQ(int32_t{off.faultType}, kLgkStationOff);
  EXPECT_EQ(int32_t{off.eventTime}, 5100);
}

}  // namespace
