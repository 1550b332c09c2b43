/*
 * Events, a counting semaphore and a named thread, built on a mutex and a condition variable with
 * millisecond timeouts. Each wait goes through WaitFor, which tests a condition under the object's
 * lock, so a signal given before the wait starts isn't lost. Thread uses the same helper to give
 * its join a timeout.
 */
#include "platform/sync.h"

#include "platform/codepage.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace plat {
namespace {

// Waits on `cv` until `ready()` holds or `timeoutMs` passes; true when ready.
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Ready ready) {
  if (timeoutMs == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  // The deadline is fixed once, so spurious wakeups don't lengthen the wait. A timeout of 0 just
  // tests the condition.
  return cv.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

void Event::Set() {
  {
    std::lock_guard<std::mutex> g(m_);
    set_ = true;
  }
  // A manual event stays set and lets all waiters through; otherwise the first waiter consumes it,
  // so waking one is enough.
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> g(m_);
  set_ = false;
}

WaitResult Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_);
  if (!WaitFor(cv_, lock, timeoutMs, [this] { return set_; })) return WaitResult::Timeout;
  // Cleared under the lock that saw it set, so one signal releases one waiter. Two Sets before a
  // Wait count as one.
  if (!manual_) set_ = false;
  return WaitResult::Signalled;
}

bool Semaphore::Release(uint32_t count) {
  {
    std::lock_guard<std::mutex> g(m_);
    // Subtracting avoids overflow in the sum. With max_ 5 and count_ 3, releasing 3 exceeds the 2
    // left and changes nothing.
    if (count > max_ - count_) return false;
    count_ += count;
  }
  if (count == 1)
    cv_.notify_one();
  else
    cv_.notify_all();
  return true;
}

WaitResult Semaphore::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_);
  if (!WaitFor(cv_, lock, timeoutMs, [this] { return count_ > 0; })) return WaitResult::Timeout;
  --count_;
  return WaitResult::Signalled;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

bool SetCurrentThreadName(std::string_view text1251) {
  std::string utf8 = ToUtf8(text1251);
  constexpr size_t kMax = 15;  // the kernel keeps 16 bytes with the terminator
  if (utf8.size() > kMax) {
    // Ten two-byte letters take 20 bytes: byte 15 is the second half of the eighth letter, so the
    // cut moves to 14 and keeps seven.
    size_t cut = kMax;
    // Step back over continuation bytes so no character is cut in half.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  return ::pthread_setname_np(::pthread_self(), utf8.c_str()) == 0;
}

void Sleep(uint32_t ms) {
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Held by both the Thread object and the running thread, so a detached thread can still record its
// end after the object is gone.
struct Thread::State {
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  bool ended = false;
  uint32_t id = 0;
};

Thread::~Thread() {
  if (thread_.joinable()) thread_.join();
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // Waits for the thread this object already runs, since overwriting a joinable std::thread
    // terminates the process.
    if (thread_.joinable()) thread_.join();
    state_ = std::move(other.state_);
    thread_ = std::move(other.thread_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

bool Thread::Start(std::string name1251, std::function<void()> body) {
  if (thread_.joinable()) return false;
  auto state = std::make_shared<State>();
  try {
    thread_ = std::thread([state, name = std::move(name1251), body = std::move(body)]() mutable {
      SetCurrentThreadName(name);
      {
        std::lock_guard<std::mutex> g(state->m);
        state->id = CurrentThreadId();
        state->started = true;
      }
      state->cv.notify_all();
      body();
      {
        std::lock_guard<std::mutex> g(state->m);
        state->ended = true;
      }
      state->cv.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock<std::mutex> lock(state->m);
  // Waits until the new thread has stored its id, so id_ is valid once Start returns true.
  state->cv.wait(lock, [&] { return state->started; });
  id_ = state->id;
  state_ = std::move(state);
  return true;
}

bool Thread::Join(uint32_t timeoutMs) {
  // Nothing to wait for: never started, already joined, or detached, even if a detached body is
  // still running.
  if (!thread_.joinable()) return true;
  {
    std::unique_lock<std::mutex> lock(state_->m);
    // std::thread has no timed join, so this waits for the ended flag. After a timeout the thread
    // stays joinable and Join can be called again.
    if (!WaitFor(state_->cv, lock, timeoutMs, [this] { return state_->ended; })) return false;
  }
  thread_.join();  // the function has returned; this only collects the thread
  return true;
}

void Thread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace plat
