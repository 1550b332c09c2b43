#include "Simulate/ModelLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Net/TeamFeature.h"
#include "platform/sync.h"

namespace {

// Waits (without a time limit that a test would assert on) until `n`
// threads queue for the lock.
void WaitForWaiters(ModelLock& lock, uint32_t n) {
  for (int i = 0; i < 100000 && lock.Waiting() < n; ++i) plat::Sleep(1);
  ASSERT_EQ(lock.Waiting(), n);
}

TEST(ModelLockTest, YieldLetsEveryWaitingThreadInInTurn) {
  ModelLock lock;
  lock.CreateOwned();
  std::mutex orderLock;
  std::vector<int> order;
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&, i] {
      lock.Enter();
      EXPECT_TRUE(lock.HeldByCaller());
      {
        std::lock_guard<std::mutex> g(orderLock);
        order.push_back(i);
      }
      lock.Leave();
    });
    WaitForWaiters(lock, static_cast<uint32_t>(i + 1));  // queue them in a known order
  }
  EXPECT_TRUE(order.empty());  // the owner holds the lock: nobody got in
  lock.Yield();
  // One idle point was enough for all of them, first come first served, and
  // the owner holds the lock again.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(lock.HeldByCaller());
  EXPECT_EQ(lock.HandOvers(), 3u);
  for (auto& w : workers) w.join();
  lock.ReleaseOwned();
}

TEST(ModelLockTest, WithoutWaitersTheYieldKeepsTheLock) {
  ModelLock lock;
  lock.CreateOwned();
  lock.Yield();
  EXPECT_TRUE(lock.HeldByCaller());
  EXPECT_EQ(lock.HandOvers(), 0u);
  lock.ReleaseOwned();
  EXPECT_FALSE(lock.HeldByCaller());
  EXPECT_FALSE(lock.Active());
}

TEST(ModelLockTest, YieldOffTheOwnerThreadDoesNothing) {
  ModelLock lock;
  lock.CreateOwned();
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    lock.Enter();
    entered = true;
    lock.Leave();
  });
  WaitForWaiters(lock, 1);
  std::thread([&] { lock.Yield(); }).join();
  EXPECT_FALSE(entered.load());
  EXPECT_EQ(lock.Waiting(), 1u);
  lock.Yield();
  waiter.join();
  EXPECT_TRUE(entered.load());
  lock.ReleaseOwned();
}

TEST(ModelLockTest, ReentryKeepsTheLockUntilTheLastLeave) {
  ModelLock lock;
  std::atomic<bool> other{false};
  lock.Enter();
  lock.Enter();
  lock.Leave();
  std::thread t([&] {
    lock.Enter();
    other = true;
    lock.Leave();
  });
  WaitForWaiters(lock, 1);
  EXPECT_FALSE(other.load());
  lock.Leave();
  t.join();
  EXPECT_TRUE(other.load());
}

// The shut-down closes the model: threads waiting for it when the owner
// releases it, and those that come afterwards, are refused without the lock
// (they would work on a model that goes away); the owner's own entries still
// pass. A new start opens it again, and the tickets the refused threads took
// do not hold the next ones back.
TEST(ModelLockTest, TheShutDownRefusesTheWaitingAndLaterThreadsUntilTheNextStart) {
  ModelLock lock;
  lock.CreateOwned();
  std::atomic<int> refused{0}, entered{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      if (lock.Enter()) {
        ++entered;
        lock.Leave();
      } else {
        EXPECT_FALSE(lock.HeldByCaller());
        ++refused;
      }
    });
    WaitForWaiters(lock, static_cast<uint32_t>(i + 1));
  }
  lock.ReleaseOwned();
  for (auto& w : waiters) w.join();
  EXPECT_EQ(refused.load(), 2);
  EXPECT_EQ(entered.load(), 0);
  EXPECT_TRUE(lock.Closed());
  std::thread([&] { EXPECT_FALSE(lock.Enter()); }).join();
  EXPECT_EQ(lock.Waiting(), 0u);

  lock.CreateOwned();
  EXPECT_FALSE(lock.Closed());
  std::thread later([&] {
    if (lock.Enter()) {
      ++entered;
      lock.Leave();
    }
  });
  WaitForWaiters(lock, 1);
  SetTeamMode(1);
  lock.Yield();
  later.join();
  EXPECT_EQ(entered.load(), 1);
  SetTeamMode(0);
  lock.ReleaseOwned();
}

