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
  int32_t kind;    // 31..46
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
  void AddAfter(int32_t delay, int32_t kind, int32_t object, uint8_t value);
  // Kind 31 or 32 due at SimSecond for the place's section.
  void AddForPlace(int32_t kind, const TimedCommandPlace& place);
  void Add(const TimedCommand& command);
  // The object's pending kinds 34 and 35 become 36 and 37.
  void RetypeObjectCommands(int32_t object);
  // The kinds of the object's pending commands, in queue order (copies:
  // the records are packed).
  std::vector<int32_t> KindsOfObject(int32_t object);
  // Removes the first pending command of that kind and object.
  bool Remove(int32_t kind, int32_t object);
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
