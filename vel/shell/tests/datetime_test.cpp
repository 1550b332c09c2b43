/*
 * Feeds tables of texts to the date and time parsers and compares the fields of the tm they fill,
 * where months count from 0 and years from 1900. ParseDate and ParseTimeOfDay return the number of
 * characters used, or 0 for a refused text, while ParseDateStrict tells whether the date was
 * complete. The last test converts between SYSTEMTIME and time_t.
 */
#include "shell/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct DateCase {
  const char* text;
  int used;
  int day, month, year;
};

TEST(ParseDateTest, ReadsDayMonthAndYear) {
  // Two-digit years turn over between 69 and 70: "31.12.69" gives 169, that is 2069, and "1.1.70"
  // gives 70, that is 1970.
  const DateCase cases[] = {
      {"5.3.07", 6, 5, 2, 107},
      {"5.3.1999", 8, 5, 2, 99},
      {"05.03.2007 12:30", 10, 5, 2, 107},
      {"31.12.69", 8, 31, 11, 169},
      {"1.1.70", 6, 1, 0, 70},
      {"  7.11.99", 9, 7, 10, 99},
      {"5.3", 3, 5, 2, 100},  // no year: read as 0, that is 2000
      {"12", 0, 0, 0, 0},     // too short
      {"5/3/07", 0, 0, 0, 0}, // '/' is not one of the accepted characters
      {"5.3.07a", 0, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    tm t{};
    // Hour and weekday start with values of their own, to tell a field that is cleared from one
    // that is left alone.
    t.tm_hour = 13;
    t.tm_wday = 4;
    EXPECT_EQ(ParseDate(c.text, t), c.used);
    EXPECT_EQ(t.tm_mday, c.day);
    EXPECT_EQ(t.tm_mon, c.month);
    EXPECT_EQ(t.tm_year, c.year);
    EXPECT_EQ(t.tm_wday, 0);
    EXPECT_EQ(t.tm_hour, 13);  // the time of day is not the date's business
  }
}

TEST(ParseDateTest, TextEndingAfterTheDayReadsNoMonthAndStopsAtItsEnd) {
  tm t{};
  EXPECT_EQ(ParseDate("123", t), 3);
  EXPECT_EQ(t.tm_mday, 123);
  // The missing month counts as 0 and is stored less one.
  EXPECT_EQ(t.tm_mon, -1);
}

TEST(ParseDateTest, AVeryLongNumberDoesNotOverflow) {
  tm t{};
  // 20 digits and the four characters of ".1.1" make 24: the whole number is consumed even though
  // it does not fit an int.
  EXPECT_EQ(ParseDate("99999999999999999999.1.1", t), 24);
  EXPECT_GT(t.tm_mday, 0);
}

struct TimeCase {
  const char* text;
  int used;
  int hour, minute, second;
};

TEST(ParseTimeOfDayTest, ReadsHoursMinutesAndOptionalSeconds) {
  const TimeCase cases[] = {
      {"7:05", 4, 7, 5, 0},
      {"7:05:30", 7, 7, 5, 30},
      {" 12:30", 6, 12, 30, 0},
      {"12:30 05.03", 5, 12, 30, 0},  // stops at the blank before a date
      {"23.59.58", 8, 23, 59, 58},
      {"7h05", 0, 0, 0, 0},
      {"7:", 0, 0, 0, 0},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.text);
    tm t{};
    // A leftover of 44 shows that the seconds are set to 0 when the text has none, and for a
    // refused text too.
    t.tm_sec = 44;
    t.tm_mday = 9;
    EXPECT_EQ(ParseTimeOfDay(c.text, t), c.used);
    EXPECT_EQ(t.tm_hour, c.hour);
    EXPECT_EQ(t.tm_min, c.minute);
    EXPECT_EQ(t.tm_sec, c.second);
    EXPECT_EQ(t.tm_mday, 9);
  }
}

struct StrictCase {
  const char* text;
  bool complete;
  int day, month, year;
};

TEST(ParseDateStrictTest, NeedsDayMonthAndYear) {
  // The turn of the century lies elsewhere than in ParseDate: 75 becomes 2075 (175), 80 stays
  // 1980. An incomplete date still leaves the fields read so far.
  const StrictCase cases[] = {
      {"5/3/75", true, 5, 2, 175},
      {"5-3-2006", true, 5, 2, 106},
      {"05.03.80", true, 5, 2, 80},
      {"05.03", false, 5, 2, 0},
      {"5.3", false, 0, 0, 0},    // shorter than 5 characters
      {"5 3 2006", false, 5, 0, 0},  // a blank is no punctuation
      {"15.3.", false, 15, 2, 100},  // separator without a year
      {".3.2006", false, 0, 2, 106}, // no day
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.text);
    tm t;
    // Filled with junk so that a zero afterwards can only come from the parser.
    std::memset(&t, 0x5A, sizeof t);
    EXPECT_EQ(ParseDateStrict(c.text, t), c.complete);
    EXPECT_EQ(t.tm_mday, c.day);
    EXPECT_EQ(t.tm_mon, c.month);
    EXPECT_EQ(t.tm_year, c.year);
    EXPECT_EQ(t.tm_hour, 0);  // the whole record was cleared
  }
}

TEST(SystemTimeTest, ConvertsBothWaysWithoutMilliseconds) {
  // A zone with offset 0 makes local time equal to UTC, so the expected number holds on any
  // machine.
  setenv("TZ", "RUS0", 1);
  tzset();
  // The 999 milliseconds are cut off, not rounded up: the second stays 15.
  SYSTEMTIME st{2007, 3, 1, 5, 12, 30, 15, 999};
  const time_t t = SystemTimeToTimeT(st);
  EXPECT_EQ(t, 1173097815);
  SYSTEMTIME back = SystemTimeFromTimeT(t);
  EXPECT_EQ(back.wYear, 2007);
  EXPECT_EQ(back.wMonth, 3);
  EXPECT_EQ(back.wDay, 5);
  EXPECT_EQ(back.wDayOfWeek, 1);  // a Monday
  EXPECT_EQ(back.wHour, 12);
  EXPECT_EQ(back.wMinute, 30);
  EXPECT_EQ(back.wSecond, 15);
  EXPECT_EQ(back.wMilliseconds, 0);
}

}  // namespace
