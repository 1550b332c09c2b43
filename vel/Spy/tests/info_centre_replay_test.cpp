// The information centre's replay: the file "imitator.dwc" of the black
// box's folder read message by message, the messages older than two hours
// dropped at start-up, each of the others handed to the receive pump once
// the game clock has come to its stamp, damaged messages logged and skipped,
// and the sample's file through the real pump into the test log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Dspr/Ap70Exchange.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyInfoCentre.h"
#include "Spy/SpyInfoCentreReplay.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "spy_sample.h"
#include "testsupport/support.h"
#include "wl/lang.h"

namespace {

namespace fs = std::filesystem;

// The game second of a local date and time (the clock's zone).
int32_t At(int year, int month, int day, int hour, int minute) {
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;
  return static_cast<int32_t>(std::mktime(&parts));
}

// "@dd.mm.yy HH:MM>" of a game second, as the test log writes it.
std::string Stamp(int32_t second) {
  const time_t t = second;
  struct tm parts {};
  localtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "@%d.%m.%y %H:%M>", &parts);
  return text;
}

// "@&N>": a stamp of the game second itself.
std::string Amp(int32_t second) { return "@&" + std::to_string(second) + ">"; }

// The line number of a position in a text.
int LineOf(const std::string& text, size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST(InfoCentreReplayStamp, TheFormsOfTheStamp) {
  GameClock::Instance();  // the clock's zone, as the program has it
  const int32_t eight = At(2024, 9, 2, 8, 2);
  const struct {
    const char* stamp;
    int32_t second;
  } cases[] = {
      {"02.09.24 08:02", eight},
      {"2/9/24\\8:2", eight},           // any separators, numbers without zeros
      {"02,,09..24  08::02", eight},    // runs of separators count once
      {"02.09.2024 08:02", eight},      // a four-digit year as it stands
      {"01.01.29 00:00", At(2029, 1, 1, 0, 0)},
      {"01.01.30 00:00", At(1930, 1, 1, 0, 0)},
      {"01.01.99 00:00", At(1999, 1, 1, 0, 0)},
      {"&3600", 3600},
      {"x&77 ignored", 77},
      {"-1", 0},
      {"02-09-24 08:02", 0},             // a '-' in the first field
      {"32.09.24 08:02", kReplayBadStamp},
      {"29.02.23 08:02", kReplayBadStamp},  // no 29 February in 2023
      {"02.13.24 08:02", kReplayBadStamp},
      {"02.09.24 24:00", kReplayBadStamp},
      {"02.09.24 08:60", kReplayBadStamp},
      {"02.09.-5 08:00", kReplayBadStamp},
      {"02.09.24 08:99999999999999", kReplayBadStamp},
      {"01.01.1800 00:00", kReplayBadStamp},  // before 32 bits reach
      {"&99999999999", kReplayBadStamp},
      {"", kReplayBadStamp},
      {" ..: ", kReplayBadStamp},
  };
  for (const auto& c : cases) EXPECT_EQ(InfoCentreReplayStamp(c.stamp), c.second) << '"' << c.stamp << '"';
}

// A game with a settings file whose black-box folder is the test's
// protocols/ and the game clock at 08:00.
class InfoCentreReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(dir_.path().string());
    fs::create_directories(Protocols());
    Settings("");
    GameClock& clock = GameClock::Instance();
    start_ = At(2024, 9, 2, 8, 0);
    clock.Set(start_, 0);
  }
  void TearDown() override { SpyShutdown(); }

  fs::path Protocols() const { return dir_.path() / "protocols"; }
  // The settings file: [настройка] with `lines`, [пути] "ЧерныйЯщик".
  void Settings(const std::string& lines) const {
    const std::string ini = "[настройка]\r\n" + lines + "[пути]\r\nЧерныйЯщик=" + Protocols().string() + "\r\n";
    testsupport::WriteFile(dir_.path() / "ambrin.ini", ini);
    ASSERT_TRUE(ProfileSetFile((dir_.path() / "ambrin.ini").c_str()));
  }
  void File(const std::string& bytes) const { testsupport::WriteFile(Protocols() / "imitator.dwc", bytes); }
  std::string SeriousErr() const {
    return fs::exists(dir_.path() / "serious.err") ? testsupport::ReadFile(dir_.path() / "serious.err") : "";
  }
  // Every message handed out while the clock goes from `from` to `to`, one
  // second at a time, with the second it came at.
  static std::vector<std::pair<int32_t, std::string>> Drain(int32_t from, int32_t to) {
    std::vector<std::pair<int32_t, std::string>> got;
    for (int32_t t = from; t <= to; ++t) {
      GameClock::Instance().Set(t, 0);
      while (std::optional<std::string> text = SpyInfoCentreReplayNext()) got.emplace_back(t, *text);
    }
    return got;
  }
  using Got = std::vector<std::pair<int32_t, std::string>>;

  int32_t start_ = 0;  // 08:00, once the clock has set its zone
  testsupport::TempFolder dir_{"spy-replay"};
  GameSlots game_;
};

