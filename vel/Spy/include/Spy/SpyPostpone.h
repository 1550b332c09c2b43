#pragma once
// Units that appear and disappear at the special stations after a delay:
// one postponed event per track section, carried out by the train graph's
// periodic work when it falls due and only if nothing changed meanwhile.
#include <cstdint>
#include <vector>

struct SpyPostponeEvent {
  int32_t kind = 0;      // 1 create a unit, 2 delete one, any other: nothing
  int32_t due = 0;       // game second it falls due (moment + delay)
  uint32_t section = 0;  // the queue's key
  uint32_t unit = 0;     // the unit on the section when a deletion was scheduled
  int32_t moment = 0;    // game second it was scheduled
};
inline constexpr int kSpyPostponeCreate = 1;
inline constexpr int kSpyPostponeDelete = 2;

// Schedules the section's event, overwriting one already queued for it.
void PostponeSchedule(uint32_t section, int kind, int32_t moment, int32_t delay);
// Drops the section's event, keeping the order of the rest.
void PostponeCancel(uint32_t section);
// The queue of the game in hand.
const std::vector<SpyPostponeEvent>& PostponeQueue();
// Carries out every event due by now, earliest first: a creation puts a
// new train on its section unless a unit stands there (ha_FORMED); a
// deletion takes away the unit it was scheduled for if it still stands
// there (ha_DISFORM at the scheduling second). The graph's periodic task.
void SPY_ProcessPostpone();
