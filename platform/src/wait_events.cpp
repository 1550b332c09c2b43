/*
 * A manual-reset event built on an eventfd, so that one poll call can wait for several events and
 * a socket together. A set event is a readable descriptor, and waiting doesn't clear it; Reset
 * does. When several are ready, WaitForEvents returns the lowest position.
 */
#include "platform/wait_events.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/tick.h"

namespace plat {

// Non-blocking, so Reset on an event that isn't set returns at once instead of waiting for a Set.
ManualEvent::ManualEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ManualEvent::~ManualEvent() {
  if (fd_ >= 0) close(fd_);
}

void ManualEvent::Set() {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  // A full counter is still signalled; nothing else can fail here.
  (void)!write(fd_, &one, sizeof one);
}

void ManualEvent::Reset() {
  if (fd_ < 0) return;
  // One read takes the whole counter: after three Sets it goes from 3 to 0.
  uint64_t value = 0;
  (void)!read(fd_, &value, sizeof value);
}

bool ManualEvent::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

int WaitForEvents(ManualEvent* const* events, int count, uint32_t timeoutMs, int socketFd, short socketEvents,
                  int socketPosition) {
  // A socket watched for nothing is not watched: poll would still report
  // its hang-up every time.
  if (socketEvents == 0) socketFd = -1;
  std::vector<pollfd> fds;
  fds.reserve(static_cast<size_t>(count) + 1);
  // A null event becomes descriptor -1, which poll ignores, yet keeps its slot so that indexes
  // still match positions.
  for (int i = 0; i < count; ++i) fds.push_back({events[i] ? events[i]->Handle() : -1, POLLIN, 0});
  if (socketFd >= 0) fds.push_back({socketFd, socketEvents, 0});
  const uint64_t start = GetTickCount64();
  for (;;) {
    int wait = -1;
    if (timeoutMs != kInfinite) {
      const uint64_t spent = GetTickCount64() - start;
      // Recomputed after each interruption: a 500 ms wait interrupted at 200 ms goes on for 300.
      wait = spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
    }
    const int n = poll(fds.data(), fds.size(), wait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kWaitTimedOut;
    int lowest = kWaitTimedOut;
    for (int i = 0; i < count; ++i)
      if (fds[static_cast<size_t>(i)].revents & POLLIN) {
        lowest = i;
        break;
      }
    // Any result counts for the socket, including errors and hang-ups. With socketPosition 2 it
    // wins over event 3 but loses to event 1.
    if (socketFd >= 0 && fds.back().revents != 0 && (lowest == kWaitTimedOut || socketPosition < lowest))
      lowest = socketPosition;
    return lowest;
  }
}

}  // namespace plat
