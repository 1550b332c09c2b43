// The manual cancel, the cancel by "~" and the exit signals' cancels on the
// sample polygon, through the simulation's command sink and step: the
// sections of a set route are marked with their "?" buttons and released by
// "man_can" 180 game seconds later; "~Ч" cancels the route of its lit mark
// AЧ; the exit signals Н1, Н3 and the shunting signal М3, bound to the
// tracks they stand at, cancel their routes, and a shunting unit in М3's
// route closes it and frees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interlocking/ButtonHandlers.h"
#include "interlocking/SectionOccupancy.h"
#include "sample_route_fixture.h"

namespace {

class SampleCancelMarksTest : public SampleRouteFixture {
 protected:
  static void Press(const std::string& name) {
    Button(name, 1);
    Button(name, 0);
  }
  // The actions (flag bits 0 and 1) of the protocol's records of one code.
  static std::vector<uint32_t> Actions(int code) {
    std::vector<uint32_t> found;
    for (const EventBody& e : Events())
      if (e.kind == kEventCommand && e.code == code) found.push_back(e.flags & 3);
    return found;
  }
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // An exit route through 3СП onto the haul, set by its signal button with
  // switch 3 standing as the route needs it (Н1 from IП straight on, Н3
  // from 3П to the branch).
  void SetExitRoute(const std::string& signal = "Н1", uint8_t switchState = 2) {
    State(A("3")) = switchState;
    Button(A("=" + signal), 1);
    ASSERT_EQ(State(A(signal)), 1) << "the exit signal " << signal << " opens";
    ASSERT_NE(Claim(A("3СП")), 0u);
  }
  // The shunting route from IП west through 1СП, switch 1 straight on.
  void SetShuntingRoute() {
    State(A("1")) = 2;
    Button(A("=М3"), 1);
    ASSERT_EQ(State(A("М3")), 1) << "the shunting signal opens";
    ASSERT_EQ(State(A("1СП")), 2);
    ASSERT_NE(Claim(A("1")), 0u);
  }
};

// One "?" press on 4СП marks it and its neighbour IIП of the same route (a
// section under a number board); the route's signal closes at once. The
// confirmation runs 180 seconds under "man_can" 1, then the marked
// sections are released: the occupied one stays occupied, the locked one
// is free, the switch of 4СП is let go, and the protocol holds the mark,
// the confirmation and the completion in that order.
TEST_F(SampleCancelMarksTest, ManualCancelMarksConfirmsAndReleases) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  State(A("IIП")) = 1;
  ASSERT_EQ(State(A("man_can")), 0);

  Press(A("?4СП"));
  EXPECT_EQ(State(A("man_can")), 129);
  EXPECT_EQ(State(A("4СП")), 0x82);
  EXPECT_EQ(State(A("IIП")), 0x81);
  EXPECT_NE(State(A("Ч")), 1) << "the route's signal closes on the mark";

  Press(A("man_can"));
  EXPECT_EQ(State(A("man_can")), 1) << "the release of the button leaves the running cancel";
  Steps(179);
  EXPECT_EQ(State(A("man_can")), 1);
  EXPECT_NE(Claim(A("4СП")), 0u) << "not before 180 seconds";
  Step();
  EXPECT_EQ(State(A("man_can")), 0);
  EXPECT_EQ(State(A("4СП")), 0);
  EXPECT_EQ(State(A("IIП")), 1);
  for (const char* name : {"4СП", "IIП", "4"}) EXPECT_EQ(Claim(A(name)), 0u) << name;
  EXPECT_EQ(Actions(9), (std::vector<uint32_t>{0, 1, 3}));
}

// Presses that must change nothing at all, compared byte for byte with the
// model memory before them: "?" on a section outside any route, "man_can"
// with nothing marked, a further mark while a manual cancel runs.
TEST_F(SampleCancelMarksTest, RefusedMarksAndConfirmationsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  struct Case {
    const char* what;
    uint8_t manCan;
    const char* button;
  };
  const Case cases[] = {
      {"a section outside the route", 0, "?IП"},
      {"the confirmation with nothing marked", 0, "man_can"},
      {"a mark while a manual cancel runs", 1, "?4СП"},
  };
  for (const Case& c : cases) {
    State(A("man_can")) = c.manCan;
    const std::vector<uint8_t> before = Memory();
    const size_t queued = TimedCommandQueue::Instance().Size();
    Button(A(c.button), 1);
    EXPECT_EQ(Memory(), before) << c.what;
    EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued) << c.what;
    EXPECT_TRUE(Actions(9).empty()) << c.what;
  }
}

