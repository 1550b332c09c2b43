/*
 * Holds commands that fall due at a simulated second in one vector, with lock_ guarding it in the
 * methods that touch it. Adding only appends; the order by due second is made later, by HasDue,
 * Sort or Remove, and PopFront takes whatever stands first. A consumer therefore asks HasDue for
 * its second before popping. Methods that alter the commands call NoteGameChange before the
 * alteration, while sorting alone does not.
 */
#include "Simulate/TimedCommandQueue.h"

#include <algorithm>

#include "Simulate/SimulationClock.h"
#include "qzlib/DryRun.h"
#include "qzlib/Packed.h"

TimedCommandQueue& TimedCommandQueue::Instance() { return *kTimedCommandQueueSlot; }

// Leaves the locking to Add, since one thread must not lock a std::mutex twice. At second 500 a
// delay of 2 gives a due second of 502.
void TimedCommandQueue::AddAfter(int32_t delay, TimedCommandKind kind, int32_t object, uint8_t value) {
  Add(TimedCommand{SimSecond() + delay, kind, object, value, TimedCommandPlace{}});
}

// Due at once; the section also serves as the object, so searches by object find the command.
void TimedCommandQueue::AddForPlace(TimedCommandKind kind, const TimedCommandPlace& place) {
  Add(TimedCommand{SimSecond(), kind, place.section, 0, place});
}

void TimedCommandQueue::Add(const TimedCommand& command) {
  std::lock_guard<std::mutex> guard(lock_);
  NoteGameChange();
  commands_.push_back(command);
}

void TimedCommandQueue::RetypeObjectCommands(int32_t object) {
  std::lock_guard<std::mutex> guard(lock_);
  for (TimedCommand& c : commands_) {
    if (c.object != object) continue;
    const TimedCommandKind kind = c.kind;
    if (kind == TimedCommandKind::ThrowPlusByButton) {
      NoteGameChange();
      c.kind = TimedCommandKind::ThrowPlusByRoute;
    } else if (kind == TimedCommandKind::ThrowMinusByButton) {
      NoteGameChange();
      c.kind = TimedCommandKind::ThrowMinusByRoute;
    }
  }
}

std::vector<TimedCommandKind> TimedCommandQueue::KindsOfObject(int32_t object) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<TimedCommandKind> kinds;
  for (const TimedCommand& c : commands_)
    if (c.object == object) kinds.push_back(qz::Value(c.kind));
  return kinds;
}

namespace {
// Must be stable: commands due in the same second keep the order in which they were added.
void SortByDue(std::vector<TimedCommand>& commands) {
  std::stable_sort(commands.begin(), commands.end(),
                   [](const TimedCommand& a, const TimedCommand& b) { return a.due < b.due; });
}
}  // namespace

bool TimedCommandQueue::Remove(TimedCommandKind kind, int32_t object) {
  std::lock_guard<std::mutex> guard(lock_);
  // Sorting first makes the search hit the earliest due of several matching commands.
  SortByDue(commands_);
  auto it = std::find_if(commands_.begin(), commands_.end(),
                         [&](const TimedCommand& c) { return c.kind == kind && c.object == object; });
  if (it == commands_.end()) return false;
  NoteGameChange();
  commands_.erase(it);
  return true;
}

void TimedCommandQueue::Sort() {
  std::lock_guard<std::mutex> guard(lock_);
  SortByDue(commands_);
}

bool TimedCommandQueue::HasDue(int32_t second) {
  std::lock_guard<std::mutex> guard(lock_);
  SortByDue(commands_);
  return !commands_.empty() && commands_.front().due <= second;
}

TimedCommand TimedCommandQueue::PopFront() {
  std::lock_guard<std::mutex> guard(lock_);
  TimedCommand c{};
  // An empty queue yields a value-initialized command and notes no change.
  if (commands_.empty()) return c;
  NoteGameChange();
  c = commands_.front();
  commands_.erase(commands_.begin());
  return c;
}

size_t TimedCommandQueue::Size() {
  std::lock_guard<std::mutex> guard(lock_);
  return commands_.size();
}

void TimedCommandQueue::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!commands_.empty()) NoteGameChange();
  commands_.clear();
}
