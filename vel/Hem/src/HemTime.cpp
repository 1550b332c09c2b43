/*
 * Computes twelve-hour shift bounds in local time and keeps the print sheet's settings. The sheet
 * is read from the profile into a game slot, and the setters then change that same shared copy
 * without normalising the value.
 */
#include "Hem/HemTime.h"

#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"

namespace {

constexpr time_t kShift = 43200;

time_t AtHour(const tm& day, int32_t hour) {
  tm t = day;
  t.tm_hour = hour;
  t.tm_min = 0;
  t.tm_sec = 0;
  // Lets mktime decide whether summer time applies at the new hour.
  t.tm_isdst = -1;
  return mktime(&t);
}

struct SheetOfGame {
  HemPrintSheet sheet = [] {
    HemPrintSheet s;
    s.hours = HemSheetHours(ProfileReadInt("ГИД", "Смена", 12));
    s.startHour = HemSheetStartHour(ProfileReadInt("ГИД", "НачалоПечати", 8), s.hours);
    return s;
  }();
};
constinit const GameSlot<SheetOfGame> kSheetSlot("train graph print sheet");

}  // namespace

void HemShiftBounds(time_t moment, time_t& start, time_t& end, int32_t h) {
  tm day{};
  localtime_r(&moment, &day);
  // With h = 8, 07:00 belongs to the shift from 20:00 yesterday to 08:00 today.
  if (day.tm_hour < h) {
    end = AtHour(day, h);
    start = end - kShift;
  } else if (day.tm_hour < h + 12) {
    start = AtHour(day, h);
    end = start + kShift;
  } else {
    start = AtHour(day, h + 12);
    end = start + kShift;
  }
}

int32_t HemSheetHours(int32_t v) {
  // Values from 25 fold into 1..24: 30 becomes 6, giving 12 hours, and 37 becomes 13, giving 24.
  if (v >= 25) v = (v - 25) % 24 + 1;
  return v <= 12 ? 12 : 24;
}

int32_t HemSheetStartHour(int32_t value, int32_t sheetHours) {
  if (sheetHours <= 0) return 0;
  // The remainder of the repeated subtraction; a negative value is brought
  // up the same way.
  int32_t r = value % sheetHours;
  return r < 0 ? r + sheetHours : r;
}

const HemPrintSheet& HemSheetSettings() { return kSheetSlot->sheet; }
void HemSetPrintStartHour(int32_t hour) { kSheetSlot->sheet.startHour = hour; }
void HemSetShiftLength(int32_t hours) { kSheetSlot->sheet.hours = hours; }
