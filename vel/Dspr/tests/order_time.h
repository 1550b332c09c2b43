#pragma once
// The orders' tests count game time as universal time: the game seconds of
// a wall-clock date, and a fixture that makes the game clock (whose time
// zone the orders' texts use) before each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "qzlib/GameClock.h"

inline int32_t GameTime(int year, int month, int day, int hour = 12, int minute = 0) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return static_cast<int32_t>(::timegm(&t));
}

class GameClockTest : public ::testing::Test {
 protected:
  void SetUp() override { GameClock::Instance(); }
};
