#include "qzlib/GameClock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/timezone.h"
#include "qzlib/error.h"

extern char** environ;

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;  // file time: 100 ns units
constexpr int64_t kTicksPerMilli = 10'000;
// Seconds from 1 January 1601 (file time) to 1 January 1970 (C run-time).
constexpr int64_t kFileTimeToUnixSeconds = 11'644'473'600;

int32_t ClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The time zone the process had before the clock switched it, and that
// zone's offset from universal time (seconds east) at that moment. Written
// once at start-up, before other threads exist.
struct OriginalZone {
  bool saved = false;
  plat::SavedTimeZone zone;
  long offset = 0;
};
OriginalZone& Original() {
  static OriginalZone z;
  return z;
}

long LocalOffsetNow() {
  time_t now = time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  return lt.tm_gmtoff;
}

time_t GameTimeForFatalStop() {
  // Only a clock that exists: the fatal stop makes nothing.
  GameClock* clock = kGameClockSlot.FindIn(GameSlots::Current());
  return clock ? static_cast<time_t>(clock->Now()) : time(nullptr);
}

}  // namespace

GameClock& GameClock::Instance() {
  static const bool hooked = [] {
    fatal_hooks::SetGameTime(GameTimeForFatalStop);
    return true;
  }();
  (void)hooked;
  return *kGameClockSlot;
}

void GameClock::SetUpTimeZone() {
  OriginalZone& z = Original();
  if (z.saved) return;
  // The local wall time's offset is taken before the switch: from then on
  // the run-time's local time is universal time.
  z.offset = LocalOffsetNow();
  z.zone = plat::SetProcessTimeZone("RUS0");
  z.saved = true;
}

std::vector<std::string> GameClock::EnvironmentForNewProgram() {
  const OriginalZone& z = Original();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (z.saved && std::strncmp(*e, "TZ=", 3) == 0) continue;
    env.emplace_back(*e);
  }
  if (z.saved && z.zone.wasSet) env.push_back("TZ=" + z.zone.value);
  return env;
}

int64_t GameClock::PlatformRealTime() {
  // Universal time plus the local offset of the start: local wall time as
  // a file time. The offset is kept for the run, so that elapsed real time
  // does not jump when the zone's daylight saving begins or ends.
  const OriginalZone& z = Original();
  const long offset = z.saved ? z.offset : LocalOffsetNow();
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<int64_t>(ts.tv_sec) + offset + kFileTimeToUnixSeconds) * kTicksPerSecond +
         ts.tv_nsec / 100;
}

GameClock::GameClock(RealTimeSource source) : source_(source ? source : &GameClock::PlatformRealTime) {
  SetUpTimeZone();
  const int64_t now = ReadRealTime();
  baseRealTime_ = lastRealTime_ = now;
  baseGameTime_ = currentGameTime_ = ClampToInt32(now / kTicksPerSecond - kFileTimeToUnixSeconds);
}

// The process's time zone belongs to the process, not to a clock object: it
// is given back only to a program started from here (EnvironmentForNewProgram).
GameClock::~GameClock() = default;

int64_t GameClock::ReadRealTime() const { return source_(); }

int32_t GameClock::ElapsedGame(int64_t now) const {
  const int64_t elapsedSeconds = (now - baseRealTime_) / kTicksPerSecond;
  return ClampToInt32(elapsedSeconds * speed_ + baseGameTime_);
}

void GameClock::SetLocked(int32_t gameTime, int32_t speed) {
  baseRealTime_ = lastRealTime_ = ReadRealTime();
  baseGameTime_ = currentGameTime_ = gameTime;
  if (speed >= 0 && speed <= kMaxSpeed) speed_ = speed;
}

void GameClock::Set(int32_t gameTime, int32_t speed) {
  std::lock_guard<std::mutex> guard(lock_);
  SetLocked(gameTime, speed);
}

int32_t GameClock::Now() {
  std::lock_guard<std::mutex> guard(lock_);
  if (frozen_) return currentGameTime_;
  lastRealTime_ = ReadRealTime();
  return ElapsedGame(lastRealTime_);
}

int32_t GameClock::MillisInSecond() {
  std::lock_guard<std::mutex> guard(lock_);
  const int64_t elapsedMillis = (ReadRealTime() - baseRealTime_) / kTicksPerMilli;
  const int64_t wholeSecondsAtLastReading = (lastRealTime_ - baseRealTime_) / kTicksPerSecond;
  return ClampToInt32((elapsedMillis - wholeSecondsAtLastReading * 1000) * speed_);
}

