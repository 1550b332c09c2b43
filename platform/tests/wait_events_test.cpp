/*
 * Checks that WaitForEvents returns the position of the lowest signalled event, with a socket
 * taking part at a position the caller chooses.
 */
#include "platform/wait_events.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(WaitableEvent, StaysSignalledUntilResetAndTheLowestPositionAnswers) {
  plat::ManualEvent a, b, c;
  ASSERT_TRUE(a.Valid() && b.Valid() && c.Valid());
  plat::ManualEvent* list[] = {&a, &b, &c};
  EXPECT_EQ(plat::WaitForEvents(list, 3, 0), plat::kWaitTimedOut);
  c.Set();
  b.Set();
  b.Set();
  EXPECT_EQ(plat::WaitForEvents(list, 3, 0), 1);
  EXPECT_EQ(plat::WaitForEvents(list, 3, 0), 1) << "a manual-reset event stays set";
  // One Reset clears b although it was set twice, so c at position 2 answers next.
  b.Reset();
  EXPECT_FALSE(b.IsSet());
  EXPECT_EQ(plat::WaitForEvents(list, 3, 0), 2);
  c.Reset();
  std::thread setter([&] { a.Set(); });
  EXPECT_EQ(plat::WaitForEvents(list, 3, 30000), 0);
  setter.join();
}

TEST(WaitableEvent, ASocketsReadinessCountsAtItsPosition) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  plat::ManualEvent a, b;
  plat::ManualEvent* list[] = {&a, &b};
  EXPECT_EQ(plat::WaitForEvents(list, 2, 0, pair[0], POLLIN, 8), plat::kWaitTimedOut);
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  // The byte is never read, so the socket stays ready and also competes in the wait below, where b
  // at position 1 beats its 8.
  EXPECT_EQ(plat::WaitForEvents(list, 2, 0, pair[0], POLLIN, 8), 8);
  b.Set();
  EXPECT_EQ(plat::WaitForEvents(list, 2, 0, pair[0], POLLIN, 8), 1) << "a lower position comes first";
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
