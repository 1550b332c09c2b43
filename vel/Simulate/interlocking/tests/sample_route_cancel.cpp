// Route cancel on the sample polygon, through the simulation's command sink
// and step: the entry route of Березино from Ч onto IIП is set by its signal
// button and given up by releasing that button.
#include <gtest/gtest.h>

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

}  // namespace
