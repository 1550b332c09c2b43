/*
 * Runs GameClock on a fake real-time source, so hours pass in an instant and the expected seconds
 * can be worked out by hand. AdvanceReal moves the shared g_realTime; Now gives the game time
 * derived from it, while CurrentGameTime catches up, and alarms fire, when Tick is called. A
 * typical test therefore sets a time and a speed, advances the real time, ticks and compares.
 * Alarm handlers are plain functions that report through global lists, which a test has to clear
 * first. The last test uses the process-wide instance and the real clock in a child process.
 */
#include "qzlib/GameClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "qzlib/error.h"
#include "test_support.h"

namespace {

constexpr int64_t kSecond = 10'000'000;  // file time units
// 1 March 2024 12:00:00 as a file time.
constexpr int64_t kStart = (1709294400LL + 11644473600LL) * kSecond;

std::atomic<int64_t> g_realTime{kStart};
int64_t FakeRealTime() { return g_realTime.load(); }
void AdvanceReal(double seconds) { g_realTime += static_cast<int64_t>(seconds * kSecond); }

class GameClockTest : public ::testing::Test {
 protected:
  void SetUp() override { g_realTime = kStart; }
  GameClock clock{FakeRealTime};
};

std::vector<void*> g_fired;
void RecordAlarm(void* object) { g_fired.push_back(object); }

}  // namespace

TEST_F(GameClockTest, StartsAtTheWallTimeOfItsSourceAndSwitchesTheZone) {
  EXPECT_EQ(clock.Now(), 1709294400);
  EXPECT_EQ(clock.Speed(), 1);
  EXPECT_EQ(clock.EarliestAlarm(), GameClock::kNoAlarm);
  ASSERT_NE(std::getenv("TZ"), nullptr);
  // RUS0 is a zone with offset 0: the local time functions then hand back game seconds as they
  // are, so 12:00 stays 12:00.
  EXPECT_STREQ(std::getenv("TZ"), "RUS0");
  // Game seconds read back through the run-time's local time unchanged.
  time_t t = clock.Now();
  struct tm lt {};
  localtime_r(&t, &lt);
  EXPECT_EQ(lt.tm_hour, 12);
  EXPECT_EQ(lt.tm_mday, 1);
}

TEST_F(GameClockTest, FollowsRealTimeTimesTheSpeedAndTicksOneSecondAtATime) {
  const int32_t t = 1'000'000;
  clock.Set(t, 3);
  AdvanceReal(10);
  EXPECT_EQ(clock.Now(), t + 30);
  EXPECT_EQ(clock.CurrentGameTime(), t) << "Now does not move the current game time";
  // Tick(true) moves by one second a call, so the 30 seconds due (10 real ones at speed 3) take 30
  // calls; Tick(false) further down goes to the target at once.
  for (int i = 1; i <= 30; ++i) {
    clock.Tick(true);
    ASSERT_EQ(clock.CurrentGameTime(), t + i);
  }
  clock.Tick(true);
  EXPECT_EQ(clock.CurrentGameTime(), t + 30) << "never beyond the target";
  AdvanceReal(0.9);
  EXPECT_EQ(clock.Now(), t + 30) << "whole real seconds only";

  clock.Set(t, 2);
  AdvanceReal(7);
  clock.Tick(false);
  EXPECT_EQ(clock.CurrentGameTime(), t + 14);
  clock.Set(t + 100, 1);
  clock.Tick(true);
  EXPECT_EQ(clock.CurrentGameTime(), t + 100) << "ahead of the target: it does not go back";
}

TEST_F(GameClockTest, MillisecondsIntoTheCurrentSecond) {
  clock.Set(5000, 2);
  // The whole real second gives 5000 + 1 x 2 = 5002; the quarter second left over shows up in
  // MillisInSecond.
  AdvanceReal(1.25);
  EXPECT_EQ(clock.Now(), 5002);
  EXPECT_EQ(clock.MillisInSecond(), 500);  // (1250 - 1000) x 2
}

TEST_F(GameClockTest, PauseTwiceThenResumeContinuesFromTheFirstPause) {
  clock.Set(1000, 2);
  AdvanceReal(5);
  clock.Tick(false);
  clock.Pause();
  EXPECT_TRUE(clock.IsPaused());
  AdvanceReal(5);
  clock.Tick(false);
  // The clock is already paused, and a second Pause must not take the standstill for the speed to
  // resume. Resume goes on at speed 2 from 1010: three real seconds give 1016, and the ten paused
  // ones do not count.
  clock.Pause();
  AdvanceReal(5);
  EXPECT_EQ(clock.Now(), 1010);
  clock.Resume();
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_EQ(clock.Speed(), 2);
  AdvanceReal(3);
  EXPECT_EQ(clock.Now(), 1016);
}

