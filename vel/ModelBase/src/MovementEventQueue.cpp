#include "Simulate/MovementEventQueue.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <boost/format.hpp>

#include "Simulate/SimulationClock.h"
#include "Simulate/WaitMarkers.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"

namespace {

constexpr const char* kSource = "vel/Simulate/ms";

// Wiring set once at start-up, the same for every game.
WaitMarkerRegistrar& Registrar() {
  static WaitMarkerRegistrar registrar = nullptr;
  return registrar;
}

// Types of which a unit has at most one pending event.
bool IsSingleType(int32_t type) { return type >= 1 && type <= 29 && type != 20 && type != 24 && type != 26 && type != 27; }
bool IsMultiType(int32_t type) { return type == 20 || type == 24 || type == 26; }
bool IsValidType(int32_t type) { return type >= 1 && type <= 29 && type != 27; }
bool IsSpeedType(int32_t type) {
  return type == 5 || type == 6 || type == 7 || type == 8 || type == 12 || type == 18;
}

}  // namespace

int CompareMovementEvents(const MovementEvent& a, const MovementEvent& b) {
  if (a.second != b.second) return a.second < b.second ? -1 : 1;
  if (a.exact != b.exact) return a.exact < b.exact ? -1 : 1;
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  return 0;
}

MovementEventQueue& MovementEventQueue::Instance() { return *kMovementEventQueueSlot; }

bool MovementEventQueue::EntryBefore::operator()(const Entry& a, const Entry& b) const {
  // CompareMovementEvents' order, with an exact moment that is not a number
  // after every other of its second, so that the tree's order is total.
  if (a.event.second != b.event.second) return a.event.second < b.event.second;
  const bool aNan = std::isnan(a.event.exact), bNan = std::isnan(b.event.exact);
  if (aNan != bNan) return bNan;
  if (!aNan && a.event.exact != b.event.exact) return a.event.exact < b.event.exact;
  if (a.event.type != b.event.type) return a.event.type < b.event.type;
  return a.stamp < b.stamp;
}

std::vector<MovementEvent> MovementEventQueue::Events() const {
  std::vector<MovementEvent> out;
  out.reserve(events_.size());
  for (const Entry& entry : events_) out.push_back(entry.event);
  return out;
}

void MovementEventQueue::Insert(const MovementEvent& e) {
  // A new stamp is above every other: the event goes after all records
  // that are not later, and equal records keep their order.
  const Ordered::const_iterator at = events_.insert(events_.end(), Entry{e, nextStamp_++});
  byUnit_[e.unit].push_back(at);
}

void MovementEventQueue::Erase(Ordered::const_iterator at) {
  const auto unit = byUnit_.find(at->event.unit);
  if (unit != byUnit_.end()) {
    std::vector<Ordered::const_iterator>& entries = unit->second;
    for (size_t k = 0; k < entries.size(); ++k)
      if (entries[k] == at) {
        entries[k] = entries.back();
        entries.pop_back();
        break;
      }
    if (entries.empty()) byUnit_.erase(unit);
  }
  events_.erase(at);
}

void MovementEventQueue::Assign(const std::vector<MovementEvent>& ordered) {
  Clear();
  for (const MovementEvent& e : ordered) Insert(e);
}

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
    if (exact > 0 && exact < second) exact = -1.0;
  }
  Insert(MovementEvent{second, type, unit, value1, value2, value3, exact});
  if (Registrar() != nullptr && (type == 3 || type == 4 || type == 23 || type == 25 || type == 29))
    Registrar()(unit, type, second);
}

void MovementEventQueue::RemoveUnitEventsOfType(int32_t unit, int32_t type) {
  const auto found = byUnit_.find(unit);
  if (found == byUnit_.end()) return;
  // Of the type itself only the first in the queue's order unless the type
  // allows several; of a group every one.
  std::vector<Ordered::const_iterator> removed;
  Ordered::const_iterator first = events_.end();
  for (const Ordered::const_iterator at : found->second) {
    const int32_t t = at->event.type;
    if (t == type) {
      if (IsMultiType(type)) {
        removed.push_back(at);
      } else if (first == events_.end() || EntryBefore()(*at, *first)) {
        first = at;
      }
    } else if ((type == kMovementGroupLate && t >= 23) || (type == kMovementGroupAll && t != 29)) {
      removed.push_back(at);
    }
  }
  if (first != events_.end()) removed.push_back(first);
  for (const Ordered::const_iterator at : removed) Erase(at);
}

bool MovementEventQueue::PopDueMovementEvent(int32_t limit, MovementEvent& out) {
  if (events_.empty() || events_.begin()->event.second > limit) return false;
  out = events_.begin()->event;
  Erase(events_.begin());
  SimSecond() = out.second;
  return true;
}

