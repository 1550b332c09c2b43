#pragma once
// The timed-command queue: delayed station actions (switch throws, signal
// changes, lock timers, layout sensor reports, panel buttons) due at a game
// second, executed by the simulation step. Commands with the same due
// second run in the order in which they were added, whatever the length of
// the queue. Its own lock: adders may run on a remote-procedure thread.
#include <cstdint>
#include <mutex>
#include <vector>

#include "qzlib/GameSlots.h"

// What a timed command does when it is due; the records keep the numbers.
enum class TimedCommandKind : int32_t {
  None = 0,
  LayoutOccupied = 31,  // a layout sensor reports the place occupied
  LayoutReleased = 32,  // ... and free
  ManualCancel = 33,    // the delay of a manual cancel has run out
  // A switch throw completes: by button, by a route, by crank (the command
  // characters '"' to the apostrophe).
  ThrowPlusByButton = 34,
  ThrowMinusByButton = 35,
  ThrowPlusByRoute = 36,
  ThrowMinusByRoute = 37,
  ThrowPlusByCrank = 38,
  ThrowMinusByCrank = 39,
  // A delayed route release: train route with its approach occupied,
  // shunting route with its approach occupied, approach free.
  RouteCancelTrain = 40,
  RouteCancelShunting = 41,
  RouteCancelFree = 42,
  ButtonPress = 43,  // a panel button pressed (the object is the button record)
  ButtonRelease = 44,
  Lock = 45,  // a switch mark takes hold
  Unlock = 46,
};

#pragma pack(push, 1)
// A place on a track section: from-section, section, from and to percent.
struct TimedCommandPlace {
  int32_t fromSection;
  int32_t section;
  int32_t fromPercent;
  int32_t toPercent;
};
static_assert(sizeof(TimedCommandPlace) == 16);

// One timed command (29 bytes).
struct TimedCommand {
  int32_t due;     // game second
  TimedCommandKind kind;
  int32_t object;  // record address of the object (31, 32: the section)
  uint8_t value;
  TimedCommandPlace place;  // kinds 31 and 32 only, zero otherwise
};
#pragma pack(pop)
static_assert(sizeof(TimedCommand) == 29);

class TimedCommandQueue {
 public:
  static TimedCommandQueue& Instance();

  // Due at SimSecond + delay.
  void AddAfter(int32_t delay, TimedCommandKind kind, int32_t object, uint8_t value);
  // A layout report (occupied or released) due at SimSecond for the place's
  // section.
  void AddForPlace(TimedCommandKind kind, const TimedCommandPlace& place);
  void Add(const TimedCommand& command);
  // The object's pending throws by button become throws by route.
  void RetypeObjectCommands(int32_t object);
  // The kinds of the object's pending commands, in queue order (copies:
  // the records are packed).
  std::vector<TimedCommandKind> KindsOfObject(int32_t object);
  // Removes the first pending command of that kind and object.
  bool Remove(TimedCommandKind kind, int32_t object);
  // Stable sort by due second.
  void Sort();
  bool HasDue(int32_t second);
  TimedCommand PopFront();
  size_t Size();
  void Clear();

 private:
  std::mutex lock_;
  std::vector<TimedCommand> commands_;
};

// Runs one command by its kind (the simulation engine).
void ExecuteTimedCommand(const TimedCommand& command);
// Runs every command due at or before SimSecond, each outside the queue's
// lock, so commands queued with delay 0 by a running one run in this drain.
void DrainTimedCommands();

// The timed commands of the game in hand: *kTimedCommandQueueSlot.
inline constinit const GameSlot<TimedCommandQueue> kTimedCommandQueueSlot("timed commands");
