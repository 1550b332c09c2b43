#pragma once
// The watchdog of the GUI thread.
//
// All model work runs on the GUI thread. When that thread stops taking
// messages for a long time (an endless loop, a dead lock, a blocked call)
// the program would hang silently in front of a class. The watchdog, a
// thread of its own, polls the heartbeat that the GUI thread refreshes on
// every message and timer tick; when the heartbeat is older than the limit
// the watchdog stops the program through the fatal stop with
// "-=MESSAGE WAIT TIMEOUT=-" (error files, dump, automatic restart where
// allowed; the stop on this thread ends the process with 77).
//
// It decides without asking. The question "wait longer?" cannot be put on
// this platform the way the program used to put it: a thread other than the
// GUI thread cannot be suspended and redirected, and no window can be shown
// from it (the window toolkit lives on the GUI thread, which is the one that
// hangs). So the watchdog gives the GUI thread the question box's countdown
// instead, with the box's default answer: when the heartbeat comes back
// within it, the thread was only slow and the watch goes on as after a
// "Yes"; when it does not, the answer is "No" and the program stops.
//
// Threads: the GUI thread writes the heartbeat (Beat), the armed and the
// closing fields; the watchdog reads them and also refreshes the heartbeat
// while disarmed.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sync.h"
#include "platform/tick.h"

struct WatchdogState {
  WatchdogState() : heartbeat(plat::GetTickCount()), mainThread(plat::CurrentThreadId()) {}

  // A sign of life of the GUI thread.
  void Beat() { heartbeat.store(plat::GetTickCount()); }

  std::atomic<uint32_t> heartbeat;  // plat::GetTickCount of the last sign of life
  // 0 while the GUI thread may legitimately be busy (start-up, closing).
  std::atomic<int32_t> armed{1};
  // The GUI thread's plat::CurrentThreadId; 0: nothing to watch.
  std::atomic<uint32_t> mainThread;
  // Non-zero ends the watchdog.
  std::atomic<int32_t> closing{0};
};

struct WatchdogLimits {
  // The look while there is nothing to time (disarmed, no GUI thread) and
  // during the countdown; an armed watch sleeps until the heartbeat could
  // first count as dead.
  uint32_t pollMs = 200;
  // The heartbeat counts as dead from limitMs + 1 of age.
  uint32_t limitMs = 90000;
  // The countdown of the question "wait longer?" (default answer: no).
  uint32_t askMs = 30000;
};

class TThreadDeadChecker {
 public:
  // Builds the watchdog on `state` (borrowed; it must outlive the watchdog);
  // the thread is not started.
  explicit TThreadDeadChecker(WatchdogState& state, WatchdogLimits limits = {});
  // Asks the thread to end and waits for it (it ends within one poll).
  ~TThreadDeadChecker();
  TThreadDeadChecker(const TThreadDeadChecker&) = delete;
  TThreadDeadChecker& operator=(const TThreadDeadChecker&) = delete;

  bool Start();
  // Asks the thread to end and waits up to `timeoutMs` for it; true when it
  // ended.
  bool Stop(uint32_t timeoutMs);

  // The thread body; returns 0.
  int Run();
  // Waits out the countdown; true when the GUI thread showed a sign of life
  // meanwhile (or the watch was disarmed or closed), that is, keep waiting.
  bool AskKeepWaiting();

 private:
  bool Terminating() const;

  WatchdogState& state_;
  const WatchdogLimits limits_;
  std::atomic<bool> terminate_{false};
  plat::Event wake_;
  plat::Thread thread_;
};

// How long the watchdog sleeps before its next look at `state` at `nowMs`:
// while armed, until the heartbeat's age would first pass the limit (a beat
// meanwhile only moves that moment later, so nothing is missed); otherwise
// one poll.
uint32_t WatchdogSleepMs(const WatchdogState& state, const WatchdogLimits& limits, uint32_t nowMs);

// The stop of a hung GUI thread: the fatal text "-=MESSAGE WAIT TIMEOUT=-".
[[noreturn]] void RaiseWaitTimeout();
