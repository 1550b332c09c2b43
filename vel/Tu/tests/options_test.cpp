// The operator's telecontrol options, the start's settings, the tool-bar
// indicator and the telesignal poll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tu/TuLoading.h"
#include "Tu/TuOptions.h"
#include "Tu/TuPeriodic.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "tu_fixture.h"

namespace {

// Runs the option text, the settings reader, the tool-bar indicator and the telesignal poll on a
// TuSystem that belongs to the one test, so no state passes from test to test. The option and
// settings tests write an ini text into a temporary folder, load it into the system and compare
// its fields or the text stored back. The indicator and poll tests hand the time in as a number,
// so they can stand just before and exactly on a deadline without waiting.
class TuOptionsTest : public ::testing::Test {
 protected:
  // The error log goes to the same folder, so a test can read serious.err there. A failed ASSERT
  // leaves this helper only; the calling test runs on.
  void Use(const std::string& settings) {
    ASSERT_TRUE(tutest::UseSettings(folder_, settings));
    SetErrorFolder(folder_.path().string());
  }
  std::string Stored() {
    // Larger than the 32 characters of the longest text tested, so an overlong text comes back
    // whole and can be compared.
    char text[101] = {};
    ProfileReadString("НастройкаТУ", "НастройкаТУ", "", text, sizeof text);
    return text;
  }
  testsupport::TempFolder folder_{"tu-options"};
  TuSystem system_;
};

TEST_F(TuOptionsTest, ThirtyOneOnesSetEveryOptionAndSaveBackWithTheConstantZero) {
  Use("[НастройкаТУ]\r\nНастройкаТУ=" + std::string(31, '1') + "\r\n");
  LoadTuOptions(system_);
  for (size_t i = 0; i < kTuOptionCount; ++i) EXPECT_EQ(system_.options[i], 1) << i;
  SaveTuOptions(system_);
  std::string expected(31, '1');
  // Position 25 was loaded as '1' and is still written as '0', while every option reads 1: this
  // position does not carry an option's value.
  expected[25] = '0';
  EXPECT_EQ(Stored(), expected);
}

TEST_F(TuOptionsTest, EachPositionHoldsItsOwnOption) {
  // Every option alone: its text has exactly one '1', at its position, and
  // reads back as that option alone.
  for (size_t position = 0; position < 31; ++position) {
    const int option = kTuOptionAtPosition[position];
    // A negative entry marks a position without an option, so there is nothing to write and read
    // back.
    if (option < 0) continue;
    TuOptions one{};
    one[option] = 1;
    const std::string text = TuOptionsText(one);
    EXPECT_EQ(text.find('1'), position) << option;
    EXPECT_EQ(text.rfind('1'), position) << option;
    EXPECT_EQ(ParseTuOptions(text), one) << option;
  }
  // Positions 23 and 24 hold options 25 and 24, in that order.
  EXPECT_EQ(kTuOptionAtPosition[23], kTuOptDonCheck);
  EXPECT_EQ(kTuOptionAtPosition[24], kTuOptReportRefused);
}

TEST_F(TuOptionsTest, ATextThatIsNotThirtyOneBinaryCharactersGivesTheDefaultsAndIsLogged) {
  system_.windowKindLoaded[1] = true;  // train routes only
  TuOptions expected{};
  expected[kTuOptCommandMenu] = 1;
  expected[kTuOptWindow1] = 1;
  // Given by index: 24 is kTuOptReportRefused, which the key clock clears further down, and 25,
  // kTuOptDonCheck, is missing because it defaults to 0.
  for (int on : {19, 23, 24, 26, 27, 28, 29}) expected[on] = 1;
  // One character short, one too many, and the right length of 31 with a last character that is
  // neither 0 nor 1.
  const std::string bad[] = {std::string(30, '1'), std::string(32, '1'), std::string(30, '1') + "2"};
  for (const std::string& text : bad) {
    Use("[НастройкаТУ]\r\nНастройкаТУ=" + text + "\r\n");
    // Starts from all ones, so options whose default is 0 must really be cleared; a load that left
    // the array alone would fail.
    system_.options.fill(1);
    LoadTuOptions(system_);
    EXPECT_EQ(system_.options, expected) << text;
    EXPECT_NE(folder_.Read("serious.err").find(text), std::string::npos) << text;
    // The file keeps what it had until the options are saved.
    EXPECT_EQ(Stored(), text);
  }
  // A clock run by key does not report refused commands.
  Use("[настройка]\r\nВремя=клавиша\r\n");
  LoadTuOptions(system_);
  expected[kTuOptReportRefused] = 0;
  EXPECT_EQ(system_.options, expected);
  // Every kind loaded: every window may be used.
  system_.windowKindLoaded.fill(true);
  const TuOptions all = DefaultTuOptions(system_, false);
  for (int on : {kTuOptWindow1, kTuOptWindow2, kTuOptWindow3, kTuOptWindow4, kTuOptWindow5})
    EXPECT_EQ(all[on], 1) << on;
  EXPECT_EQ(all[kTuOptDonCheck], 0);
  EXPECT_EQ(all[kTuOptDefaultWindow], 0);
}

// Both ends of the range count as inside: 1 and 180 are kept, while 0, 181 and negative numbers
// fall back to 15.
TEST_F(TuOptionsTest, TheBlinkDurationOutsideOneToThreeMinutesIsFifteenSeconds) {
  const struct {
    const char* text;
    int seconds;
  } cases[] = {{"0", 15}, {"200", 15}, {"1", 1}, {"180", 180}, {"181", 15}, {"-3", 15}, {"40", 40}};
  for (const auto& c : cases) {
    Use(std::string("[управление]\r\nДлительностьМигания=") + c.text + "\r\n");
    ReadTelecontrolSettings(system_);
    EXPECT_EQ(system_.blinkSeconds, c.seconds) << c.text;
  }
}

TEST_F(TuOptionsTest, TheKindKeysAreReadOnlyWithAnExactKind) {
  const std::string keys = "направление=чет\r\nвыборка=вкл\r\n18_бит=вкл\r\n";
  // "ДОНА" only begins with a known kind. It gives TuKind::None, and the keys that follow leave
  // both flags off although the file switches them on.
  Use("[управление]\r\nДЦ=ДОНА\r\n" + keys);
  ReadTelecontrolSettings(system_);
  EXPECT_EQ(system_.kind, TuKind::None);
  EXPECT_FALSE(system_.blinkEndsOnly);
  EXPECT_FALSE(system_.stationIndexLines);
  Use("[управление]\r\nДЦ=ДОН\r\n" + keys);
  ReadTelecontrolSettings(system_);
  EXPECT_EQ(system_.kind, TuKind::Don);
  EXPECT_EQ(system_.direction, 0);
  EXPECT_TRUE(system_.blinkEndsOnly);
  EXPECT_TRUE(system_.stationIndexLines);
}

TEST(TuToolImage, OddImagesRevertTenSecondsLaterTheOthersStay) {
  TuSystem system;
  SetTuToolImage(system, 3, 100);
  EXPECT_EQ(system.toolImage, 0) << "not ready: nothing shown";
  system.ready = true;
  SetTuToolImage(system, 3, 100);
  // Shown at 100, the odd image 3 is still there after 9 seconds and gives way to 0 at 110, when
  // the full 10 have passed.
  TuToolImageTick(system, 109);
  EXPECT_EQ(system.toolImage, 3);
  TuToolImageTick(system, 110);
  EXPECT_EQ(system.toolImage, 0);
  SetTuToolImage(system, 2, 100);
  TuToolImageTick(system, 500);
  EXPECT_EQ(system.toolImage, 2);
  // 12 is not accepted as an image, so the call leaves the 2 that is already showing.
  SetTuToolImage(system, 12, 100);
  EXPECT_EQ(system.toolImage, 2);
}

// Sets up three stations that have the poll command and a fourth that does not, with a kind and a
// polling flag that let a plain poll start. Tests change single settings from there.
class TsPollTest : public ::testing::Test {
 protected:
  TsPollTest() {
    // Stored names are in code page 866: "ВК" is 82 8A.
    std::vector<TuStationSource> stations;
    for (int16_t n : {1, 2, 3}) stations.push_back(tutest::Station("С", n, {tutest::Command(1, "\x82\x8A")}, ""));
    // Station 4 has a command whose name only begins with the poll's ("ВКА").
    stations.push_back(tutest::Station("Ч", 4, {tutest::Command(1, "\x82\x8A\x80")}, ""));
    ConvertTuTables(system_, stations, std::nullopt, 1104);
    system_.ready = true;
    system_.kind = TuKind::Neva;
    system_.polling = true;
  }
  // The stations polled at each interval over `intervals` intervals.
  std::vector<int> Run(int intervals, int32_t stationCount) {
    // Counts from 1000, so StartTsPolling must have been given 1000 as well. A 0 in the result is
    // an interval in which no station was polled.
    std::vector<int> polled;
    uint32_t now = 1000;
    for (int i = 0; i < intervals; ++i) {
      // One millisecond early must give nothing and must not use up the turn, since the next call
      // expects the station.
      EXPECT_FALSE(TsPollDue(system_, now + kTsPollIntervalMs - 1, stationCount)) << "not due yet";
      now += kTsPollIntervalMs;
      const std::optional<TsPoll> due = TsPollDue(system_, now, stationCount);
      polled.push_back(due ? due->station : 0);
    }
    return polled;
  }
  TuSystem system_;
};

TEST_F(TsPollTest, EveryStationFromOneToTheCountIsPolledOnce) {
  StartTsPolling(system_, 1000, false);
  ASSERT_TRUE(system_.pollRunning);
  // Station 4's command is not the poll command; 5 has no entry.
  EXPECT_EQ(Run(5, 5), (std::vector<int>{1, 2, 3, 0, 0}));
  EXPECT_FALSE(system_.pollRunning);
}

TEST_F(TsPollTest, ACyclicPollStartsAgainAndTheParametersLimitIt) {
  system_.cyclicPolling = true;
  system_.parameters.Parse("1", "ВК(2)");
  StartTsPolling(system_, 1000, false);
  // The cycle is three intervals long and "ВК(2)" lets only station 2 through, so 2 appears in the
  // second and fifth interval. The seventh is station 1 of the third round.
  EXPECT_EQ(Run(7, 3), (std::vector<int>{0, 2, 0, 0, 2, 0, 0}));
  EXPECT_TRUE(system_.pollRunning);
}

// Neva runs with polling alone, Don needs cyclic polling too. Without the polling flag, or with a
// clock run by key, the poll does not start.
TEST_F(TsPollTest, ThePollStartsOnlyWhenItsSettingsAllowIt) {
  const struct {
    TuKind kind;
    bool polling, cyclic, keyClock, runs;
  } cases[] = {
      {TuKind::Neva, true, false, false, true},  {TuKind::Don, true, false, false, false},
      {TuKind::Don, true, true, false, true},    {TuKind::Neva, false, true, false, false},
      {TuKind::Neva, true, false, true, false},
  };
  for (const auto& c : cases) {
    system_.kind = c.kind;
    system_.polling = c.polling;
    system_.cyclicPolling = c.cyclic;
    // Cleared so that a true left by an earlier row cannot pass for this row's result.
    system_.pollRunning = false;
    StartTsPolling(system_, 0, c.keyClock);
    EXPECT_EQ(system_.pollRunning, c.runs) << int(c.kind) << c.polling << c.cyclic << c.keyClock;
  }
}

}  // namespace
