/*
 * Exercises byte-range locks between separate opens of one scratch file, first inside a single
 * process and then against a child process. The fixture supplies a fresh 4096-byte file and two
 * descriptors; locks held through one are probed through the other, or by a child that opens the
 * file itself. Results are read from the return value and errno, where EAGAIN means a conflict and
 * EINVAL a range that cannot be locked at all.
 */
#include "platform/byte_lock.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

using namespace plat_test;
using plat::ByteRangeLock;
using plat::LockKind;

namespace {

class ByteRangeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(file_) << std::string(4096, 'x');
    // Two separate opens are needed, not a dup: a lock belongs to the open it was taken through,
    // so a duplicate would share it and never conflict.
    fd1_ = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
    fd2_ = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd1_, 0);
    ASSERT_GE(fd2_, 0);
  }
  void TearDown() override {
    if (fd1_ >= 0) ::close(fd1_);
    if (fd2_ >= 0) ::close(fd2_);
  }
  // Runs this binary again in its range-try mode and returns the exit code, kChildAcquired or
  // kChildBusy. A lock the child gets ends with the child, so a granted probe leaves nothing
  // behind.
  int ChildTry(uint64_t offset, uint64_t length, LockKind kind) {
    return RunChild({"range-try", file_.string(), std::to_string(offset), std::to_string(length),
                     kind == LockKind::Shared ? "s" : "x"});
  }

  ScratchFolder dir_;
  std::filesystem::path file_ = dir_ / "Station.db";
  int fd1_ = -1, fd2_ = -1;
};

}  // namespace

TEST_F(ByteRangeLockTest, TwoOpensInOneProcessConflict) {
  ASSERT_TRUE(ByteRangeLock::TryLock(fd1_, 100, 10, LockKind::Exclusive));
  struct Case {
    uint64_t offset, length;
    LockKind kind;
    bool granted;
  } cases[] = {
      {100, 10, LockKind::Exclusive, false},
      {105, 1, LockKind::Shared, false},     // inside
      {90, 11, LockKind::Shared, false},     // overlaps the first byte
      {109, 100, LockKind::Exclusive, false},  // overlaps the last byte
      {90, 10, LockKind::Exclusive, true},   // ends just before
      {110, 5, LockKind::Exclusive, true},   // starts just after
  };
  for (const Case& c : cases) {
    // Cleared so that an EAGAIN left by an earlier case cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(ByteRangeLock::TryLock(fd2_, c.offset, c.length, c.kind), c.granted) << c.offset << "+" << c.length;
    if (c.granted) {
      EXPECT_TRUE(ByteRangeLock::Unlock(fd2_, c.offset, c.length));
    } else {
      EXPECT_EQ(errno, EAGAIN);
    }
  }
  ASSERT_TRUE(ByteRangeLock::Unlock(fd1_, 100, 10));
  EXPECT_TRUE(ByteRangeLock::TryLock(fd2_, 100, 10, LockKind::Exclusive));

  // Readers share; a writer waits for both of them.
  ASSERT_TRUE(ByteRangeLock::Unlock(fd2_, 100, 10));
  ASSERT_TRUE(ByteRangeLock::TryLock(fd1_, 0, 8, LockKind::Shared));
  ASSERT_TRUE(ByteRangeLock::TryLock(fd2_, 0, 8, LockKind::Shared));
  int fd3 = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_FALSE(ByteRangeLock::TryLock(fd3, 4, 1, LockKind::Exclusive));
  // Closing an open ends its locks.
  ::close(fd1_);
  // Reset to -1 so TearDown does not close a descriptor number that is already closed.
  fd1_ = -1;
  // The shared lock of fd2_ still covers byte 4, so one reader leaving is not enough.
  EXPECT_FALSE(ByteRangeLock::TryLock(fd3, 4, 1, LockKind::Exclusive));
  ::close(fd2_);
  fd2_ = -1;
  EXPECT_TRUE(ByteRangeLock::TryLock(fd3, 4, 1, LockKind::Exclusive));
  ::close(fd3);
}

TEST_F(ByteRangeLockTest, LocksConflictAcrossProcesses) {
  ASSERT_TRUE(ByteRangeLock::Lock(fd1_, 100, 10, LockKind::Exclusive));
  EXPECT_EQ(ChildTry(105, 1, LockKind::Shared), kChildBusy);
  EXPECT_EQ(ChildTry(0, 100, LockKind::Exclusive), kChildAcquired);
  ASSERT_TRUE(ByteRangeLock::Lock(fd1_, 100, 10, LockKind::Shared));  // converts the lock
  EXPECT_EQ(ChildTry(100, 10, LockKind::Shared), kChildAcquired);
  EXPECT_EQ(ChildTry(100, 10, LockKind::Exclusive), kChildBusy);
  ASSERT_TRUE(ByteRangeLock::Unlock(fd1_, 100, 10));
  EXPECT_EQ(ChildTry(100, 10, LockKind::Exclusive), kChildAcquired);
}

TEST_F(ByteRangeLockTest, EmptyAndOverflowingRangesAreRejected) {
  struct Case {
    uint64_t offset, length;
  } cases[] = {{0, 0}, {1ull << 63, 1}, {INT64_MAX, 1}, {1, UINT64_MAX}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(ByteRangeLock::TryLock(fd1_, c.offset, c.length, LockKind::Exclusive));
    EXPECT_EQ(errno, EINVAL);
  }
  // Nothing was locked by them: the whole file is free for the other open.
  EXPECT_TRUE(ByteRangeLock::TryLock(fd2_, 0, INT64_MAX, LockKind::Exclusive));
}
