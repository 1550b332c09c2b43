// Route requests made fresh, the route-set test of a route (procedure 101)
// and the trial setting of a request image (procedure 102) on the sample
// polygon: the entry route of Березино from Ч onto IIП.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Se/StationIdentity.h"
#include "interlocking/RouteRequestSetup.h"
#include "sample_route_fixture.h"

namespace {

class RouteRequestTest : public SampleRouteFixture {
 protected:
  static std::vector<char> Image(const RouteRequest& r) {
    RouteRequestImage image{};
    image.obstacle1 = r.obstacle[0];
    image.route = r.route;
    image.stage = r.stage;
    image.routeType = r.routeType;
    image.noLock = r.noLock;
    image.station = r.station;
    image.stationCode = r.stationCode;
    image.buttons = r.buttons;
    // A peer's pointers in the list fields are never followed.
    image.sectionList = 0xDEADBEEF;
    image.switchList = 0xFFFFFFF0;
    std::vector<char> bytes(sizeof image);
    std::memcpy(bytes.data(), &image, sizeof image);
    return bytes;
  }
  static RouteRequest EntryRequest() {
    RouteRequest r;
    RouteRequestInit(r, 1, true);
    r.stage = 3;
    r.buttons = 1;
    r.route = RouteStartingAtButton(A("=Ч"));
    return r;
  }
};

TEST_F(RouteRequestTest, RouteRequestInitGivesAFreshRequestOfTheStation) {
  RouteRequest r;
  r.obstacle[0] = 77;
  r.obstacleState[1] = 3;
  r.route = 1234;
  r.stage = 5;
  r.routeType = 2;
  r.signalIndex = 9;
  r.buttons = 2;
  r.sections.push_back({1, 2});
  r.manualCancel.push_back(5);
  for (const bool flag : {true, false}) {
    RouteRequestInit(r, 1, flag);
    RouteRequest expected;
    expected.station = 1;
    expected.stationCode = StationCodeByIndex(1);
    expected.noLock = flag ? 1 : 0;
    EXPECT_EQ(r, expected) << flag;
    EXPECT_EQ(r.route, 0u);
    EXPECT_EQ(r.stage, 1);
    EXPECT_EQ(r.routeType, 7);
    EXPECT_EQ(r.stationCode, 12340);
  }
  RouteRequestInit(r, 2, false);
  EXPECT_EQ(r.station, 2);
  EXPECT_EQ(r.stationCode, 12350);
}

TEST_F(RouteRequestTest, RouteButtonIdsAndStationButtonIdsHaveTheirRanges) {
  struct Case {
    int32_t id;
    bool route, station;
  } cases[] = {{3999, false, false},
               {4000, true, false},
               {kFirstStationButtonId - 1, true, false},
               {5000, false, true},
               {5999, false, true},
               {6000, false, false},
               {0, false, false},
               {-4000, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsRouteButtonId(c.id), c.route) << c.id;
    EXPECT_EQ(IsStationButtonId(c.id), c.station) << c.id;
  }
}

// Procedure 101 answers whether the route is the one its first element
// holds, and changes nothing.
TEST_F(RouteRequestTest, RouteButtonSetTestFollowsTheRouteOnItsFirstElement) {
  const recstore::DbAddr entry = RouteStartingAtButton(A("=Ч"));
  const recstore::DbAddr other = RouteStartingAtButton(A("=Ч2"));
  ASSERT_NE(entry, 0u);
  ASSERT_NE(other, 0u);
  ASSERT_NE(entry, other);
  EXPECT_EQ(rpcsetRouteButton(static_cast<int32_t>(entry), 7), 0) << "not set yet";
  ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  const std::vector<uint8_t> memory = Memory();
  const std::vector<RouteRequest> requests = RouteRequestList();
  EXPECT_NE(rpcsetRouteButton(static_cast<int32_t>(entry), 7), 0);
  EXPECT_NE(rpcsetRouteButton(static_cast<int32_t>(entry), 0), 0) << "the kind does not enter the test";
  // Another route, no route, an element's record and an address of no
  // record (a peer's value) all answer 0.
  for (const int32_t route : {static_cast<int32_t>(other), 0, static_cast<int32_t>(At(A("4СП"))), 0x7FFFFFF0, -8})
    EXPECT_EQ(rpcsetRouteButton(route, 7), 0) << route;
  EXPECT_EQ(Memory(), memory);
  EXPECT_EQ(RouteRequestList(), requests);
}

// Procedure 102 tries a copy: a free route answers 0, an occupied section
// its index; the model and the game's requests stay as they were.
TEST_F(RouteRequestTest, RouteButtonTrialWorksOnACopyAndLeavesTheModel) {
  State(A("4")) = 2;
  RouteRequest request = EntryRequest();
  ASSERT_NE(request.route, 0u);
  RouteRequestList().push_back(request);
  const std::vector<RouteRequest> requests = RouteRequestList();
  std::vector<uint8_t> memory = Memory();
  std::vector<char> image = Image(request);
  EXPECT_EQ(rpcgetRouteButtons(static_cast<int32_t>(image.size()), image.data()), 0) << "the route is free";
  EXPECT_EQ(Memory(), memory);
  EXPECT_EQ(RouteRequestList(), requests);
  EXPECT_EQ(State(A("IIП")), 0) << "nothing locked";

  State(A("IIП")) = 1;
  memory = Memory();
  const int32_t blocked = rpcgetRouteButtons(static_cast<int32_t>(image.size()), image.data());
  EXPECT_GT(blocked, 0) << "the occupied track blocks the route";
  EXPECT_EQ(TrialSetRoute(request), blocked) << "the image and the request answer alike";
  EXPECT_EQ(Memory(), memory);
  EXPECT_EQ(RouteRequestList(), requests);

  // Only the 47-byte image is taken; an image without a route record is
  // no route.
  EXPECT_EQ(rpcgetRouteButtons(46, image.data()), 0);
  EXPECT_EQ(rpcgetRouteButtons(48, image.data()), 0);
  EXPECT_EQ(rpcgetRouteButtons(47, nullptr), 0);
  for (const uint32_t route : {0u, 0x7FFFFFF0u, static_cast<uint32_t>(At(A("4СП")))}) {
    RouteRequest odd = request;
    odd.route = route;
    std::vector<char> bytes = Image(odd);
    EXPECT_EQ(rpcgetRouteButtons(47, bytes.data()), -1) << route;
  }
  EXPECT_EQ(Memory(), memory);
}

}  // namespace
