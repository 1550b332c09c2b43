/*
 * Switches the process time zone through TZ and back, and checks the local time of one fixed
 * moment under each zone. SetProcessTimeZone returns the earlier state, which
 * RestoreProcessTimeZone needs.
 */
#include "platform/timezone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

struct Broken {
  int hour, minute, day;
  std::string zone;
  long offset;
};

Broken Local(time_t t) {
  tm v{};
  localtime_r(&t, &v);
  return {v.tm_hour, v.tm_min, v.tm_mday, v.tm_zone ? v.tm_zone : "", v.tm_gmtoff};
}

}  // namespace

TEST(TimeZone, Rus0IsUtcAndTheOldZoneComesBack) {
  const time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  ::setenv("TZ", "MSK-3", 1);
  plat::SavedTimeZone outer = plat::SetProcessTimeZone("RUS0");
  EXPECT_TRUE(outer.wasSet);
  EXPECT_EQ(outer.value, "MSK-3");

  Broken rus = Local(t);
  EXPECT_EQ(rus.hour, 22);
  EXPECT_EQ(rus.minute, 13);
  EXPECT_EQ(rus.day, 14);
  EXPECT_EQ(rus.zone, "RUS");
  EXPECT_EQ(rus.offset, 0);

  plat::RestoreProcessTimeZone(outer);
  EXPECT_STREQ(std::getenv("TZ"), "MSK-3");
  // The sign in a TZ string is reversed, so MSK-3 is three hours ahead of UTC: 22:13 becomes 01:13
  // on the next day.
  Broken msk = Local(t);
  EXPECT_EQ(msk.hour, 1);
  EXPECT_EQ(msk.day, 15);
  EXPECT_EQ(msk.offset, 3 * 3600);

  // A zone that was not set is unset again.
  ::unsetenv("TZ");
  plat::SavedTimeZone none = plat::SetProcessTimeZone("RUS0");
  EXPECT_FALSE(none.wasSet);
  plat::RestoreProcessTimeZone(none);
  EXPECT_EQ(std::getenv("TZ"), nullptr);
}
