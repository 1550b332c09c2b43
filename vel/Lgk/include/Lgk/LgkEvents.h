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
#include <vector>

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

#pragma pack(push, 1)
// All of it zero unless set; texts are terminated inside their fields.
struct LgkEventRecord {
  int32_t kind = 0;                 // LgkEventKind
  char stationName[100] = {};       // the station's short name
  int32_t stationCode = 0;
  int32_t spanStationCode = 0;      // the span's other end, for objects of type 1
  char objectName[20] = {};         // without the station-number byte
  int32_t objectClass = 0;
  int32_t faultType = 0;            // LgkFaultType
  char presetComment[254] = {};     // the first bytes of the entry's comment file
  int32_t eventTime = 0;            // game seconds
  int32_t alarmTime = 0;
  int32_t secondFlag = 0;
  int32_t hasCommentFile = 0;
  int32_t confirmationTime = 0;     // or the clearing time
  char confirmedBy[100] = {};       // "предустановлен" in an alarm
  char position[20] = {};           // "Должность" of the confirming person
  char comment[1000] = {};
  uint16_t reserved = 0;
  uint16_t trailer = 0;
};
#pragma pack(pop)
static_assert(sizeof(LgkEventRecord) == 1538);
static_assert(offsetof(LgkEventRecord, stationCode) == 104 && offsetof(LgkEventRecord, objectName) == 112);
static_assert(offsetof(LgkEventRecord, faultType) == 136 && offsetof(LgkEventRecord, presetComment) == 140);
static_assert(offsetof(LgkEventRecord, eventTime) == 394 && offsetof(LgkEventRecord, alarmTime) == 398);
static_assert(offsetof(LgkEventRecord, confirmationTime) == 410 && offsetof(LgkEventRecord, confirmedBy) == 414);
static_assert(offsetof(LgkEventRecord, position) == 514 && offsetof(LgkEventRecord, comment) == 534);
static_assert(offsetof(LgkEventRecord, trailer) == 1536);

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