void MovementEventQueue::ShiftMovementEvents(int32_t unit, int32_t type, double delay) {
  if (unit == 0) SystemFailureAt("A", kSource, 124);
  if (delay == 0.0) return;
  const auto found = byUnit_.find(unit);
  if (found == byUnit_.end()) return;
  const auto shifts = [&](const MovementEvent& e) {
    return e.type == type || (type == kMovementGroupAll && IsSpeedType(e.type));
  };
  // The shifted events, as they stood, in the queue's order.
  std::vector<Entry> before;
  for (const Ordered::const_iterator at : found->second)
    if (shifts(at->event)) before.push_back(*at);
  if (before.empty()) return;
  std::sort(before.begin(), before.end(), EntryBefore());
  for (const Entry& entry : before) Erase(events_.find(entry));
  auto moved = [delay](MovementEvent e) {
    if (e.exact <= 0) e.exact = static_cast<double>(e.second);
    e.exact += delay;
    e.second = static_cast<int32_t>(e.exact);
    return e;
  };
  // A stable sort of the whole queue keeps equal events in the order they
  // had. New stamps put the shifted events after the others
  // equal to them and keep their own order: right unless one of those
  // others stood after a shifted event before, which takes the whole merge.
  std::vector<MovementEvent> after;
  after.reserve(before.size());
  bool stampsKeepTheOrder = true;
  for (const Entry& entry : before) {
    after.push_back(moved(entry.event));
    const auto equalEnd = events_.lower_bound(Entry{after.back(), UINT64_MAX});
    if (equalEnd == events_.begin()) continue;
    const Entry& lastEqual = *std::prev(equalEnd);
    const bool equal = !EntryBefore()(Entry{lastEqual.event, 0}, Entry{after.back(), 0}) &&
                       !EntryBefore()(Entry{after.back(), 0}, Entry{lastEqual.event, 0});
    if (equal && !EntryBefore()(lastEqual, entry))
      stampsKeepTheOrder = false;
  }
  if (stampsKeepTheOrder) {
    for (const MovementEvent& e : after) Insert(e);
    return;
  }
  // Each event with its position from before, the shifted ones merged back.
  struct Held {
    MovementEvent e;
    size_t was;
  };
  std::vector<Held> kept, shifted;
  kept.reserve(events_.size());
  {
    size_t position = 0, next = 0;
    auto k = events_.begin();
    while (k != events_.end() || next < before.size()) {
      if (next < before.size() && (k == events_.end() || EntryBefore()(before[next], *k))) {
        shifted.push_back({after[next], position++});
        ++next;
      } else {
        kept.push_back({k->event, position++});
        ++k;
      }
    }
  }
  const auto held = [](const Held& x, const Held& y) {
    const int c = CompareMovementEvents(x.e, y.e);
    return c != 0 ? c < 0 : x.was < y.was;
  };
  std::sort(shifted.begin(), shifted.end(), held);
  std::vector<Held> merged(kept.size() + shifted.size());
  std::merge(kept.begin(), kept.end(), shifted.begin(), shifted.end(), merged.begin(), held);
  std::vector<MovementEvent> ordered;
  ordered.reserve(merged.size());
  for (const Held& h : merged) ordered.push_back(h.e);
  Assign(ordered);
}

int32_t MovementEventQueue::FindWaitingUnit(int32_t type, int32_t fromSection, int32_t section, int32_t middle,
                                            int32_t speedFactor) const {
  return FindWaitingUnitWhere(*this, type, speedFactor, [&](const MovementEvent& e) {
    return e.value1 == fromSection && e.value2 == section && e.value3 == middle;
  });
}

void SetWaitMarkerRegistrar(WaitMarkerRegistrar registrar) { Registrar() = registrar; }

int32_t FindWaitingUnitWhere(const MovementEventQueue& queue, int32_t type, int32_t speedFactor,
                             const std::function<bool(const MovementEvent&)>& matches) {
  if (type == 31) type = 24;
  if (type == 32) type = 26;
  if (type != 24 && type != 26) return 0;
  const int32_t horizon = SimSecond() + 2 * 20 * speedFactor;
  int32_t waiting = 0;
  queue.VisitInOrder([&](const MovementEvent& e) {
    if (e.second > horizon) return false;
    if (e.type == type && matches(e)) waiting = e.unit;
    return waiting == 0;
  });
  return waiting;
}

bool MovementEventQueue::IsCloseStopPending(int32_t unit) const {
  const auto found = byUnit_.find(unit);
  return found != byUnit_.end() &&
         std::any_of(found->second.begin(), found->second.end(),
                     [](const Ordered::const_iterator at) { return at->event.type == kMovementCloseStop; });
}

std::string MovementEventQueue::SaveBlock() const {
  qz::ByteWriter w;
  w.I32(static_cast<int32_t>(events_.size() * sizeof(MovementEvent)));
  for (const Entry& entry : events_) w.Record(entry.event);
  return w.Take();
}

bool MovementEventQueue::RestoreBlock(std::string_view block, std::string& error) {
  qz::ByteReader r(block);
  const int32_t size = r.I32();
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
  Assign(restored);
  return true;
}