// "~Ч" finds its lit mark, the auto-action button AЧ, puts it out and
// cancels AЧ's route with the approach free: the signal closes at once, no
// class lamp is lit, "~Ч" shows the cancel, the protocol holds one cancel
// record, and the route's sections and switch are free 4 seconds later. While "~Ч" is lit a further press changes nothing; with
// no mark lit a press changes nothing.
TEST_F(SampleCancelMarksTest, TildeCancelsTheRouteOfItsLitMark) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  {
    const std::vector<uint8_t> before = Memory();
    Press(A("~Ч"));
    EXPECT_EQ(Memory(), before) << "no mark lit";
  }
  Button(A("AЧ"), 1);  // the auto-action button is on while it is held in
  ASSERT_EQ(State(A("AЧ")), 1);

  Press(A("~Ч"));
  EXPECT_EQ(State(A("AЧ")), 0);
  EXPECT_EQ(State(A("~Ч")), 1);
  EXPECT_NE(State(A("Ч")), 1);
  EXPECT_EQ(State(A("route_can_c")), 0) << "no class lamp for a cancel by \"~\"";
  const std::vector<uint32_t> routeEvents = Actions(7);
  EXPECT_EQ(std::count(routeEvents.begin(), routeEvents.end(), 3u), 1) << "one cancel record";
  // With the approach free the route that holds the sections is released
  // 4 seconds later, though the mark named the auto-action button's record
  // of the same path, and auto-action does not set it again.
  Steps(5);
  EXPECT_NE(State(A("Ч")), 1);
  EXPECT_EQ(Claim(A("4СП")), 0u);
  EXPECT_EQ(Claim(A("IIП")), 0u);
  EXPECT_EQ(Claim(A("4")), 0u);

  State(A("AЧ")) = 1;
  const std::vector<uint8_t> lit = Memory();
  const size_t queued = TimedCommandQueue::Instance().Size();
  Press(A("~Ч"));
  EXPECT_EQ(Memory(), lit) << "refused while \"~Ч\" is lit";
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued);
}

// The exit signals are bound to the tracks they stand at, Н1 to IП and Н3
// to 3П: their routes onto the haul cancel from their buttons like the
// entry route, 4 seconds with the track free, 180 seconds under
// "route_can_p" with a train standing on it.
TEST_F(SampleCancelMarksTest, ExitRoutesCancelByTheirApproach) {
  struct Case {
    const char* signal;
    const char* approach;
    uint8_t switchState, approachState;
    const char* lamp;
    int delay;
  };
  const Case cases[] = {
      {"Н1", "IП", 2, 0, "route_can_c", 4},
      {"Н1", "IП", 2, 1, "route_can_p", 180},
      {"Н3", "3П", 1, 1, "route_can_p", 180},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.signal) + " " + c.lamp;
    ASSERT_NO_FATAL_FAILURE(SetExitRoute(c.signal, c.switchState));
    State(A(c.approach)) = c.approachState;
    Button(A(std::string("=") + c.signal), 0);
    EXPECT_NE(State(A(c.signal)), 1) << what;
    EXPECT_EQ(State(A(c.lamp)), 1) << what;
    Steps(c.delay - 1);
    EXPECT_NE(Claim(A("3СП")), 0u) << what;
    Step();
    EXPECT_EQ(Claim(A("3СП")), 0u) << what;
    EXPECT_EQ(Claim(A("3")), 0u) << what;
    EXPECT_EQ(State(A(c.lamp)), 0) << what;
    State(A(c.approach)) = 0;
  }
}

// With the entry route's cancel running (its class lamp lit), the exit
// route's cancel of the same class is refused: the model memory stays byte
// for byte as it was, nothing is queued, and the exit signal stays open.
// Once the first cancel completed the exit route cancels.
TEST_F(SampleCancelMarksTest, ASecondCancelOfTheClassIsRefusedOnRealRoutes) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  ASSERT_NO_FATAL_FAILURE(SetExitRoute());
  Button(A("=Ч"), 0);
  ASSERT_EQ(State(A("route_can_c")), 1);

  const std::vector<uint8_t> before = Memory();
  const size_t queued = TimedCommandQueue::Instance().Size();
  Button(A("=Н1"), 0);
  EXPECT_EQ(Memory(), before);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued);
  EXPECT_EQ(State(A("Н1")), 1);

  Steps(4);
  ASSERT_EQ(State(A("route_can_c")), 0);
  Button(A("=Н1"), 0);
  EXPECT_NE(State(A("Н1")), 1);
  EXPECT_EQ(State(A("route_can_c")), 1);
}

// The shunting route of М3 (bound to IП) with the shunting locomotive on
// IП: the shunting class, 60 seconds under "route_can_m".
TEST_F(SampleCancelMarksTest, ShuntingRouteWithItsApproachOccupiedTakesTheShuntingClass) {
  ASSERT_NO_FATAL_FAILURE(SetShuntingRoute());
  State(A("IП")) = 1;
  Button(A("=М3"), 0);
  EXPECT_NE(State(A("М3")), 1);
  EXPECT_EQ(State(A("route_can_m")), 1);
  EXPECT_EQ(State(A("route_can_c")), 0);
  Steps(59);
  EXPECT_NE(Claim(A("1СП")), 0u) << "not before 60 seconds";
  Step();
  EXPECT_EQ(Claim(A("1СП")), 0u);
  EXPECT_EQ(Claim(A("1")), 0u);
  EXPECT_EQ(State(A("1СП")), 0);
  EXPECT_EQ(State(A("route_can_m")), 0);
}

// A shunting unit that enters the route closes М3 behind it (the section in
// front of the signal's approach is occupied); when its tail leaves 1СП,
// the route's last section, the route is released with its switch.
TEST_F(SampleCancelMarksTest, AShuntingUnitClosesItsSignalAndReleasesTheRoute) {
  ASSERT_NO_FATAL_FAILURE(SetShuntingRoute());
  HeadSectionRefresh(nullptr, At(A("1СП")));
  EXPECT_EQ(State(A("1СП")), 1);
  EXPECT_NE(State(A("М3")), 1) << "the signal closes once the unit is in the route";
  EXPECT_NE(Claim(A("1СП")), 0u);
  ReleaseSectionInInterlocking(At(A("1СП")));
  EXPECT_EQ(State(A("1СП")), 0);
  EXPECT_EQ(Claim(A("1СП")), 0u);
  EXPECT_EQ(Claim(A("1")), 0u);
}

}  // namespace
