// The logic-fault control's synchroniser and its periodic clearing with the
// real database client (registered with the real regsvr) on the private
// MariaDB server: what the workstation's start and end and an alarm leave
// in the database, and what the clearing removes.
#include <gtest/gtest.h>

#include <cstring>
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
#include "dbtest/ScratchDatabase.h"
#include "dbtest/TestDatabase.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

namespace {

class LgkDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const dbtest::ScratchDatabase::Made made = db_.Create("sim_test_lgkctl_", "cp1251");
    if (made == dbtest::ScratchDatabase::Made::Skip) GTEST_SKIP() << db_.why();
    ASSERT_EQ(made, dbtest::ScratchDatabase::Made::Yes) << db_.why();
    settings_ = db_.settings();
    database_ = db_.name();
    for (const std::string& sql : dbtest::SchemaStatements(testsupport::ReadFile(VEL_LGK_DB_SCHEMA))) Exec(sql);

    game_.Install();
    StationRecord station{};
    std::strcpy(station.StationName, "Березино");
    station.EsrCode = 12340;
    station.Number = 1;
    StationTable() = {station};
    const std::string parameters =
        folder_.Write("lgk_db.ini", "[common]\r\n[lgk_db]\r\nhost=" + settings_.host + "\r\nport=" +
                                        std::to_string(settings_.port) + "\r\ndatabase=" + database_ +
                                        "\r\nuser=" + settings_.user + "\r\n");
    testsupport::WriteFile(config_.path() / "vel-lgk-db.pass", settings_.password + "\n");
    ASSERT_TRUE(ProfileSetFile(folder_
                                   .Write("ambrin.ini", "[настройка]\r\n[dbLGK]\r\nconnect=вкл\r\nПараметрыСоединенийБД=" +
                                                            parameters + "\r\n")
                                   .c_str()));
    ASSERT_TRUE(SetMncFolder(folder_.Write("polygon.mnc", "composition").c_str()));
    ResetStationIdentityCaches();
    std::string output;
    ASSERT_EQ(testsupport::RunRegsvr({VEL_LGK_DB_CLIENT}, output), 0) << output;
  }
  void TearDown() override {
    StopLgkSynchroniser();
    StationTable().clear();
    ResetStationIdentityCaches();
  }
  void Exec(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(db_.Exec(sql, error)) << error;
  }
  std::vector<std::string> Rows(const std::string& sql) {
    std::string error;
    std::vector<std::string> rows = db_.Rows(sql, error);
    EXPECT_EQ(error, "");
    return rows;
  }
  std::string Kinds() {
    std::string text;
    for (const std::string& row : Rows("SELECT Kind, EventTime, ObjName FROM Faults ORDER BY FaultID")) text += row + "\n";
    return text;
  }

  dbtest::Settings settings_;
  dbtest::ScratchDatabase db_;
  std::string database_;
  testsupport::ScopedConfigFolder config_;
  GameSlots game_;
  testsupport::TempFolder folder_{"lgk-db-ctl"};
};

// The control's start registers the workstation (a client id of 1 or more,
// its station listed) and records the start; an alarm pushed meanwhile is
// recorded with its object; the end records the stop last. The clearing of
// records older than 24 hours then removes the old ones only.
TEST_F(LgkDatabase, TheControlsStartAlarmAndEndAreRecordedAndTheClearingRemovesOnlyOldRecords) {
  GameClock::Instance().Set(20000, 0);
  StartLogicFaultControl(true);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !Rows("SELECT 1 FROM Faults WHERE Kind = 2").empty(); },
                                     "the start record in the database", [&] { return Kinds(); }));
  const int32_t id = LgkClientId();
  ASSERT_GE(id, 1);
  EXPECT_EQ(Rows("SELECT StationESR, Name FROM Stations"), std::vector<std::string>{"12340|Березино"});

  LgkEventRecord alarm;
  alarm.kind = kLgkEventAlarm;
  alarm.eventTime = 20040;
  alarm.stationCode = 12340;
  std::strcpy(alarm.stationName, "Березино");
  std::strcpy(alarm.objectName, "СТР1");
  ASSERT_NE(LgkEventQueueOfGame(), nullptr);
  LgkEventQueueOfGame()->Push(alarm);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !Rows("SELECT 1 FROM Faults WHERE Kind = 6").empty(); },
                                     "the alarm in the database", [&] { return Kinds(); }));
  GameClock::Instance().Set(20100 + 86400, 0);
  StopLgkSynchroniser();
  EXPECT_EQ(Rows("SELECT Kind, EventTime, ObjName, ClientID FROM Faults ORDER BY FaultID"),
            (std::vector<std::string>{"2|20000||" + std::to_string(id), "6|20040|СТР1|" + std::to_string(id),
                                      "3|106500||" + std::to_string(id)}));

  // 24 hours before the game time now: the start and the alarm are older.
  EXPECT_EQ(LgkDatabaseClear(24), 0) << "the component released";
  EXPECT_EQ(Rows("SELECT Kind FROM Faults"), std::vector<std::string>{"3"});
}

}  // namespace