TEST_F(InfoCentreReplay, WithoutTheFileOrWithTheSettingOffTheReplayIsSilentlyOff) {
  // "Тест_ИВЦ" absent: on by default, and without a file nothing happens.
  SpyInfoCentreTest();
  EXPECT_TRUE(Drain(start_, start_ + 5).empty());
  GameClock::Instance().Set(2147483647, 0);
  EXPECT_FALSE(SpyInfoCentreReplayNext());
  EXPECT_EQ(SeriousErr(), "");

  // With a file, absent means on; "выкл" leaves the file unread.
  File(Stamp(start_) + "(:004 due:)\n");
  GameClock::Instance().Set(start_, 0);
  SpyInfoCentreTest();
  EXPECT_EQ(Drain(start_, start_), (Got{{start_, "(:004 due:)"}}));
  Settings("Тест_ИВЦ=выкл\r\n");
  GameClock::Instance().Set(start_, 0);
  SpyInfoCentreTest();
  EXPECT_TRUE(Drain(start_, start_ + 5).empty());
  // A folder of that name is no file.
  Settings("");
  fs::remove(Protocols() / "imitator.dwc");
  fs::create_directories(Protocols() / "imitator.dwc");
  SpyInfoCentreTest();
  EXPECT_TRUE(Drain(start_, start_ + 5).empty());
  EXPECT_EQ(SeriousErr(), "");
}

