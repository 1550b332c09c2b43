// The logic-fault synchroniser and the periodic clearing against a database
// client that records its calls (registered by the real regsvr), and with no
// client at all.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Lgk/LgkEvents.h"
#include "Lgk/LgkSynchroniser.h"
#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "com/com.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;

// Runs the synchroniser's thread against a client that writes each call as a line of text next to
// the parameter file. Records go from the queue through the thread to the client, and the tests
// poll that file because the thread works at its own pace. The fixture prepares one station, a
// profile and a fixed clock, but leaves registering the client to each test, so that the case
// without one can run too. The clearing is called directly, with no thread started.
class LgkSynchroniserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    StationRecord station{};
    std::strcpy(station.StationName, "Березино");
    station.EsrCode = 12340;
    station.Number = 1;
    StationTable() = {station};
    parameters_ = folder_.Write("lgk_db.ini", "[common]\r\n");
    ASSERT_TRUE(ProfileSetFile(folder_
                                   .Write("ambrin.ini", "[настройка]\r\n[dbLGK]\r\nconnect=вкл\r\nПараметрыСоединенийБД=" +
                                                            parameters_ + "\r\n[database]\r\nНазваниеМодуля=Тест\r\n")
                                   .c_str()));
    // The content is 11 bytes long, which is the size the registration line reports below.
    ASSERT_TRUE(SetMncFolder(folder_.Write("polygon.mnc", "composition").c_str()));
    ResetStationIdentityCaches();
    GameClock::Instance().Set(20000, 0);
  }
  void TearDown() override {
    // Runs after each test, so it has to cope with a synchroniser that was stopped already or
    // never started.
    StopLgkSynchroniser();
    StationTable().clear();
    ResetStationIdentityCaches();
  }

  void Register() {
    std::string output;
    ASSERT_EQ(testsupport::RunRegsvr({VEL_LGK_RECORDING_CLIENT}, output), 0) << output;
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    // The client's log is named after the parameter file it was asked to connect with. As long as
    // there is no such file, no call has been made.
    const fs::path file = parameters_ + ".calls";
    if (!fs::exists(file)) return lines;
    std::istringstream in(testsupport::ReadFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Called(const std::string& start) const {
    for (const std::string& line : Calls())
      if (line.starts_with(start)) return true;
    return false;
  }
  std::string CallText() const {
    std::string text;
    for (const std::string& line : Calls()) text += line + "\n";
    return text;
  }
  // Only kind and name are set; fault and time stay 0 and show up as such in the client's lines.
  static LgkEventRecord Object(const char* name) {
    LgkEventRecord r;
    r.kind = kLgkEventAlarm;
    std::strcpy(r.objectName, name);
    return r;
  }

  testsupport::ScopedConfigFolder config_;
  GameSlots game_;
  testsupport::TempFolder folder_{"lgk-sync"};
  std::string parameters_;
};

// Registration and the start record first; pushes while a send is under
// way are all sent, in push order; the stop record last; the table and the
// queue end after the thread.
TEST_F(LgkSynchroniserTest, EverythingPushedIsSentInOrderBetweenTheStartAndStopRecords) {
  // The client has to be registered before the start, because a thread that finds none ends at
  // once.
  Register();
  CreateLgkTable();
  StartLgkSynchroniser();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Called("Send kind=2"); }, "the start record",
                                     [&] { return CallText(); }));
  EXPECT_EQ(LgkClientId(), 7);
  std::vector<std::string> calls = Calls();
  // Stops the test before the three lines are indexed.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "Connect " + parameters_);
  // Compared in two pieces, so that the checksum between them and the time at the end are left
  // open.
  EXPECT_EQ(calls[1].find("Register name=polygon.mnc size=11 crc="), 0u) << calls[1];
  EXPECT_NE(calls[1].find(" module=Тест stations=12340|Березино| time="), std::string::npos) << calls[1];
  EXPECT_EQ(calls[2], "Send kind=2 fault=16 time=20000 object=");

  LgkEventQueue* queue = LgkEventQueueOfGame();
  ASSERT_NE(queue, nullptr);
  // For this name the client writes "Holding" and does not finish the send until the release file
  // appears. That gives a sure moment at which a send is under way.
  queue->Push(Object("hold"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Called("Holding"); }, "the held send", [&] { return CallText(); }));
  // Pushed while the thread is still inside the held send, so they have to wait in the queue.
  for (const char* name : {"a", "b", "c"}) queue->Push(Object(name));
  folder_.Write("lgk_db.ini.release", "");
  // c was pushed last, so with the order kept its line means that the earlier ones have been sent
  // as well.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Called("Send kind=6 fault=0 time=0 object=c"); }, "the third push",
                                     [&] { return CallText(); }));
  // Moved on before the stop, so the stop record's 20100 can be told from the start record's
  // 20000.
  GameClock::Instance().Set(20100, 0);
  StopLgkSynchroniser();
  EXPECT_EQ(LgkTableOfGame(), nullptr);
  EXPECT_EQ(LgkEventQueueOfGame(), nullptr);
  // The synchroniser object can still be asked after the stop. Its result is 1 after a run with a
  // client, 0 without one, and -1 until the thread has ended.
  EXPECT_EQ(LgkSynchroniserOfGame()->Result(), 1);

  calls = Calls();
  // The first three calls were checked above. The rest is compared whole, so an extra, missing or
  // swapped send fails.
  const std::vector<std::string> tail(calls.begin() + 3, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Holding", "Send kind=6 fault=0 time=0 object=hold",
                                            "Send kind=6 fault=0 time=0 object=a",
                                            "Send kind=6 fault=0 time=0 object=b",
                                            "Send kind=6 fault=0 time=0 object=c",
                                            "Send kind=3 fault=17 time=20100 object="}))
      << CallText();
}

// Without a client the thread ends at once; the controller and the queue
// stay, so alarms and station switches still queue their records.
TEST_F(LgkSynchroniserTest, WithoutAClientNothingIsSentAndEventsStillQueue) {
  LgkTable& table = CreateLgkTable();
  table.Station(1).valid = 1;
  InitKtsStationStates(0);
  StartLgkSynchroniser();
  LogicFaultDBSynhronizer* s = LgkSynchroniserOfGame();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return s->Result() != -1; }, "the thread's end",
                                     [&] { return std::to_string(s->Result()); }));
  EXPECT_EQ(s->Result(), 0);
  EXPECT_EQ(LgkClientId(), 0);
  KtsStationSwitch(1, true);
  ASSERT_NE(LgkEventQueueOfGame(), nullptr);
  // The thread has ended and nothing drains the queue, so the one switch of a valid station stays
  // in it.
  EXPECT_EQ(LgkEventQueueOfGame()->Size(), 1u);
  EXPECT_TRUE(Calls().empty());
  // The clearing looks for the client itself and hands back COM's own error code when the class is
  // not registered.
  EXPECT_EQ(LgkDatabaseClear(24), static_cast<int32_t>(REGDB_E_CLASSNOTREG));
}

TEST_F(LgkSynchroniserTest, TheClearingConnectsAndRemovesWhatIsOlderThanItsHours) {
  Register();
  EXPECT_EQ(LgkDatabaseClear(24), 0) << "the release of the only reference";
  // The 24 hours reach the client as 24 * 3600 = 86400 seconds, together with the clock's 20000.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Connect " + parameters_, "Clear 20000 86400 1"})) << CallText();
}

}  // namespace
