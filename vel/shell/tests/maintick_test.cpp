#include "shell/MainTick.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Net/TeamFeature.h"
#include "Simulate/ModelLock.h"
#include "Simulate/TQueueQuery.h"
#include "qzlib/GameClock.h"
#include "platform/sync.h"
#include "shell/CycleStep.h"
#include "shell/ExchangeMode.h"
#include "wl/rpcdialog.h"
#include "wl/window.h"
#include "frame/Placement.h"

namespace {

std::vector<std::string>* g_log = nullptr;
int32_t g_time = 100;
bool g_clockMoves = true;
bool g_keyStep = false;
bool g_peerTime = false;
bool g_failing = false;

void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

MainTickParts RecordingParts() {
  MainTickParts p{};
  p.inSystemFailure = [] { return g_failing; };
  p.keyStepMode = [] { return g_keyStep; };
  p.peerTime = [] { return g_peerTime; };
  p.modelLocal = [] { return true; };
  p.tickClock = [](bool one) {
    Log(one ? "clock 1" : "clock target");
    if (g_clockMoves) ++g_time;
  };
  p.gameTime = [] { return g_time; };
  p.reportGameTime = [](int32_t t) { Log("report " + std::to_string(t)); };
  p.tuPeriodicWork = [] { Log("tu"); };
  p.eventSounds = [] { Log("sounds"); };
  p.tuPendingCommands = [] { Log("tu pending"); };
  p.cycleStep = [] { Log("cycle"); };
  p.hemPeriodicWork = [] { Log("hem"); };
  p.lgkPeriodicWork = [] { Log("lgk"); };
  p.spyFirstPass = [](int a) { Log("spy " + std::to_string(a)); };
  p.spySecondPass = [] { Log("spy second"); };
  p.yieldModelLock = [] { Log("yield"); };
  return p;
}

class MainTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ProcessMainTickParts();
    ProcessMainTickParts() = RecordingParts();
    g_log = &log;
    g_time = 100;
    g_clockMoves = true;
    g_keyStep = g_peerTime = g_failing = false;
  }
  void TearDown() override {
    ProcessMainTickParts() = saved_;
    g_log = nullptr;
  }
  std::vector<std::string> log;
  MainTickParts saved_;
};

TEST_F(MainTickTest, RunsItsWorkInOrderAndReportsAChangedGameTime) {
  MainTick();
  EXPECT_EQ(log, (std::vector<std::string>{"clock 1", "report 101", "tu", "sounds", "tu pending", "cycle", "hem",
                                           "lgk", "spy 0", "spy second", "yield"}));
  log.clear();
  g_clockMoves = false;
  ProcessMainTickParts().modelLocal = [] { return false; };
  MainTick();
  EXPECT_EQ(log.front(), "clock target");
  EXPECT_EQ(log[1], "tu");  // the same time is not reported again
}

TEST_F(MainTickTest, KeyStepWithPeerTimeLeavesTheClockAlone) {
  struct Case {
    bool keyStep, peerTime, ticks;
  } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keyStep << c.peerTime);
    log.clear();
    g_keyStep = c.keyStep;
    g_peerTime = c.peerTime;
    MainTick();
    EXPECT_EQ(log.front() == "clock 1", c.ticks);
    EXPECT_EQ(log.back(), "yield");
  }
}

// The tick renews the game's periodic task queue once per game second,
// after the cycle step, however many ticks a second has: row
// "TQueueQuery::renew" of the train graph's periodic work.
void CountRun(TQueueValue value) { ++*reinterpret_cast<int*>(value); }

TEST_F(MainTickTest, TheTickRunsThePeriodicTasksOncePerGameSecond) {
  EXPECT_EQ(DefaultMainTickParts().periodicTasks, nullptr);
  ProcessMainTickParts().hemPeriodicWork = DefaultMainTickParts().hemPeriodicWork;
  ASSERT_NE(ProcessMainTickParts().hemPeriodicWork, nullptr);
  // The graph's periodic work writes the window-state file as the program's
  // start-up installs it (no store here: nothing written).
  InstallWindowStateSaving();
  GameClock& clock = GameClock::Instance();
  const int32_t time = clock.CurrentGameTime(), speed = clock.Speed();
  clock.Set(86400, 0);
  int runs = 0;
  ASSERT_NE(TQueueQuery::Instance().Add(1, CountRun, reinterpret_cast<TQueueValue>(&runs), -1), 0);
  for (int i = 0; i < 3; ++i) MainTick();
  EXPECT_EQ(runs, 1);
  clock.Set(86401, 0);
  MainTick();
  MainTick();
  EXPECT_EQ(runs, 2);
  clock.Set(time, speed);
}

TEST_F(MainTickTest, NothingWhileASystemFailureIsHandled) {
  g_failing = true;
  MainTick();
  EXPECT_TRUE(log.empty());
}

TEST_F(MainTickTest, ATickStartedInsideATickDoesNothing) {
  ProcessMainTickParts().cycleStep = [] {
    Log("cycle");
    MainTick();  // as a box opened by the cycle step would, through the timer
  };
  MainTick();
  EXPECT_EQ(std::count(log.begin(), log.end(), "tu"), 1);
  EXPECT_FALSE(MainTickRunning());
  MainTick();
  EXPECT_EQ(std::count(log.begin(), log.end(), "tu"), 2);
}

