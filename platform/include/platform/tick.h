#pragma once
// Millisecond ticks from a monotonic clock, and the wait-forever timeout.
#include <cstdint>

namespace plat {

// Timeout value meaning "wait without limit" for every Wait/Lock/Join of the
// platform layer that takes milliseconds.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Milliseconds of the monotonic clock, cut to 32 bits: wraps after about 49.7
// days, so compare ticks by unsigned difference (now - then), never by '<'.
uint32_t GetTickCount();
// The same clock without the wrap.
uint64_t GetTickCount64();

}  // namespace plat
