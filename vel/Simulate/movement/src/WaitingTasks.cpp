// The approach-note tasks of the waiting records on the game's periodic
// task queue. A record keeps its task's identifier; the first note of a
// unit that waits for its second switches the task to the regular note
// callback and cycle (TQueueResetTask).
#include "movement/Waiting.h"
#include "qzlib/ModelSettings.h"

int32_t ApproachNotePeriod() { return CurrentModelSettings().TrainReminderCycle(); }

uint32_t TQueueAddTask(int32_t delay, int32_t period, WaitingTaskCallback callback, TQueueValue data, int32_t repeat) {
  TQueueQuery& queue = TQueueQuery::Instance();
  const int32_t id = queue.Add(delay, callback, data, repeat);
  // The first run after `delay`, the later ones every `period`. A task
  // added while the queue runs its callbacks is not found before the pass
  // ends; it keeps the delay as its period then.
  if (id != 0 && period >= 1)
    if (QueueTask* task = queue.Find(id)) task->period = period;
  return static_cast<uint32_t>(id);
}

void TQueueEndTask(uint32_t handle) { TQueueQuery::Instance().Remove(static_cast<int32_t>(handle)); }

bool TQueueResetTask(uint32_t handle, int32_t delay, int32_t period, WaitingTaskCallback callback) {
  TQueueQuery& queue = TQueueQuery::Instance();
  QueueTask* task = queue.Find(static_cast<int32_t>(handle));
  if (task == nullptr || callback == nullptr) return false;
  if (!queue.SetPeriod(*task, delay)) return false;
  task->callback = callback;
  if (period >= 1) task->period = period;
  return true;
}

WaitingTaskCallback TQueueTaskCallback(uint32_t handle) {
  const QueueTask* task = TQueueQuery::Instance().Find(static_cast<int32_t>(handle));
  return task != nullptr ? task->callback : nullptr;
}
