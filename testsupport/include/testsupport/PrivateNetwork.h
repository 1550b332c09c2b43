// A network namespace of the test's own, for tests whose programs take the
// machine's fixed ports (the model's endpoint, TCP 1254): in it another
// test's program holding the port is not seen, and nothing leaves loopback.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

// Moves the calling thread (and the processes and threads it starts later)
// into a network namespace of its own with loopback up. False where that is
// not allowed (not root).
inline bool EnterPrivateNetwork() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq ifr{};
  std::strcpy(ifr.ifr_name, "lo");
  bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  close(fd);
  return up;
}

}  // namespace testsupport