// A window that counts its timer messages before the tick runs.
class CountingTickWindow : public TMainTickWindow {
 public:
  CountingTickWindow() : TMainTickWindow(nullptr, "tick") {}
  void EvTimer(unsigned id) override {
    ++timers;
    TMainTickWindow::EvTimer(id);
  }
  int timers = 0;
};

// Idle points of the GUI thread that the tests count: the main tick's yield
// and the application's idle action.
std::atomic<int> g_yields{0};

class PreFilterApp : public wl::TApplication {
 public:
  PreFilterApp() : wl::TApplication("test") {}
  bool ProcessAppMsg(wl::TMsg&) override {
    PreFilterIdleTick(true);
    return false;
  }
  bool IdleAction(long n) override {
    ++g_yields;
    return AppIdleAction(n, wl::TApplication::IdleAction(n));
  }
};

// Runs the loop until `done` holds; timer 1 runs, so each turn ends with
// the next event at the latest.
template <typename F>
bool PumpUntil(F done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wl::RunIdleTurn();
  }
  return done();
}

CountingTickWindow* g_other = nullptr;
int g_cycleDepth = 0;
int g_cycleMaxDepth = 0;
int g_cycles = 0;

// The toolkit does not fire a timer again while its own handler runs, so a
// tick reaches into a running one through other messages: here the timer of
// a second window and the pre-filter, both of which run the tick while a
// box-like nested loop runs inside the cycle step.
TEST_F(MainTickTest, TicksFromANestedLoopDoNotNestTheTick) {
  PreFilterApp app;
  CountingTickWindow window;
  CountingTickWindow other;
  g_other = &other;
  ASSERT_TRUE(window.Create());
  ASSERT_TRUE(other.Create());
  g_cycleDepth = g_cycleMaxDepth = g_cycles = 0;
  ProcessMainTickParts().cycleStep = [] {
    ++g_cycles;
    g_cycleMaxDepth = std::max(g_cycleMaxDepth, ++g_cycleDepth);
    if (g_cycles == 1) {
      g_other->StartMainTimer();
      PumpUntil([&] { return g_other->timers >= 3; });
      g_other->KillTimer(kMainTimerId);
    }
    --g_cycleDepth;
  };
  ASSERT_TRUE(window.StartMainTimer());
  ASSERT_TRUE(PumpUntil([] { return g_cycles >= 2; }));
  EXPECT_GE(other.timers, 3);
  EXPECT_EQ(g_cycleMaxDepth, 1);
  window.Destroy();
  other.Destroy();
  g_other = nullptr;
}

TEST_F(MainTickTest, WorkerWaitingInTheModelGetsInAtTheNextIdlePoint) {
  PreFilterApp app;
  CountingTickWindow window;
  ASSERT_TRUE(window.Create());
  ASSERT_TRUE(window.StartMainTimer());
  ProcessMainTickParts().yieldModelLock = [] {
    ++g_yields;
    YieldModelLock();
  };
  ModelLock& lock = ModelLock::Instance();
  // Only the teacher's server lets other threads into its model.
  SetTeamMode(1);
  lock.CreateOwned();

  std::atomic<bool> entered{false};
  std::atomic<int> idlePointsAtEntry{0};
  std::thread worker([&] {
    CNetFuncSync sync;
    // The GUI thread waits inside the idle point that let this thread in.
    idlePointsAtEntry = g_yields.load();
    entered = true;
  });
  // Until the worker waits, idle points have nobody to let in.
  for (int i = 0; i < 100000 && lock.Waiting() == 0; ++i) plat::Sleep(1);
  ASSERT_EQ(lock.Waiting(), 1u);
  const int before = g_yields.load();
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
  // The first idle point after the worker queued let it in; the GUI thread
  // took the lock back only after it.
  EXPECT_EQ(idlePointsAtEntry.load() - before, 1);
  EXPECT_TRUE(lock.HeldByCaller());
  worker.join();
  lock.ReleaseOwned();
  SetTeamMode(0);
  window.Destroy();
}

// Nothing runs a timer here, so the loop sleeps between events; a thread
// that queues for the model while it sleeps wakes it, and the idle turn
// that follows lets the thread in, well before anything else would wake
// the loop.
TEST_F(MainTickTest, AThreadThatQueuesForTheModelWakesTheSleepingLoop) {
  PreFilterApp app;
  ModelLock& lock = ModelLock::Instance();
  SetTeamMode(1);
  lock.CreateOwned();
  ConnectModelLockToLoop();

  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  std::atomic<bool> entered{false};
  std::thread worker([&] {
    // Long enough for the loop to have gone to sleep.
    plat::Sleep(300);
    CNetFuncSync sync;
    entered = sync.Open();
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  limit.start(20000);
  loop.exec();
  const bool beforeTheLimit = limit.isActive();
  // Without the wake the thread still waits: idle turns of its own let it in.
  for (int i = 0; i < 10000 && !entered; ++i) {
    wl::RunIdleTurn();
    plat::Sleep(1);
  }
  worker.join();
  EXPECT_TRUE(entered.load());
  EXPECT_TRUE(beforeTheLimit) << "the waiting thread got in only when the limit's timer woke the loop";
  EXPECT_TRUE(lock.HeldByCaller());

  ModelLock::Instance().SetWaitNotice(nullptr);
  SetModelLockYield(nullptr, nullptr);
  lock.ReleaseOwned();
  SetTeamMode(0);
}

}  // namespace
