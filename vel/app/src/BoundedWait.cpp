/*
 * Runs a call on its own thread and waits a limited time; an overrunning call continues detached,
 * so whatever it uses must outlive the wait.
 */
#include "app/BoundedWait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "qzlib/error.h"

namespace {

// Both threads share ownership, so a worker finishing after the timeout still has a valid mutex
// and flag.
struct CallState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

}  // namespace

bool CallWithTimeout(std::function<void()> call, uint32_t timeoutMs) {
  auto state = std::make_shared<CallState>();
  std::thread worker([state, call = std::move(call)] {
    InstallThreadCrashHandlers();
    call();
    std::lock_guard<std::mutex> g(state->m);
    state->done = true;
    state->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(state->m);
  // The predicate catches a call that finished before this wait began.
  const bool finished = state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->done; });
  lock.unlock();
  if (finished) worker.join();
  else worker.detach();
  return finished;
}

void LogThreadLeftRunning(const char* name, uint32_t timeoutMs) {
  LogError("Поток %s не завершился за %u мс и оставлен до конца процесса", name ? name : "?", timeoutMs);
}
