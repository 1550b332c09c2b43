#include "watchdog/Watchdog.h"

#include <algorithm>

#include "qzlib/error.h"

TThreadDeadChecker::TThreadDeadChecker(WatchdogState& state, WatchdogLimits limits)
    : state_(state), limits_(limits) {}

TThreadDeadChecker::~TThreadDeadChecker() { Stop(plat::kInfinite); }

bool TThreadDeadChecker::Start() {
  terminate_ = false;
  return thread_.Start("==>TThreadDeadChecker::Run", [this] {
    InstallThreadCrashHandlers();
    Run();
  });
}

bool TThreadDeadChecker::Stop(uint32_t timeoutMs) {
  terminate_ = true;
  wake_.Set();
  if (!thread_.Joinable()) return true;
  return thread_.Join(timeoutMs);
}

bool TThreadDeadChecker::Terminating() const { return terminate_.load() || state_.closing.load() != 0; }

int TThreadDeadChecker::Run() {
  while (!Terminating()) {
    wake_.Wait(WatchdogSleepMs(state_, limits_, plat::GetTickCount()));
    if (Terminating()) break;
    if (state_.armed.load() == 0) {
      // Busy on purpose: the age counts from the moment it is armed again.
      state_.Beat();
      continue;
    }
    if (state_.mainThread.load() == 0) continue;
    // Unsigned difference: the wrap of the tick count does no harm.
    if (plat::GetTickCount() - state_.heartbeat.load() <= limits_.limitMs) continue;
    if (AskKeepWaiting()) {
      state_.Beat();
      continue;
    }
    RaiseWaitTimeout();
  }
  return 0;
}

bool TThreadDeadChecker::AskKeepWaiting() {
  const uint32_t seen = state_.heartbeat.load();
  const uint32_t start = plat::GetTickCount();
  for (;;) {
    if (Terminating() || state_.armed.load() == 0) return true;
    if (state_.heartbeat.load() != seen) return true;  // the GUI thread is back
    const uint32_t waited = plat::GetTickCount() - start;
    if (waited >= limits_.askMs) return false;
    wake_.Wait(std::min(limits_.pollMs, limits_.askMs - waited));
  }
}

uint32_t WatchdogSleepMs(const WatchdogState& state, const WatchdogLimits& limits, uint32_t nowMs) {
  if (state.armed.load() == 0 || state.mainThread.load() == 0) return limits.pollMs;
  // Unsigned difference: the wrap of the tick count does no harm.
  const uint32_t age = nowMs - state.heartbeat.load();
  return age < limits.limitMs ? limits.limitMs - age + 1 : 1;
}

void RaiseWaitTimeout() { SystemFailureText("-=MESSAGE WAIT TIMEOUT=-"); }