void GameClock::Tick(bool oneSecondOnly) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!frozen_) {
    lastRealTime_ = ReadRealTime();
    const int32_t target = ElapsedGame(lastRealTime_);
    if (oneSecondOnly) {
      if (currentGameTime_ < target) ++currentGameTime_;
    } else {
      currentGameTime_ = target;
    }
  }

  // Alarms set while this call runs carry a sequence number from here on;
  // one of them for an object that already fired in this call waits.
  const uint64_t firstNewSequence = nextSequence_;
  std::vector<void*> fired;
  std::vector<Alarm> deferred;
  while (!alarms_.empty() && currentGameTime_ >= earliestAlarm_) {
    const Alarm alarm = alarms_.back();
    alarms_.pop_back();
    earliestAlarm_ = alarms_.empty() ? kNoAlarm : alarms_.back().time;
    const bool firedBefore = std::find(fired.begin(), fired.end(), alarm.object) != fired.end();
    if (alarm.sequence >= firstNewSequence && firedBefore) {
      deferred.push_back(alarm);
      continue;
    }
    AlarmHandler handler = handler_;
    if (handler == nullptr || alarm.object == nullptr) continue;
    if (!firedBefore) fired.push_back(alarm.object);
    guard.unlock();
    handler(alarm.object);
    guard.lock();
  }
  if (!deferred.empty()) {
    alarms_.insert(alarms_.end(), deferred.begin(), deferred.end());
    SortAndUpdateLocked();
  }
}

void GameClock::PauseLocked() {
  if (savedSpeed_ != 0) return;
  savedGameTime_ = currentGameTime_;
  savedSpeed_ = speed_;
  baseRealTime_ = lastRealTime_ = ReadRealTime();
  baseGameTime_ = currentGameTime_ = savedGameTime_;
  speed_ = 0;
}

void GameClock::Pause() {
  std::lock_guard<std::mutex> guard(lock_);
  PauseLocked();
}

void GameClock::Resume() {
  std::lock_guard<std::mutex> guard(lock_);
  if (savedSpeed_ == 0) return;
  SetLocked(savedGameTime_, savedSpeed_);
  savedGameTime_ = savedSpeed_ = 0;
}

void GameClock::SetSpeed(int32_t speed) {
  if (speed < 0 || speed > kMaxSpeed) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (savedSpeed_ != 0) {
    savedSpeed_ = speed;
    return;
  }
  PauseLocked();
  savedSpeed_ = speed;
  if (speed != 0) {
    SetLocked(savedGameTime_, savedSpeed_);
    savedGameTime_ = savedSpeed_ = 0;
  }
}

void GameClock::StepForward() {
  std::lock_guard<std::mutex> guard(lock_);
  frozen_ = true;
  if (savedSpeed_ == 0) ++currentGameTime_;
}

void GameClock::StepBack() {
  std::lock_guard<std::mutex> guard(lock_);
  frozen_ = true;
  if (savedSpeed_ == 0) --currentGameTime_;
}

void GameClock::SortAndUpdateLocked() {
  std::stable_sort(alarms_.begin(), alarms_.end(), [](const Alarm& a, const Alarm& b) { return a.time > b.time; });
  earliestAlarm_ = alarms_.empty() ? kNoAlarm : alarms_.back().time;
}

void GameClock::AddAlarm(uint32_t delaySeconds, void* object) {
  if (object == nullptr) return;
  std::lock_guard<std::mutex> guard(lock_);
  // kNoAlarm marks "none": an alarm is never set at or beyond it.
  const int64_t due = std::min<int64_t>(int64_t(currentGameTime_) + delaySeconds, kNoAlarm - 1);
  alarms_.push_back(Alarm{static_cast<int32_t>(due), object, nextSequence_++});
  SortAndUpdateLocked();
}

bool GameClock::RemoveAlarm(void* object) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = std::find_if(alarms_.begin(), alarms_.end(), [object](const Alarm& a) { return a.object == object; });
  if (it == alarms_.end()) return false;
  alarms_.erase(it);
  earliestAlarm_ = alarms_.empty() ? kNoAlarm : alarms_.back().time;
  return true;
}

GameClock::AlarmHandler GameClock::SetAlarmHandler(AlarmHandler handler) {
  std::unique_lock<std::mutex> guard(lock_);
  if (handler_ != nullptr && handler != handler_) {
    // The fatal stop reads the game time: the lock must be free.
    guard.unlock();
    SYSTEM_FAILURE_HERE("A");
  }
  AlarmHandler previous = handler_;
  handler_ = handler;
  return previous;
}

int32_t GameClock::CurrentGameTime() const {
  std::lock_guard<std::mutex> guard(lock_);
  return currentGameTime_;
}
int32_t GameClock::Speed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return speed_;
}
int32_t GameClock::RunningSpeed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return savedSpeed_ != 0 ? savedSpeed_ : speed_;
}
bool GameClock::IsPaused() const {
  std::lock_guard<std::mutex> guard(lock_);
  return savedSpeed_ != 0;
}
bool GameClock::IsFrozen() const {
  std::lock_guard<std::mutex> guard(lock_);
  return frozen_;
}
int32_t GameClock::EarliestAlarm() const {
  std::lock_guard<std::mutex> guard(lock_);
  return earliestAlarm_;
}
size_t GameClock::AlarmCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return alarms_.size();
}
