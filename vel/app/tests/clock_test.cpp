// The start of the game clock from the settings, in this process.
#include <gtest/gtest.h>

#include <string>

#include "app/LoadAll.h"
#include "frame/Clock.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ExchangeMode.h"
#include "shell/ShellSettings.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

class StartClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    GameClock::SetUpTimeZone();
  }
  void UseSettings(const std::string& time, const std::string& start) {
    const std::string p = dir_.Write("vel" + std::to_string(++n_) + ".ini",
                                     "[настройка]\r\nВремя=" + time + "\r\nНачало=" + start + "\r\n");
    ASSERT_TRUE(ProfileSetFile(p.c_str()));
    ReadShellSettings();  // as the start-up does once the settings file is known
  }
  testsupport::TempFolder dir_{"velapp-clock"};
  int n_ = 0;
};

constexpr int32_t kSampleStart = 1725264000;  // 02.09.2024 08:00:00 as game seconds

TEST_F(StartClockTest, SpeedFactorsAndTheKeyStep) {
  GameClock& clock = GameClock::Instance();
  struct Case {
    const char* time;
    int32_t speed;
  };
  // "х" here is the Cyrillic letter.
  for (const Case& c : {Case{"x5", 5}, Case{"X10", 10}, Case{"х3", 3}, Case{"*2", 2}, Case{"x0", 0}, Case{"x", 0},
                        Case{"", 1}}) {
    UseSettings(c.time, "02.09.2024 08:00:00");
    const bool paused = StartClock();
    EXPECT_EQ(paused, c.speed != 0 ? clock.IsPaused() : paused) << c.time;
    EXPECT_EQ(ClockStartTime(), kSampleStart) << c.time;
    if (paused) clock.Resume();
    EXPECT_EQ(clock.Speed(), c.speed) << c.time;
    EXPECT_FALSE(KeyStepMode());
  }
  // The key step: never paused, frozen one second after the start.
  UseSettings("клавиша", "02.09.2024 08:00:00");
  EXPECT_FALSE(StartClock());
  EXPECT_TRUE(KeyStepMode());
  EXPECT_TRUE(clock.IsFrozen());
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_EQ(clock.Now(), kSampleStart + 1);
}

}  // namespace
