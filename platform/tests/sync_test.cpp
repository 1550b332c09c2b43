/*
 * Checks the waiting and locking classes from one thread and across several. A wait of 0 only
 * polls the state, a small limit shows that a wait gives up, and kInfinite is used where a signal
 * is certain to come. Results written by other threads are read after a join or through atomics.
 */
#include "platform/sync.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

using plat::Event;
using plat::WaitResult;

TEST(Event, ManualResetStaysSignalledUntilReset) {
  Event e(/*manualReset=*/true);
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
  EXPECT_EQ(e.Wait(20), WaitResult::Timeout);
  e.Set();
  EXPECT_EQ(e.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(e.Wait(plat::kInfinite), WaitResult::Signalled);
  e.Reset();
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);

  // One Set releases every waiter.
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (e.Wait() == WaitResult::Signalled) ++released;
    });
  // There is no need to let the threads block first: the event stays set, so a late one passes as
  // well.
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released, 3);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Event e(/*manualReset=*/false, /*initiallySet=*/true);
  EXPECT_EQ(e.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
  e.Set();
  e.Set();  // not counted: still one release
  EXPECT_EQ(e.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(e.Wait(10), WaitResult::Timeout);

  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      if (e.Wait() == WaitResult::Signalled) ++released;
    });
  e.Set();
  while (released < 1) plat::Sleep(1);
  // Gives a second waiter time to get through wrongly before the count is checked.
  plat::Sleep(50);
  EXPECT_EQ(released, 1) << "an auto-reset event released two waiters for one Set";
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
}

TEST(Semaphore, CountsUpToItsMaximum) {
  plat::Semaphore s(2, 3);
  EXPECT_EQ(s.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(s.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(s.Wait(10), WaitResult::Timeout);
  // The count is 0 here, so releasing 3 just reaches the maximum. The refused release after it
  // adds nothing: three waits succeed and the fourth times out.
  EXPECT_TRUE(s.Release(3));
  EXPECT_FALSE(s.Release(1)) << "past the maximum";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(s.Wait(0), WaitResult::Timeout);
  std::thread later([&] { s.Release(); });
  EXPECT_EQ(s.Wait(plat::kInfinite), WaitResult::Signalled);
  later.join();
}

TEST(CriticalSection, IsReentrantForItsOwnerOnly) {
  plat::CriticalSection cs;
  // Needs a thread of its own, because the owner's TryEnter succeeds. It leaves again at once, or
  // the lock would stay with a finished thread.
  auto otherThreadEnters = [&] {
    bool entered = false;
    std::thread([&] {
      entered = cs.TryEnter();
      if (entered) cs.Leave();
    }).join();
    return entered;
  };
  {
    plat::CsGuard outer(cs);
    plat::CsGuard inner(cs);
    // This is the owner's third entry; each one needs its own Leave before another thread can
    // enter.
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    EXPECT_FALSE(otherThreadEnters());
  }
  EXPECT_TRUE(otherThreadEnters());
}

TEST(Thread, RunsUnderItsNameAndJoinsWithinABound) {
  Event go(true);
  std::string nameSeen;
  uint32_t idSeen = 0;
  // 1251 text: converted to UTF-8 and cut to 15 bytes without splitting a letter.
  plat::Thread t("Канал связи 1", [&] {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    nameSeen = buf;
    idSeen = plat::CurrentThreadId();
    go.Wait();
  });
  EXPECT_NE(t.Id(), 0u);
  EXPECT_NE(t.Id(), plat::CurrentThreadId());
  // The thread still waits for go, so the bounded join gives up and leaves it joinable for a later
  // one.
  EXPECT_FALSE(t.Join(20));
  EXPECT_TRUE(t.Joinable());
  go.Set();
  EXPECT_TRUE(t.Join(plat::kInfinite));
  EXPECT_FALSE(t.Joinable());
  // Five letters, a blank and two letters take 10 + 1 + 4 = 15 bytes; the next letter would need
  // two more.
  EXPECT_EQ(nameSeen, reinterpret_cast<const char*>(u8"Канал св"));
  EXPECT_EQ(idSeen, t.Id());

  plat::Thread plain("ascii-name-longer-than-15", [&] {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    nameSeen = buf;
  });
  EXPECT_TRUE(plain.Join());
  EXPECT_EQ(nameSeen, "ascii-name-long");
}