TEST_F(GameClockTest, SpeedZeroStopsAndALaterSpeedRunsFromThere) {
  clock.Set(2000, 1);
  AdvanceReal(4);
  clock.Tick(false);
  clock.SetSpeed(0);
  EXPECT_FALSE(clock.IsPaused()) << "stopped, not paused";
  AdvanceReal(100);
  EXPECT_EQ(clock.Now(), 2004);
  // The 100 real seconds at speed 0 are not made up: 2004 + 10 x 2 = 2024.
  clock.SetSpeed(2);
  AdvanceReal(10);
  EXPECT_EQ(clock.Now(), 2024);

  // While paused a new speed waits for Resume.
  clock.Tick(false);
  clock.Pause();
  clock.SetSpeed(5);
  AdvanceReal(10);
  EXPECT_EQ(clock.Now(), 2024);
  clock.Resume();
  AdvanceReal(2);
  EXPECT_EQ(clock.Now(), 2034);
}

TEST_F(GameClockTest, SpeedsOutsideZeroToTenAreRefused) {
  clock.Set(3000, 4);
  clock.SetSpeed(11);
  clock.SetSpeed(-1);
  EXPECT_EQ(clock.Speed(), 4);
  // The two arguments are judged apart: 3000 is accepted, 11 is refused and the old speed 4 stays,
  // so one real second later it is 3004.
  clock.Set(3000, 11);
  EXPECT_EQ(clock.Speed(), 4);
  EXPECT_EQ(clock.Now(), 3000) << "the time is taken even when the speed is not";
  AdvanceReal(1);
  EXPECT_EQ(clock.Now(), 3004);
}

TEST_F(GameClockTest, StepsFreezeTheClockForGood) {
  clock.Set(4000, 1);
  clock.StepForward();
  EXPECT_TRUE(clock.IsFrozen());
  AdvanceReal(1000);
  clock.Tick(false);
  EXPECT_EQ(clock.Now(), 4001);
  clock.StepBack();
  clock.StepBack();
  EXPECT_EQ(clock.Now(), 3999);
  clock.Set(5000, 1);
  AdvanceReal(50);
  EXPECT_EQ(clock.Now(), 5000) << "Set moves a frozen clock, real time does not";
}

