// The small event operations: time faults, new-mark flags, operation names
// and the steps of a route between two events.
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "hem_support.h"
#include "wl/lang.h"

namespace {

// Gives the spans 1-2, 2-3 and 3-4 lengths of 1000, 2000 and 3000 m, so the expected steps can be
// worked out by hand.
class RouteStepsTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    UseSettings("[ГИД]\r\nрасстояние_1-2=1000\r\nрасстояние_2-3=2000\r\nрасстояние_3-4=3000\r\n");
  }
  // For a span event Waynum holds the distance in metres from the station named first.
  static HemEvent Span(uint32_t cat, int32_t from, int32_t to, int32_t position) {
    HemEvent e = Event(cat, 100, from, to);
    e.Waynum = position;
    return e;
  }
  // Routes along the line 1-2-3-4, known only in rising order.
  const HemRouteFinder line_ = [](int32_t a, int32_t b) -> std::vector<int32_t> {
    std::vector<int32_t> r;
    // Refusing a falling pair forces the code under test to ask again with the ends swapped. A
    // station beyond 4 has no route either way.
    if (a < 1 || b > 4 || a >= b) return r;
    for (int32_t s = a; s <= b; ++s) r.push_back(s);
    return r;
  };
};

using Steps = std::vector<HemRouteSegment>;

TEST(HemEventOperations, TimeFaultIsClearedExceptOnInformation) {
  HemEvent e;
  e.Cat = ha_STOP;
  // 0x384 is 900, the moment left once the top bit is gone. The result tells whether anything was
  // changed, so a second call returns false.
  e.Moment = static_cast<int32_t>(0x80000384u);
  EXPECT_TRUE(HemClearTimeFault(e));
  EXPECT_EQ(e.Moment, 900);
  EXPECT_FALSE(HemClearTimeFault(e)) << "a clean moment stays";
  HemEvent info;
  info.Cat = ha_WARN_INFO;
  info.Moment = static_cast<int32_t>(0x80000384u);
  EXPECT_FALSE(HemClearTimeFault(info));
  EXPECT_LT(info.Moment, 0) << "an information entry carries data in the bit";
}

TEST(HemEventOperations, NewMarkFlagsGoOnlyToMarkKinds) {
  struct Case {
    uint32_t cat;
    uint32_t options;
    int32_t ops;
  } cases[] = {
      {ha_ICNTXT_SPN, 0, 0x41}, {ha_STOP, 0, 0x41},  {ha_THROUGH, 0, 0x41}, {ha_WARN_OFF, 0, 0x41},
      {ha_ICNTXT_STN, 0, 0x41}, {ha_FORMED, 0, 0x01}, {ha_MOVE, 0, 0x01},    {ha_WARN_INFO, 0, 0x01},
      {ha_STOP, 0x20000, 0x01},
  };
  for (const Case& c : cases) {
    HemEvent e;
    e.Cat = c.cat;
    e.Ops = 0x01;
    // The flag 0x40 is added to the 0x01 already there, giving 0x41. Other kinds keep 0x01, and so
    // does a stop when option 0x20000 is set.
    HemMarkNew(e, 0x40, c.options);
    EXPECT_EQ(e.Ops, c.ops) << HemKindName(c.cat) << " options " << c.options;
  }
}

TEST(HemEventOperations, OperationNamesOfStationKinds) {
  // The expected names are resource texts, so a language must be loaded before they are compared.
  LoadLanguage(25);
  EXPECT_EQ(HemOperationName(ha_THROUGH), std::string(ResourceText(12754).narrow));
  EXPECT_EQ(HemOperationName(ha_FORMED), std::string(ResourceText(12758).narrow));
  EXPECT_FALSE(HemOperationName(ha_STOP).empty());
  EXPECT_NE(HemOperationName(ha_STOP), HemOperationName(ha_START));
  EXPECT_EQ(HemOperationName(ha_START, 3), HemOperationName(ha_START).substr(0, 3));
  for (const uint32_t other : {uint32_t(ha_MOVE), uint32_t(ha_EMPTY2USED), uint32_t(9), uint32_t(200)})
    EXPECT_EQ(HemOperationName(other), "") << other;
}

TEST_F(RouteStepsTest, SegmentsRunFromTheFirstEventOverTheRouteToTheSecond) {
  // A train at 400 m on 1-2 and one at 500 m on 3-4 (counted from 4).
  const HemEvent a = Span(ha_MOVE, 1, 2, 400), b = Span(ha_MOVE, 4, 3, 500);
  // The first step is what remains of 1-2, 1000 - 400 = 600. The second event counts from 4, so
  // the way from 3 to it is 3000 - 500 = 2500.
  EXPECT_EQ(HemRouteSegments({2, 3}, a, b), (Steps{{1, 2, 600}, {2, 3, 2000}, {3, 4, 2500}}));
  // A position beyond its span's length is not taken off.
  const HemEvent far = Span(ha_MOVE, 1, 2, 1500);
  // 1500 exceeds the span's 1000, so the whole length is used instead of a negative one.
  EXPECT_EQ(HemRouteSegments({2}, far, Event(ha_STOP, 100, 3)), (Steps{{1, 2, 1000}, {2, 3, 2000}}));
  EXPECT_TRUE(HemRouteSegments({}, a, b).empty());
}

TEST_F(RouteStepsTest, RouteBetweenEvents) {
  struct Case {
    const char* what;
    HemEvent a, b;
    bool result;
    Steps steps;
  } cases[] = {
      {"station to station over the line (the ends are the events' own)", Event(ha_START, 100, 1), Event(ha_STOP, 100, 3), true,
       {{1, 2, 1000}, {2, 3, 2000}}},
      {"the line is found backwards", Event(ha_START, 100, 3), Event(ha_STOP, 100, 1), true,
       {{3, 2, 2000}, {2, 1, 1000}}},
      {"a station at an end of the span", Event(ha_STOP, 100, 2), Span(ha_MOVE, 2, 3, 10), true, {}},
      {"the same span either way", Span(ha_MOVE, 2, 3, 10), Span(ha_MOVE, 3, 2, 700), true, {}},
      {"spans meeting at a station go over it once", Span(ha_MOVE, 1, 2, 400), Span(ha_MOVE, 3, 2, 500), true,
       {{1, 2, 600}, {2, 3, 1500}}},
      {"no route", Event(ha_START, 100, 1), Event(ha_STOP, 100, 9), false, {}},
  };
  for (const Case& c : cases) {
    // The dummy step must be gone afterwards, even when no route is found or no steps are needed.
    Steps out{{7, 7, 7}};
    // An empty given route makes the function use the finder. From 3 to 1 the finder's rising
    // answer has to be turned round, which gives 3-2 and then 2-1.
    EXPECT_EQ(HemRouteBetweenEvents(out, c.a, c.b, {}, line_), c.result) << c.what;
    EXPECT_EQ(out, c.steps) << c.what;
  }
  Steps out;
  // With a given route no finder is needed, so nullptr is allowed. The settings hold no length for
  // 1-3, and its step counts as 10000.
  EXPECT_TRUE(HemRouteBetweenEvents(out, Event(ha_START, 100, 1), Event(ha_STOP, 100, 4), {1, 3, 4}, nullptr));
  EXPECT_EQ(out, (Steps{{1, 3, 10000}, {3, 4, 3000}})) << "a given route is taken as it is";
}

}  // namespace
