#pragma once
// The normative graph: the timetable threads of vNorm read from the
// normative files (block files "norm_??.??" beside the configured path, else
// the one train-line file), moved to the current days and repeated within
// the shown and forecast range, each filtered by the running days of its
// train's calendar ("Plan.rsp"). The loading and the day roll are members
// of the graph object (Hem/HemGlobal.h): LoadNormativeGraph,
// RefreshNormWindow, CheckNormative, ReapplyNormCalendars.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"

class THemGlobal;

// Reads up to `size` bytes of the open descriptor into `buffer`, cuts it at
// the first carriage return or line feed (the text ends with a NUL, so at
// most size - 1 bytes are kept), and moves the file position to the first
// character after the run of line ends. Answers the bytes read, 0 or less
// at the end or on an error.
int ReadTextLine(int descriptor, char* buffer, int size);

// The running days of one train: bit d of `days` for the day of the year d
// (0..365); `has` is true when the calendar file has the train's section.
struct HemNormCalendarRecord {
  uint32_t days[12] = {};
  bool has = false;
  int32_t number = 0;
  bool RunsOn(int dayOfYear) const {
    return dayOfYear >= 0 && dayOfYear < 366 && (days[dayOfYear / 32] >> (dayOfYear % 32) & 1u) != 0;
  }
};

// The calendar of a train number, looked up once and kept for the game:
// `found` false when no calendar file was there (every day set).
HemNormCalendarRecord HemNormCalendar(int32_t number, bool& found);
// TF_PREDICT of a normative thread: set when its train runs on the day of
// its first event, or has no calendar; cleared otherwise.
void HemApplyNormCalendar(HemThread& t);
// Whether the train has a calendar, by the record looked up already (false
// when the number has not been looked up).
bool HemNormHasCalendar(int32_t number);

// The days of one month key of the calendar file ("1,2,5 10") as days of the
// year of `year`; a day that the month does not have is left out.
std::vector<int> HemCalendarMonthDays(int year, int month, const std::string& value);

// The normative time (game seconds) of train `number` at `station` for an
// ASOUP operation character ('"' arrival, '#' departure, '$' pass) closest
// to `reference` by the time of day (within 720 minutes either way); -1
// when none lies within a day.
time_t HemNormTimeAt(int32_t number, int32_t station, char operation, time_t reference);
// The deviation in minutes of `actual` from that time; 1441 when there is
// none.
int32_t HemNormDeviation(int32_t number, int32_t station, char operation, time_t actual);

// The normative graph for the program's trace at the end of a run: the
// thread count, then each thread with its train and its first and last
// events.
void TraceNormativeGraph();
