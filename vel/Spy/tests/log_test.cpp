// The observer log "_spy.dbg": action names, which actions are written, and
// a new watched object starting the file anew with its header.
#include <filesystem>

#include "Hem/HemRecords.h"
#include "Spy/SpyLog.h"
#include "spy_support.h"

namespace {

// The codes sit at the edges of the named ranges: 16 has a name and 17 does not, 45 has one and 46
// does not. An unnamed code is printed as a signed 32-bit number, so 4000000000 shows as
// 4000000000 - 4294967296 = -294967296.
TEST(SpyActionNames, NamedCodesKeepTheirNamesAndEveryOtherCodeShowsItsNumber) {
  struct Case {
    uint32_t code;
    const char* name;
  } cases[] = {{0, "ha_ERROR"},       {5, "ha_ENTER"},        {6, "ha_LEAVE"},      {7, "ha_MOVE"},
               {16, "ha_LOKOMOTIVE_HOOK"}, {17, "ha_?(17)"},  {31, "ha_?(31)"},     {32, "ha_FORMED"},
               {34, "ha_STOP"},        {35, "ha_START"},       {45, "ha_USED2EMPTY"}, {46, "ha_?(46)"},
               {63, "ha_?(63)"},       {64, "ha_?(64)"},       {98, "ha_TMP_STOP"},  {100, "ha_TMP_THROUGH"},
               {101, "ha_?(101)"},     {102, "ha_TMP_STAT_ON"}, {4000000000u, "ha_?(-294967296)"}};
  for (const Case& c : cases) EXPECT_EQ(SpyActionName(c.code), c.name) << c.code;
}

class SpyLogTest : public SpyGameTest {
 protected:
  // The settings come in through the constructor because SetUp, which applies them, runs after
  // construction; a derived fixture can thus give its own text.
  explicit SpyLogTest(std::string settings = "[настройка]\r\nотслеживание=вкл\r\n") : settings_(std::move(settings)) {}
  void SetUp() override {
    SpyGameTest::SetUp();
    UseSettings(settings_);
    cwd_ = std::filesystem::current_path();
    // Log() looks for the file in the test's folder, so the process must work there before
    // anything is logged.
    std::filesystem::current_path(folder_.path());
    // The fourth argument is the index the tests pass to SpyWatchObject: 3 for IIП, 5 for Ч.
    section_ = Element("IIП", 3, 1, 3);
    signal_ = Element("Ч", 7, 2, 5, 1);
    Process();
  }
  void TearDown() override {
    // The working directory belongs to the whole process and would otherwise carry over to later
    // tests.
    std::filesystem::current_path(cwd_);
    SpyGameTest::TearDown();
  }
  // A missing file and an empty one both read as "", so a test that needs the file absent asks
  // Exists itself.
  std::string Log() const { return folder_.Exists("_spy.dbg") ? folder_.Read("_spy.dbg") : std::string(); }

  std::string settings_;
  std::filesystem::path cwd_;
  recstore::DbAddr section_ = 0, signal_ = 0;
  // Logged as "5:7": 5 from the top byte, 7 from the rest.
  static constexpr int32_t kUnit = 0x05000007;
};

TEST_F(SpyLogTest, NothingIsWrittenWithoutAWatchedObjectInTheAction) {
  SpyLogAction(ha_ENTER, kUnit, section_, kTen, 0);
  EXPECT_FALSE(folder_.Exists("_spy.dbg"));
  // Object 5 is the signal, while the action and the change below concern section 3.
  SpyWatchObject(5);
  SpyLogAction(ha_ENTER, kUnit, section_, kTen, 0);
  Change(section_, 3, 1, 0, 3);
  Process();
  EXPECT_EQ(Log(), "");
}

TEST_F(SpyLogTest, AnActionOnAWatchedObjectIsOneLineWithItsUnitAndObjects) {
  SpyWatchObject(3);
  SpyLogAction(ha_ENTER, kUnit, section_, kTen - 5, signal_);
  // The watched section is now the last argument, with 0 in its former place, and the line is
  // still written.
  SpyLogAction(101, kUnit, 0, kTen, section_);
  const std::string log = Log();
  char expected[200];
  // The line opens with the clock's time, 10:00:00; the action's own time, kTen - 5, follows the
  // name as 09:59:55.
  std::snprintf(expected, sizeof expected,
                "\n02.09 10:00:00   PeDBA=5:7 ha_ENTER 02.09 09:59:55  IU_dba=%X ToFrom_dba=%X (Head= 0 Tail=0)\n|",
                section_, signal_);
  EXPECT_EQ(log.find(expected), 0u) << log;
  // The kind field widens to the longest name written so far.
  EXPECT_NE(log.find("PeDBA=5:7 ha_?(101) 02.09 10:00:00"), std::string::npos) << log;
}

TEST_F(SpyLogTest, AWatchedObjectsStateRowFollowsItsChangeAndANewObjectStartsTheFileAnew) {
  SpyWatchObject(3);
  Change(section_, 3, 1, 0, 3);
  Process();
  std::string log = Log();
  EXPECT_EQ(log.find("02.09.2024|IIП(1)   |\n-------------------|\n 10:00:00|+1 LZ    |\n         |         |\n"),
            0u)
      << log;
  SpyLogAction(ha_MOVE, kUnit, section_, kTen, 0);
  Change(section_, 3, 0, 1, 3);
  Process();
  log = Log();
  // After an action line the next table starts with a rule.
  EXPECT_NE(log.find("(Head= 0 Tail=0)\n|-------------------|\n 10:00:00|+        |"), std::string::npos) << log;

  SpyWatchObject(5);
  SpyWatchObject(5);  // already watched
  SpyWatchObject(77);  // outside the memory
  SpyWatchObject(9);   // no object there
  Change(signal_, 7, 1, 0, 5);
  Process();
  log = Log();
  EXPECT_EQ(log.find("02.09.2024|IIП(1)   |Ч(1)     |\n"), 0u) << log;
  // The header's own IIП(1) starts at byte 11, so a search from 20 finds just a repeated column or
  // older text.
  EXPECT_EQ(log.find("IIП(1)", 20), std::string::npos) << log;
}

class SpyLogSettingsTest : public SpyLogTest {
 protected:
  SpyLogSettingsTest()
      : SpyLogTest("[настройка]\r\nотслеживание=вкл\r\n[отладка]\r\nВизуализацияСостоянияОтслеживания=вкл\r\n"
                   "ОбъектыОтслеживания= Ч:1 ,IIП:1,Н:1,IIП,:1,Ч:0\r\n") {}
};

TEST_F(SpyLogSettingsTest, TheSettingsWatchListNamesObjectsByNameAndStation) {
  Change(section_, 3, 1, 0, 3);
  Process();
  // Columns follow the order of the list, not the indices 3 and 5, and the bad entries do not stop
  // the good ones.
  EXPECT_EQ(Log().find("02.09.2024|Ч(1)     |IIП(1)   |\n"), 0u) << Log();
  const std::string err = SeriousErr();
  EXPECT_NE(err.find("нет объекта наблюдения \"Н:1\""), std::string::npos) << err;
  for (const char* bad : {"\"IIП\"", "\":1\"", "\"Ч:0\""})
    EXPECT_NE(err.find(std::string("неверный объект наблюдения ") + bad), std::string::npos) << bad << err;
}

}  // namespace
