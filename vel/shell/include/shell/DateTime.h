#pragma once
// Date and time texts typed in dialogs and read from files, and the
// conversions between the calendar record of the pickers and C run-time
// seconds. Seconds are local time (the game clock sets the time zone).
#include <cstdint>
#include <ctime>

#include "platform/systemtime.h"

// A date "d.m.y" (any one separator between the numbers; the year may be
// missing) into the date fields of `tm` (month from 0, year from 1900; a
// year below 70 means 20yy). The time of day is left as it was. Returns the
// characters used; 0 for a text of at most 2 characters or with characters
// other than digits, ':', ' ' and '.'.
int ParseDate(const char* text, tm& out);
// A time of day "h:m" or "h:m:s" into the time fields (seconds 0 when
// absent). Same length and character rules as ParseDate.
int ParseTimeOfDay(const char* text, tm& out);
// A complete date: day, month and year separated by punctuation characters
// (a year below 80 means 20yy). Clears the whole record first; true only
// when all three numbers were there.
bool ParseDateStrict(const char* text, tm& out);

// Calendar record to seconds (no daylight saving; milliseconds ignored).
time_t SystemTimeToTimeT(const SYSTEMTIME& st);
// Seconds to the calendar record (milliseconds 0); all zero when the
// seconds cannot be converted.
SYSTEMTIME SystemTimeFromTimeT(time_t t);
