#pragma once
// Deadlines of the channel layer: 32-bit millisecond tick counts whose bit 0
// is forced to 1, so that 0 always means "no deadline". A deadline counts as
// passed once (deadline - now), taken as unsigned, exceeds 0x3FFFFFFF: the
// test stays right across the wrap of the tick count every 49.7 days.
#include <cstdint>

inline constexpr uint32_t kNoDeadline = 0;

// The deadline `interval` ms after `now`; never 0.
inline constexpr uint32_t UartDeadline(uint32_t now, uint32_t interval) { return (now + interval) | 1u; }

// Whether an armed deadline has passed at `now` (an unarmed one never has).
inline constexpr bool UartDeadlinePassed(uint32_t deadline, uint32_t now) {
  return deadline != kNoDeadline && static_cast<uint32_t>(deadline - now) > 0x3FFFFFFFu;
}

// Whether deadline `a` comes before deadline `b` (both armed).
inline constexpr bool UartDeadlineEarlier(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}
