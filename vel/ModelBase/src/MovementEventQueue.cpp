#include "Simulate/MovementEventQueue.h"

#include <algorithm>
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

namespace {

bool Before(const MovementEvent& x, const MovementEvent& y) { return CompareMovementEvents(x, y) < 0; }

MovementEvent AtPlace(int32_t second, double exact, int32_t type) {
  MovementEvent e{};
  e.second = second;
  e.exact = exact;
  e.type = type;
  return e;
}

bool SamePlace(const MovementEvent& e, int32_t second, double exact, int32_t type) {
  return e.second == second && e.type == type && (e.exact == exact || (e.exact != e.exact && exact != exact));
}

}  // namespace

void MovementEventQueue::Insert(const MovementEvent& e) {
  // After every record that is not later: equal records keep their order.
  auto at = std::upper_bound(events_.begin(), events_.end(), e, Before);
  events_.insert(at, e);
  byUnit_[e.unit].push_back(Place{e.second, e.exact, e.type});
}

size_t MovementEventQueue::PositionOf(int32_t unit, const Place& place) const {
  const MovementEvent key = AtPlace(place.second, place.exact, place.type);
  size_t i = static_cast<size_t>(std::lower_bound(events_.begin(), events_.end(), key, Before) - events_.begin());
  for (; i < events_.size(); ++i)
    if (events_[i].unit == unit && SamePlace(events_[i], place.second, place.exact, place.type)) return i;
  // An exact moment that orders nothing (not a number) is looked for from
  // the start.
  for (i = 0; i < events_.size(); ++i)
    if (events_[i].unit == unit && SamePlace(events_[i], place.second, place.exact, place.type)) return i;
  return events_.size();
}

void MovementEventQueue::Erase(size_t position) {
  const MovementEvent& e = events_[position];
  auto unit = byUnit_.find(e.unit);
  if (unit != byUnit_.end()) {
    std::vector<Place>& places = unit->second;
    for (size_t k = 0; k < places.size(); ++k)
      if (SamePlace(e, places[k].second, places[k].exact, places[k].type)) {
        places[k] = places.back();
        places.pop_back();
        break;
      }
    if (places.empty()) byUnit_.erase(unit);
  }
  events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(position));
}

void MovementEventQueue::IndexAll() {
  byUnit_.clear();
  for (const MovementEvent& e : events_) byUnit_[e.unit].push_back(Place{e.second, e.exact, e.type});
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
  // The places to remove: of the type itself only the first in the queue's
  // order unless the type allows several; of a group every one.
  std::vector<Place> removed;
  const Place* first = nullptr;
  for (const Place& p : found->second) {
    if (p.type == type) {
      if (IsMultiType(type)) {
        removed.push_back(p);
      } else if (first == nullptr || CompareMovementEvents(AtPlace(p.second, p.exact, p.type),
                                                           AtPlace(first->second, first->exact, first->type)) < 0) {
        first = &p;
      }
    } else if ((type == kMovementGroupLate && p.type >= 23) || (type == kMovementGroupAll && p.type != 29)) {
      removed.push_back(p);
    }
  }
  if (first != nullptr) removed.push_back(*first);
  for (const Place& p : removed)
    if (const size_t at = PositionOf(unit, p); at < events_.size()) Erase(at);
}

bool MovementEventQueue::PopDueMovementEvent(int32_t limit, MovementEvent& out) {
  if (events_.empty() || events_.front().second > limit) return false;
  out = events_.front();
  Erase(0);
  SimSecond() = out.second;
  return true;
}

void MovementEventQueue::ShiftMovementEvents(int32_t unit, int32_t type, double delay) {
  if (unit == 0) SystemFailureAt("A", kSource, 124);
  if (delay == 0.0) return;
  const auto found = byUnit_.find(unit);
  if (found == byUnit_.end()) return;
  auto shifts = [&](const MovementEvent& e) {
    return e.unit == unit && (e.type == type || (type == kMovementGroupAll && IsSpeedType(e.type)));
  };
  bool any = false;
  for (const Place& p : found->second) any = any || p.type == type || (type == kMovementGroupAll && IsSpeedType(p.type));
  if (!any) return;
  // The shifted events leave the queue in their order and come back merged
  // with the others. Events equal in the order keep the order they had, as
  // a stable sort of the whole queue keeps it: each event carries its
  // position from before.
  struct Held {
    MovementEvent e;
    size_t was;
  };
  std::vector<Held> moved, kept;
  kept.reserve(events_.size());
  for (size_t i = 0; i < events_.size(); ++i) {
    MovementEvent e = events_[i];
    if (shifts(e)) {
      if (e.exact <= 0) e.exact = static_cast<double>(e.second);
      e.exact += delay;
      e.second = static_cast<int32_t>(e.exact);
      moved.push_back({e, i});
    } else {
      kept.push_back({e, i});
    }
  }
  auto before = [](const Held& x, const Held& y) {
    const int c = CompareMovementEvents(x.e, y.e);
    return c != 0 ? c < 0 : x.was < y.was;
  };
  std::sort(moved.begin(), moved.end(), before);
  std::vector<Held> merged(events_.size());
  std::merge(kept.begin(), kept.end(), moved.begin(), moved.end(), merged.begin(), before);
  for (size_t i = 0; i < merged.size(); ++i) events_[i] = merged[i].e;
  std::vector<Place>& places = byUnit_[unit];
  places.clear();
  for (const MovementEvent& e : events_)
    if (e.unit == unit) places.push_back(Place{e.second, e.exact, e.type});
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
  for (const MovementEvent& e : queue.Events()) {
    if (e.second > horizon) break;
    if (e.type == type && matches(e)) return e.unit;
  }
  return 0;
}

bool MovementEventQueue::IsCloseStopPending(int32_t unit) const {
  const auto found = byUnit_.find(unit);
  return found != byUnit_.end() && std::any_of(found->second.begin(), found->second.end(),
                                               [](const Place& p) { return p.type == kMovementCloseStop; });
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
  events_ = std::move(restored);
  IndexAll();
  return true;
}
