#pragma once
// The graph's time: the 12-hour dispatcher shifts, the print sheet (its hours
// and start hour from the settings) and the blinking current-time cursor.
#include <cstdint>
#include <ctime>

// The 12-hour shift that holds `moment` (local time), starting at `startHour`
// and `startHour` + 12.
void HemShiftBounds(time_t moment, time_t& start, time_t& end, int32_t startHour = 8);

// Print sheet hours from [ГИД] "Смена": 12 when the value gives at most 12,
// else 24; values from 25 on count as ((v - 25) mod 24) + 1.
int32_t HemSheetHours(int32_t shiftValue);
// [ГИД] "НачалоПечати" brought into 0 .. sheet hours - 1.
int32_t HemSheetStartHour(int32_t value, int32_t sheetHours);

// The print sheet of this run, read from the settings once per game.
struct HemPrintSheet {
  int32_t hours = 12;
  int32_t startHour = 8;
};
const HemPrintSheet& HemSheetSettings();
// The common property page's plain setters of the two values.
void HemSetPrintStartHour(int32_t hour);
void HemSetShiftLength(int32_t hours);

// The blinking cursor of the current moment on the graph window. Drawing
// happens in the window's paint; these steps keep its phase, column and
// how many times it is shown and not yet taken away.
struct HemTimeCursor {
  static constexpr int32_t kNotPlaced = -1001;
  int32_t phase = -1;  // -1 before the first step, then 0..15
  int32_t x = -1;
  int32_t counter = 0;

  void Init() {
    phase = -1;
    x = kNotPlaced;
    counter = 1;
  }
  // Shown again with its next phase; false while it stays taken away.
  bool Step() {
    if (++counter <= 0) return false;
    phase = (phase < 0 ? 0 : phase) + 1;
    if (phase > 15) phase = 0;
    return true;
  }
  // Taken away; true when it was shown.
  bool Erase() { return counter-- > 0; }
  bool Drawn() const { return counter > 0 && x != kNotPlaced && phase >= 0; }
};
