// Routes on the sample polygon through the simulation's command sink, as a
// pupil's button presses come, set by the simulation step: the entry route
// of Березино from its entry signal Ч onto the main track IIП, and a route
// that conflicts with it.
#include <gtest/gtest.h>

#include "sample_sink_fixture.h"

namespace {

class SampleRoutesTest : public SampleSinkFixture {
 protected:
  static void Press(const std::string& name) { SimExecuteCommand(nullptr, 0, name.c_str(), 1, 1, 1, 515); }
};

// At a station whose "=" buttons are route buttons the press makes a
// request that the next simulated second sets: switch 4 is thrown into
// plus, then the sections 4СП and IIП lock and the entry signal opens. A
// shunting route onto the same track, asked for meanwhile, waits as a
// request; the auto-action button then puts the entry route under
// auto-action, which keeps it set.
TEST_F(SampleRoutesTest, EntryRouteIsSetByTheSimulationStep) {
  SeGlobal().Station(1)->RouteButtonMode = 0;
  State(A("4")) = 1;  // switch 4 in minus
  Press(A("=Ч"));
  ASSERT_EQ(RouteRequestList().size(), 1u);
  EXPECT_EQ(State(A("4СП")), 0) << "tried at the next second, not at the press";
  Step();
  EXPECT_EQ(State(A("4")) & 3, 0) << "the throw has started";
  // The throw takes its seconds; the route sets at the retry after it.
  for (int i = 0; i < 12 && (State(A("4")) & 3) != 2; ++i) Step();
  EXPECT_EQ(State(A("4")) & 3, 2) << "thrown into plus";
  Step();
  EXPECT_TRUE(RouteRequestList().empty());
  EXPECT_EQ(State(A("4СП")), 2);
  EXPECT_EQ(State(A("IIП")), 2);
  EXPECT_NE(Claim(A("4")), 0u);
  EXPECT_EQ(State(A("Ч")), 1) << "the entry signal opens";

  Press(A("=М2"));
  Step();
  Step();
  ASSERT_EQ(RouteRequestList().size(), 1u) << "the conflicting route waits";
  EXPECT_EQ(RouteRequestList()[0].FirstObstacle(), FindObjectByName(A("IIП")));
  EXPECT_EQ(State(A("М2")), 0);

  Press(A("AЧ"));
  EXPECT_EQ(AutoActionList().size(), 1u);
  EXPECT_EQ(State(A("AЧ")), 1);
  EXPECT_FALSE(IsSwitchFreeOfAutoAction(FindObjectByName(A("4"))));
}

// As shipped the sample's "=" buttons are signal buttons: the press sets
// the route at once when its switches stand, and a conflicting route is
// refused without a request.
TEST_F(SampleRoutesTest, SignalButtonsSetAtOnce) {
  State(A("4")) = 2;
  Press(A("=Ч"));
  EXPECT_TRUE(RouteRequestList().empty());
  EXPECT_EQ(State(A("IIП")), 2);
  EXPECT_EQ(State(A("Ч")), 1);
  Press(A("=М2"));
  EXPECT_TRUE(RouteRequestList().empty());
  EXPECT_EQ(State(A("2СП")), 0) << "not set";
}

}  // namespace
