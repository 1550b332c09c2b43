/*
 * Keeps the pending events of the moving units in one list ordered by time. SmenaMS puts an event
 * in through Insert, and PopDueMovementEvent takes the earliest one from the front and moves the
 * simulation clock to it. Shifting and restoring sort the list again, because the popping and the
 * search for a waiting unit stop at the first record that is too late.
 */
#include "Simulate/MovementEventQueue.h"

#include <algorithm>
#include <boost/format.hpp>

#include "Simulate/SimulationClock.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"

namespace {

constexpr const char* kSource = "vel/Simulate/ms";

// Types of which a unit has at most one pending event.
bool IsSingleType(int32_t type) { return type >= 1 && type <= 29 && type != 20 && type != 24 && type != 26 && type != 27; }
// A unit may have several of these pending, so SmenaMS adds them without removing earlier ones.
bool IsMultiType(int32_t type) { return type == 20 || type == 24 || type == 26; }
bool IsValidType(int32_t type) { return type >= 1 && type <= 29 && type != 27; }
bool IsSpeedType(int32_t type) {
  return type == 5 || type == 6 || type == 7 || type == 8 || type == 12 || type == 18;
}

}  // namespace

// Within one second, an event without an exact time (-1) comes before one at 100.3; the type
// settles what is still equal.
int CompareMovementEvents(const MovementEvent& a, const MovementEvent& b) {
  if (a.second != b.second) return a.second < b.second ? -1 : 1;
  if (a.exact != b.exact) return a.exact < b.exact ? -1 : 1;
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  return 0;
}

MovementEventQueue& MovementEventQueue::Instance() { return *kMovementEventQueueSlot; }

void MovementEventQueue::Insert(const MovementEvent& e) {
  // After every record that is not later: equal records keep their order.
  auto at = std::upper_bound(events_.begin(), events_.end(), e, [](const MovementEvent& x, const MovementEvent& y) {
    return CompareMovementEvents(x, y) < 0;
  });
  events_.insert(at, e);
}

// For a single type the new event replaces the unit's pending one, and second 0 only cancels it.
// For types 20, 24 and 26 second 0 changes nothing.
void MovementEventQueue::SmenaMS(int32_t unit, int32_t type, int32_t second, int32_t value1, int32_t value2,
                                 double exact, int32_t value3) {
  if (unit == 0) SystemFailureAt("A", kSource, 332);
  if (!IsValidType(type)) SystemFailureAt("A", kSource, 388);
  if (IsSingleType(type)) RemoveUnitEventsOfType(unit, type);
  if (second == 0) return;
  if (second < SimSecond()) {
    // Times out of order come from data (a lesson, a restored game, a peer):
    // the event is taken at the current second instead of stopping.
    LogError("Ошибочное время события SmenaMS %d", static_cast<int>(type));
    second = SimSecond();
    // An exact time before the new second would contradict it: at clock 100, second 95 with exact
    // 95.4 becomes second 100 with -1.
    if (exact > 0 && exact < second) exact = -1.0;
  }
  Insert(MovementEvent{second, type, unit, value1, value2, value3, exact});
}

void MovementEventQueue::RemoveUnitEventsOfType(int32_t unit, int32_t type) {
  for (auto it = events_.begin(); it != events_.end();) {
    if (it->unit != unit) {
      ++it;
      continue;
    }
    if (it->type == type) {
      it = events_.erase(it);
      // A single type has at most one record per unit, so the scan can end here.
      if (!IsMultiType(type)) return;
      continue;
    }
    // The group types remove by range: the late group takes types from 23 up, the full group takes
    // everything but 29.
    if ((type == kMovementGroupLate && it->type >= 23) || (type == kMovementGroupAll && it->type != 29)) {
      it = events_.erase(it);
      continue;
    }
    ++it;
  }
}

