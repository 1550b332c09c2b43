#pragma once
// The clock of game time of a game.
//
// Game time is a count of whole seconds that follows real time multiplied by
// a speed factor 0..10 (0 stops the clock). It is local wall-clock time
// counted as if it were universal time: the process's time zone is switched
// to "RUS0" (offset 0, no daylight saving) once, so that gmtime, localtime,
// ctime and strftime of a game second show the game's wall-clock time
// unchanged on every workstation.
//
// Threads: the GUI thread sets, ticks, pauses and steps the clock; any thread
// may call Now and MillisInSecond. The alarm handler runs on the thread that
// calls Tick, without the clock's lock held, so it may add and remove alarms.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qzlib/GameSlots.h"

class GameClock {
 public:
  // Real time as a file time: 100 ns units since 1 January 1601, local time.
  // Tests give a source of their own so that nothing waits.
  using RealTimeSource = int64_t (*)();
  using AlarmHandler = void (*)(void* object);

  static constexpr int32_t kNoAlarm = 0x7FFFFFFF;
  static constexpr int32_t kMaxSpeed = 10;

  // The clock of the game in hand on the platform's real time, created on
  // first use (each game has its own). The shell creates the first at
  // start-up, before any other thread runs, because the first clock switches
  // the time zone. Asking for it also lets the fatal stop record the game
  // time.
  static GameClock& Instance();

  // A clock on `source` (the platform's real time when null). Game time
  // starts at the source's current local wall time, as seconds.
  explicit GameClock(RealTimeSource source = nullptr);
  ~GameClock();
  GameClock(const GameClock&) = delete;
  GameClock& operator=(const GameClock&) = delete;

  // Switches the process's time zone to "RUS0" once, remembering the zone it
  // had and its offset from universal time at that moment. The first clock
  // calls it; the shell may call it earlier. Not safe while other threads
  // run: setting TZ races with every reader of the environment.
  static void SetUpTimeZone();
  // The process's environment with the time zone it had before the clock
  // switched it, for a program started from here (a new instance must
  // compute its own local wall time). The process's own zone is left alone,
  // so threads that read it meanwhile see no change.
  static std::vector<std::string> EnvironmentForNewProgram();
  // The platform's real time in the form the clock reads it.
  static int64_t PlatformRealTime();

  // Base and current game time = `gameTime`; the speed is taken only when it
  // lies in 0..10.
  void Set(int32_t gameTime, int32_t speed);
  // Frozen: the current game time; else the game time that real time gives.
  int32_t Now();
  // The game milliseconds into the current second (for smooth movement).
  int32_t MillisInSecond();
  // Advances the current game time (by at most one second with
  // `oneSecondOnly`) and fires the alarms that are due. An object fires at
  // most once per call: an alarm that a handler sets again for an object
  // already fired in this call waits for the next call, so a handler that
  // re-arms itself with delay 0 cannot hold the caller forever.
  void Tick(bool oneSecondOnly);
  void Pause();
  void Resume();
  // Outside 0..10 ignored; while paused it takes effect at Resume.
  void SetSpeed(int32_t speed);
  // Freezes the clock for good and moves it one second (not while paused).
  void StepForward();
  void StepBack();

  // An alarm `delaySeconds` after the current game time (the delay is taken
  // whole); nothing for a null object.
  void AddAlarm(uint32_t delaySeconds, void* object);
  // Removes the first alarm of `object`; false when it has none.
  bool RemoveAlarm(void* object);
  // A handler different from one already set is the fatal stop. Returns the
  // previous handler.
  AlarmHandler SetAlarmHandler(AlarmHandler handler);

  int32_t CurrentGameTime() const;
  int32_t Speed() const;
  // The running speed, or while paused the speed before the pause.
  int32_t RunningSpeed() const;
  bool IsPaused() const;
  bool IsFrozen() const;
  int32_t EarliestAlarm() const;
  size_t AlarmCount() const;

 private:
  struct Alarm {
    int32_t time;
    void* object;
    uint64_t sequence;  // order of setting, to tell alarms set during a Tick
  };
  int64_t ReadRealTime() const;
  int32_t ElapsedGame(int64_t now) const;
  void SetLocked(int32_t gameTime, int32_t speed);
  void PauseLocked();
  void SortAndUpdateLocked();

  RealTimeSource source_;
  mutable std::mutex lock_;
  int64_t baseRealTime_ = 0;
  int64_t lastRealTime_ = 0;
  int32_t baseGameTime_ = 0;
  int32_t currentGameTime_ = 0;
  int32_t speed_ = 1;
  bool frozen_ = false;
  int32_t savedGameTime_ = 0;
  int32_t savedSpeed_ = 0;
  // Sorted latest first, so that the earliest alarm is the last element.
  std::vector<Alarm> alarms_;
  int32_t earliestAlarm_ = kNoAlarm;
  uint64_t nextSequence_ = 0;
  AlarmHandler handler_ = nullptr;
};

// The clock of the game in hand: *kGameClockSlot.
inline constinit const GameSlot<GameClock> kGameClockSlot("game clock");
