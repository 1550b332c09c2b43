// Route cancel on the sample polygon, through the simulation's command sink
// and step: the entry route of Березино from Ч onto IIП is set by its signal
// button and given up by releasing that button, or released by hand through
// the "?" button of IIП and the station's "man_can" button.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Se/o_base.h"
#include "interlocking/ButtonHandlers.h"
#include "sample_route_fixture.h"

namespace {

using SampleRouteCancelTest = SampleRouteFixture;

// With the approach free the signal closes at once, "route_can_c" shows the
// running cancel, and 4 game seconds later every section and switch of the
// route is free and the lamp is dark; the protocol holds the cancel after
// the set.
TEST_F(SampleRouteCancelTest, FreeApproachReleasesAfterFourSeconds) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const std::vector<int> before = Codes();
  Button(A("=Ч"), 0);
  EXPECT_NE(State(A("Ч")), 1) << "the signal closes at once";
  EXPECT_NE(Claim(A("IIП")), 0u) << "released only after the delay";
  EXPECT_EQ(State(A("route_can_c")), 1);

  for (int i = 0; i < 3; ++i) Step();
  EXPECT_NE(Claim(A("IIП")), 0u) << "not before 4 seconds";
  Step();
  for (const char* name : {"4СП", "IIП"}) {
    EXPECT_EQ(State(A(name)), 0) << name;
    EXPECT_EQ(Claim(A(name)), 0u) << name;
  }
  EXPECT_EQ(Claim(A("4")), 0u);
  EXPECT_EQ(State(A("route_can_c")), 0);
  const std::vector<int> codes = Codes();
  ASSERT_GT(codes.size(), before.size());
  EXPECT_EQ(codes[before.size()], 7) << "the cancel follows the set";
}

// While the class lamp of the station is lit (a cancel of the class runs),
// another cancel of the class changes nothing at all; once it is dark the
// same release cancels.
TEST_F(SampleRouteCancelTest, ASecondCancelOfTheClassIsRefusedWhileItsLampIsLit) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  State(A("route_can_c")) = 1;
  const std::vector<uint8_t> running = Memory();
  const size_t queued = TimedCommandQueue::Instance().Size();
  Button(A("=Ч"), 0);
  EXPECT_EQ(Memory(), running);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued);

  State(A("route_can_c")) = 0;
  Button(A("=Ч"), 0);
  EXPECT_NE(State(A("Ч")), 1);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued + 1);
}

// With a train on the approach the train-route class runs: 180 seconds
// under "route_can_p".
TEST_F(SampleRouteCancelTest, OccupiedApproachTakesTheTrainClass) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  State(A("Ч3П")) = 1;
  Button(A("=Ч"), 0);
  EXPECT_EQ(State(A("route_can_p")), 1);
  EXPECT_EQ(State(A("route_can_c")), 0);
  for (int i = 0; i < 179; ++i) Step();
  EXPECT_NE(Claim(A("IIП")), 0u) << "not before 180 seconds";
  Step();
  EXPECT_EQ(Claim(A("IIП")), 0u);
  EXPECT_EQ(State(A("route_can_p")), 0);
}

// Pressing the signal button while its cancel waits withdraws the cancel:
// the route still stands, so the signal opens again and the route keeps its
// claims. A route that no longer stands (a section of it occupied) is not
// opened again.
TEST_F(SampleRouteCancelTest, PressingTheSignalAgainWithdrawsTheCancel) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  Button(A("=Ч"), 0);
  ASSERT_NE(State(A("Ч")), 1);
  Button(A("=Ч"), 1);
  EXPECT_EQ(State(A("Ч")), 1);
  EXPECT_EQ(State(A("route_can_c")), 0);
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_NE(Claim(A("IIП")), 0u);
  EXPECT_NE(Claim(A("4")), 0u);

  Button(A("=Ч"), 0);
  State(A("IIП")) = 1;
  Button(A("=Ч"), 1);
  EXPECT_NE(State(A("Ч")), 1);
}

