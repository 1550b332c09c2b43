// The open ends of live units' threads follow the game clock by the minute.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "hem_support.h"

namespace {

constexpr time_t kStart = 1725256800;  // a whole hour
constexpr time_t kNow = kStart + 600 + 25;
constexpr time_t kMinute = kStart + 600;
constexpr int32_t kStation = 12340, kOther = 12350;

class HemContinue : public HemGameTest {
 protected:
  // A thread of `pe` over `events` (fact events); its index in vReal.
  int32_t Add(std::vector<HemEvent> events, int32_t pe, uint32_t flags = 0) {
    HemThread shell;
    shell.PeDBA = pe;
    shell.ident.numberTrain = 2001;
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.AddRaw(shell, false);
    v.LoadEvents(i, std::span<const HemEvent>(events), int32_t(events.size()));
    v.At(i)->flags_data |= flags;
    return i;
  }
  static HemEvent Open(uint32_t cat, time_t moment, int32_t esr = kStation) {
    HemEvent e = Event(cat, moment, esr);
    e.Ops = TE_TEMP;
    return e;
  }
  static HemEvent OnSpan(time_t moment) {
    HemEvent e = Event(ha_MOVE, moment, kStation, kOther);
    e.Waynum = 750;
    return e;
  }
  HemEvent& Last(int32_t i) {
    std::span<HemEvent> events = HEM_global().vReal.Events(i);
    return events.back();
  }
};

TEST_F(HemContinue, OpenEndsOfLiveUnitsMoveToTheCurrentMinute) {
  struct Case {
    const char* what;
    std::vector<HemEvent> events;
    int32_t pe;
    uint32_t flags;
    bool moves;
  };
  const Case cases[] = {
      {"a standing train's provisional end", {Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kStart)}, 5, 0, true},
      {"a run on a haul", {Event(ha_START, kStart, kStation), OnSpan(kStart + 60)}, 5, 0, true},
      {"an occupied way", {Event(ha_EMPTY2USED, kStart, kStation), Open(ha_USED2EMPTY, kStart + 30)}, 5, 0, true},
      {"an end that is no longer provisional", {Event(ha_FORMED, kStart, kStation), Event(ha_DISFORM, kStart, kStation)},
       5, 0, false},
      {"a stop, not an end", {OnSpan(kStart), Open(ha_STOP, kStart + 60)}, 5, 0, false},
      {"a single event", {Open(ha_DISFORM, kStart)}, 5, 0, false},
      {"a thread without a unit", {Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kStart)}, 0, 0, false},
      {"a frozen thread", {Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kStart)}, 5, TF_FREEZED, false},
      {"a forecast", {Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kStart)}, 5, TF_PREDICT, false},
      {"an end already in this minute", {Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kMinute)}, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THemGlobal& g = HEM_global();
    g.continuedMinute = 0;
    const int32_t i = Add(c.events, c.pe, c.flags);
    const time_t was = Last(i).Moment;
    g.ContinueThreads(kNow, nullptr, true);
    EXPECT_EQ(Last(i).Moment, c.moves ? kMinute : was);
    EXPECT_EQ(HEM_global().vReal.Events(i).size(), c.events.size());
    g.vReal.RemoveAt(i);
  }
}

TEST_F(HemContinue, OnlyObservedStationsMoveOutsideTheSimulation) {
  THemGlobal& g = HEM_global();
  const int32_t station = Add({Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kStart)}, 5);
  const int32_t span = Add({Event(ha_START, kStart, kOther), OnSpan(kStart + 60)}, 6);
  // Neither station observed: nothing moves.
  g.ContinueThreads(kNow, [](int32_t) { return false; }, false);
  EXPECT_EQ(Last(station).Moment, kStart);
  // The haul's far station observed: the run on the haul moves, the stay
  // at the unobserved station does not.
  g.continuedMinute = 0;
  g.ContinueThreads(kNow, [](int32_t s) { return s == kOther; }, false);
  EXPECT_EQ(Last(station).Moment, kStart);
  EXPECT_EQ(Last(span).Moment, kMinute);
}

TEST_F(HemContinue, OncePerMinuteAndAThreeDayOldEndIsClosedInstead) {
  THemGlobal& g = HEM_global();
  const int32_t i = Add({Event(ha_FORMED, kStart, kStation), Open(ha_DISFORM, kStart)}, 5);
  EXPECT_EQ(g.ContinueThreads(kNow, nullptr, true), 1);
  // Later in the same minute: the end stays.
  Last(i).Moment = kStart;
  EXPECT_EQ(g.ContinueThreads(kNow + 30, nullptr, true), 0);
  EXPECT_EQ(Last(i).Moment, kStart);
  // The next minute it moves again.
  EXPECT_EQ(g.ContinueThreads(kNow + 60, nullptr, true), 1);
  EXPECT_EQ(Last(i).Moment, kMinute + 60);

  // Three days and a minute after the event before the end: the thread is
  // closed where it stands.
  const time_t later = kStart + 3 * 24 * 3600 + 120;
  Last(i).Moment = kStart;
  EXPECT_EQ(g.ContinueThreads(later, nullptr, true), 1);
  EXPECT_EQ(Last(i).Moment, kStart);
  EXPECT_FALSE(Last(i).Ops & TE_TEMP);
}

}  // namespace
