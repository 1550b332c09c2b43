#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/ModelHooks.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/TimedCommandQueue.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/HeldButtons.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

// The step reaches the layers above the element model, as in the program.
class SimulationStepTest : public ::testing::Test {
 protected:
  SimulationStepTest() { InstallModelHooks(); }
};

// The clock 300 s ahead works 301 seconds, 301 s ahead only the last two,
// set back none; the step ends at the clock's second.
TEST_F(SimulationStepTest, CatchUpLimit) {
  struct Case {
    int32_t last, now;
    int64_t worked;
  } cases[] = {{1000, 1300, 301}, {1000, 1301, 2}, {1000, 1000, 1}, {1000, 999 - 3600, 0}, {0, 86000, 2}};
  for (const Case& c : cases) {
    LastSimulatedSecond() = c.last;
    const int64_t before = SimulatedSecondCount();
    SimulateSecondsUpTo(c.now);
    EXPECT_EQ(SimulatedSecondCount() - before, c.worked) << c.last << " -> " << c.now;
    EXPECT_EQ(LastSimulatedSecond(), c.now);
    EXPECT_EQ(SimSecond(), c.now);
  }
}

// The step follows the game clock: stopped (speed 0) it works the same
// second on every call.
TEST_F(SimulationStepTest, StepFollowsTheGameClock) {
  GameClock::Instance().Set(36000, 0);
  LastSimulatedSecond() = 36000 - 10;
  const int64_t before = SimulatedSecondCount();
  EXPECT_EQ(SimulationStep(nullptr), 1u);
  EXPECT_EQ(SimulatedSecondCount() - before, 11);
  EXPECT_EQ(SimulationStep(nullptr), 1u);
  EXPECT_EQ(SimulatedSecondCount() - before, 12);
  EXPECT_EQ(CurrentModelSecond(), 36000);
}

// Due timed commands run in every exchange mode; in the channel mode
// movement events stay queued, where the workstation owns the trains they
// run in their own seconds.
TEST_F(SimulationStepTest, TimedCommandsAndMovementEventsBySecond) {
  TimedCommandQueue& tq = TimedCommandQueue::Instance();
  MovementEventQueue& mq = MovementEventQueue::Instance();
  tq.Clear();
  mq.Clear();
  SimSecond() = 200000;
  tq.AddAfter(0, TimedCommandKind::RouteCancelTrain, 0, 1);  // object 0: nothing to run, taken off
  tq.AddAfter(3, TimedCommandKind::ManualCancel, 0, 0);
  mq.SmenaMS(1, 20, 200001, -1, -1, -1.0);
  mq.SmenaMS(1, 20, 200004, -1, -1, -1.0);
  LastSimulatedSecond() = 200000;
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  SimulateSecondsUpTo(200003);
  EXPECT_EQ(tq.Size(), 0u);
  EXPECT_EQ(mq.Events().size(), 2u);
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  SimulateSecondsUpTo(200003);
  ASSERT_EQ(mq.Events().size(), 1u);
  EXPECT_EQ(mq.Events()[0].second, 200004);
  mq.Clear();
}

TEST_F(SimulationStepTest, OnlyChangedBytesPastByteZeroAreWrittenBack) {
  // With no channel active nothing changes.
  uint8_t live[4] = {9, 1, 2, 3};
  ApplyChannelIndications(live, 4);
  EXPECT_EQ(live[0], 9);
  EXPECT_EQ(live[3], 3);
  ApplyChannelIndications(nullptr, 4);
}

std::string g_bar;
void CaptureBar(const std::string& text) { g_bar = text; }

// Commands with a zero gate flag need "УправлениеДНЦ", whatever
// "УправлениеПрямое" says; the held-prompt form " N" is not a button name.
// The settings are read once per process, at the first command.
TEST_F(SimulationStepTest, CommandGateAndHeldPrompt) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "simengine_gate";
  std::filesystem::create_directories(dir);
  {
    std::ofstream ini(dir / "vel.ini", std::ios::binary);
    ini << "[настройка]\r\nУправлениеПрямое=1\r\n";
  }
  ASSERT_TRUE(ProfileSetFile((dir / "vel.ini").string().c_str()));
  SetMessageBarHook(&CaptureBar);
  g_bar.clear();
  // A held route button of station code 12 (a station of route-button mode
  // 1), which its release takes off the held-button list.
  StationRecord station{};
  station.RouteButtonMode = 1;
  StationTable() = {station};
  HeldButtonList::Instance().Clear();
  HeldButtonList::Instance().Add("=Н\x01", 12);
  EXPECT_EQ(SimExecuteCommand(nullptr, 0, " 12", 1, 0, 0, 515), nullptr);
  EXPECT_EQ(HeldButtonList::Instance().Entries().size(), 1u) << "zero gate flag, no \"УправлениеДНЦ\"";
  // A number past 32 bits is refused, not wrapped onto 12 (2^32 + 12).
  EXPECT_EQ(SimExecuteCommand(nullptr, 0, " 4294967308", 1, 1, 0, 515), nullptr);
  EXPECT_EQ(HeldButtonList::Instance().Entries().size(), 1u) << "out of range";
  EXPECT_EQ(SimExecuteCommand(nullptr, 0, " 12", 1, 1, 0, 515), nullptr);
  EXPECT_TRUE(HeldButtonList::Instance().Entries().empty()) << "released";
  HeldButtonList::Instance().Clear();
  StationTable().clear();
  g_bar.clear();
  EXPECT_EQ(SimExecuteCommand(nullptr, 0, "123456789012345", 1, 1, 0, 515), nullptr);
  EXPECT_TRUE(g_bar.empty()) << g_bar;
  EXPECT_EQ(ModelAccessDepth(), 0);
  SetMessageBarHook(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