// The cancel of a route by its record (as a "~" button gives it): the
// class's delay without a lamp, and the named element shows 1.
TEST_F(SampleRouteCancelTest, CancelOfARouteByItsRecord) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const recstore::DbAddr route = RouteOfRecord(Claim(A("IIП")));
  CancelRoute(route, A("AЧ"));
  EXPECT_NE(State(A("Ч")), 1);
  EXPECT_EQ(State(A("AЧ")), 1);
  EXPECT_EQ(State(A("route_can_c")), 0) << "no class lamp";
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(Claim(A("IIП")), 0u);
  EXPECT_EQ(Claim(A("4")), 0u);
}

// The manual cancel: "?" on IIП marks it (it blinks, the signal closes and
// "man_can" shows 129), "man_can" confirms (1), and 180 seconds later the
// mark is released and the lamp is dark; 4СП still holds the route, so the
// switch keeps its claim. The protocol holds the mark, the confirmation and
// the completion in order.
TEST_F(SampleRouteCancelTest, ManualCancelGoesThroughItsStages) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  ASSERT_EQ(State(A("man_can")), 0);
  const size_t before = Events().size();
  Button(A("?IIП"), 1);
  Button(A("?IIП"), 0);
  EXPECT_EQ(State(A("man_can")), 129);
  EXPECT_EQ(State(A("IIП")), 0x82);
  EXPECT_NE(State(A("Ч")), 1) << "the train may no longer enter";
  ASSERT_GE(RequestIndexOfStation(1), 0);

  Button(A("man_can"), 1);
  Button(A("man_can"), 0);
  EXPECT_EQ(State(A("man_can")), 1);
  for (int i = 0; i < 179; ++i) Step();
  EXPECT_NE(Claim(A("IIП")), 0u) << "not before 180 seconds";
  Step();
  EXPECT_EQ(State(A("man_can")), 0);
  EXPECT_EQ(State(A("IIП")), 0);
  EXPECT_EQ(Claim(A("IIП")), 0u);
  EXPECT_NE(Claim(A("4СП")), 0u);
  EXPECT_NE(Claim(A("4")), 0u);
  EXPECT_EQ(RequestIndexOfStation(1), -1) << "the stage-1 request goes with its list";

  std::vector<std::pair<int, uint32_t>> manual;
  const std::vector<EventBody> events = Events();
  for (size_t i = before; i < events.size(); ++i)
    if (events[i].kind == kEventCommand && events[i].code == 9) manual.emplace_back(events[i].code, events[i].flags & 3);
  const std::vector<std::pair<int, uint32_t>> expected = {{9, 0}, {9, 1}, {9, 3}};
  EXPECT_EQ(manual, expected);
}

// A blinking occupied mark comes back occupied when the manual cancel
// completes.
TEST_F(SampleRouteCancelTest, AnOccupiedMarkIsOccupiedAfterTheManualCancel) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  State(A("IIП")) = 1;
  Button(A("?IIП"), 1);
  EXPECT_EQ(State(A("IIП")), 0x81);
  Button(A("man_can"), 1);
  for (int i = 0; i < 180; ++i) Step();
  EXPECT_EQ(State(A("IIП")), 1);
  EXPECT_EQ(Claim(A("IIП")), 0u);
}

// What the manual cancel refuses leaves the model memory as it was: "?" on
// an element outside any route, "man_can" with nothing marked, "?" while a
// manual cancel runs.
TEST_F(SampleRouteCancelTest, ManualCancelRefusalsChangeNothing) {
  const std::vector<uint8_t> idle = Memory();
  Button(A("?IIП"), 1);
  Button(A("man_can"), 1);
  Button(A("man_can"), 0);
  EXPECT_EQ(Memory(), idle);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);

  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  Button(A("?IIП"), 1);
  Button(A("man_can"), 1);
  ASSERT_EQ(State(A("man_can")), 1);
  const std::vector<uint8_t> running = Memory();
  const size_t queued = TimedCommandQueue::Instance().Size();
  Button(A("?IIП"), 1);
  Button(A("man_can"), 1);
  EXPECT_EQ(Memory(), running);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued);
}

}  // namespace
