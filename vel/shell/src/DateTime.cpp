/*
 * Reads dates and times of day from text and converts between SYSTEMTIME and time_t in local time.
 * ParseDate and ParseTimeOfDay take loose input, write separate fields of a tm, so both can fill
 * the same one, and return the position reached, or 0 for rejected text. ParseDateStrict clears
 * the whole tm and insists on punctuation between its three numbers.
 */
#include "shell/DateTime.h"

#include <cctype>
#include <cstring>

namespace {

// Reads decimal digits at text[pos]; the value stops growing at a bound far
// above any date field, so a long run of digits cannot overflow.
int ReadNumber(const char* text, size_t& pos, bool& any) {
  int value = 0;
  any = false;
  while (std::isdigit(static_cast<unsigned char>(text[pos]))) {
    // 99,999,999 may still take one more digit, giving at most 999,999,999, which fits an int.
    // Further digits are consumed but ignored.
    if (value < 100000000) value = value * 10 + (text[pos] - '0');
    any = true;
    ++pos;
  }
  return value;
}

void SkipBlanks(const char* text, size_t& pos) {
  while (text[pos] && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
}

// The test shared by ParseDate and ParseTimeOfDay.
bool AcceptableDateOrTime(const char* text) {
  if (!text || std::strlen(text) <= 2) return false;
  for (const char* p = text; *p; ++p)
    if (!std::strchr("0123456789: .", *p)) return false;
  return true;
}

}  // namespace

int ParseDate(const char* text, tm& out) {
  out.tm_mday = 0;
  out.tm_mon = 0;
  out.tm_year = 0;
  out.tm_wday = 0;
  out.tm_yday = 0;
  out.tm_isdst = 0;
  if (!AcceptableDateOrTime(text)) return 0;

  size_t pos = 0;
  bool any = false;
  SkipBlanks(text, pos);
  out.tm_mday = ReadNumber(text, pos, any);
  // Whatever character ends the number counts as the separator, so "5.3.24" and "5 3 24" read
  // alike. The test keeps pos from passing the terminating zero.
  if (text[pos]) ++pos;
  int month = ReadNumber(text, pos, any);
  out.tm_mon = any ? month - 1 : -1;
  int year = 0;
  if (text[pos]) {
    ++pos;
    year = ReadNumber(text, pos, any);
  }
  // tm_year counts from 1900: 2024 and 24 both become 124, while 95 stays 95.
  if (year > 1900) year -= 1900;
  else if (year < 70) year += 100;
  out.tm_year = year;
  return static_cast<int>(pos);
}

int ParseTimeOfDay(const char* text, tm& out) {
  out.tm_hour = 0;
  out.tm_min = 0;
  out.tm_sec = 0;
  if (!AcceptableDateOrTime(text)) return 0;

  size_t pos = 0;
  bool any = false;
  SkipBlanks(text, pos);
  out.tm_hour = ReadNumber(text, pos, any);
  if (text[pos]) ++pos;
  out.tm_min = ReadNumber(text, pos, any);
  // Seconds are optional: "12:30" returns 5 with tm_sec left at 0.
  if (!text[pos] || std::isspace(static_cast<unsigned char>(text[pos]))) return static_cast<int>(pos);
  ++pos;
  out.tm_sec = ReadNumber(text, pos, any);
  return static_cast<int>(pos);
}

bool ParseDateStrict(const char* text, tm& out) {
  std::memset(&out, 0, sizeof out);
  if (!text || std::strlen(text) < 5) return false;

  size_t pos = 0;
  bool day = false, month = false, year = false;
  SkipBlanks(text, pos);
  out.tm_mday = ReadNumber(text, pos, day);
  if (!std::ispunct(static_cast<unsigned char>(text[pos]))) return false;
  ++pos;
  out.tm_mon = ReadNumber(text, pos, month) - 1;
  if (!std::ispunct(static_cast<unsigned char>(text[pos]))) return false;
  ++pos;
  int y = ReadNumber(text, pos, year);
  // The pivot is 80 here but 70 in ParseDate: 75 means 2075 here and 1975 there.
  if (y > 1900) y -= 1900;
  else if (y < 80) y += 100;
  out.tm_year = y;
  // True means that three numbers were found, not that they form a real date.
  return day && month && year;
}

time_t SystemTimeToTimeT(const SYSTEMTIME& st) {
  tm t{};
  t.tm_year = st.wYear - 1900;
  t.tm_mon = st.wMonth - 1;
  t.tm_mday = st.wDay;
  t.tm_hour = st.wHour;
  t.tm_min = st.wMinute;
  t.tm_sec = st.wSecond;
  t.tm_wday = st.wDayOfWeek;
  t.tm_isdst = 0;
  // mktime takes the fields as local time, the counterpart of localtime_r below, and ignores
  // tm_wday.
  return mktime(&t);
}

SYSTEMTIME SystemTimeFromTimeT(time_t seconds) {
  SYSTEMTIME st{};
  tm t{};
  // A time that cannot be converted gives an all-zero SYSTEMTIME.
  if (!localtime_r(&seconds, &t)) return st;
  st.wYear = static_cast<uint16_t>(t.tm_year + 1900);
  st.wMonth = static_cast<uint16_t>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<uint16_t>(t.tm_wday);
  st.wDay = static_cast<uint16_t>(t.tm_mday);
  st.wHour = static_cast<uint16_t>(t.tm_hour);
  st.wMinute = static_cast<uint16_t>(t.tm_min);
  st.wSecond = static_cast<uint16_t>(t.tm_sec);
  return st;
}
