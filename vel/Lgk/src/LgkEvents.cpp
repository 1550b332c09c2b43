/*
 * Keeps the game's event queue, the on/off state of each station's control and its link alarms.
 * Producers push records, which sets a wake signal, and TakeFront hands them out in the order they
 * came. Station lookups give nothing until InitKtsStationStates has run; KtsStationSwitch then
 * changes a station and reports the change as an event. The queue and the link alarms have locks
 * of their own, the station states have none.
 */
#include "Lgk/LgkEvents.h"

#include <cstring>
#include <mutex>

#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

struct LgkEventState {
  std::unique_ptr<LgkEventQueue> queue;
  // Made once by the start-up; never resized, so a channel thread may hold
  // a station's entry.
  std::unique_ptr<std::vector<KtsStationState>> stations;
  std::unique_ptr<std::vector<LgkLinkAlarm>> linkAlarms;  // made beside the stations
  std::mutex linkAlarmLock;  // the channel threads set, the windows read
};
constinit const GameSlot<LgkEventState> kLgkEvents("logic-fault events");

LgkEventState* EventsOfGame() { return kLgkEvents.FindIn(GameSlots::Current()); }

}  // namespace

// Cuts a text to width - 1 bytes and zeroes the rest, so nothing old stays in the field. With
// width 4, "AB" is kept whole and returns true, while "ABCD" becomes "ABC" and returns false. A
// null text clears the field and returns true.
bool LgkCopyText(char* field, size_t width, const char* text) {
  if (width == 0) return false;
  const size_t length = text ? strnlen(text, width) : 0;
  const size_t kept = length < width ? length : width - 1;
  std::memcpy(field, text ? text : "", kept);
  std::memset(field + kept, 0, width - kept);
  return kept == length;
}

void LgkEventQueue::Push(const LgkEventRecord& record) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // When the queue is full, the oldest record gives way to the new one. The loss is logged once
    // until TakeFront empties the queue.
    if (records_.size() >= kMaxRecords) {
      records_.pop_front();
      if (!dropLogged_) {
        dropLogged_ = true;
        LogError("ЛГК: очередь событий переполнена (%zu), старейшие события отброшены", kMaxRecords);
      }
    }
    records_.push_back(record);
  }
  // Set after the lock is released, so a woken reader need not wait for it.
  wake_.Set();
}

bool LgkEventQueue::TakeFront(LgkEventRecord& out) {
  std::lock_guard<std::mutex> guard(lock_);
  if (records_.empty()) return false;
  out = records_.front();
  records_.pop_front();
  if (records_.empty()) dropLogged_ = false;
  return true;
}

bool LgkEventQueue::Empty() const {
  std::lock_guard<std::mutex> guard(lock_);
  return records_.empty();
}

size_t LgkEventQueue::Size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return records_.size();
}

LgkEventQueue* LgkEventQueueOfGame() {
  LgkEventState* s = EventsOfGame();
  return s ? s->queue.get() : nullptr;
}

LgkEventQueue& CreateLgkEventQueue() {
  LgkEventState& s = *kLgkEvents;
  s.queue = std::make_unique<LgkEventQueue>();
  return *s.queue;
}

void DestroyLgkEventQueue() {
  if (LgkEventState* s = EventsOfGame()) s->queue.reset();
}

void InitKtsStationStates(int32_t startTime) {
  // One slot more than there are stations, so the station number is the index; slot 0 keeps its
  // default.
  auto states = std::make_unique<std::vector<KtsStationState>>(static_cast<size_t>(StationCount()) + 1);
  for (int32_t n = 1; n <= StationCount(); ++n) {
    const int32_t code = StationCode(n);
    if (code >= 700 && code <= 799) (*states)[static_cast<size_t>(n)] = {1, startTime};
  }
  // The size must be read before states is moved from on the next line.
  kLgkEvents->linkAlarms = std::make_unique<std::vector<LgkLinkAlarm>>(states->size());
  kLgkEvents->stations = std::move(states);
}

void LgkAlarmSet(int32_t number, bool up) {
  LgkEventState* s = EventsOfGame();
  if (!s || !s->linkAlarms || number < 0 || static_cast<size_t>(number) >= s->linkAlarms->size()) return;
  std::lock_guard<std::mutex> guard(s->linkAlarmLock);
  (*s->linkAlarms)[static_cast<size_t>(number)] = {up, GameClock::Instance().Now()};
}

std::optional<LgkLinkAlarm> LgkLinkAlarmOf(int32_t number) {
  LgkEventState* s = EventsOfGame();
  if (!s || !s->linkAlarms || number < 0 || static_cast<size_t>(number) >= s->linkAlarms->size()) return std::nullopt;
  std::lock_guard<std::mutex> guard(s->linkAlarmLock);
  // Returned by value, so the reader holds a copy once the lock is gone.
  return (*s->linkAlarms)[static_cast<size_t>(number)];
}

KtsStationState* KtsStationStateOf(int32_t number) {
  LgkEventState* s = EventsOfGame();
  if (!s || !s->stations || number < 0 || static_cast<size_t>(number) >= s->stations->size()) return nullptr;
  return &(*s->stations)[static_cast<size_t>(number)];
}

void KtsStationSwitch(int32_t number, bool on) {
  LgkTable* table = LgkTableOfGame();
  KtsStationState* state = KtsStationStateOf(number);
  if (!table || !state) return;
  const int32_t now = GameClock::Instance().Now();
  state->state = on ? 1 : 0;
  // Schedule counts its delays from this time, so each switch-on starts them again. It is set even
  // for a station without a valid record, which gets no event.
  state->switchedAt = now;
  if (!table->Station(number).valid) return;
  LgkEventRecord record;
  record.kind = on ? kLgkEventKtsOn : kLgkEventKtsOff;
  record.faultType = on ? kLgkStationOn : kLgkStationOff;
  record.eventTime = now;
  LgkCopyText(record.stationName, sizeof record.stationName, StationShortName(number).c_str());
  record.stationCode = StationCode(number);
  if (LgkEventQueue* queue = LgkEventQueueOfGame()) queue->Push(record);
}
