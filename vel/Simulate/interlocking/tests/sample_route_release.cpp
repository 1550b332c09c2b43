// The release of a set route on the sample polygon as trains occupy and
// free its sections (through the movement engine's entry points), the
// release decision over the sections ahead and behind, a switch moved under
// the route, and whether a route still stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Se/RedrawPass.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/SectionOccupancy.h"
#include "sample_route_fixture.h"

namespace {

class SampleRouteReleaseTest : public SampleRouteFixture {
 protected:
  static size_t Releases() {
    const std::vector<EventBody> events = Events();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const EventBody& e) {
      return e.kind == kEventCommand && e.code == 17;
    }));
  }
  static void Occupy(const std::string& name) { HeadSectionRefresh(nullptr, At(name)); }
  static void Free(const std::string& name) { ReleaseSectionInInterlocking(At(name)); }
};

// A train runs in: its head on 4СП closes the signal behind it, its head on
// IIП follows, and when its tail leaves 4СП the route is released from there
// on with one release record; IIП, still under the train, stays occupied
// until the tail leaves it too.
TEST_F(SampleRouteReleaseTest, ATrainReleasesTheRouteBehindIt) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  Occupy(A("4СП"));
  EXPECT_EQ(State(A("4СП")), 1);
  EXPECT_NE(State(A("Ч")), 1) << "the signal closes behind the train";
  Occupy(A("IIП"));
  Free(A("4СП"));
  EXPECT_EQ(State(A("4СП")), 0);
  for (const char* name : {"4СП", "IIП", "4"}) EXPECT_EQ(Claim(A(name)), 0u) << name;
  EXPECT_EQ(State(A("IIП")), 1);
  EXPECT_EQ(Releases(), 1u);
  Free(A("IIП"));
  EXPECT_EQ(State(A("IIП")), 0);
  EXPECT_EQ(Releases(), 1u);
}

// A section freed while it blinks occupied (marked for a manual cancel)
// keeps its claim and blinks locked; a section left with nothing occupied
// ahead of it (the train stopped or went back) keeps the route.
TEST_F(SampleRouteReleaseTest, FreedSectionsThatKeepTheRoute) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  State(A("4СП")) = 0x81;
  Free(A("4СП"));
  EXPECT_EQ(State(A("4СП")), 0x82);
  EXPECT_NE(Claim(A("4СП")), 0u);

  State(A("4СП")) = 1;
  Free(A("4СП"));
  EXPECT_EQ(State(A("4СП")), 2);
  EXPECT_NE(Claim(A("4СП")), 0u);
  EXPECT_NE(Claim(A("IIП")), 0u);
  EXPECT_EQ(Releases(), 0u);
}

// The decision for the route's two sections, by the states ahead and
// behind: 0 releases the route from the section on, 2 keeps it. A train on
// the approach counts where nothing ahead or behind lets the route go.
TEST_F(SampleRouteReleaseTest, TheDecisionLooksAheadAndBehind) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const recstore::DbAddr first = Claim(A("4СП")), second = Claim(A("IIП"));
  const std::vector<RoutePair> shunting = RouteObjects(RouteOfButton(A("=М2"), 0));
  ASSERT_FALSE(shunting.empty());
  const recstore::DbAddr other = shunting.front().routeObject;
  struct Case {
    const char* what;
    recstore::DbAddr freed;
    uint8_t first, second, approach;
    bool firstClaimed, foreign;
    int decision;
  } cases[] = {
      {"IIП occupied ahead", first, 1, 1, 0, true, false, 0},
      {"nothing occupied ahead", first, 1, 2, 0, true, false, 2},
      {"nothing ahead, a train at the signal", first, 1, 2, 1, true, false, 0},
      {"behind locked in the route", second, 2, 1, 0, true, false, 2},
      {"behind occupied in the route", second, 1, 1, 0, true, false, 2},
      {"behind occupied, no claim", second, 1, 1, 0, false, false, 2},
      {"behind occupied, no claim, a train at the signal", second, 1, 1, 1, false, false, 0},
      {"behind free, no claim", second, 0, 1, 0, false, false, 2},
      {"behind locked by another route, a train at the signal", second, 2, 1, 1, true, true, 0},
  };
  for (const Case& c : cases) {
    State(A("4СП")) = c.first;
    State(A("IIП")) = c.second;
    State(A("Ч3П")) = c.approach;
    SetClaim(A("4СП"), c.firstClaimed ? (c.foreign ? other : first) : 0);
    DrawObjectsPass();  // the train at the signal is asked of the states shown
    const std::vector<uint8_t> before = Memory();
    EXPECT_EQ(RouteReleaseDecision(c.freed), c.decision) << c.what;
    EXPECT_EQ(Memory(), before) << c.what;
  }
}

// A switch moved under the route by a fault closes the route's signal and
// takes its new state; a state with the same position changes nothing.
TEST_F(SampleRouteReleaseTest, ASwitchMovedUnderTheRouteClosesItsSignal) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const std::vector<uint8_t> set = Memory();
  SwitchPositionChanged(At(A("4")), 0x42);
  EXPECT_EQ(Memory(), set);
  SwitchPositionChanged(At(A("4")), 1);
  EXPECT_EQ(State(A("4")), 1);
  EXPECT_NE(State(A("Ч")), 1);
}

// The route stands while its sections are locked and its switch claimed;
// an occupied section breaks it, unless it lies in the zone of the next
// signal, which is not examined.
TEST_F(SampleRouteReleaseTest, IntactUpToTheNextSignal) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const recstore::DbAddr first = Claim(A("4СП"));
  EXPECT_TRUE(IsRouteIntact(first, 7));
  State(A("IIП")) = 1;
  EXPECT_FALSE(IsRouteIntact(first, 7));

  // IIП taken into the zone of another signal.
  const recstore::DbAddr second = Claim(A("IIП"));
  recstore::ObjRec other{};
  FindObjectByName(A("Н1"), &other);
  recstore::OrRec link{};
  ASSERT_EQ(recstore::SetCurrentRecord(second), recstore::kOk);
  ASSERT_EQ(recstore::ReadRecord(link), recstore::kOk);
  link.SEMA_HP = other.HARD_POS;
  ASSERT_EQ(recstore::WriteRecord(link), recstore::kOk);
  EXPECT_TRUE(IsRouteIntact(first, 7));
}

// The open signals of a section close once the section in front of them
// is occupied; while it is free they stay open.
TEST_F(SampleRouteReleaseTest, SignalsBeforeAnOccupiedSectionClose) {
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  CloseSignalsBeforeOccupied(At(A("Ч3П")));
  EXPECT_EQ(State(A("Ч")), 1);
  State(A("4СП")) = 1;
  CloseSignalsBeforeOccupied(At(A("Ч3П")));
  EXPECT_NE(State(A("Ч")), 1);
}

}  // namespace
