#pragma once
// The logic-fault control's events: the 1538-byte record that goes to the
// logic-fault database, the queue the producers (the alarm step, the
// confirmation dialog, the station switch, the marker clearing) fill and
// the synchroniser drains, and the per-station KTS state.
//
// The queue and the station states belong to the game (its slot "logic-fault
// events"); each is none until made, and every producer asks first.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "com/LogicFaultDb.h"
#include "platform/sync.h"

enum LgkEventKind : int32_t {
  kLgkEventStart = 2,      // the synchroniser started
  kLgkEventStop = 3,       // the synchroniser ended
  kLgkEventKtsOn = 4,      // a station's KTS switched on
  kLgkEventKtsOff = 5,     // switched off
  kLgkEventAlarm = 6,      // an alarm raised
  kLgkEventConfirmed = 7,  // an alarm confirmed
  kLgkEventCleared = 9,    // an alarm marker cleared
};

// `LgkEventRecord`: com/LogicFaultDb.h, where the database client takes it.

// Copies a text into a record's field of `width` bytes, cut to end inside
// it; true when it fitted.
bool LgkCopyText(char* field, size_t width, const char* text);

// First in, first out; bounded so that events cannot pile up without end
// when nothing drains them (no database component).
class LgkEventQueue {
 public:
  static constexpr size_t kMaxRecords = 10000;

  // Appends a copy and wakes the synchroniser; past the bound the oldest
  // record is dropped (logged once until the queue drains).
  void Push(const LgkEventRecord& record);
  // Copies the first record and removes it; false when empty.
  bool TakeFront(LgkEventRecord& out);
  bool Empty() const;
  size_t Size() const;
  // The synchroniser's wait for a push (the auto-reset event "mainLGK").
  plat::WaitResult WaitForPush(uint32_t timeoutMs) { return wake_.Wait(timeoutMs); }
  // Wakes the waiter without a record (its end).
  void Wake() { wake_.Set(); }

 private:
  mutable std::mutex lock_;
  std::deque<LgkEventRecord> records_;
  bool dropLogged_ = false;
  plat::Event wake_{false, false};
};

// The game's queue, or none; made by the synchroniser at its start.
LgkEventQueue* LgkEventQueueOfGame();
LgkEventQueue& CreateLgkEventQueue();
void DestroyLgkEventQueue();

// One per station number: whether the station's KTS is on, and since when.
struct KtsStationState {
  int32_t state = 0;       // 1 on, anything else off
  int32_t switchedAt = 0;  // game seconds
};

// Made at start-up: one state per station number (slot 0 unused), the
// stations of code 700 to 799 on since `startTime`.
void InitKtsStationStates(int32_t startTime);
// The station's state, or none before InitKtsStationStates or out of range.
KtsStationState* KtsStationStateOf(int32_t number);
// The field channels' report that a station's KTS was switched: without
// the states or the settings table nothing happens; a station with a valid
// settings record queues a record of kind 4 or 5.
void KtsStationSwitch(int32_t number, bool on);

// The link alarm of a station, as the link watch of the field channels
// reports it: up or not, and the game time it was last set. The states are
// made with the KTS states; a station out of range, or a call before them,
// is ignored (and reads as none). Any thread.
struct LgkLinkAlarm {
  bool up = false;
  int32_t setAt = 0;  // game seconds
};
void LgkAlarmSet(int32_t number, bool up);
std::optional<LgkLinkAlarm> LgkLinkAlarmOf(int32_t number);
