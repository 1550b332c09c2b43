#include "Simulate/ModelLock.h"

#include "Net/TeamFeature.h"
#include "platform/sync.h"

ModelLock& ModelLock::Instance() {
  static ModelLock lock;
  return lock;
}

bool ModelLock::EnterLocked(std::unique_lock<std::mutex>& guard, uint32_t self) {
  if (holder_ == self) {
    ++depth_;
    return true;
  }
  if (closed_) return false;
  // A ticket lock: each thread waits for its number to come up and for the
  // lock to be free. The close wakes every waiter, which then goes without
  // the lock.
  const uint64_t ticket = nextTicket_++;
  if (waitNotice_ && self != owner_ && !(holder_ == 0 && serving_ == ticket)) {
    // The ticket is drawn: the owner's next idle point lets this thread in
    // even if it comes before the wait below.
    void (*notice)() = waitNotice_;
    guard.unlock();
    notice();
    guard.lock();
  }
  cv_.wait(guard, [&] { return closed_ || (holder_ == 0 && serving_ == ticket); });
  if (closed_) return false;
  ++serving_;
  holder_ = self;
  depth_ = 1;
  return true;
}

void ModelLock::LeaveAllLocked(uint32_t self, int& depth) {
  depth = 0;
  if (holder_ != self) return;
  depth = depth_;
  holder_ = 0;
  depth_ = 0;
  cv_.notify_all();
}

void ModelLock::CreateOwned() {
  const uint32_t self = plat::CurrentThreadId();
  std::unique_lock<std::mutex> guard(m_);
  owner_ = self;
  active_ = true;
  closed_ = false;
  EnterLocked(guard, self);
}

void ModelLock::CloseLocked() {
  closed_ = true;
  // The waiters go without the lock: their tickets never come up.
  serving_ = nextTicket_;
  cv_.notify_all();
}

void ModelLock::ReleaseOwned() {
  const uint32_t self = plat::CurrentThreadId();
  std::unique_lock<std::mutex> guard(m_);
  if (owner_ != self) return;
  active_ = false;
  CloseLocked();
  int depth = 0;
  LeaveAllLocked(self, depth);
}

void ModelLock::Close() {
  const uint32_t self = plat::CurrentThreadId();
  std::lock_guard<std::mutex> guard(m_);
  if (owner_ == self) CloseLocked();
}

bool ModelLock::Enter() {
  const uint32_t self = plat::CurrentThreadId();
  std::unique_lock<std::mutex> guard(m_);
  return EnterLocked(guard, self);
}

void ModelLock::Leave() {
  const uint32_t self = plat::CurrentThreadId();
  std::unique_lock<std::mutex> guard(m_);
  if (holder_ != self) return;  // leaving a lock one does not hold changes nothing
  if (--depth_ > 0) return;
  holder_ = 0;
  cv_.notify_all();
}

void ModelLock::Yield() {
  const uint32_t self = plat::CurrentThreadId();
  std::unique_lock<std::mutex> guard(m_);
  if (!active_ || owner_ != self || holder_ != self) return;
  // Nobody waits: leaving and entering again would change nothing.
  if (nextTicket_ == serving_) return;
  handOvers_ += nextTicket_ - serving_;
  int depth = 0;
  LeaveAllLocked(self, depth);
  // Queue behind every thread that is waiting now; they go in and out in
  // turn before this thread gets the lock back.
  EnterLocked(guard, self);
  depth_ = depth;
}

bool ModelLock::Active() const {
  std::lock_guard<std::mutex> guard(m_);
  return active_;
}

bool ModelLock::Closed() const {
  std::lock_guard<std::mutex> guard(m_);
  return closed_;
}

bool ModelLock::IsOwnerThread() const {
  std::lock_guard<std::mutex> guard(m_);
  return owner_ != 0 && owner_ == plat::CurrentThreadId();
}

uint32_t ModelLock::OwnerThreadId() const {
  std::lock_guard<std::mutex> guard(m_);
  return owner_;
}

bool ModelLock::HeldByCaller() const {
  std::lock_guard<std::mutex> guard(m_);
  return holder_ != 0 && holder_ == plat::CurrentThreadId();
}

uint32_t ModelLock::Waiting() const {
  std::lock_guard<std::mutex> guard(m_);
  return static_cast<uint32_t>(nextTicket_ - serving_);
}

uint64_t ModelLock::HandOvers() const {
  std::lock_guard<std::mutex> guard(m_);
  return handOvers_;
}

void ModelLock::SetServesLocalTools(bool on) {
  std::lock_guard<std::mutex> guard(m_);
  servesLocalTools_ = on;
}

void ModelLock::SetWaitNotice(void (*notice)()) {
  std::lock_guard<std::mutex> guard(m_);
  waitNotice_ = notice;
}

bool ModelLock::ServesLocalTools() const {
  std::lock_guard<std::mutex> guard(m_);
  return servesLocalTools_;
}

CNetFuncSync::CNetFuncSync() {
  ModelLock& lock = ModelLock::Instance();
  if (lock.IsOwnerThread()) return;
  entered_ = lock.Enter();
  open_ = entered_;
}

CNetFuncSync::~CNetFuncSync() {
  if (entered_) ModelLock::Instance().Leave();
}

// Only the teacher's server serves other workstations from its model; every
// other workstation keeps the lock for the whole run, unless its settings
// opened the model to the tools of its machine: their calls would wait until
// the program closes.
void YieldModelLock() {
  if (CurrentTeamMode().Mode != 1 && !ModelLock::Instance().ServesLocalTools()) return;
  ModelLock::Instance().Yield();
}
