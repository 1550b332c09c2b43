// The machine's clock following the game time, over a machine double: what
// is saved and switched, what is put back and when, and the state file that
// a start after a crash applies.
#include "Operator/SystemClock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Operator/SystemClockState.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// A machine whose clock only moves when the test moves it.
class MachineDouble : public SystemClockPort {
 public:
  time_t SystemTime() override { return clock; }
  void SetSystemTime(time_t utc) override {
    clock = utc;
    ++sets;
  }
  uint64_t TickCount() override { return ticks; }
  std::optional<uint32_t> DaylightSwitch() override { return daylight; }
  void SetDaylightSwitch(uint32_t value) override { daylight = value; }
  void DeleteDaylightSwitch() override { daylight.reset(); }
  MachineTimeZone TimeZone() override { return zone; }
  void SetTimeZone(const MachineTimeZone& z) override { zone = z; }

  time_t clock = 1'700'000'000;
  uint64_t ticks = 5'000'000;
  std::optional<uint32_t> daylight;
  MachineTimeZone zone{-180, "RTZ 2 (зима)"};
  int sets = 0;
};

class SystemClock : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::path(testing::TempDir()) /
            ("clock_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove(file_);
  }
  void TearDown() override { fs::remove(file_); }
  fs::path file_;
  MachineDouble machine_;
};

TEST_F(SystemClock, TheSameSecondSwitchesTheZoneButNotTheClock) {
  SystemClockTakeover clock(machine_, file_);
  EXPECT_FALSE(clock.SetSystemClockFromGame(machine_.clock));
  EXPECT_TRUE(clock.Taken());
  EXPECT_EQ(machine_.sets, 0);
  EXPECT_EQ(machine_.zone.bias, 0);
  EXPECT_EQ(machine_.zone.rest, "RTZ 2 (зима)") << "the zone's other fields stay";
  EXPECT_EQ(machine_.daylight, 1u);
  EXPECT_TRUE(fs::exists(file_)) << "saved before the change";
  EXPECT_TRUE(clock.SetSystemClockFromGame(1'600'000'000));
  EXPECT_EQ(machine_.clock, 1'600'000'000);
}

// 90.5 s after the switch the clock comes back as the saved time plus the
// 90 whole seconds; a missing daylight value is deleted again, not set to 0.
TEST_F(SystemClock, RevertingPutsBackTheClockZoneAndSwitch) {
  struct Case {
    std::optional<uint32_t> daylight;
  } cases[] = {{std::nullopt}, {0u}, {7u}};
  for (const Case& c : cases) {
    MachineDouble machine;
    machine.daylight = c.daylight;
    const time_t saved = machine.clock;
    SystemClockTakeover clock(machine, file_);
    clock.SetSystemClockFromGame(saved - 3600);
    machine.ticks += 90'500;
    clock.RevertTimeZone();
    EXPECT_FALSE(clock.Taken());
    EXPECT_EQ(machine.clock, saved + 90);
    EXPECT_EQ(machine.zone.bias, -180);
    EXPECT_EQ(machine.daylight, c.daylight);
    EXPECT_FALSE(fs::exists(file_)) << "nothing left to put back";
    const int sets = machine.sets;
    clock.RevertTimeZone();
    EXPECT_EQ(machine.sets, sets) << "a second revert does nothing";
  }
}

// A run that crashed left the clock changed: the next start puts it back
// from the state file, once.
TEST_F(SystemClock, AStartAfterACrashRestoresTheSavedState) {
  const time_t saved = machine_.clock;
  {
    SystemClockTakeover crashed(machine_, file_);
    crashed.SetSystemClockFromGame(saved - 7200);
    // ... and it never reverts.
  }
  machine_.ticks += 30'000;
  SystemClockTakeover next(machine_, file_);
  EXPECT_TRUE(next.RestoreLeftOver());
  EXPECT_EQ(machine_.clock, saved + 30);
  EXPECT_EQ(machine_.zone.bias, -180);
  EXPECT_FALSE(machine_.daylight.has_value());
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_FALSE(next.RestoreLeftOver()) << "nothing the second time";
}

TEST_F(SystemClock, AfterAMachineRestartTheClockIsLeftAlone) {
  {
    SystemClockTakeover crashed(machine_, file_);
    crashed.SetSystemClockFromGame(machine_.clock - 7200);
  }
  machine_.ticks = 1000;  // counting again from the machine's start
  machine_.clock = 1'800'000'000;
  SystemClockTakeover next(machine_, file_);
  EXPECT_TRUE(next.RestoreLeftOver());
  EXPECT_EQ(machine_.clock, 1'800'000'000);
  EXPECT_EQ(machine_.zone.bias, -180);
}

TEST_F(SystemClock, ADamagedStateFileIsDroppedWithoutChangingAnything) {
  const std::string whole =
      WriteClockState(ClockState{1'700'000'000, 77, 1u, MachineTimeZone{-120, "zone"}});
  ASSERT_TRUE(ReadClockState(whole).has_value());
  for (size_t cut = 0; cut < whole.size(); ++cut) EXPECT_FALSE(ReadClockState(whole.substr(0, cut))) << cut;
  EXPECT_FALSE(ReadClockState(whole + "x")) << "trailing bytes";
  std::string flag = whole;
  flag[4 + 1 + 8 + 8] = 2;
  EXPECT_FALSE(ReadClockState(flag)) << "a switch flag that is neither yes nor no";

  testsupport::WriteFile(file_, whole.substr(0, 10));
  const MachineDouble before = machine_;
  SystemClockTakeover next(machine_, file_);
  EXPECT_FALSE(next.RestoreLeftOver());
  EXPECT_EQ(machine_.clock, before.clock);
  EXPECT_EQ(machine_.zone.bias, before.zone.bias);
  EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
