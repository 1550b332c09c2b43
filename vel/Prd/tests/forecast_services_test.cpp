// The forecast's small services: moment and reason texts, lateness, the
// cut of the predicted part, running times and the station list.
#include <gtest/gtest.h>

#include "Hem/HemForecastServices.h"
#include "forecast_support.h"

namespace {

using namespace forecast_test;

// Checks the forecast's helper functions one by one on hand-built threads, without a forecast run
// or a worker thread. The base fixture supplies four stations, running times for neighbouring
// pairs and a station list built from the graph's rows. Tests that need trains add them to the
// global graph's real or normative threads, call a helper, then check both its answer and the
// thread fields it may have changed.
class ForecastServices : public ForecastDistrict {};

TEST_F(ForecastServices, TimeTextIsOnTheRealCalendar) {
  struct Case {
    int64_t moment;
    const char* text;
  } cases[] = {
      {0, "00:00:00 01.01.1970"},
      // 360 days: the old 360-day calendar said 01.01.1971 here.
      {31104000, "00:00:00 27.12.1970"},
      {kT0 + 3723, "09:02:03 02.09.2024"},
      {951782400, "00:00:00 29.02.2000"},  // a leap day
      {951868800, "00:00:00 01.03.2000"},
  };
  // 3723 s is 1 h 2 min 3 s, so kT0 at 08:00:00 reads 09:02:03; 31104000 s is 360 days, which in a
  // 365-day year lands on 27 December.
  for (const Case& c : cases) EXPECT_EQ(ForecastTimeText(c.moment), c.text) << c.moment;
  // Each call gives its own text: two in one expression do not share a buffer.
  EXPECT_NE(ForecastTimeText(0) + ForecastTimeText(86400), ForecastTimeText(0) + ForecastTimeText(0));
}

TEST_F(ForecastServices, ReasonTextsExistForOneToSevenOnly) {
  for (int r : {0, 8, -1, 100}) EXPECT_EQ(ForecastReasonText(r), "") << r;
  for (int r = 1; r <= 7; ++r) EXPECT_FALSE(ForecastReasonText(r).empty()) << r;
  HemEvent e;
  // 9 lies outside the valid reasons, so reading it back gives 0, the same answer as for an event
  // without a reason.
  ForecastSetEventReason(e, 9);
  EXPECT_EQ(ForecastEventReason(e), 0) << "a field out of 1..7 is no reason";
  ForecastSetEventReason(e, 6);
  EXPECT_EQ(ForecastEventReason(e), 6);
}

TEST_F(ForecastServices, RunTimeTakesTheClassOfTheKindAndFallsBackToSixtySeconds) {
  struct Case {
    int kind, part;
    // Kinds 1 and 2 both take the passenger time of 180 s, and kS2 to kS1 shows the pair is found
    // in reverse too. Only neighbours have a pair, so kS1 to kS3 gets 60 rather than the sum of
    // two spans.
    int32_t from, to, expected;
  } cases[] = {
      {0, kRunPart, kS1, kS2, 300}, {1, kRunPart, kS1, kS2, 180},  {2, kRunPart, kS2, kS1, 180},
      {0, kAccelerationPart, kS1, kS2, 60}, {0, kRunPart, kS1, kS3, 60},  // no pair: the default
      {1, kRunPart, kS1, kS1, 60},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ForecastRunTime(c.kind, c.part, c.from, c.to), c.expected) << c.kind << " " << c.from << "-" << c.to;
}

TEST_F(ForecastServices, FreightLatenessIsTheSumOfLostMinutesAndPassengerLatenessComesFromTheNorm) {
  THemGlobal& g = HEM_global();
  std::vector<HemEvent> events{Ev(ha_START, kT0, kS1), Ev(ha_ENTER, kT0 + 60, kS1, kS2), Ev(ha_THROUGH, kT0 + 400, kS2),
                               Ev(ha_STOP, kT0 + 800, kS3)};
  // The freight total is 2 + 3 = 5 minutes, from the pass and the stop.
  events[2].Deviation = 2;
  events[3].Deviation = 3;
  events[1].Deviation = 50;  // a span event's field is not lost time
  const int32_t freight = AddThread(g.vReal, 2001, events);
  HemThread& f = *g.vReal.At(freight);
  EXPECT_EQ(ForecastComingLate(f), 5);
  EXPECT_EQ(f.ComingLate, 5);

  // A passenger train 4 minutes behind its normative stop at kS3.
  const int32_t passenger = AddThread(g.vReal, 12, events, 78);
  // The norm shares train number 12 and stops at kS3 at +560, while the train stopped at +800: 240
  // s, or 4 minutes. The lost minutes would give 5, so the answer shows which source was used.
  AddThread(g.vNorm, 12, {Ev(ha_START, kT0, kS1), Ev(ha_STOP, kT0 + 560, kS3)}, 0);
  EXPECT_EQ(ForecastComingLate(*g.vReal.At(passenger)), 4);
  // At kS2 the norm has no pass: the sum of the lost minutes so far.
  EXPECT_EQ(ForecastLatenessAt(*g.vReal.At(passenger), 2), 5);

  // No fact events, or no number: unknown, and ComingLate stays.
  const int32_t empty = AddThread(g.vReal, 2002, {});
  // 17 is a value the call could not produce from an empty thread, so finding it afterwards proves
  // the field was left alone.
  g.vReal.At(empty)->ComingLate = 17;
  EXPECT_EQ(ForecastComingLate(*g.vReal.At(empty)), kLatenessUnknown);
  EXPECT_EQ(g.vReal.At(empty)->ComingLate, 17);
  // Four fact events occupy indexes 0 to 3, so 4 is the first one past them.
  EXPECT_EQ(ForecastLatenessAt(*g.vReal.At(freight), 4), kLatenessUnknown) << "not a fact index";
}

TEST_F(ForecastServices, TruncatingAtZeroRemovesTheMarkerTooAndAtTheCountNothing) {
  THemGlobal& g = HEM_global();
  const std::vector<HemEvent> events{Ev(ha_START, kT0, kS1), Ev(ha_STOP, kT0, kForecastMarkerStation),
                                     Ev(ha_MOVE, kT0 + 10, kS1, kS2), Ev(ha_STOP, kT0 + 400, kS2)};
  struct Case {
    // k counts the predicted events to keep, marker included: 1 leaves the marker alone, and 7,
    // beyond the three present, leaves all three.
    int32_t k, predictLeft;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
  for (const Case& c : cases) {
    // Four events with the last 3 predicted leave one fact event, which no cut may touch.
    const int32_t i = AddThread(g.vReal, 2001, events, 77 + c.k, 3);
    HemThread& t = *g.vReal.At(i);
    ASSERT_EQ(t.predict, 3);
    ForecastTruncatePredicted(t, c.k);
    EXPECT_EQ(t.predict, c.predictLeft) << "k=" << c.k;
    EXPECT_EQ(t.fact, 1);
    // Predicted events follow the fact part directly, so with one fact event the marker sits at
    // index 1.
    if (c.predictLeft > 0) EXPECT_EQ(t.ArrayBody[1].ESR, kForecastMarkerStation);
  }
}

TEST_F(ForecastServices, AppendedPredictedEventsFollowTheFactPart) {
  THemGlobal& g = HEM_global();
  const int32_t i = AddThread(g.vReal, 2001, {Ev(ha_START, kT0, kS1)});
  HemThread& t = *g.vReal.At(i);
  ASSERT_TRUE(t.AppendPredictEvent(Ev(ha_STOP, kT0, kForecastMarkerStation)));
  ASSERT_TRUE(t.AppendPredictEvent(Ev(ha_STOP, kT0 + 400, kS2)));
  EXPECT_EQ(t.fact, 1);
  EXPECT_EQ(t.predict, 2);
  EXPECT_EQ(t.ArrayBody[2].ESR, kS2);
  // One fact and two predicted events fill indexes 0 to 2, so index 3 is refused.
  EXPECT_FALSE(t.RemoveEvent(3));
  int32_t prev = -1, cur = -1;
  // The body reads kS1, marker, kS2; stepping over the marker makes kS1 the station before kS2.
  EXPECT_TRUE(t.LastTwoStations(prev, cur, false)) << "the marker is no station";
  EXPECT_EQ(cur, kS2);
  EXPECT_EQ(prev, kS1);
}

TEST_F(ForecastServices, TheStationListFollowsTheRowsOnceEachAndWaitsForARunningForecast) {
  THemGlobal& g = HEM_global();
  HemStationRow span;
  span.FirstESR = kS1;
  span.SecondESR = kS2;
  g.stationRows.insert(g.stationRows.begin() + 1, span);
  HemStationRow again;
  again.FirstESR = kS2;
  g.stationRows.push_back(again);
  // The fixture built the list before these rows were added, so it has to be rebuilt. The rows now
  // name kS2 three times, as the span's second station, in its own row and in the last one, yet it
  // is listed once.
  ForecastStationListReset(g);
  std::vector<int32_t> codes;
  for (const ForecastStationEntry& e : ForecastStationList()) codes.push_back(e.station);
  EXPECT_EQ(codes, (std::vector<int32_t>{kS1, kS2, kS3, kS4}));
  EXPECT_TRUE(ForecastStationListed(kS3));
  EXPECT_FALSE(ForecastStationListed(0));
  ForecastStationListFree();
  EXPECT_FALSE(ForecastStationListed(kS3));
}

}  // namespace
