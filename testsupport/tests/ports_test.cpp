// The block of ports a test process keeps: its own for as long as it runs,
// and one that its programs can bind.
#include "testsupport/ports.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "testsupport/support.h"

namespace {

// The test binary also runs as another test process: "<binary>
// --ports-child N" looks for a block from block N on, prints the first
// port of the block it took and ends before GoogleTest's main.
const int g_childMode = [] {
  const std::vector<std::string> a = testsupport::OwnArguments();
  if (a.size() != 3 || a[1] != "--ports-child") return 0;
  std::printf("%u\n", static_cast<unsigned>(testsupport::TakePortBlock(std::stoi(a[2]))));
  std::fflush(stdout);
  ::_exit(0);
}();

constexpr int kFirstPort = 10000, kBlocks = (20000 - kFirstPort) / testsupport::kReservedPortCount;

// The block another test process takes when it looks from block `index` on.
int ChildsBlock(int index) {
  const plat::CapturedRun run = testsupport::RunTool({"/proc/self/exe", "--ports-child", std::to_string(index)});
  EXPECT_TRUE(run.Succeeded()) << run.err;
  return run.Succeeded() ? std::stoi(run.out) : -1;
}

// A listening TCP socket on the port, as a program under test opens it.
int Listen(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(ReservedPorts, EachTestProcessKeepsABlockOfItsOwnThatItsProgramsCanBind) {
  const uint16_t own = testsupport::ReservedPortBlock();
  ASSERT_NE(own, 0);
  EXPECT_EQ(testsupport::ReservedPortBlock(), own);
  EXPECT_GE(own, 10000);
  EXPECT_LE(own + testsupport::kReservedPortCount, 20000);
  // Another test process that looks from this block on passes over it
  // (its lock is held, none of its ports in use yet), and over the next
  // block too while a port of that one is in use.
  const int index = (own - kFirstPort) / testsupport::kReservedPortCount;
  const int other = ChildsBlock(index);
  EXPECT_GT(other, 0);
  EXPECT_NE(other, own);
  const uint16_t next = static_cast<uint16_t>(kFirstPort + (index + 1) % kBlocks * testsupport::kReservedPortCount);
  const int busy = Listen(static_cast<uint16_t>(next + testsupport::kReservedPortCount - 1));
  const int third = ChildsBlock(index);
  EXPECT_NE(third, own);
  if (busy >= 0) {
    EXPECT_NE(third, next);
    ::close(busy);
  }
  // Every port of this process's block takes a listener.
  std::set<int> listeners;
  for (uint16_t p = own; p < own + testsupport::kReservedPortCount; ++p) {
    const int fd = Listen(p);
    EXPECT_GE(fd, 0) << p;
    if (fd >= 0) listeners.insert(fd);
  }
  for (const int fd : listeners) ::close(fd);
}

}  // namespace
