#pragma once
// Operations that move events between whole threads of the executed graph
// (vReal): the events of one thread carried over to another, and the
// threads of two rolling units made one, as the observers join a unit they
// found again to the unit it was before.
#include <cstdint>
#include <ctime>

class THemGlobal;

// Every fact event of thread `b` appended to thread `a` (room made one
// event at a time); `a` takes `b`'s forecast block when `b` has predicted
// events, is normalised and refreshed; `b` stays. 1, or 0 when either
// thread is missing or both are one.
int32_t HemAppendEvents(THemGlobal& g, uint16_t a, uint16_t b, time_t now);

// The join of the threads of units `unitA` and `unitB` into `unitA`'s
// thread: `unitB`'s fact events go before `unitA`'s (in their order) when
// `unitA`'s thread has events, else all of `unitB`'s events are appended
// (the fact events through normalisation). `unitB`'s thread leaves the
// graph; `unitA`'s is marked glued, given room for four more events,
// normalised and refreshed. 1, or 0 when either unit has no thread or both
// have the same one.
int32_t HemMergeUnitThreads(THemGlobal& g, int32_t unitA, int32_t unitB, time_t now);
// The same join of thread `b` (found by its id, as a thread that no longer
// names its unit) into the thread of unit `unitA`. 1, or 0 when either is
// missing or both are one.
int32_t HemMergeThreadInto(THemGlobal& g, int32_t unitA, uint16_t b, time_t now);
