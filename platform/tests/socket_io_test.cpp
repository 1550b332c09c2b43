#include "platform/socket_io.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// A buffer larger than the socket's own takes several writes; all of it
// arrives in order. Once the peer is closed the send fails instead of
// stopping the process with SIGPIPE.
TEST(SendAll, AWholeBufferArrivesAndAClosedPeerIsAFailure) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::string got;
  std::thread reader([&] {
    char buf[4096];
    while (got.size() < big.size()) {
      const ssize_t n = ::read(fds[1], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
  });
  EXPECT_TRUE(plat::SendAll(fds[0], big));
  reader.join();
  EXPECT_EQ(got, big);
  EXPECT_TRUE(plat::SendAll(fds[0], ""));
  ::close(fds[1]);
  EXPECT_FALSE(plat::SendAll(fds[0], "after the peer went\n"));
  ::close(fds[0]);
}

}  // namespace
