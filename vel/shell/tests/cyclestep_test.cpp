/*
 * Runs a CycleStepper on fake parts that write their names into a list, so that both the calls and
 * their order can be compared. The fakes are lambdas without captures and reach the test's state
 * through the global g, which has to point at a live Record before Run is called. The exchange
 * step itself is not a part but a process-wide hook set by SetExchangeStep; a result of 1 ends the
 * loop, while 0 lets it go on as long as channel input or a replay wants another pass.
 */
#include "shell/CycleStep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dspr/Warnings.h"
#include "Uart/ChannelSet.h"
#include "shell/ExchangeMode.h"

namespace {

// The world of one test: what the parts saw, in order.
struct Record {
  std::vector<std::string> events;
  int steps = 0;
  int redraws = 0;
  uint32_t stepResult = 1;
  bool channelInput = false;
  bool replay = false;
  bool viewOnly = false;
  bool frozen = false;
  bool startPassWork = false;
  int32_t now = 1000;
  int32_t nextWarning = kNoDueWarning;
  CycleStepper* stepper = nullptr;
  bool nestInsideStep = false;
  uint8_t memory[16] = {};
};
Record* g = nullptr;

uint32_t FakeStep(uint8_t* memory) {
  ++g->steps;
  g->events.push_back("step");
  EXPECT_EQ(memory, g->memory);
  // The count is already raised here, so only the first step starts a nested Run. Without that
  // condition a stepper that did let the nested call through would recurse without end.
  if (g->nestInsideStep && g->steps == 1) g->stepper->Run();
  return g->stepResult;
}

CycleStepParts FakeParts() {
  CycleStepParts p{};
  p.modelMemory = [] { return g->memory; };
  p.drawObjectsPass = [] {
    ++g->redraws;
    g->events.push_back("draw");
  };
  p.lampOffStartPass = [] {
    g->events.push_back("lamp-off");
    return g->startPassWork;
  };
  p.viewOnly = [] { return g->viewOnly; };
  p.modelFrozen = [] { return g->frozen; };
  p.channelsWantPass = [] { return g->channelInput; };
  p.blackBoxReplay = [] { return g->replay; };
  p.channelPostStep = [](uint8_t*) { g->events.push_back("post"); };
  p.blackBoxFlushIfDue = [](int32_t) { g->events.push_back("flush"); };
  p.gameTime = [] { return g->now; };
  p.nextDueWarning = [] { return g->nextWarning; };
  p.warningsPassRun = [] { g->events.push_back("warnings"); };
  return p;
}

class CycleStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &rec;
    rec.stepper = &stepper;
    SetExchangeStep(&FakeStep);
    stepper.Run();  // the first call with its one-time pass is behind us
    // Drops what the first Run recorded, so each test starts with empty events and zero counts.
    // The assignment also clears the stepper pointer, which is why it is set a second time.
    rec = Record();
    rec.stepper = &stepper;
  }
  void TearDown() override {
    SetExchangeStep(nullptr);
    g = nullptr;
  }
  Record rec;
  CycleStepper stepper{FakeParts()};
};

TEST_F(CycleStepTest, NothingPendingMeansOneCallAndOneRedraw) {
  rec.stepResult = 1;
  rec.channelInput = true;  // even with input waiting, "nothing pending" ends it
  stepper.Run();
  EXPECT_EQ(rec.steps, 1);
  EXPECT_EQ(rec.redraws, 1);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"step", "draw"}));
}

TEST_F(CycleStepTest, ContinuousChannelInputStopsAtTheBudget) {
  rec.stepResult = 0;
  // The step keeps returning 0 and the input never dries up, so nothing but the budget of 300
  // passes ends this Run.
  rec.channelInput = true;
  stepper.Run();
  EXPECT_EQ(rec.steps, 300);
  EXPECT_EQ(rec.redraws, 300);
}

TEST_F(CycleStepTest, BlackBoxReplayKeepsTheLoopGoingToo) {
  rec.stepResult = 0;
  rec.replay = true;
  stepper.Run();
  EXPECT_EQ(rec.steps, 300);
  EXPECT_EQ(rec.redraws, 300);
}

TEST_F(CycleStepTest, WorkPendingWithoutChannelInputStopsAfterOneCall) {
  rec.stepResult = 0;
  stepper.Run();
  EXPECT_EQ(rec.steps, 1);
  EXPECT_EQ(rec.redraws, 1);
}

TEST_F(CycleStepTest, ViewOnlyStartAndFrozenModelDoNothingAtAll) {
  // 0 lies before the fake time 1000, so a warnings pass would be due. The empty event list
  // therefore shows that the warnings are held back as well as the step and the redraw.
  rec.nextWarning = 0;  // due long ago
  rec.viewOnly = true;
  stepper.Run();
  rec.viewOnly = false;
  rec.frozen = true;
  stepper.Run();
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(CycleStepTest, DueWarningsRunAfterTheExchange) {
  struct Case {
    int32_t next;
    bool runs;
  } cases[] = {{kNoDueWarning, false}, {1001, false}, {1000, true}, {999, true}};
  // The fake time is 1000: a warning at 1001 is still to come, one at exactly 1000 is due already.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    rec.events.clear();
    rec.nextWarning = c.next;
    stepper.Run();
    std::vector<std::string> want{"step", "draw"};
    if (c.runs) want.push_back("warnings");
    EXPECT_EQ(rec.events, want);
  }
}

TEST_F(CycleStepTest, ChannelStepGetsThePostStepAndTheBlackBoxFlush) {
  SetExchangeStep(&ChannelExchangeStep);
  stepper.Run();
  // The real channel step has replaced FakeStep, so no "step" entry appears and the list starts
  // with the redraw.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"draw", "post", "flush"}));
  rec.events.clear();
  rec.replay = true;  // a replay is not recorded again
  stepper.Run();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"draw", "post"}));
}

TEST_F(CycleStepTest, AStepStartedFromInsideItselfDoesNothing) {
  // A nested Run that got through would call FakeStep again and make the count 2.
  rec.nestInsideStep = true;
  rec.stepResult = 1;
  stepper.Run();
  EXPECT_EQ(rec.steps, 1);
  EXPECT_EQ(rec.redraws, 1);
  // And the guard is released afterwards.
  stepper.Run();
  EXPECT_EQ(rec.steps, 2);
}

TEST(CycleStepFirstCallTest, StartPassRunsOnceWithARedrawWhenItDidWork) {
  Record r;
  g = &r;
  r.startPassWork = true;
  SetExchangeStep(&FakeStep);
  CycleStepper stepper(FakeParts());
  r.stepper = &stepper;
  stepper.Run();
  stepper.Run();
  // startPassWork stays true for both runs, yet "lamp-off" appears once. The first "draw" belongs
  // to the start pass, the other two each follow a step.
  EXPECT_EQ(r.events, (std::vector<std::string>{"lamp-off", "draw", "step", "draw", "step", "draw"}));
  SetExchangeStep(nullptr);
  g = nullptr;
}

}  // namespace
