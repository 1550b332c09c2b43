#pragma once
// Manual-reset events a thread can wait on together with a socket's
// readiness: each event stays signalled until it is reset, and one wait
// answers the lowest signalled position of its list (or a time-out).
#include <cstdint>

namespace plat {

class ManualEvent {
 public:
  ManualEvent();
  ~ManualEvent();
  ManualEvent(const ManualEvent&) = delete;
  ManualEvent& operator=(const ManualEvent&) = delete;

  // False when the event could not be made (the system's descriptors ran
  // out); such an event is never signalled.
  bool Valid() const { return fd_ >= 0; }
  void Set();
  void Reset();
  bool IsSet() const;
  int Handle() const { return fd_; }

 private:
  int fd_ = -1;
};

inline constexpr int kWaitTimedOut = -1;

// Waits until one of `count` events is signalled or `timeoutMs` passed
// (kInfinite: no limit). A socket `socketFd` (-1: none) whose readiness
// for `socketEvents` (poll bits) counts as position `socketPosition`
// signalled. Answers the lowest signalled position, or kWaitTimedOut.
int WaitForEvents(ManualEvent* const* events, int count, uint32_t timeoutMs, int socketFd = -1,
                  short socketEvents = 0, int socketPosition = -1);

}  // namespace plat
