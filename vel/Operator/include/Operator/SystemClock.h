#pragma once
// The machine's clock following the game time while an outside workstation
// program runs beside vel (it reads the machine's clock): at the first game
// time the clock, the time zone and the automatic daylight-saving switch are
// saved and the zone set to a zero bias; each game time then sets the
// clock; at the end (also at the fatal stop) everything is put back.
//
// The machine is reached through a `SystemClockPort`. Setting the clock of
// a Linux machine needs CAP_SYS_TIME, which vel does not hold: the default
// port changes nothing and says so once in the error log. The saved state
// is also written to a file, so that a start after a crash puts back what
// the crashed run left changed.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

// The machine's time zone as the clock keeps it: the bias in minutes and
// the zone's own fields, carried through unchanged.
struct MachineTimeZone {
  int32_t bias = 0;
  std::string rest;
};

class SystemClockPort {
 public:
  virtual ~SystemClockPort() = default;
  virtual time_t SystemTime() = 0;
  virtual void SetSystemTime(time_t utc) = 0;
  // Milliseconds of a monotonic tick count.
  virtual uint64_t TickCount() = 0;
  // The "DisableAutoDaylightTimeSet" value; none when there is no value.
  virtual std::optional<uint32_t> DaylightSwitch() = 0;
  virtual void SetDaylightSwitch(uint32_t value) = 0;
  virtual void DeleteDaylightSwitch() = 0;
  virtual MachineTimeZone TimeZone() = 0;
  virtual void SetTimeZone(const MachineTimeZone& zone) = 0;
};

// The port of this machine: reads the clock, changes nothing (logged once).
SystemClockPort& DefaultSystemClockPort();

class SystemClockTakeover {
 public:
  SystemClockTakeover(SystemClockPort& port, std::filesystem::path stateFile);

  // Saves the clock, the daylight switch and the zone (also into the state
  // file), writes 1 to the switch and sets a zero bias; once until reverted.
  void TakeOverTimeZone();
  // TakeOverTimeZone, then the clock set to the game time unless it shows
  // that whole second already; whether it was set.
  bool SetSystemClockFromGame(time_t gameTime);
  // Puts back the switch (deleted when there was none), the zone and the
  // clock (the saved time plus the whole seconds since), deletes the file.
  void RevertTimeZone();
  // At start: a state file left by a run that did not revert is applied as
  // RevertTimeZone would have (the clock from the saved time and the file's
  // age); true when one was found.
  bool RestoreLeftOver();
  bool Taken() const { return taken_; }

 private:
  bool WriteState() const;

  SystemClockPort& port_;
  std::filesystem::path stateFile_;
  bool taken_ = false;
  time_t savedTime_ = 0;
  uint64_t savedTicks_ = 0;
  std::optional<uint32_t> savedSwitch_;
  MachineTimeZone savedZone_;
};

// The process's takeover over the default port; its state file lives in
// the user's configuration folder.
SystemClockTakeover& TheSystemClock();
