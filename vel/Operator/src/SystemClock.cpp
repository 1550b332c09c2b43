/*
 * Takes over the machine's time zone for the game and gives it back afterwards, working through a
 * port. The first takeover saves time, tick count, daylight switch and zone in memory and in a
 * state file, then sets the switch to 1 and the zone's bias to 0. The revert puts switch and zone
 * back and asks for the saved time plus the time passed since. A state file left behind lets
 * RestoreLeftOver do this from disk. The default port keeps switch and zone in its own memory and
 * refuses to set the clock.
 */
#include "Operator/SystemClock.h"

#include <chrono>
#include <cmath>
#include <system_error>

#include "Operator/SystemClockState.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"

namespace {

// The machine's clock as vel may use it: read, never changed.
class ReadOnlyClockPort : public SystemClockPort {
 public:
  time_t SystemTime() override { return std::time(nullptr); }
  void SetSystemTime(time_t) override { Refused(); }
  // Milliseconds of a clock that never runs back and ignores changes of the system time, so
  // differences of two counts stay usable while the wall clock is being moved.
  uint64_t TickCount() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  }
  std::optional<uint32_t> DaylightSwitch() override { return switch_; }
  void SetDaylightSwitch(uint32_t value) override { switch_ = value; }
  void DeleteDaylightSwitch() override { switch_.reset(); }
  MachineTimeZone TimeZone() override { return zone_; }
  void SetTimeZone(const MachineTimeZone& zone) override { zone_ = zone; }

 private:
  void Refused() {
    if (told_) return;
    told_ = true;
    LogError("Системные часы не переводятся: у программы нет права менять время машины");
  }
  bool told_ = false;
  std::optional<uint32_t> switch_;
  MachineTimeZone zone_;
};

}  // namespace

std::string WriteClockState(const ClockState& s) {
  qz::ByteWriter w;
  w.Bytes(kClockStateMagic);
  w.U8(kClockStateVersion);
  w.I64(static_cast<int64_t>(s.savedTime));
  w.U64(s.savedTicks);
  // A missing switch is written as flag 0 and value 0, so the fields after it stay at the same
  // offsets either way.
  w.U8(s.savedSwitch ? 1 : 0);
  w.U32(s.savedSwitch.value_or(0));
  w.I32(s.zone.bias);
  // Cut to the limit that ReadClockState enforces; a longer zone text would make the written file
  // unreadable.
  const size_t n = std::min(s.zone.rest.size(), kClockStateZoneLimit);
  w.U16(static_cast<uint16_t>(n));
  w.Bytes(std::string_view(s.zone.rest).substr(0, n));
  return w.Take();
}

std::optional<ClockState> ReadClockState(std::string_view bytes) {
  qz::ByteReader r(bytes);
  if (r.View(kClockStateMagic.size()) != kClockStateMagic || r.U8() != kClockStateVersion) return std::nullopt;
  ClockState s;
  s.savedTime = static_cast<time_t>(r.I64());
  s.savedTicks = r.U64();
  const uint8_t has = r.U8();
  const uint32_t value = r.U32();
  if (has > 1) r.Fail();
  if (has == 1) s.savedSwitch = value;
  s.zone.bias = r.I32();
  const uint16_t n = r.U16();
  if (n > kClockStateZoneLimit) r.Fail();
  s.zone.rest = std::string(r.View(n));
  // Bytes left over after the zone text refuse the image, just as a wrong magic or version does.
  if (!r.AtEnd()) return std::nullopt;
  return s;
}

SystemClockPort& DefaultSystemClockPort() {
  static ReadOnlyClockPort port;
  return port;
}

SystemClockTakeover::SystemClockTakeover(SystemClockPort& port, std::filesystem::path stateFile)
    : port_(port), stateFile_(std::move(stateFile)) {}

bool SystemClockTakeover::WriteState() const {
  if (stateFile_.empty()) return false;
  ClockState s{savedTime_, savedTicks_, savedSwitch_, savedZone_};
  return plat::WriteFileAtomic(stateFile_, WriteClockState(s), 0600);
}

