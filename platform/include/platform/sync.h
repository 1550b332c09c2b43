#pragma once
// Threads and their synchronisation: re-entrant critical sections, events,
// semaphores, thread ids and names, sleeping, and a thread with a bounded join.
#include "platform/tick.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace plat {

enum class WaitResult { Signalled, Timeout };

// A re-entrant lock: the owning thread may enter again and leaves as often as
// it entered. Also BasicLockable (lock/unlock) for the standard guards.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { m_.lock(); }
  bool TryEnter() { return m_.try_lock(); }
  void Leave() { m_.unlock(); }
  void lock() { Enter(); }
  bool try_lock() { return TryEnter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex m_;
};

class CsGuard {
 public:
  explicit CsGuard(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CsGuard() { cs_.Leave(); }
  CsGuard(const CsGuard&) = delete;
  CsGuard& operator=(const CsGuard&) = delete;

 private:
  CriticalSection& cs_;
};

// An event of one process. Manual reset: once Set, every wait succeeds until
// Reset. Auto reset: Set releases one waiter (or the next Wait) and the event
// falls back to not signalled; several Sets without a waiter count as one.
class Event {
 public:
  explicit Event(bool manualReset = false, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits up to `timeoutMs` (kInfinite: without limit; 0: just tests).
  WaitResult Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  const bool manual_;
  bool set_;
};

// A counting semaphore with a maximum count.
class Semaphore {
 public:
  Semaphore(uint32_t initialCount, uint32_t maxCount) : count_(initialCount), max_(maxCount) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds `count`; false (and nothing changes) when that would pass the maximum.
  bool Release(uint32_t count = 1);
  // Takes one unit, waiting up to `timeoutMs` for it.
  WaitResult Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  uint32_t count_;
  const uint32_t max_;
};

// The kernel's id of the calling thread (gettid), as 32 bits.
uint32_t CurrentThreadId();

// Names the calling thread for debuggers and `ps`: `text1251` is converted to
// UTF-8 and cut to the kernel's 15 bytes at a character boundary.
bool SetCurrentThreadName(std::string_view text1251);

// Sleeps `ms` milliseconds; 0 gives the rest of the time slice to others.
void Sleep(uint32_t ms);

// A thread that runs one function under a name. Join waits a bounded time and
// says whether the thread ended. The destructor waits for the thread without
// limit unless it was joined or detached: a function that may outlive its
// owner must be detached deliberately. An exception escaping the function
// ends the process (std::terminate), as an unhandled one does on any thread.
class Thread {
 public:
  Thread() = default;
  Thread(std::string name1251, std::function<void()> body) { Start(std::move(name1251), std::move(body)); }
  ~Thread();
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&&) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread; returns once it runs under its name. False when a
  // thread is already attached or none could be created.
  bool Start(std::string name1251, std::function<void()> body);
  // True when the thread has ended (it is then joined) within `timeoutMs`.
  bool Join(uint32_t timeoutMs = kInfinite);
  void Detach();
  bool Joinable() const { return thread_.joinable(); }
  // The thread's CurrentThreadId(), 0 before Start.
  uint32_t Id() const { return id_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
  uint32_t id_ = 0;
};

}  // namespace plat
