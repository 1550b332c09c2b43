#pragma once
// The trim of a thread vector's history that keeps it near 1 MiB: the
// periodic work wipes what is older than two days, and on a busy graph
// goes on an hour at a time down to 25 hours.
#include <cstdint>
#include <ctime>

class Vect_thread;

// The largest size (Vect_thread::MemorySize) a trimmed vector is brought to
// when 25 hours of history allow it.
inline constexpr int64_t kHemTrimmedVectorSize = 0xFFFFF;

// Wipes the threads older than `now` - 48 h (Vect_thread::WipeOldest), then
// older than `now` - 47 h and so on, stopping as soon as the vector's size
// is at most kHemTrimmedVectorSize and at 25 h at the latest.
void HemTrimVector(Vect_thread& v, time_t now);
