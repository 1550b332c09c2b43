#include "watchdog/Watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

// Each case plays the GUI thread in a child process (the fatal stop ends the
// process), with limits short enough for a test and wide margins between
// them, so that a slow machine does not change the outcome.
class WatchdogTest : public ::testing::Test {
 protected:
  std::string SystemErr() const { return testsupport::SystemErr(folder_); }
  testsupport::TempFolder temp_{"velwatchdog"};
  const std::filesystem::path& folder_ = temp_.path();
};

// The GUI thread's side: beats every `stepMs` for `steps` steps, then closes
// and ends with 0 once the watchdog has ended.
[[noreturn]] void BeatThenClose(WatchdogState& state, TThreadDeadChecker& watchdog, int steps, uint32_t stepMs) {
  for (int i = 0; i < steps; ++i) {
    plat::Sleep(stepMs);
    state.Beat();
  }
  state.closing = 1;
  std::_Exit(watchdog.Stop(10000) ? 0 : 2);
}

const WatchdogLimits kShort{20, 1500, 10};

TEST_F(WatchdogTest, BlocksBelowTheLimitPass) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        WatchdogState state;
        TThreadDeadChecker watchdog(state, kShort);
        watchdog.Start();
        BeatThenClose(state, watchdog, 10, 100);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(SystemErr(), "");
}

TEST_F(WatchdogTest, ABlockAboveTheLimitEndsInTheFatalStop) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        WatchdogState state;
        TThreadDeadChecker watchdog(state, {20, 300, 10});
        watchdog.Start();
        plat::Sleep(60000);  // hung
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(77), "MESSAGE WAIT TIMEOUT");
  EXPECT_EQ(SystemErr().rfind("-=MESSAGE WAIT TIMEOUT=-\n", 0), 0u) << SystemErr();
}

TEST_F(WatchdogTest, AThreadThatComesBackWithinTheCountdownIsKept) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        WatchdogState state;
        TThreadDeadChecker watchdog(state, {20, 300, 5000});
        watchdog.Start();
        plat::Sleep(900);  // past the limit, well within the countdown
        state.Beat();
        BeatThenClose(state, watchdog, 5, 50);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(SystemErr(), "");
}

TEST_F(WatchdogTest, ADisarmedWatchNeverFiresAndStartsAfreshWhenArmed) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        WatchdogState state;
        state.armed = 0;
        TThreadDeadChecker watchdog(state, kShort);
        watchdog.Start();
        plat::Sleep(4000);  // a long start-up
        state.armed = 1;
        // Had the heartbeat stayed at its start value, this first step would
        // already be far past the limit.
        BeatThenClose(state, watchdog, 5, 100);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(SystemErr(), "");
}

TEST_F(WatchdogTest, NoGuiThreadMeansNothingToWatch) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        WatchdogState state;
        state.mainThread = 0;
        TThreadDeadChecker watchdog(state, {20, 100, 10});
        watchdog.Start();
        plat::Sleep(1000);
        state.closing = 1;
        std::_Exit(watchdog.Stop(10000) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// An armed watch over a beating GUI thread looks again only when the
// heartbeat could first count as dead, not at every poll; a disarmed watch
// and one without a GUI thread keep polling (the disarmed one refreshes the
// heartbeat at each look, so that its age counts from the moment it is
// armed again).
TEST(WatchdogSleep, AnArmedWatchSleepsUntilTheHeartbeatCouldFirstBeDead) {
  const WatchdogLimits limits{200, 90000, 30000};
  struct Case {
    int32_t armed;
    uint32_t mainThread;
    uint32_t heartbeat;
    uint32_t now;
    uint32_t sleepMs;
  } const cases[] = {
      {1, 7, 1000, 1000, 90001},            // just beaten: dead from 90001 ms of age
      {1, 7, 1000, 31000, 60001},           // 30 s old
      {1, 7, 1000, 90999, 2},               // one millisecond before the limit
      {1, 7, 1000, 91000, 1},               // at the limit: the next look decides
      {1, 7, 1000, 200000, 1},              // already past it
      {1, 7, 0xFFFFFF00u, 0x100u, 89489},   // across the wrap of the tick count
      {0, 7, 1000, 1000, 200},              // disarmed
      {1, 0, 1000, 1000, 200},              // nothing to watch
  };
  for (const Case& c : cases) {
    WatchdogState state;
    state.armed = c.armed;
    state.mainThread = c.mainThread;
    state.heartbeat = c.heartbeat;
    EXPECT_EQ(WatchdogSleepMs(state, limits, c.now), c.sleepMs)
        << "armed " << c.armed << " main " << c.mainThread << " beat " << c.heartbeat << " now " << c.now;
  }
}

}  // namespace
