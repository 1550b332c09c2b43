#pragma once
// A moment as the calendar fields of the process's local time, as the date
// and time pickers show and give them, and back.
#include <ctime>

#include "platform/systemtime.h"

namespace plat {

// The local fields of `t` (day of the week and milliseconds 0); all zero
// when the moment has no local time.
inline SYSTEMTIME LocalFields(time_t t) {
  struct tm local {};
  SYSTEMTIME s{};
  if (!localtime_r(&t, &local)) return s;
  s.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  s.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  s.wDay = static_cast<uint16_t>(local.tm_mday);
  s.wHour = static_cast<uint16_t>(local.tm_hour);
  s.wMinute = static_cast<uint16_t>(local.tm_min);
  s.wSecond = static_cast<uint16_t>(local.tm_sec);
  return s;
}

// The moment of local fields (daylight saving as the zone has it then).
inline time_t MomentOfLocalFields(const SYSTEMTIME& s) {
  struct tm local {};
  local.tm_year = s.wYear - 1900;
  local.tm_mon = s.wMonth - 1;
  local.tm_mday = s.wDay;
  local.tm_hour = s.wHour;
  local.tm_min = s.wMinute;
  local.tm_sec = s.wSecond;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace plat