TEST_F(GameClockTest, AlarmDelayIsKeptWhole) {
  g_fired.clear();
  clock.SetAlarmHandler(RecordAlarm);
  int object = 0;
  clock.Set(10'000, 1);
  // 70000 does not fit into 16 bits: 70000 - 65536 = 4464. The real time is advanced to that
  // delay, then to 69999 and to 70000, so the alarm must stay silent twice and fire on the exact
  // second.
  clock.AddAlarm(70000, &object);
  EXPECT_EQ(clock.EarliestAlarm(), 80'000);
  AdvanceReal(4464);  // where a delay cut to 16 bits would have fired
  clock.Tick(false);
  EXPECT_TRUE(g_fired.empty());
  AdvanceReal(70000 - 4464 - 1);
  clock.Tick(false);
  EXPECT_TRUE(g_fired.empty());
  AdvanceReal(1);
  clock.Tick(false);
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(g_fired[0], &object);
  EXPECT_EQ(clock.EarliestAlarm(), GameClock::kNoAlarm);
}

TEST_F(GameClockTest, AlarmsFireInTimeOrderAndCanBeRemoved) {
  g_fired.clear();
  clock.SetAlarmHandler(RecordAlarm);
  int a = 0, b = 0, c = 0, d = 0;
  clock.Set(100, 1);
  clock.AddAlarm(5, &a);
  clock.AddAlarm(2, &b);
  clock.AddAlarm(5, &c);
  clock.AddAlarm(3, &d);
  EXPECT_EQ(clock.EarliestAlarm(), 102);
  EXPECT_TRUE(clock.RemoveAlarm(&d));
  EXPECT_FALSE(clock.RemoveAlarm(&d));
  // A null object is not taken as an alarm: three remain after d was removed, due at 102, 105 and
  // 105.
  clock.AddAlarm(1, nullptr);
  EXPECT_EQ(clock.AlarmCount(), 3u);
  AdvanceReal(5);
  clock.Tick(false);
  ASSERT_EQ(g_fired.size(), 3u);
  EXPECT_EQ(g_fired[0], &b);
  EXPECT_TRUE((g_fired[1] == &a && g_fired[2] == &c) || (g_fired[1] == &c && g_fired[2] == &a))
      << "both alarms of the same second fire in one tick";
}

namespace {
// The handler is given only the object, so the clock has to reach it through a global.
GameClock* g_clock = nullptr;
int g_selfArming = 0, g_other = 0;
std::vector<void*> g_selfFired;
void ReArmingHandler(void* object) {
  g_selfFired.push_back(object);
  if (object == &g_selfArming) {
    g_clock->AddAlarm(0, &g_selfArming);  // again at once, every time
    if (g_selfFired.size() == 1) g_clock->AddAlarm(0, &g_other);
  }
}
}  // namespace

// The first alarm re-arms itself and adds g_other, both for second 500. The same Tick still fires
// g_other but not the re-armed alarm, or it would never return. The next Tick fires that one,
// which makes three entries.
TEST_F(GameClockTest, AHandlerReArmingItselfAtDelayZeroCannotHoldTick) {
  g_clock = &clock;
  g_selfFired.clear();
  clock.SetAlarmHandler(ReArmingHandler);
  clock.Set(500, 1);
  clock.AddAlarm(0, &g_selfArming);
  clock.Tick(false);
  ASSERT_EQ(g_selfFired.size(), 2u);
  EXPECT_EQ(g_selfFired[0], &g_selfArming);
  EXPECT_EQ(g_selfFired[1], &g_other) << "an alarm set for the current second fires in the same tick";
  EXPECT_EQ(clock.AlarmCount(), 1u) << "the re-armed alarm waits for the next tick";
  clock.Tick(false);
  EXPECT_EQ(g_selfFired.size(), 3u);
}

TEST(GameClockHandler, ASecondDifferentHandlerIsFatal) {
  GameClock clock(FakeRealTime);
  EXPECT_EQ(clock.SetAlarmHandler(RecordAlarm), nullptr);
  EXPECT_EQ(clock.SetAlarmHandler(RecordAlarm), RecordAlarm) << "the same handler again is fine";
  const std::string folder = ::testing::TempDir();
  // The statement runs in a child process, so the changed error folder and the exit do not touch
  // the other tests.
  EXPECT_EXIT(
      {
        SetErrorFolder(folder);
        clock.SetAlarmHandler(ReArmingHandler);
      },
      ::testing::ExitedWithCode(1), "#A=> ");
}

TEST_F(GameClockTest, NowMayBeReadFromOtherThreadsWhileTheClockIsTicked) {
  clock.Set(0, 1);
  std::atomic<bool> stop{false};
  std::atomic<bool> backwards{false};
  std::thread reader([&] {
    int32_t last = clock.Now();
    while (!stop) {
      int32_t now = clock.Now();
      if (now < last) backwards = true;
      last = now;
    }
  });
  for (int i = 0; i < 20000; ++i) {
    AdvanceReal(1);
    clock.Tick(true);
  }
  // The reader has to be joined before the clock it uses goes away and before its verdict is
  // final.
  stop = true;
  reader.join();
  EXPECT_FALSE(backwards);
  EXPECT_EQ(clock.Now(), 20000);
}

TEST(GameClockZone, ThePlatformClockShowsTheOriginalLocalWallTime) {
  // In a freshly started child: the zone is switched once per process, and
  // other tests of this program may have switched it already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // MSK-3 means three hours ahead of UTC, hence the 3 * 3600; up to two seconds may pass between
  // the two clock readings. The child reports by its exit code, 0 when all checks hold and 3
  // otherwise.
  EXPECT_EXIT(
      {
        setenv("TZ", "MSK-3", 1);
        tzset();
        const time_t before = time(nullptr);
        GameClock& clock = GameClock::Instance();
        const long diff = static_cast<long>(clock.Now()) - (before + 3 * 3600);
        const char* tz = std::getenv("TZ");
        bool ok = diff >= 0 && diff <= 2 && tz && std::string(tz) == "RUS0";
        // A program started from here gets the original zone; this one
        // keeps its own.
        const std::vector<std::string> env = GameClock::EnvironmentForNewProgram();
        ok = ok && std::count(env.begin(), env.end(), "TZ=MSK-3") == 1 &&
             std::none_of(env.begin(), env.end(), [](const std::string& e) { return e == "TZ=RUS0"; });
        tz = std::getenv("TZ");
        ok = ok && tz && std::string(tz) == "RUS0";
        std::exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