// The shut-down's close while the owner still holds the model: a thread
// waiting to enter and a later one are refused at once (the owner may be
// joining them), the owner's own entries pass, and the release that follows
// leaves it closed. Another thread cannot close it.
TEST(ModelLockTest, TheCloseRefusesOtherThreadsWhileTheOwnerStillHoldsTheModel) {
  ModelLock lock;
  lock.CreateOwned();
  std::thread([&] { lock.Close(); }).join();
  EXPECT_FALSE(lock.Closed());
  std::atomic<bool> entered{true};
  std::thread waiting([&] { entered = lock.Enter(); });
  WaitForWaiters(lock, 1);
  lock.Close();
  waiting.join();
  EXPECT_FALSE(entered.load());
  EXPECT_TRUE(lock.HeldByCaller());
  ASSERT_TRUE(lock.Enter());
  lock.Leave();
  EXPECT_TRUE(lock.HeldByCaller());
  std::thread([&] { EXPECT_FALSE(lock.Enter()); }).join();
  EXPECT_EQ(lock.Waiting(), 0u);
  lock.ReleaseOwned();
  EXPECT_FALSE(lock.HeldByCaller());
  EXPECT_TRUE(lock.Closed());
}

// A remote call's entry after the close: not open, nothing held.
TEST(CNetFuncSyncTest, AfterTheShutDownAnotherThreadsEntryIsNotOpen) {
  ModelLock& lock = ModelLock::Instance();
  lock.CreateOwned();
  {
    CNetFuncSync onOwner;
    EXPECT_TRUE(onOwner.Open());
  }
  std::atomic<bool> open{true};
  std::thread waiting([&] {
    CNetFuncSync sync;
    open = sync.Open();
    EXPECT_FALSE(ModelLock::Instance().HeldByCaller());
  });
  WaitForWaiters(lock, 1);
  lock.ReleaseOwned();
  waiting.join();
  EXPECT_FALSE(open.load());
}

TEST(CNetFuncSyncTest, OwnerThreadPassesAndOtherThreadsWaitForTheIdlePoint) {
  ModelLock& lock = ModelLock::Instance();
  SetTeamMode(1);  // the teacher's server, the only mode that yields
  lock.CreateOwned();
  {
    CNetFuncSync onOwner;  // must not block or add a level for the owner
    EXPECT_TRUE(lock.HeldByCaller());
  }
  std::atomic<bool> ran{false};
  std::thread worker([&] {
    CNetFuncSync sync;
    EXPECT_TRUE(ModelLock::Instance().HeldByCaller());
    {
      CNetFuncSync nested;  // a procedure calling another
    }
    EXPECT_TRUE(ModelLock::Instance().HeldByCaller());
    ran = true;
  });
  WaitForWaiters(lock, 1);
  EXPECT_FALSE(ran.load());
  YieldModelLock();
  EXPECT_TRUE(ran.load());
  worker.join();
  lock.ReleaseOwned();
  // The model is no longer active: idle points do nothing, and another
  // thread is refused at once instead of waiting.
  YieldModelLock();
  std::thread([] { EXPECT_FALSE(CNetFuncSync().Open()); }).join();
  SetTeamMode(0);
}

// Outside the teacher's server the GUI thread keeps the model for the whole
// run: idle points let no waiting thread in, until the mode becomes 1.
TEST(CNetFuncSyncTest, OnlyTheTeachersServerYieldsAtIdlePoints) {
  ModelLock& lock = ModelLock::Instance();
  lock.CreateOwned();
  std::atomic<bool> ran{false};
  std::thread worker([&] {
    CNetFuncSync sync;
    ran = true;
  });
  WaitForWaiters(lock, 1);
  for (int mode : {0, 2, 3, 4}) {
    SetTeamMode(mode);
    YieldModelLock();
    EXPECT_FALSE(ran.load()) << mode;
    EXPECT_TRUE(lock.HeldByCaller());
  }
  SetTeamMode(1);
  YieldModelLock();
  worker.join();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(lock.HeldByCaller());
  SetTeamMode(0);
  lock.ReleaseOwned();
}

// A stand-alone workstation that opened its model to the tools of its
// machine lets their calls in at its idle points, as the teacher's server.
TEST(CNetFuncSyncTest, AWorkstationServingLocalToolsYieldsAtIdlePoints) {
  ModelLock& lock = ModelLock::Instance();
  lock.CreateOwned();
  SetTeamMode(0);
  std::atomic<bool> ran{false};
  std::thread worker([&] {
    CNetFuncSync sync;
    ran = true;
  });
  WaitForWaiters(lock, 1);
  YieldModelLock();
  EXPECT_FALSE(ran.load());
  lock.SetServesLocalTools(true);
  YieldModelLock();
  worker.join();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(lock.HeldByCaller());
  lock.SetServesLocalTools(false);
  lock.ReleaseOwned();
}

}  // namespace