// The table of files: what each hands out, and when.
TEST_F(InfoCentreReplay, EachMessageComesWhenTheClockReachesItsStamp) {
  const struct {
    const char* name;
    int32_t clock;  // the game time at start-up
    std::string file;
    int32_t until;
    Got expected;
  } cases[] = {
      {"two hours back waits, a second more is dropped", start_,
       Amp(start_ - 7201) + "(:004 old:)\n" + Stamp(start_ - 7200) + "(:004 edge:)\n" +
           Stamp(start_ + 60) + "(:004 later:)\n",
       start_ + 120, Got{{start_, "(:004 edge:)"}, {start_ + 60, "(:004 later:)"}}},
      {"two lines keep their inner line end", start_,
       Amp(start_ + 2) + "(:003 first line\nsecond line:)\n", start_ + 5,
       Got{{start_ + 2, "(:003 first line\nsecond line:)"}}},
      {"Windows line ends read as one", start_, Amp(start_ + 2) + "(:003 first\r\nsecond:)\r\n", start_ + 5,
       Got{{start_ + 2, "(:003 first\nsecond:)"}}},
      {"a game second after '&'", 3000, "@&3600>(:004 at 3600:)\n", 3700, Got{{3600, "(:004 at 3600:)"}}},
      {"a time of 0 is skipped, the next comes", 3000, "@-1>(:004 zero:)\n@&3001>(:004 next:)\n", 3005,
       Got{{3001, "(:004 next:)"}}},
      {"a year before 1970 is skipped", start_, "@01.01.30 08:00>(:004 1930:)\n" + Stamp(start_) + "(:004 now:)\n",
       start_, Got{{start_, "(:004 now:)"}}},
      {"other lines are skipped, the text ends at the next '>'", start_,
       "noise\n :) not a start\n" + Amp(start_ + 1) + "(:004 a> b:)\n tail\n" + Amp(start_ + 1) + "x:)\n",
       start_ + 3, Got{{start_ + 1, "(:004 a"}, {start_ + 1, "x:)"}}},
      {"stamps out of order come at once", start_,
       Stamp(start_ + 60) + "(:004 b:)\n" + Amp(start_ + 1) + "(:004 a:)\n", start_ + 61,
       Got{{start_ + 60, "(:004 b:)"}, {start_ + 60, "(:004 a:)"}}},
      {"a message ends on its stamp's line or a later one", start_,
       Stamp(start_) + ":)\n" + Stamp(start_) + "\n:)\n", start_, Got{{start_, ":)"}, {start_, "\n:)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File(c.file);
    GameClock::Instance().Set(c.clock, 0);
    SpyInfoCentreTest();
    EXPECT_EQ(Drain(c.clock, c.until), c.expected);
    // After the last message nothing is ever due.
    GameClock::Instance().Set(2147483646, 0);
    EXPECT_FALSE(SpyInfoCentreReplayNext());
    GameClock::Instance().Set(2147483647, 0);
    EXPECT_FALSE(SpyInfoCentreReplayNext());
  }
}

// Damaged messages never stop the program: each is logged with the line it
// begins on and skipped, and the next one is read.
TEST_F(InfoCentreReplay, ADamagedMessageIsLoggedWithItsLineAndSkipped) {
  std::string file = "line 1\n@-1>(:004 zero:)\n@32.13.24 08:00>(:004 bad date:)\n";  // lines 2, 3
  // Line 4: a message over 1 MiB that never ends; the rest of it is
  // skipped up to the next line that begins a message.
  file += Stamp(start_) + "(:004 endless\n";
  const std::string filler(100, 'x');
  while (file.size() < kReplayMessageLimit + 2000) file += filler + "\n";
  const size_t after = file.size();
  file += Amp(start_ + 1) + "(:004 after the long one:)\n";
  // A line longer than the reader's pieces: its later pieces are no line
  // starts, even where one begins with '@'.
  const std::string longStamp = Amp(start_ + 2);
  const std::string ys(kReplayPieceSize - 1 - longStamp.size(), 'y');
  file += longStamp + ys + "@&5>z:)\n";
  const size_t cut = file.size();
  file += Amp(start_ + 3) + "(:004 cut by the end of the file";
  File(file);
  SpyInfoCentreTest();
  EXPECT_EQ(Drain(start_, start_ + 5), (Got{{start_ + 1, "(:004 after the long one:)"}, {start_ + 2, ys + "@&5"}}));
  const std::string err = SeriousErr();
  for (const int line : {2, 3, 4, LineOf(file, cut)})
    EXPECT_NE(err.find("строка " + std::to_string(line) + ":"), std::string::npos) << line << "\n" << err;
  EXPECT_EQ(err.find("строка " + std::to_string(LineOf(file, after)) + ":"), std::string::npos) << err;
  EXPECT_NE(err.find("32.13.24 08:00"), std::string::npos) << err;
  EXPECT_NE(err.find("(:004 cut by the end"), std::string::npos) << err;
}

// The start-up reads a file of many old messages to the first young one.
TEST_F(InfoCentreReplay, TheStartDropsTheOldMessagesOfALongFile) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "@&" + std::to_string(1000 + i) + ">(:004 old " + std::to_string(i) + ":)\n";
  file += Amp(start_ + 1) + "(:004 young:)\n";
  File(file);
  SpyInfoCentreTest();
  EXPECT_EQ(Drain(start_, start_ + 1), (Got{{start_ + 1, "(:004 young:)"}}));
  EXPECT_EQ(SeriousErr(), "");
}

// The sample's file through the real pump: the message stamped 05:30 is
// older than two hours at the lesson's start and never comes; those of
// 08:02 and 08:03 (two lines) are dispatched at their minutes, logged in
// "test.dwc" and shown on the message bar.
class InfoCentreReplaySample : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    // The sample names no exchange catalogue: the pump has only the replay.
    LoadLanguage(25);
    Ap70Init();
    SetMessageBarHook([](const std::string& text) { Bar().push_back(text); });
  }
  void TearDown() override {
    SetMessageBarHook(nullptr);
    SpyShutdown();
    SpySampleTest::TearDown();
  }
  static std::vector<std::string>& Bar() {
    static std::vector<std::string> bar;
    return bar;
  }
};

TEST_F(InfoCentreReplaySample, TheSampleFileReachesThePumpAtItsMinutes) {
  Bar().clear();
  const int32_t start = At(2024, 9, 2, 8, 0);
  GameClock::Instance().Set(start, 0);
  SpyInfoCentreTest();
  const fs::path log = dir_ / "model" / "protocols" / "test.dwc";
  std::vector<int32_t> seconds;
  for (int32_t t = start; t <= start + 240; ++t) {
    GameClock::Instance().Set(t, 0);
    const size_t before = Bar().size();
    SpyInfoCentreReceive();
    if (Bar().size() > before) seconds.push_back(t);
  }
  EXPECT_EQ(seconds, (std::vector<int32_t>{start + 120, start + 180}));
  const std::string second = "(:003 05 02090803 12340 00000:\n0000000000 00/00 A002 0000 000 0000 000 00000 0000 0 00:)";
  ASSERT_EQ(Bar().size(), 2u);
  EXPECT_EQ(Bar()[0], "(:004 05 12340 49 02090802 00/00 00000:0000 0000 000 0000 0");
  EXPECT_EQ(Bar()[1], second.substr(0, 59));
  const std::string text = testsupport::ReadFile(log);
  EXPECT_EQ(text.find("02090530"), std::string::npos) << text;
  EXPECT_NE(text.find("@02.09.24 08:02>(:004 05 12340 49 02090802 "), std::string::npos) << text;
  EXPECT_NE(text.find("@02.09.24 08:03>" + second + "\n"), std::string::npos) << text;
  // Both were taken: neither frame is refused.
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
}

}  // namespace
