/*
 * Checks how moments map to twelve-hour shifts, how settings values become the sheet's length and
 * start hour, and how the time cursor counts its phase and its erasures. The shift cases build
 * their moments in local time, and the sheet rules are tried first on plain numbers, then through
 * the game's settings. Each cursor test makes its own cursor and calls Init before pairing Erase
 * with Step.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "Hem/HemTime.h"
#include "hem_support.h"

namespace {

// Months count from 0, so 11 is December. The -1 in tm_isdst lets mktime work out daylight saving
// itself; the zeroed field would assert that none applies.
time_t Local(int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

TEST(HemShifts, AMomentFallsInTheTwelveHourShiftThatHoldsIt) {
  struct Case {
    time_t moment, start, end;
  };
  // A shift includes its start and excludes its end: 08:00:00 already opens the day shift.
  // Midnight belongs to the shift begun at 20:00 the day before.
  const Case cases[] = {
      {Local(19, 7, 59, 59), Local(18, 20, 0, 0), Local(19, 8, 0, 0)},
      {Local(19, 8, 0, 0), Local(19, 8, 0, 0), Local(19, 20, 0, 0)},
      {Local(19, 19, 59, 59), Local(19, 8, 0, 0), Local(19, 20, 0, 0)},
      {Local(19, 20, 0, 0), Local(19, 20, 0, 0), Local(20, 8, 0, 0)},
      {Local(19, 0, 0, 0), Local(18, 20, 0, 0), Local(19, 8, 0, 0)},
  };
  for (const Case& c : cases) {
    time_t start = 0, end = 0;
    HemShiftBounds(c.moment, start, end);
    EXPECT_EQ(start, c.start) << c.moment;
    EXPECT_EQ(end, c.end) << c.moment;
  }
}

TEST(HemShifts, SheetHoursAndStartHourComeFromTheSettingsValues) {
  // Values above 24 wrap round by a day: 36 acts as 12, 37 as 13 and 25 as 1. Up to 12 gives a
  // 12-hour sheet, 13 to 24 a full day.
  const std::pair<int32_t, int32_t> hours[] = {{12, 12}, {1, 12}, {13, 24}, {24, 24}, {36, 12}, {37, 24}, {25, 12}};
  for (auto [value, expected] : hours) EXPECT_EQ(HemSheetHours(value), expected) << value;
  EXPECT_EQ(HemSheetStartHour(30, 12), 6);
  EXPECT_EQ(HemSheetStartHour(8, 12), 8);
  EXPECT_EQ(HemSheetStartHour(30, 24), 6);
  // A negative hour wraps into the sheet, where a plain C++ remainder would stay -1.
  EXPECT_EQ(HemSheetStartHour(-1, 12), 11);
}

class HemSheetOfGame : public HemGameTest {};

TEST_F(HemSheetOfGame, TheSheetIsReadFromTheSettingsOfTheGame) {
  UseSettings("[ГИД]\r\nСмена=36\r\nНачалоПечати=30\r\n");
  EXPECT_EQ(HemSheetSettings().hours, 12);
  EXPECT_EQ(HemSheetSettings().startHour, 6);
}

TEST(HemTimeCursorPhase, ThePhaseRunsRoundSixteenSteps) {
  HemTimeCursor c;
  c.Init();
  std::vector<int32_t> phases;
  // Seventeen rounds go one past the full circle, so the return to 0 and the following 1 are both
  // seen.
  for (int i = 0; i < 17; ++i) {
    EXPECT_TRUE(c.Erase());
    EXPECT_TRUE(c.Step());
    phases.push_back(c.phase);
  }
  const std::vector<int32_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1};
  EXPECT_EQ(phases, expected);
}

TEST(HemTimeCursorPhase, ACursorTakenAwayTwiceComesBackOnlyAfterTwoSteps) {
  HemTimeCursor c;
  c.Init();
  c.x = 10;
  EXPECT_TRUE(c.Erase());
  // The refused Erase still counts, so the first Step undoes only one of the two and the cursor
  // stays hidden.
  EXPECT_FALSE(c.Erase());  // already taken away
  EXPECT_FALSE(c.Step());
  EXPECT_FALSE(c.Drawn());
  EXPECT_TRUE(c.Step());
  EXPECT_TRUE(c.Drawn());
}

}  // namespace
