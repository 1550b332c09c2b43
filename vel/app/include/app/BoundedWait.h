#pragma once
// Bounded waits of the shut-down: a thread or a call that does not finish in
// its time is left running, never freed under its feet.
#include <cstdint>
#include <functional>
#include <memory>

// Runs `call` on a thread of its own and waits at most `timeoutMs` for it.
// True when it returned in time. A call still running is left to finish on
// its own (the thread is detached and owns what the call needs); `call`
// must therefore own its data, not borrow the caller's.
bool CallWithTimeout(std::function<void()> call, uint32_t timeoutMs);

// Stops a thread object with a bounded wait: `stop(ms)` asks the thread to
// end and says whether it did. An object whose thread ended is deleted; one
// whose thread still runs is released from `owner` and left to the end of
// the process, with an entry in the error log. Returns whether it ended.
template <class T>
bool StopThreadBounded(std::unique_ptr<T>& owner, uint32_t timeoutMs, const char* name,
                       bool (*stop)(T&, uint32_t));

void LogThreadLeftRunning(const char* name, uint32_t timeoutMs);

template <class T>
bool StopThreadBounded(std::unique_ptr<T>& owner, uint32_t timeoutMs, const char* name,
                       bool (*stop)(T&, uint32_t)) {
  if (!owner) return true;
  if (stop(*owner, timeoutMs)) {
    owner.reset();
    return true;
  }
  LogThreadLeftRunning(name, timeoutMs);
  (void)owner.release();  // still in use by its thread: left to the process end
  return false;
}
