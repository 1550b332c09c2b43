/*
 * Wipes in hourly steps, keeping 48 down to 25 hours, until the vector fits its limit.
 */
#include "Hem/HemTrim.h"

#include "Hem/VectThread.h"

void HemTrimVector(Vect_thread& v, time_t now) {
  constexpr time_t kLongest = 48 * 3600, kShortest = 25 * 3600, kStep = 3600;
  for (time_t kept = kLongest; kept >= kShortest; kept -= kStep) {
    v.WipeOldest(now - kept);
    if (v.MemorySize() <= kHemTrimmedVectorSize) return;
  }
}
