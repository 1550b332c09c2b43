// Switch throws on the sample polygon through the simulation's command
// sink: the switch buttons of Березино and the timed commands that
// complete their throws.
#include <gtest/gtest.h>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Net/ModelInterface.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/TimedCommandQueue.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/RedCaps.h"
#include "recstore/engine.h"
// after the headers it uses
#include "sample_fixture.h"
#include "qzlib/Packed.h"

namespace {

class SampleSwitchThrowsTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nУправлениеПрямое=да\r\n"));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    TimedCommandQueue::Instance().Clear();
    SimSecond() = 2000;
  }
  void TearDown() override {
    TimedCommandQueue::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }
  static void Press(const std::string& base) {
    const std::string name = base + '\x01';
    SimExecuteCommand(nullptr, 0, name.c_str(), 1, 1, 1, 515);
  }
  static uint8_t& State(const std::string& base) {
    const o_base element(base + '\x01', true);
    EXPECT_GT(qz::Value(element.HARD_POS), 0) << base;
    return ModelMemory::Instance().Live()[static_cast<size_t>(element.HARD_POS)];
  }
};

TEST_F(SampleSwitchThrowsTest, SwitchButtonsThrowAndLightTheirLamps) {
  State("1") = 2;
  Press("+1");
  EXPECT_EQ(State("+1"), 1) << "at plus already: the lamp only";
  EXPECT_EQ(State("-1"), 0);
  EXPECT_EQ(State("1"), 2);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);

  Press("-1");
  EXPECT_EQ(State("1"), 0);
  EXPECT_EQ(State("+1"), 0);
  EXPECT_EQ(State("!1"), 1);
  for (int i = 0; i < 3; ++i, ++SimSecond()) DrainTimedCommands();
  EXPECT_EQ(State("1"), 0) << "3 s have not passed";
  DrainTimedCommands();
  EXPECT_EQ(State("1"), 1);
  EXPECT_EQ(State("-1"), 1);
  EXPECT_EQ(State("!1"), 0);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
}

// A red cap on a switch keeps its buttons from throwing it: the presses
// change no state and queue nothing until the cap is taken off.
TEST_F(SampleSwitchThrowsTest, ARedCapRefusesTheSwitchButtons) {
  State("1") = 2;
  const std::string name = std::string("1") + '\x01';
  int32_t station = -1;
  ASSERT_EQ(rpcsetRedCap(name.c_str(), 0, &station), 1);
  const std::vector<uint8_t> before = ModelMemory::Instance().Live();
  Press("-1");
  Press("!1");
  EXPECT_EQ(ModelMemory::Instance().Live(), before);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
  ASSERT_EQ(rpcsetRedCap(name.c_str(), 1, &station), 1);
  Press("-1");
  EXPECT_EQ(State("1"), 0) << "thrown once the cap is off";
  RedCapList::Instance().Clear();
}

// A switch that a fault holds takes only the states its set permits: a
// throw that would leave its position is refused, the buttons change
// nothing; released, the same press throws it.
TEST_F(SampleSwitchThrowsTest, AHeldSwitchRefusesAThrowUntilReleased) {
  StartFaultService();
  FaultStateRegistry& registry = GetFaultManager()->Registry();
  const o_base element(std::string("1") + '\x01', true);
  const uint16_t index = static_cast<uint16_t>(qz::Value(element.HARD_POS));
  ActionSet plusOnly;
  plusOnly.Assign({2});
  registry.PutObject(index, plusOnly);
  State("1") = 2;
  const std::vector<uint8_t> before = ModelMemory::Instance().Live();
  Press("-1");
  EXPECT_EQ(ModelMemory::Instance().Live(), before);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);

  registry.ReleaseObject(index, 1);
  Press("-1");
  for (int i = 0; i < 4; ++i, ++SimSecond()) DrainTimedCommands();
  EXPECT_EQ(State("1"), 1) << "thrown once released";
}

}  // namespace
