#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "Se/SeGlobal.h"
#include "Simulate/ModelState.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TQueueQuery.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "testsupport/support.h"

using testsupport::TempFolder;

namespace {

// What the callbacks saw, in order; each test's fixture starts it empty.
std::vector<TQueueValue> g_runs;
// What a callback does besides recording its run (per value).
std::function<void(TQueueValue)> g_action;

void Record(TQueueValue value) {
  g_runs.push_back(value);
  if (g_action) g_action(value);
}
void Other(TQueueValue value) { g_runs.push_back(value + 1000); }

class TaskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_action = nullptr;
    SetExchangeMode(Exchange::Local);
    At(0);
  }
  void TearDown() override {
    g_action = nullptr;
    SetExchangeMode(Exchange::Field);
  }
  // The model's second and the game clock both at `second`.
  void At(int32_t second) {
    SimSecond() = second;
    state_.Clock().Set(second, 0);
  }
  void RenewAt(int32_t second) {
    At(second);
    q.Renew();
  }

  ModelState state_;
  TQueueQuery& q = TQueueQuery::Instance();
};

TEST_F(TaskQueueTest, ADueTaskIsRescheduledKeepingItsPhase) {
  struct Case {
    int32_t now;
    int32_t nextDue;
  } cases[] = {{100, 130}, {165, 190}, {250, 280}, {129, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    g_runs.clear();
    At(70);
    const int32_t id = q.Add(30, Record, 7, -1);
    ASSERT_NE(id, 0);
    RenewAt(c.now);
    EXPECT_EQ(g_runs, std::vector<TQueueValue>{7});  // once, however many periods were missed
    ASSERT_NE(q.Find(id), nullptr);
    EXPECT_EQ(q.Find(id)->due, c.nextDue);
    EXPECT_EQ(q.Find(id)->runsLeft, -1);
    q.Remove(id);
  }
}

TEST_F(TaskQueueTest, OrderRunsAndReplacement) {
  At(10);
  const int32_t first = q.Add(5, Record, 1, 1);
  const int32_t second = q.Add(5, Record, 2, 1);
  const int32_t earlier = q.Add(3, Record, 3, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  // Ascending due time; the later registration first among equal ones.
  ASSERT_EQ(q.Tasks().size(), 3u);
  EXPECT_EQ(q.Tasks()[0].id, earlier);
  EXPECT_EQ(q.Tasks()[1].id, second);
  EXPECT_EQ(q.Tasks()[2].id, first);
  RenewAt(15);
  EXPECT_EQ(g_runs, (std::vector<TQueueValue>{3, 2, 1}));
  EXPECT_TRUE(q.Tasks().empty());

  // The same callback and value again: one task, with the second
  // identifier and due time.
  At(20);
  const int32_t a = q.Add(50, Record, 9, -1);
  At(30);
  const int32_t b = q.Add(10, Record, 9, -1);
  q.Add(10, Other, 9, -1);  // another callback is another task
  EXPECT_EQ(q.Find(a), nullptr);
  ASSERT_NE(q.Find(b), nullptr);
  EXPECT_EQ(q.Find(b)->due, 40);
  EXPECT_EQ(q.FindByCallback(Record, 9), q.Find(b));
  EXPECT_EQ(q.Tasks().size(), 2u);
}

TEST_F(TaskQueueTest, AOneShotTaskRunsOnceAtTheFirstRenewDueAndIsGone) {
  At(1000);
  const int32_t id = q.Add(1, Record, 4, 1);
  RenewAt(1000);
  EXPECT_TRUE(g_runs.empty());
  RenewAt(1003);
  EXPECT_EQ(g_runs, std::vector<TQueueValue>{4});
  EXPECT_EQ(q.Find(id), nullptr);
  RenewAt(1004);
  EXPECT_EQ(g_runs.size(), 1u);

  // An endless task keeps running.
  const int32_t endless = q.Add(1, Record, 5, -1);
  for (int32_t s = 1005; s < 1015; ++s) RenewAt(s);
  EXPECT_EQ(g_runs.size(), 11u);
  ASSERT_NE(q.Find(endless), nullptr);
  EXPECT_EQ(q.Find(endless)->runsLeft, -1);
}

TEST_F(TaskQueueTest, BadRegistrationsAndPeriodsAreRefused) {
  TempFolder errors("vel-taskqueue");
  SetErrorFolder(errors.path().string());
  EXPECT_EQ(q.Add(1, nullptr, 1, 1), 0);
  EXPECT_EQ(q.Add(0, Record, 1, 1), 0);
  EXPECT_EQ(q.Add(-5, Record, 1, 1), 0);
  EXPECT_TRUE(q.Tasks().empty());

  const int32_t id = q.Add(10, Record, 1, -1);
  for (const int32_t period : {0, -1}) {
    EXPECT_FALSE(q.SetPeriod(*q.Find(id), period));
    EXPECT_EQ(q.Find(id)->period, 10);
    EXPECT_EQ(q.Find(id)->due, 10);
  }
  EXPECT_NE(errors.Read("serious.err").find("период 0 отклонен"), std::string::npos);
  // Removing or finding what is not there does nothing.
  q.Remove(12345);
  EXPECT_EQ(q.Find(12345), nullptr);
  EXPECT_EQ(q.Find(0), nullptr);
  EXPECT_EQ(q.Tasks().size(), 1u);
  SetErrorFolder("");
}

TEST_F(TaskQueueTest, CallbacksThatAddRemoveOrReregisterDuringAPass) {
  At(0);
  const int32_t self = q.Add(5, Record, 1, -1);
  const int32_t victim = q.Add(5, Other, 2, 1);
  const int32_t later = q.Add(5, Record, 3, 1);
  // Run order at 5: later (3), victim (2), self (1). The first removes
  // `self`, which therefore does not run; it also adds a task that is not
  // found before the pass ends.
  int32_t added = 0;
  g_action = [&](TQueueValue v) {
    if (v != 3) return;
    q.Remove(self);
    added = q.Add(2, Record, 8, 1);
    EXPECT_EQ(q.Find(added), nullptr);
    EXPECT_EQ(q.PendingCount(), 1u);
  };
  RenewAt(5);
  EXPECT_EQ(g_runs, (std::vector<TQueueValue>{3, 1002}));
  EXPECT_EQ(q.Find(self), nullptr);
  EXPECT_EQ(q.Find(victim), nullptr);
  EXPECT_EQ(q.Find(later), nullptr);
  ASSERT_NE(q.Find(added), nullptr);
  EXPECT_EQ(q.PendingCount(), 0u);

  // A callback that registers its own pair again replaces its task when the
  // pass ends, although the old one has runs left.
  g_runs.clear();
  const int32_t own = q.Add(1, Record, 20, -1);
  int32_t again = 0;
  g_action = [&](TQueueValue v) {
    if (v == 20) again = q.Add(40, Record, 20, -1);
  };
  RenewAt(7);
  EXPECT_EQ(q.Find(own), nullptr);
  ASSERT_NE(q.Find(again), nullptr);
  EXPECT_EQ(q.Find(again)->due, 47);
}

TEST_F(TaskQueueTest, ACallbackThatSetsItsOwnPeriodIsDueAfterTheNewPeriod) {
  const int32_t id = q.Add(10, Record, 1, -1);
  g_action = [&](TQueueValue) { q.SetPeriod(*q.Find(id), 900); };
  RenewAt(10);
  ASSERT_NE(q.Find(id), nullptr);
  EXPECT_EQ(q.Find(id)->due, 910);
  EXPECT_EQ(q.Find(id)->period, 900);
}

// A first task moved later outside a pass does not hide the task due behind
// it.
TEST_F(TaskQueueTest, ATaskMovedLaterDoesNotHideTheNextOne) {
  const int32_t first = q.Add(10, Record, 1, -1);
  q.Add(20, Record, 2, 1);
  ASSERT_EQ(q.Tasks().front().id, first);
  At(5);
  ASSERT_TRUE(q.SetPeriod(*q.Find(first), 100));  // now due at 105
  RenewAt(20);
  EXPECT_EQ(g_runs, std::vector<TQueueValue>{2});
  EXPECT_EQ(q.Tasks().front().id, first);
}

TEST_F(TaskQueueTest, AThrowingCallbackLeavesTheQueueWhole) {
  const int32_t thrower = q.Add(5, Record, 1, -1);
  const int32_t other = q.Add(8, Record, 2, 1);
  int32_t added = 0;
  g_action = [&](TQueueValue v) {
    if (v != 1) return;
    added = q.Add(1, Record, 3, 1);
    q.Remove(other);
    throw std::runtime_error("callback failed");
  };
  EXPECT_THROW(RenewAt(5), std::runtime_error);
  EXPECT_FALSE(q.Running());
  EXPECT_EQ(q.PendingCount(), 0u);
  EXPECT_EQ(q.Find(other), nullptr);  // marked exhausted, dropped
  ASSERT_NE(q.Find(added), nullptr);
  ASSERT_NE(q.Find(thrower), nullptr);
  // Sorted again; the thrower kept its due time 5 (it got no next one), so
  // it runs again before the added task.
  EXPECT_TRUE(std::is_sorted(q.Tasks().begin(), q.Tasks().end(), [](const QueueTask& a, const QueueTask& b) {
    return a.due != b.due ? a.due < b.due : a.id > b.id;
  }));
  g_action = nullptr;
  RenewAt(6);
  EXPECT_EQ(g_runs, (std::vector<TQueueValue>{1, 1, 3}));
}

// LogLate's callback: asks for its own lateness.
void CheckLate(TQueueValue) { TQueueQuery::Instance().LogLate(CheckLate, 0); }

TEST_F(TaskQueueTest, LogLateWritesOnlyBeyondThirtySeconds) {
  TempFolder errors("vel-taskqueue");
  SetErrorFolder(errors.path().string());
  for (const int32_t now : {500, 515, 530, 531}) {
    SCOPED_TRACE(now);
    At(450);
    q.Add(50, CheckLate, 0, 1);
    RenewAt(now);
    EXPECT_EQ(q.FindByCallback(CheckLate, 0), nullptr);
    const bool written = errors.Read("serious.err").find("Расхождение текущего времени=") != std::string::npos;
    EXPECT_EQ(written, now == 531);
  }
  // Game seconds are shown as the game's wall-clock time.
  EXPECT_NE(errors.Read("serious.err").find("=00:08:51 01.01.1970 и времени выполнения задания=00:08:20 01.01.1970"),
            std::string::npos);
  SetErrorFolder("");
}

TEST_F(TaskQueueTest, TheValueKeepsAFullPointer) {
  static int object = 0;
  const TQueueValue wide = reinterpret_cast<TQueueValue>(&object);
  q.Add(1, Record, wide, 1);
  RenewAt(1);
  EXPECT_EQ(g_runs, std::vector<TQueueValue>{wide});
}

TEST_F(TaskQueueTest, EachGameHasItsOwnQueue) {
  const int32_t id = q.Add(5, Record, 1, -1);
  {
    ModelState other;
    EXPECT_TRUE(TQueueQuery::Instance().Tasks().empty());
    EXPECT_EQ(TQueueQuery::Instance().Find(id), nullptr);
  }
  EXPECT_NE(TQueueQuery::Instance().Find(id), nullptr);
}

TEST_F(TaskQueueTest, RenewOncePerSecondRunsOneSecondOnce) {
  q.Add(1, Record, 1, -1);
  At(1);
  q.RenewOncePerSecond();
  // A task due again at once (its due time set back) is not run twice in
  // the same second.
  q.Find(1)->due = 1;
  q.RenewOncePerSecond();
  EXPECT_EQ(g_runs.size(), 1u);
  At(2);
  q.RenewOncePerSecond();
  EXPECT_EQ(g_runs.size(), 2u);
}

}  // namespace
