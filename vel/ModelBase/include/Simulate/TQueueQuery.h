#pragma once
// The queue of timed callbacks of a game: code anywhere in the program
// registers a callback with a user value, a period in game seconds and a
// number of runs; `Renew`, driven once per game second, runs each task when
// the game time reaches its due time and reschedules it by its period,
// keeping its phase, until its runs are used up.
//
// A task is known by the identifier that `Add` returns (never 0), or by its
// callback and user value: a second registration of the same pair replaces
// the first. The queue belongs to the game in hand (nothing is saved with a
// game). It has no lock of its own: every use happens under the model lock,
// and callbacks run on the thread that calls `Renew` (the GUI thread).
#include <cstdint>
#include <vector>

#include "qzlib/GameSlots.h"

// The user value is as wide as a pointer, so that registering code may hand
// the address of its own object.
using TQueueValue = uintptr_t;
using TQueueCallback = void (*)(TQueueValue value);

// One queued task.
struct QueueTask {
  int32_t id = 0;
  TQueueValue value = 0;
  int32_t period = 1;   // game seconds between runs, at least 1
  int32_t due = 0;      // game second at or after which it runs next
  TQueueCallback callback = nullptr;
  int32_t runsLeft = 0;  // -1 endless; 0 exhausted, dropped at the end of the next Renew
};

class TQueueQuery {
 public:
  // The queue of the game in hand.
  static TQueueQuery& Instance();

  // Queues a task due at the model's current second + `period`; `runs` 1
  // for a one-shot task, -1 for an endless one. Returns its identifier, or
  // 0 (nothing queued) for a null callback or a period below 1. While
  // `Renew` runs callbacks the task waits in the pending list until the
  // pass ends; its identifier is returned all the same.
  int32_t Add(int32_t period, TQueueCallback callback, TQueueValue value, int32_t runs);
  // Removes the task; during a pass it is only marked exhausted. An
  // identifier not in the task list (also one still pending) does nothing.
  void Remove(int32_t id);
  // The live task (the caller may change its callback, and its due time
  // only through SetPeriod), or null; pending tasks are not found. Valid until the next Add,
  // Remove or Renew.
  QueueTask* Find(int32_t id);
  QueueTask* FindByCallback(TQueueCallback callback, TQueueValue value);
  // The task's period, and its due time = the game clock's time + period.
  // A period below 1 would make the task due again and again within one
  // second: it is refused with a log line (false). The list is put in order
  // again by the next Renew or insertion.
  bool SetPeriod(QueueTask& task, int32_t period);
  // Called by a running task's callback: writes a line to the error log
  // when the model's current second lies outside [due, due + 30] of the
  // task found by callback and value (none found: nothing).
  void LogLate(TQueueCallback callback, TQueueValue value);
  // Runs every due task (see the file comment). Idle (the first task not
  // due) it costs one comparison.
  void Renew();
  // Renew at most once per game second of the time base (the main tick
  // runs many times a second).
  void RenewOncePerSecond();

  // The tasks in run order (for tests and traces).
  const std::vector<QueueTask>& Tasks() const { return tasks_; }
  size_t PendingCount() const { return pending_.size(); }
  bool Running() const { return running_; }

  // The second that Renew takes as now: the model's current second while
  // the workstation simulates or exchanges with peers, the game clock's
  // time otherwise.
  static int32_t Now();

 private:
  void Insert(const QueueTask& task);
  void Sort();
  // Steps after the callbacks of a pass over the first `due` tasks.
  void EndPass(size_t due);

  std::vector<QueueTask> tasks_;
  std::vector<QueueTask> pending_;
  bool running_ = false;
  // A due time was changed in place (SetPeriod): the next pass or insertion
  // sorts the whole list.
  bool unsorted_ = false;
  // A task beyond the due prefix was removed during a pass.
  bool exhaustedBeyondDue_ = false;
  int32_t lastId_ = 0;
  bool renewedOnce_ = false;
  int32_t lastRenewed_ = 0;
};

// The queue of the game in hand: *kTQueueQuerySlot.
inline constinit const GameSlot<TQueueQuery> kTQueueQuerySlot("periodic task queue");
