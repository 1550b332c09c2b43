#include "platform/named_mutex.h"

#include "platform/process.h"
#include "platform/sync.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <vector>
#include <thread>

using namespace plat_test;

namespace {

// A name no other test run (ctest -j) uses at the same time.
std::string UniqueName(const char* what) {
  return std::string("plat-test-") + what + "-" + std::to_string(plat::ProcessId()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace

TEST(NamedMutex, SecondClaimInTheSameProcessFails) {
  ScratchFolder dir;
  const auto file = dir / "Polygon.dat";
  plat::NamedMutex first = plat::NamedMutex::ForPath(file);
  ASSERT_TRUE(first.TryLock());
  EXPECT_FALSE(first.TryLock()) << "not re-entrant, even through the same object";
  EXPECT_FALSE(first.Lock(0));

  // Other spellings of the same path name the same mutex.
  const std::string windowsForm = (dir.path() / "sub" / ".." / "Polygon.dat").string();
  std::string backslashed = windowsForm;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  for (const std::string& spelling : {windowsForm, backslashed}) {
    plat::NamedMutex other = plat::NamedMutex::ForPath(spelling);
    EXPECT_EQ(other.LockFile(), first.LockFile()) << spelling;
    EXPECT_FALSE(other.TryLock()) << spelling;
  }
  EXPECT_NE(plat::NamedMutex::ForPath(dir / "polygon.dat").LockFile(), first.LockFile());

  // Another thread is refused as well, then gets it once it is released.
  bool fromThread = true;
  std::thread([&] { fromThread = plat::NamedMutex::ForPath(file).TryLock(); }).join();
  EXPECT_FALSE(fromThread);

  first.Unlock();
  plat::NamedMutex second = plat::NamedMutex::ForPath(file);
  EXPECT_TRUE(second.TryLock());
  plat::NamedMutex moved = std::move(second);
  EXPECT_TRUE(moved.IsHeld());
  EXPECT_FALSE(second.IsHeld());
  EXPECT_FALSE(plat::NamedMutex::ForPath(file).TryLock());
}

TEST(NamedMutex, LockFileIsPrivateAndNotASymlinkTarget) {
  plat::NamedMutex m = plat::NamedMutex::ForName(UniqueName("mode"));
  ASSERT_TRUE(m.TryLock());
  struct stat st {};
  ASSERT_EQ(::lstat(m.LockFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  m.Unlock();

  // A symbolic link planted in place of a lock file is not followed.
  ScratchFolder dir;
  plat::NamedMutex planted = plat::NamedMutex::ForName(UniqueName("planted"));
  std::filesystem::remove(planted.LockFile());
  std::filesystem::create_symlink(dir / "target", planted.LockFile());
  EXPECT_THROW(planted.TryLock(), std::system_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));
  std::filesystem::remove(planted.LockFile());
}

TEST(NamedMutex, HeldByThisProcessIsRefusedToAnother) {
  const std::string name = UniqueName("parent");
  plat::NamedMutex m = plat::NamedMutex::ForName(name);
  ASSERT_TRUE(m.TryLock());
  EXPECT_EQ(RunChild({"mutex-try", name}), kChildBusy);
  m.Unlock();
  EXPECT_EQ(RunChild({"mutex-try", name}), kChildAcquired);
}

TEST(NamedMutex, HeldByAnotherProcessIsFreeWhenItDies) {
  ScratchFolder dir;
  const std::string name = UniqueName("child");
  const auto ready = dir / "ready";
  // Killed and collected by its destructor should the test stop early.
  plat::CapturedProcess child;
  ASSERT_TRUE(child.Start(ChildArgv({"mutex-hold", name, ready.string()}))) << child.StartError();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < giveUp) plat::Sleep(5);
  ASSERT_TRUE(std::filesystem::exists(ready)) << "the child did not take the mutex";

  plat::NamedMutex m = plat::NamedMutex::ForName(name);
  EXPECT_FALSE(m.TryLock());
  EXPECT_FALSE(m.Lock(20));

  // The child ends without releasing anything; a waiting Lock gets the mutex.
  bool waited = false;
  std::thread waiter([&] { waited = m.Lock(plat::kInfinite); });
  child.Signal(SIGKILL);
  plat::ProcessEnd end = child.Finish().end;
  waiter.join();
  EXPECT_EQ(end.exitCode, 128 + SIGKILL);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(m.IsHeld());
}

TEST(NamedMutex, ReleasedLockFilesAreRemoved) {
  // Every record-store folder has a mutex of its own; released ones must not
  // pile up as files in the shared lock folder.
  ScratchFolder dir;
  std::vector<plat::NamedMutex> held;
  std::vector<std::filesystem::path> released;
  for (int i = 0; i < 10000; ++i) {
    plat::NamedMutex m = plat::NamedMutex::ForPath(dir / ("store" + std::to_string(i)));
    ASSERT_TRUE(m.TryLock()) << i;
    if (i % 1000 == 0) {
      held.push_back(std::move(m));
    } else {
      m.Unlock();
      released.push_back(m.LockFile());
    }
  }
  for (const auto& file : released) ASSERT_FALSE(std::filesystem::exists(file)) << file;
  for (const auto& m : held) EXPECT_TRUE(std::filesystem::exists(m.LockFile())) << m.LockFile();
  // A released name can be claimed again.
  plat::NamedMutex again = plat::NamedMutex::ForPath(dir / "store1");
  EXPECT_TRUE(again.TryLock());
}

TEST(NamedMutex, ProcessesThatClaimWhileAnotherReleasesNeverBothHold) {
  // Three processes claim and release one name 1000 times each. A release
  // removes the file, so a claim that opened it just before may lock a file
  // that no longer has the name while a third process creates and locks a
  // new one; the claim must notice and not count as held.
  const std::string name = UniqueName("race");
  struct Shared {
    std::atomic<int> holders;
    std::atomic<int> overlaps;
  };
  void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* shared = new (mem) Shared{};
  constexpr int kRounds = 1000;
  std::vector<pid_t> children;
  for (int c = 0; c < 3; ++c) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      plat::NamedMutex m = plat::NamedMutex::ForName(name);
      for (int round = 0; round < kRounds && code == 0; ++round) {
        while (!m.TryLock()) {
          if (std::chrono::steady_clock::now() > giveUp) {
            code = 3;
            break;
          }
          std::this_thread::yield();
        }
        if (code) break;
        if (shared->holders.fetch_add(1) != 0) shared->overlaps.fetch_add(1);
        for (int spin = 0; spin < 50; ++spin) std::this_thread::yield();
        shared->holders.fetch_sub(1);
        m.Unlock();
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a claimer gave up after 30 s without the mutex (status " << status << ")";
  }
  EXPECT_EQ(shared->overlaps.load(), 0) << "two processes held the mutex at once";
  EXPECT_FALSE(std::filesystem::exists(plat::NamedMutex::ForName(name).LockFile()));
  ::munmap(mem, sizeof(Shared));
}
