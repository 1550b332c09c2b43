#pragma once
// The running sums of a thread inside the dispatcher's area: stopping
// time, running time and distance, and their totals per train category.
#include <ctime>
#include <cstdint>

#include "Hem/HemRecords.h"

class THemGlobal;

// The first fact event from `index` on that lies in the dispatcher's area
// (any event when the area lists no station); -1 when none.
int32_t HemFirstEventInArea(const HemThread& t, int32_t index, const THemGlobal& g);

// A thread's stopping time and running time (seconds) and distance
// (metres).
struct HemSums {
  int32_t stop = 0, move = 0, length = 0;
};
// The sums HemComputeSums takes, measured only: the thread and the
// category totals are left as they are.
HemSums HemMeasureSums(const HemThread& t, time_t start, time_t end, const THemGlobal& g);

// The sums of a unit's thread over the fact events in [start, end]: stays
// at stations of the area, runs between them on spans of the area (with
// the distances of the graph). The differences to the old sums go to the
// category of the train number; the thread is marked as summed.
void HemComputeSums(HemThread& t, time_t start, time_t end, THemGlobal& g);
// The same over the shift of game time `now` (the accounting period).
void HemComputeSumsOfShift(HemThread& t, time_t now, THemGlobal& g);
// Every thread of vReal summed again; the category totals start from 0;
// the layout window is told.
void HemRecalcAllSums(THemGlobal& g, time_t now);

// The message the graph layout window gets (no parameters) after sums were
// recomputed, so that its indicators show the new speeds.
constexpr uint32_t kHemSumsRecomputed = 1291;
// Posts it when the layout window exists and has its window.
void HemNotifySumsRecomputed(const THemGlobal& g);
