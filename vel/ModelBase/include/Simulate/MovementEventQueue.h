#pragma once
// The movement-event queue: every pending change of a rolling unit's motion,
// ordered by due second, exact moment and type. Records equal in all three
// keys keep the order in which they were scheduled, so a run is the same
// every time.
//
// No lock of its own: all callers hold the model lock.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qzlib/GameSlots.h"

#pragma pack(push, 1)
// One movement event (32 bytes, little-endian); also the record of the saved
// block "Массив событий".
struct MovementEvent {
  int32_t second;  // game second at which the event is due
  int32_t type;    // 1..29, never 27
  int32_t unit;    // record address of the unit's PE_REC
  int32_t value1;  // -1 when the type has none
  int32_t value2;
  // Only the wait markers (types 24 and 26): the middle of the awaited
  // place in metres, counted from the joint of the place's from-section.
  // The registering side and FindWaitingUnit both use this one convention.
  int32_t value3;
  double exact;  // exact moment; <= 0 means at the second itself
};
#pragma pack(pop)
static_assert(sizeof(MovementEvent) == 32);

// Group types: 27 stands for the types 23..29, 30 for every type but 29
// (removal) or for the speed-related types 5, 6, 7, 8, 12, 18 (shift).
inline constexpr int32_t kMovementGroupLate = 27;
inline constexpr int32_t kMovementGroupAll = 30;
inline constexpr int32_t kMovementCloseStop = 8;

// -1 / 0 / 1 by second, then exact moment, then type.
int CompareMovementEvents(const MovementEvent& a, const MovementEvent& b);

class MovementEventQueue {
 public:
  static MovementEventQueue& Instance();

  // The pending events in the queue's order.
  std::vector<MovementEvent> Events() const;
  size_t Size() const { return events_.size(); }
  void Clear() {
    events_.clear();
    byUnit_.clear();
    nextStamp_ = 0;
  }

  // Schedules an event, replacing the unit's pending event of the same type
  // for the types that allow only one. A second of 0 only removes. A second
  // before SimSecond (bad data) is logged and taken as SimSecond. Unit 0,
  // type 27 or a type outside 1..29 are programming errors (fatal stop).
  void SmenaMS(int32_t unit, int32_t type, int32_t second, int32_t value1, int32_t value2, double exact,
               int32_t value3 = -1);
  // Removes the unit's pending events of a type or of group 27 or 30.
  void RemoveUnitEventsOfType(int32_t unit, int32_t type);
  // The head when its second is <= limit: removed, SimSecond := its second.
  bool PopDueMovementEvent(int32_t limit, MovementEvent& out);
  // Moves the unit's events of a type (or of the speed group 30) later by
  // `delay` seconds; the queue keeps the order a stable sort would give.
  void ShiftMovementEvents(int32_t unit, int32_t type, double delay);
  // The unit waiting for a place (types 24, 26, or 31 and 32 standing for
  // them) within 40 game seconds per unit of the clock's speed; 0 for none.
  int32_t FindWaitingUnit(int32_t type, int32_t fromSection, int32_t section, int32_t middle,
                          int32_t speedFactor) const;
  bool IsCloseStopPending(int32_t unit) const;
  // Calls `visit` for the events in the queue's order until it answers
  // false.
  template <typename Visit>
  void VisitInOrder(Visit&& visit) const {
    for (const Entry& entry : events_)
      if (!visit(entry.event)) return;
  }

  // The saved block: int32 byte size of the records, then the records.
  std::string SaveBlock() const;
  // Takes a saved block in place of the queue; a damaged block leaves the
  // queue unchanged and answers false with the reason in `error`.
  bool RestoreBlock(std::string_view block, std::string& error);

 private:
  // An event with its stamp: events equal in second, exact moment and type
  // stand in the order of their stamps, which grow with each scheduling, so
  // equal events keep the order in which they came.
  struct Entry {
    MovementEvent event;
    uint64_t stamp;
  };
  struct EntryBefore {
    bool operator()(const Entry& a, const Entry& b) const;
  };
  using Ordered = std::set<Entry, EntryBefore>;
  void Insert(const MovementEvent& e);
  void Erase(Ordered::const_iterator at);
  // Takes the events in this order as the whole queue, stamped anew.
  void Assign(const std::vector<MovementEvent>& ordered);

  // A balanced tree: scheduling, the head's removal and a unit's removals
  // cost the logarithm of the queue's length, not a move of its tail.
  Ordered events_;
  // Each unit's pending events, in no order: a unit's events are found
  // without a walk through the whole queue.
  std::unordered_map<int32_t, std::vector<Ordered::const_iterator>> byUnit_;
  uint64_t nextStamp_ = 0;
};

// The movement events of the game in hand: *kMovementEventQueueSlot.
inline constinit const GameSlot<MovementEventQueue> kMovementEventQueueSlot("movement events");