void SystemClockTakeover::TakeOverTimeZone() {
  // A second takeover would save the zone with bias 0 and the switch 1 as if they were the
  // machine's own.
  if (taken_) return;
  savedTime_ = port_.SystemTime();
  savedTicks_ = port_.TickCount();
  savedSwitch_ = port_.DaylightSwitch();
  savedZone_ = port_.TimeZone();
  // Written before anything changes: a crash from here on leaves the file.
  if (!WriteState()) LogError("Не записано состояние системных часов в %s", stateFile_.string().c_str());
  port_.SetDaylightSwitch(1);
  MachineTimeZone zero = savedZone_;
  zero.bias = 0;
  port_.SetTimeZone(zero);
  taken_ = true;
}

bool SystemClockTakeover::SetSystemClockFromGame(time_t gameTime) {
  TakeOverTimeZone();
  // False means only that the clock already showed this time; the zone has been taken over all the
  // same and still needs RevertTimeZone.
  if (gameTime == port_.SystemTime()) return false;
  port_.SetSystemTime(gameTime);
  return true;
}

void SystemClockTakeover::RevertTimeZone() {
  if (!taken_) return;
  if (savedSwitch_)
    port_.SetDaylightSwitch(*savedSwitch_);
  else
    port_.DeleteDaylightSwitch();
  // Whole seconds since the takeover: saved ticks 5000 and 12999 now give 7999 / 1000 = 7.
  const uint64_t elapsed = (port_.TickCount() - savedTicks_) / 1000;
  port_.SetSystemTime(savedTime_ + static_cast<time_t>(elapsed));
  port_.SetTimeZone(savedZone_);
  taken_ = false;
  std::error_code ec;
  // Removed last, so a crash halfway through the revert still leaves the file for RestoreLeftOver.
  if (!stateFile_.empty()) std::filesystem::remove(stateFile_, ec);
}

bool SystemClockTakeover::RestoreLeftOver() {
  if (taken_ || stateFile_.empty()) return false;
  std::string bytes;
  std::error_code ec;
  // When file_size fails it returns the largest value, so the size test turns that case away too.
  if (!std::filesystem::is_regular_file(stateFile_, ec) || std::filesystem::file_size(stateFile_, ec) > 4096) return false;
  if (!plat::ReadWholeFile(stateFile_, bytes)) return false;
  const std::optional<ClockState> s = ReadClockState(bytes);
  if (!s) {
    LogError("Файл состояния системных часов %s повреждён", stateFile_.string().c_str());
    std::filesystem::remove(stateFile_, ec);
    return false;
  }
  savedTime_ = s->savedTime;
  savedSwitch_ = s->savedSwitch;
  savedZone_ = s->zone;
  // A tick count below the saved one means the machine was restarted
  // since: the time elapsed is unknown, so the clock is left as it is.
  const uint64_t now = port_.TickCount();
  if (now >= s->savedTicks) {
    // Posing as a takeover still in force lets RevertTimeZone do the arithmetic, the restoring and
    // the removal of the file.
    savedTicks_ = s->savedTicks;
    taken_ = true;
    RevertTimeZone();
    return true;
  }
  if (savedSwitch_)
    port_.SetDaylightSwitch(*savedSwitch_);
  else
    port_.DeleteDaylightSwitch();
  port_.SetTimeZone(savedZone_);
  std::filesystem::remove(stateFile_, ec);
  return true;
}

SystemClockTakeover& TheSystemClock() {
  static SystemClockTakeover clock = [] {
    std::filesystem::path file;
    try {
      file = plat::UserConfigFolder() / "system-clock.state";
    } catch (const std::exception&) {
      // No configuration folder: the state is kept in memory only.
    }
    return SystemClockTakeover(DefaultSystemClockPort(), file);
  }();
  return clock;
}
