// The route model's side of the "Setun" panels' route buttons on the sample
// polygon: the route of a list of buttons, the button's request image and
// the availability answers of procedure 125 for the two-button entry route
// of Березино from Ч (^Ч, then ^Ч2) onto IIП.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interlocking/ElementAccess.h"
#include "interlocking/RouteRequestSetup.h"
#include "interlocking/SetunRouteButtons.h"
#include "sample_route_fixture.h"
#include "qzlib/Packed.h"

namespace {

class SetunRouteButtonTest : public SampleRouteFixture {
 protected:
  static recstore::DbAddr EntryRoute() { return RouteOfButtons({A("^Ч"), A("^Ч2")}, false); }
  static RouteButtonState Question(int32_t id, recstore::DbAddr first, recstore::DbAddr second) {
    RouteButtonState s;
    std::memset(&s, 0, sizeof s);
    s.id = id;
    s.first = SetunRouteRequest(first, 1);
    s.second = SetunRouteRequest(second, 1);
    s.letter = 1;
    s.answer = 0xEE;
    return s;
  }
  // The answers of one call of procedure 125 for the questions.
  static std::vector<int> Answers(std::vector<RouteButtonState> questions) {
    std::vector<char> bytes(questions.size() * sizeof(RouteButtonState));
    std::memcpy(bytes.data(), questions.data(), bytes.size());
    EXPECT_EQ(rpcgetDcSetunMenu(static_cast<int32_t>(bytes.size()), bytes.data()), 1);
    std::vector<int> out;
    for (size_t i = 0; i < questions.size(); ++i) {
      RouteButtonState s;
      std::memcpy(&s, bytes.data() + i * sizeof s, sizeof s);
      out.push_back(s.answer);
    }
    return out;
  }
  void SetEntryRouteByItsButtons() {
    State(A("4")) = 2;
    Button(A("^Ч"), 1);
    Button(A("^Ч2"), 1);
    ASSERT_EQ(State(A("Ч")), 1) << "the entry signal opens";
    ASSERT_NE(rpcsetRouteButton(static_cast<int32_t>(EntryRoute()), 7), 0);
  }
};

TEST_F(SetunRouteButtonTest, TheRouteOfAListOfButtonsIsTheOneWithThoseButtonsInThatOrder) {
  const recstore::DbAddr entry = EntryRoute();
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(RouteButtons(entry), (std::vector<recstore::DbAddr>{ButtonRecord::FindByName(A("^Ч"), true).Address,
                                                                ButtonRecord::FindByName(A("^Ч2"), true).Address}));
  EXPECT_EQ(RouteOfButtons({A("^Ч2"), A("^Ч")}, true), entry) << "reversed";
  EXPECT_EQ(RouteOfButtons({A("^Ч2"), A("^Ч")}, false), 0u) << "the buttons in the wrong order";
  EXPECT_EQ(RouteOfButtons({A("^Ч"), A("^Ч")}, false), 0u);
  EXPECT_EQ(RouteOfButtons({A("^Ч"), A("нет_такой")}, false), 0u);
  EXPECT_EQ(RouteOfButtons({}, false), 0u);
}

TEST_F(SetunRouteButtonTest, TheRequestImageOfAButtonKeepsItsDescribedFields) {
  const RouteRequestImage none = EmptySetunRequest();
  EXPECT_EQ(qz::Value(none.route), 0u);
  EXPECT_EQ(qz::Value(none.stage), 1);
  EXPECT_EQ(qz::Value(none.routeType), 7);
  EXPECT_EQ(qz::Value(none.noLock), 1);
  EXPECT_EQ(qz::Value(none.buttons), 0);
  const RouteRequestImage r = SetunRouteRequest(EntryRoute(), 1);
  EXPECT_EQ(qz::Value(r.route), EntryRoute());
  EXPECT_EQ(qz::Value(r.stage), 3);
  EXPECT_EQ(qz::Value(r.routeType), 7) << "a train route";
  EXPECT_EQ(qz::Value(r.noLock), 1);
  EXPECT_EQ(qz::Value(r.station), 1);
  EXPECT_EQ(qz::Value(r.stationCode), 0);
  EXPECT_EQ(qz::Value(r.sectionList), 0u);
  EXPECT_EQ(qz::Value(r.switchList), 0u);
  EXPECT_EQ(qz::Value(r.buttons), 1);
  uint8_t bytes[47];
  std::memcpy(bytes, &r, sizeof bytes);
  EXPECT_EQ(bytes[14], 3);
  EXPECT_EQ(bytes[22], 1);
  EXPECT_EQ(bytes[39], 1);
}

// The answers by range and route state, each a trial that leaves the model
// and the game's requests as they were.
TEST_F(SetunRouteButtonTest, AvailabilityFollowsTheRouteModelAndChangesNothing) {
  const recstore::DbAddr entry = EntryRoute();
  ASSERT_NE(entry, 0u);
  State(A("4")) = 2;
  const auto ask = [&] {
    const std::vector<uint8_t> memory = Memory();
    const std::vector<RouteRequest> requests = RouteRequestList();
    const std::vector<int> answers = Answers({Question(3002, entry, 0), Question(4002, entry, 0),
                                              Question(4003, entry, entry), Question(6002, 0, 0)});
    EXPECT_EQ(Memory(), memory);
    EXPECT_EQ(RouteRequestList(), requests);
    return answers;
  };
  EXPECT_EQ(ask(), (std::vector<int>{1, 1, 1, 1})) << "the route is free";
  State(A("IIП")) = 1;
  EXPECT_EQ(ask(), (std::vector<int>{0, 0, 0, 1})) << "an occupied track blocks the route; no route: always";
  State(A("IIП")) = 0;
  ASSERT_NO_FATAL_FAILURE(SetEntryRouteByItsButtons());
  // Set: the state buttons may cancel it while no cancel runs; the buttons
  // by list cannot set it again.
  EXPECT_EQ(ask(), (std::vector<int>{0, 1, 1, 1}));
  ASSERT_TRUE(SetObjectStateByName(A("route_can_c"), 1));
  EXPECT_EQ(ask(), (std::vector<int>{0, 0, 0, 1})) << "a cancel is under way";
}

TEST_F(SetunRouteButtonTest, AnArrayOfAnotherSizeIsRefusedUntouched) {
  const RouteButtonState q = Question(3002, EntryRoute(), 0);
  std::vector<char> bytes(2 * sizeof q + 1, 0x55);
  std::memcpy(bytes.data(), &q, sizeof q);
  const std::vector<char> before = bytes;
  for (const int32_t size : {0, -103, 102, 104, 2 * 103 + 1}) {
    EXPECT_EQ(rpcgetDcSetunMenu(size, bytes.data()), 0) << size;
    EXPECT_EQ(bytes, before) << size;
  }
  EXPECT_EQ(rpcgetDcSetunMenu(103, nullptr), 0);
}

}  // namespace