bool MovementEventQueue::PopDueMovementEvent(int32_t limit, MovementEvent& out) {
  if (events_.empty() || events_.front().second > limit) return false;
  out = events_.front();
  events_.erase(events_.begin());
  // SmenaMS calls made after this are checked against the event's own second, not against the
  // limit.
  SimSecond() = out.second;
  return true;
}

void MovementEventQueue::ShiftMovementEvents(int32_t unit, int32_t type, double delay) {
  if (unit == 0) SystemFailureAt("A", kSource, 124);
  if (delay == 0.0) return;
  for (MovementEvent& e : events_) {
    if (e.unit != unit) continue;
    if (e.type != type && !(type == kMovementGroupAll && IsSpeedType(e.type))) continue;
    // Without an exact time the delay counts from the whole second: second 100 with a delay of 2.5
    // becomes exact 102.5 and second 102. The fraction kept in exact lets repeated short delays
    // add up.
    if (e.exact <= 0) e.exact = static_cast<double>(e.second);
    e.exact += delay;
    e.second = static_cast<int32_t>(e.exact);
  }
  std::stable_sort(events_.begin(), events_.end(),
                   [](const MovementEvent& x, const MovementEvent& y) { return CompareMovementEvents(x, y) < 0; });
}

int32_t MovementEventQueue::FindWaitingUnit(int32_t type, int32_t fromSection, int32_t section, int32_t middle,
                                            int32_t speedFactor) const {
  if (type == 31) type = 24;
  if (type == 32) type = 26;
  if (type != 24 && type != 26) return 0;
  // The search reaches 40 seconds ahead per unit of speedFactor: at second 1000 with factor 2, up
  // to 1080.
  const int32_t horizon = SimSecond() + 2 * 20 * speedFactor;
  for (const MovementEvent& e : events_) {
    if (e.second > horizon) break;
    if (e.type == type && e.value1 == fromSection && e.value2 == section && e.value3 == middle) return e.unit;
  }
  return 0;
}

bool MovementEventQueue::IsCloseStopPending(int32_t unit) const {
  return std::any_of(events_.begin(), events_.end(),
                     [unit](const MovementEvent& e) { return e.unit == unit && e.type == kMovementCloseStop; });
}

std::string MovementEventQueue::SaveBlock() const {
  qz::ByteWriter w;
  w.I32(static_cast<int32_t>(events_.size() * sizeof(MovementEvent)));
  for (const MovementEvent& e : events_) w.Record(e);
  return w.Take();
}

bool MovementEventQueue::RestoreBlock(std::string_view block, std::string& error) {
  qz::ByteReader r(block);
  const int32_t size = r.I32();
  // The leading byte count must make whole records and match exactly what follows it.
  if (!r.ok() || size < 0 || static_cast<size_t>(size) % sizeof(MovementEvent) != 0 ||
      static_cast<size_t>(size) != r.Left()) {
    error = "Массив событий повреждён: неверный размер блока";
    return false;
  }
  std::vector<MovementEvent> restored;
  restored.reserve(static_cast<size_t>(size) / sizeof(MovementEvent));
  while (r.ok() && !r.AtEnd()) {
    const MovementEvent e = r.Record<MovementEvent>();
    if (!r.ok()) break;
    // The last test fails only for NaN, which would leave the sort without a valid order.
    if (e.unit == 0 || !IsValidType(e.type) || e.second < 0 || !(e.exact == e.exact)) {
      error = (boost::format("Массив событий повреждён: событие %d") % (restored.size() + 1)).str();
      return false;
    }
    restored.push_back(e);
  }
  if (!r.ok()) {
    error = "Массив событий повреждён: блок обрезан";
    return false;
  }
  // A block written by another program may be out of order.
  std::stable_sort(restored.begin(), restored.end(),
                   [](const MovementEvent& x, const MovementEvent& y) { return CompareMovementEvents(x, y) < 0; });
  // The queue is replaced only here, so a damaged block leaves the present events as they were.
  events_ = std::move(restored);
  return true;
}
