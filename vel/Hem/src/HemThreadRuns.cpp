// Runs of a thread's events at one place and the wrong-way look-back that
// the thread operations use.
#include "Hem/HemEvents.h"
#include "Hem/HemRecords.h"

int32_t HemThread::RunOfSamePlace(int32_t i) const {
  if (!ArrayBody || !IsEventIndex(i)) return 0;
  int32_t n = 1;
  while (IsEventIndex(i + n) && HemEventsAtSamePlace(ArrayBody[i], ArrayBody[i + n], true)) ++n;
  return n;
}

bool HemThread::HasFlag10Event(int32_t i) const {
  if (!ArrayBody) return false;
  for (int32_t k = 0; k <= i && IsEventIndex(k); ++k) {
    const uint32_t cat = ArrayBody[k].Cat;
    const bool runs = cat == ha_MOVE || cat == ha_SPANSTOP || cat == ha_SPANSEMASTOP || cat == ha_SPANSTOP_END ||
                      cat == ha_START || cat == ha_THROUGH;
    if (runs && (ArrayBody[k].Ops & TE_WRONG_WAY)) return true;
  }
  return false;
}
