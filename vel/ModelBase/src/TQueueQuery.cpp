#include "Simulate/TQueueQuery.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"

namespace {

// Run order: ascending due time; among equal due times the task registered
// later (larger identifier) first. A strict total order, identifiers being
// unique.
bool RunsBefore(const QueueTask& a, const QueueTask& b) {
  if (a.due != b.due) return a.due < b.due;
  return a.id > b.id;
}

// How far a task may be late before LogLate writes its line.
constexpr int32_t kLateSlack = 30;

std::string LocalTimeText(int32_t second) {
  const time_t t = second;
  tm lt{};
  localtime_r(&t, &lt);
  char text[32] = {};
  std::strftime(text, sizeof text, "%H:%M:%S %d.%m.%Y", &lt);
  return text;
}

// The next due time after a run at `now`, keeping the task's phase: a task
// due at 100 with period 30 that runs at 165 is next due at 190. Computed in
// 64 bits and kept within the 32-bit range, whatever the stored values.
int32_t NextDue(int32_t now, int32_t due, int32_t period) {
  const int64_t p = std::max<int64_t>(period, 1);
  const int64_t next = int64_t{now} + p - (int64_t{now} - due) % p;
  return static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

}  // namespace

TQueueQuery& TQueueQuery::Instance() { return *kTQueueQuerySlot; }

int32_t TQueueQuery::Now() {
  if (ExchangeMode() != Exchange::Field) return SimSecond();
  return GameClock::Instance().CurrentGameTime();
}

int32_t TQueueQuery::Add(int32_t period, TQueueCallback callback, TQueueValue value, int32_t runs) {
  if (callback == nullptr || period < 1) return 0;
  QueueTask task;
  task.id = ++lastId_;
  task.value = value;
  task.period = period;
  task.due = static_cast<int32_t>(std::clamp<int64_t>(int64_t{SimSecond()} + period, INT32_MIN, INT32_MAX));
  task.callback = callback;
  task.runsLeft = runs;
  Insert(task);
  return task.id;
}

void TQueueQuery::Insert(const QueueTask& task) {
  if (running_) {
    pending_.push_back(task);
    return;
  }
  const auto same = std::find_if(tasks_.begin(), tasks_.end(), [&](const QueueTask& t) {
    return t.callback == task.callback && t.value == task.value;
  });
  if (same != tasks_.end()) tasks_.erase(same);
  tasks_.push_back(task);
  Sort();
}

void TQueueQuery::Sort() {
  // After an insertion into a sorted list only the last task is out of
  // place; a due time changed in place (SetPeriod) may have moved any.
  if (tasks_.size() < 2) return;
  if (!unsorted_) {
    const QueueTask last = tasks_.back();
    tasks_.pop_back();
    tasks_.insert(std::upper_bound(tasks_.begin(), tasks_.end(), last, RunsBefore), last);
    return;
  }
  std::sort(tasks_.begin(), tasks_.end(), RunsBefore);
  unsorted_ = false;
}

void TQueueQuery::Remove(int32_t id) {
  const auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const QueueTask& t) { return t.id == id; });
  if (it == tasks_.end()) return;
  if (running_) {
    it->runsLeft = 0;
    exhaustedBeyondDue_ = true;
  } else {
    tasks_.erase(it);
  }
}

QueueTask* TQueueQuery::Find(int32_t id) {
  if (id == 0) return nullptr;
  for (QueueTask& t : tasks_)
    if (t.id == id) return &t;
  return nullptr;
}

QueueTask* TQueueQuery::FindByCallback(TQueueCallback callback, TQueueValue value) {
  for (QueueTask& t : tasks_)
    if (t.callback == callback && t.value == value) return &t;
  return nullptr;
}

bool TQueueQuery::SetPeriod(QueueTask& task, int32_t period) {
  if (period < 1) {
    LogError("Периодическое задание %d: период %d отклонен", task.id, period);
    return false;
  }
  task.period = period;
  task.due = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{GameClock::Instance().CurrentGameTime()} + period, INT32_MIN, INT32_MAX));
  unsorted_ = true;
  return true;
}

void TQueueQuery::LogLate(TQueueCallback callback, TQueueValue value) {
  const QueueTask* task = FindByCallback(callback, value);
  if (task == nullptr) return;
  const int32_t now = SimSecond();
  const int32_t due = task->due;
  if (due <= now && int64_t{now} <= int64_t{due} + kLateSlack) return;
  LogError("Расхождение текущего времени=%s и времени выполнения задания=%s", LocalTimeText(now).c_str(),
           LocalTimeText(due).c_str());
}

void TQueueQuery::Renew() {
  const int32_t now = Now();
  // A due time moved by SetPeriod outside a pass could hide the tasks due
  // behind it; the list is put in order before it is read.
  if (unsorted_ && !running_) {
    std::sort(tasks_.begin(), tasks_.end(), RunsBefore);
    unsorted_ = false;
  }
  if (tasks_.empty() || tasks_.front().due > now) return;
  size_t boundary = 1;
  while (boundary < tasks_.size() && tasks_[boundary].due <= now) ++boundary;

  // The pass ends the same way whether the callbacks return or throw: the
  // flag reset, exhausted tasks dropped, the list sorted, the pending tasks
  // merged.
  struct PassEnd {
    TQueueQuery& q;
    size_t due;
    ~PassEnd() { q.EndPass(due); }
  } end{*this, boundary};
  running_ = true;
  // No task is inserted or erased while the flag is set, so the indices
  // (and the records that Find hands to callbacks) stay put.
  for (size_t i = 0; i < boundary; ++i) {
    QueueTask& t = tasks_[i];
    if (t.runsLeft == 0 || now < t.due) continue;
    // An endless task (negative count) stays endless.
    if (t.runsLeft > 0) --t.runsLeft;
    t.callback(t.value);
    t.due = NextDue(now, t.due, t.period);
  }
}

void TQueueQuery::EndPass(size_t due) {
  running_ = false;
  const auto exhausted = [](const QueueTask& t) { return t.runsLeft == 0; };
  if (unsorted_ || exhaustedBeyondDue_) {
    std::erase_if(tasks_, exhausted);
    std::sort(tasks_.begin(), tasks_.end(), RunsBefore);
    unsorted_ = exhaustedBeyondDue_ = false;
  } else {
    // Only the due prefix has changed: drop its exhausted tasks, sort it
    // and merge it with the sorted rest, so that a pass costs what it ran
    // rather than the length of the queue.
    const auto prefixEnd = tasks_.begin() + static_cast<std::ptrdiff_t>(due);
    const auto kept = std::remove_if(tasks_.begin(), prefixEnd, exhausted);
    const auto rest = tasks_.erase(kept, prefixEnd);
    std::sort(tasks_.begin(), rest, RunsBefore);
    std::inplace_merge(tasks_.begin(), rest, tasks_.end(), RunsBefore);
  }
  std::vector<QueueTask> pending;
  pending.swap(pending_);
  for (const QueueTask& t : pending) Insert(t);
}

void TQueueQuery::RenewOncePerSecond() {
  const int32_t now = Now();
  if (renewedOnce_ && now == lastRenewed_) return;
  renewedOnce_ = true;
  lastRenewed_ = now;
  Renew();
}
