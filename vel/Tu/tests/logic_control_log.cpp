// The logic-control log: the file made at start-up only with logic
// control on, and the reader of its lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tu/LogicControlLog.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/lang.h"

namespace {

class LogicControlLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    Settings(false);
  }
  // A settings file in the test's folder, logic control on or off.
  void Settings(bool on) {
    const std::filesystem::path ini = dir_.path() / "ambrin.ini";
    std::ofstream(ini, std::ios::binary) << "[настройка]\r\nЛогическийКонтроль=" << (on ? "да" : "нет") << "\r\n";
    ASSERT_TRUE(ProfileSetFile(ini.string().c_str()));
  }
  std::filesystem::path Log() const { return dir_.path() / kLogicControlLogName; }
  void Write(const std::string& text) const { std::ofstream(Log(), std::ios::binary) << text; }
  static std::string Line(int event, const char* station, const char* object, const char* one, const char* two) {
    return std::to_string(event) + " 0 7 " + station + "\t" + object + "\t" + one + "\t" + two + "\n";
  }
  testsupport::TempFolder dir_{"logic-control-log"};
};

TEST_F(LogicControlLogTest, LogicControlLogIsMadeAtStartOnlyWithLogicControlOn) {
  InitLogicControlLog();
  EXPECT_FALSE(LogicControlOn());
  EXPECT_FALSE(std::filesystem::exists(Log()));
  std::vector<LogicControlEntry> entries(2);
  int count = 9;
  EXPECT_EQ(ReadLogicControlLog(entries, count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(entries.empty());
  Settings(true);
  InitLogicControlLog();
  EXPECT_TRUE(LogicControlOn());
  EXPECT_EQ(LogicControlSignalDelay(), 5);
  ASSERT_TRUE(std::filesystem::exists(Log()));
  EXPECT_EQ(std::filesystem::file_size(Log()), 0u);
  EXPECT_EQ(ReadLogicControlLog(entries, count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(entries.empty());
  // An existing file is kept as it is.
  Write(Line(1, "Березино", "Стрелка 3", "a", "b"));
  InitLogicControlLog();
  EXPECT_EQ(ReadLogicControlLog(entries, count), 1);
  EXPECT_EQ(count, 1);
}

TEST_F(LogicControlLogTest, LogicControlLogReadsEachLineOnItsOwn) {
  Settings(true);
  InitLogicControlLog();
  const std::string good1 = Line(100, "Березино", "Светофор Ч", "проезд", "запрещающий"),
                    good3 = Line(300, "Озёрная", "Участок 1П", "занят", "без маршрута");
  const struct {
    const char* what;
    std::string text;
    size_t entries;
    int count;
  } cases[] = {
      {"three good lines", good1 + Line(200, "Озёрная", "Стрелка 1", "перевод", "под составом") + good3, 3, 3},
      {"a malformed second line", good1 + "x y z\n" + good3, 3, 2},
      {"Windows line ends, the last without one", good1 + "\r\n" + good3.substr(0, good3.size() - 1), 3, 2},
      {"a line beyond 1023 characters counts once", good1 + std::string(1500, '7') + "\n" + good3, 3, 2},
  };
  for (const auto& c : cases) {
    Write(c.text);
    std::vector<LogicControlEntry> entries;
    int count = -1;
    ASSERT_EQ(ReadLogicControlLog(entries, count), 1) << c.what;
    EXPECT_EQ(entries.size(), c.entries) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    ASSERT_FALSE(entries.empty()) << c.what;
    EXPECT_EQ(entries.front().eventTime, 100) << c.what;
    EXPECT_STREQ(entries.front().stationName, "Березино") << c.what;
    EXPECT_STREQ(entries.front().objectText, "Светофор Ч") << c.what;
    EXPECT_STREQ(entries.front().text2, "запрещающий") << c.what;
    EXPECT_EQ(entries.back().eventTime, 300) << c.what << ": the last line is read in step";
    EXPECT_STREQ(entries.back().text1, "занят") << c.what;
  }
  // The long line's entry is left empty, not read from its first part.
  Write(good1 + std::string(1500, '7') + "\n");
  std::vector<LogicControlEntry> entries;
  int count = 0;
  ReadLogicControlLog(entries, count);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].eventTime, 0);
}

TEST_F(LogicControlLogTest, LogicControlLogTextsStopAtTheirWidths) {
  LogicControlEntry entry;
  std::memset(&entry, 0, sizeof entry);
  const std::string line = "1 2 3 " + std::string(60, 'S') + "\t" + std::string(120, 'O') + "\t" +
                           std::string(120, 'A') + "\t" + std::string(250, 'B');
  // Each text stops at its width: what is left of it goes to the next.
  EXPECT_EQ(ParseLogicControlLine(line, LogicControlReadFormat().c_str(), entry), 7);
  EXPECT_EQ(std::string(entry.stationName), std::string(47, 'S'));
  EXPECT_EQ(std::string(entry.objectText), std::string(13, 'S'));
  EXPECT_EQ(std::string(entry.text1), std::string(99, 'O'));
  EXPECT_EQ(std::strlen(entry.text2), 199u);
  const struct {
    const char* format;
    bool valid;
  } formats[] = {
      {"%d %d %d %47[^\t]\t%99[^\t]\t%99[^\t]\t%199[^\n]", true},
      {"%d;%d;%d;%47s;%99s;%99s;%199s", true},
      {"%d %d %d %48[^\t]\t%99[^\t]\t%99[^\t]\t%199[^\n]", false},  // one wider than its field
      {"%d %d %d %[^\t]\t%99[^\t]\t%99[^\t]\t%199[^\n]", false},    // no width
      {"%d %d %d %47s %99s %99s", false},                           // six fields
      {"%d %d %d %47s %99s %99s %199s %d", false},
      {"%d %n %d %47s %99s %99s %199s", false},
      {"%d %*d %d %47s %99s %99s %199s", false},
      {"%d %d %d %47[^\t %99s %99s %199s", false},
      {nullptr, false},
  };
  for (const auto& f : formats) EXPECT_EQ(LogicControlFormatValid(f.format), f.valid) << (f.format ? f.format : "none");
  EXPECT_TRUE(LogicControlFormatValid(LogicControlReadFormat().c_str()));
  EXPECT_EQ(ParseLogicControlLine(line, "%d %d %d %s %s %s %s", entry), -1) << "an unbounded format reads nothing";
}

}  // namespace
