#pragma once
// The state file of the system clock's takeover (layout in
// vel/Operator/README.md): what a run saved before it changed the clock.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "Operator/SystemClock.h"

inline constexpr std::string_view kClockStateMagic = "VCLK";
inline constexpr uint8_t kClockStateVersion = 1;
// The most bytes of a time zone's own fields kept.
inline constexpr size_t kClockStateZoneLimit = 1024;

struct ClockState {
  time_t savedTime = 0;
  uint64_t savedTicks = 0;
  std::optional<uint32_t> savedSwitch;
  MachineTimeZone zone;
};

std::string WriteClockState(const ClockState& state);
// None for bytes that are not a whole state of this version.
std::optional<ClockState> ReadClockState(std::string_view bytes);
