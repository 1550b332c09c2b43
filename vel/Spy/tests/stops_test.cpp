// Station stops: which trains take their stop from the normative graph, the
// stop found there, and the departure time of a train after its stop.
#include "Hem/HemGlobal.h"
#include "Spy/SpyStops.h"
#include "spy_support.h"

namespace {

TEST(SpyDeparture, ADepartureIsDatedBackToTheEndOfTheStopButNoMoreThanTwoMinutes) {
  constexpr int32_t kArrival = 36000;  // 10:00:00
  struct Case {
    int32_t now, departure;
  } cases[] = {
      {kArrival + 1200, kArrival + 1080},  // 10:20:00 -> 10:18:00
      {kArrival + 360, kArrival + 300},    // 10:06:00 -> 10:05:00
      {kArrival + 240, kArrival + 240},    // 10:04:00 -> now
      {kArrival + 300, kArrival + 300},    // the stop ends now
      {kArrival + 420, kArrival + 300},    // exactly two minutes after its end
      {kArrival + 421, kArrival + 301},
  };
  for (const Case& c : cases) EXPECT_EQ(SpyDepartureTime(kArrival, 300, c.now), c.departure) << c.now;
}

TEST(SpyDeparture, OnlyTheNormativeNumberRangesHaveNormativeStops) {
  for (const int32_t n : {1, 999, 6001, 6500, 6999}) EXPECT_TRUE(SpyHasNormativeStops(n)) << n;
  for (const int32_t n : {0, -5, 1000, 1500, 6000, 7000}) EXPECT_FALSE(SpyHasNormativeStops(n)) << n;
}

using NormativeStopTest = SpyGameTest;

HemEvent Event(uint32_t cat, time_t moment, int32_t esr) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = esr;
  return e;
}

void AddNormative(int32_t number, std::vector<HemEvent> events) {
  HemThread t;
  t.Init(static_cast<int32_t>(events.size()), 0, events.data());
  t.ident.numberTrain = number;
  ASSERT_GE(HEM_global().vNorm.Add(t), 0);
}

TEST_F(NormativeStopTest, TheStopIsTheNormativeThreadsStopFollowedByAStartAtTheStation) {
  AddNormative(6500, {Event(ha_ENTER, kTen - 60, 12340), Event(ha_STOP, kTen, 12340),
                      Event(ha_START, kTen + 300, 12340)});
  AddNormative(1500, {Event(ha_STOP, kTen, 12340), Event(ha_START, kTen + 300, 12340)});
  AddNormative(6501, {Event(ha_START, kTen, 12340), Event(ha_STOP, kTen + 300, 12340)});
  AddNormative(6502, {Event(ha_STOP, kTen, 12340), Event(ha_START, kTen + 300, 12350)});
  int32_t start = -1, duration = -1;
  ASSERT_TRUE(SpyNormativeStop(6500, 12340, start, duration));
  EXPECT_EQ(start, kTen + 300);
  EXPECT_EQ(duration, 300);
  EXPECT_FALSE(SpyNormativeStop(6500, 12350, start, duration));
  EXPECT_FALSE(SpyNormativeStop(1500, 12340, start, duration));
  EXPECT_FALSE(SpyNormativeStop(6501, 12340, start, duration));
  EXPECT_FALSE(SpyNormativeStop(6502, 12340, start, duration));
  EXPECT_FALSE(SpyNormativeStop(6503, 12340, start, duration));
}

}  // namespace
