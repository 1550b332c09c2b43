#pragma once
// The model lock: the one lock of the model memory and everything that the
// model touches.
//
// The GUI thread creates it, enters it at once and holds it for the whole
// run; it gives it away only at idle points (YieldModelLock). Other threads
// enter the model through CNetFuncSync. The lock is re-entrant for the
// thread that holds it.
//
// Hand-over is fair: threads get the lock in the order in which they asked
// for it, and the GUI thread re-entering at an idle point queues behind
// every thread that was already waiting. A plain leave, yield and enter
// would let the GUI thread take the lock straight back on Linux, and a
// worker could wait for ever.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class ModelLock {
 public:
  static ModelLock& Instance();

  ModelLock() = default;
  ModelLock(const ModelLock&) = delete;
  ModelLock& operator=(const ModelLock&) = delete;

  // On the GUI thread at start-up: enters the lock and makes the calling
  // thread its owner thread. The model is active from then on.
  void CreateOwned();
  // The model is no longer active (shut-down): the owner leaves the lock,
  // idle points stop yielding, and the model is closed: threads waiting to
  // enter it and those that come later are refused, since the model they
  // would work on goes away with the program.
  void ReleaseOwned();
  // The shut-down begins: on the owner thread, closes the model while the
  // owner keeps holding it. Threads waiting to enter and later ones are
  // refused, so a thread that the shut-down stops and joins never waits for
  // the lock its joiner holds. ReleaseOwned then lets the lock go.
  void Close();

  // Enter and leave, re-entrant; waiting threads are served first come,
  // first served. False, without entering, once the model is closed.
  bool Enter();
  void Leave();

  // The owner thread at an idle point: when threads are waiting, lets all
  // of those go in (each in turn) and takes the lock back after them.
  // Anywhere else (another thread, the model not active) nothing happens.
  void Yield();

  bool Active() const;
  // Closed by the shut-down's Close or ReleaseOwned, until a CreateOwned.
  bool Closed() const;
  bool IsOwnerThread() const;
  uint32_t OwnerThreadId() const;
  // Whether the calling thread holds the lock now.
  bool HeldByCaller() const;
  // How many threads are waiting to enter.
  uint32_t Waiting() const;
  // How many times a waiting thread was let in by Yield (for diagnostics).
  uint64_t HandOvers() const;
  // A workstation outside the teacher's team mode whose settings opened the
  // model's endpoint to the tools of this machine serves their calls at
  // its idle points as the teacher's server does (YieldModelLock). The
  // endpoint stays open until the process ends, and so does this.
  void SetServesLocalTools(bool on);
  bool ServesLocalTools() const;
  // Called by a thread other than the owner before it waits to enter: the
  // owner lets waiting threads in only at its idle points, and its loop may
  // be asleep with nothing else to wake it. Runs outside the lock, on the
  // waiting thread; none by default.
  void SetWaitNotice(void (*notice)());

 private:
  // False when the model was closed before or while waiting.
  bool EnterLocked(std::unique_lock<std::mutex>& guard, uint32_t self);
  void LeaveAllLocked(uint32_t self, int& depth);
  // Refuses the waiting threads and every later one (m_ held).
  void CloseLocked();

  mutable std::mutex m_;
  std::condition_variable cv_;
  uint32_t holder_ = 0;  // thread id, 0 when free
  int depth_ = 0;
  uint64_t nextTicket_ = 0;
  uint64_t serving_ = 0;
  uint32_t owner_ = 0;
  bool active_ = false;
  bool closed_ = false;
  uint64_t handOvers_ = 0;
  bool servesLocalTools_ = false;
  void (*waitNotice_)() = nullptr;
};

// The scoped entry into the model for calls from other threads (remote
// procedures, network threads): enters the model lock unless the calling
// thread is the owner thread, and leaves it on destruction.
class CNetFuncSync {
 public:
  CNetFuncSync();
  ~CNetFuncSync();
  CNetFuncSync(const CNetFuncSync&) = delete;
  CNetFuncSync& operator=(const CNetFuncSync&) = delete;

  // False when another thread came once the model was closed (the program
  // shuts down): it holds nothing and must not touch the model.
  bool Open() const { return open_; }

 private:
  bool entered_ = false;
  bool open_ = true;
};

// Idle points of the GUI thread: dialog idle turns, open menus, the
// application's idle handler and the main tick. On the teacher's server
// (team mode 1), and on a workstation that serves the tools of its machine
// (ModelLock::SetServesLocalTools), lets waiting threads into the model; in
// every other case, off the owner thread or while the model is not active
// it does nothing, so calling it from any idle turn is safe.
void YieldModelLock();
