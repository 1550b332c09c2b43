// Route requests, route setting and locking, and the saved route blocks on
// a small station model: sections, switches and a train signal with their
// route records.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "buttons_fixture.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/Buttons.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/HeldButtons.h"
#include "interlocking/InterlockingCommands.h"
#include "interlocking/Routes.h"
#include "interlocking/SectionRelease.h"
#include "qzlib/EventPro.h"
#include "qzlib/trace.h"
#include "interlocking/RouteRelease.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "testsupport/protocol.h"
#include "qzlib/Packed.h"

namespace {

class RoutesTest : public StationModelFixture {
 protected:
  void SetUp() override {
    StationModelFixture::SetUp();
    ClearRouteLists();
    // "=" buttons are route buttons, entered one after the other.
    StationTable()[0].RouteButtonMode = 0;
    for (int i = 0; i < 4; ++i) Element(kLamps[i], 1, 9, 8, 40 + i);
  }
  void TearDown() override {
    ClearRouteLists();
    EventPro::Instance().Close();
    StationModelFixture::TearDown();
  }

  static constexpr const char* kLamps[4] = {"route_n_m", "route_n_p", "route_c_m", "route_c_p"};

  recstore::DbAddr Button(const std::string& base) {
    recstore::ButtonRec rec{};
    const std::string name = Named(base, 1);
    std::memcpy(rec.BUTTON_NAME, name.data(), name.size());
    EXPECT_EQ(recstore::CreateRecord(rec), recstore::kOk);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  static void Link(int set, recstore::DbAddr owner, recstore::DbAddr member) {
    ASSERT_EQ(recstore::SetCurrentOwner(set, owner), recstore::kOk);
    ASSERT_EQ(recstore::SetCurrentRecord(member), recstore::kOk);
    ASSERT_EQ(recstore::Connect(set), recstore::kOk);
  }
  // A route of the signal: its buttons (with the index of the previous
  // button's lamp) and its elements in order, each with its position and
  // covering signal.
  struct Obj {
    recstore::DbAddr object;
    int state;
  };
  recstore::DbAddr Route(recstore::DbAddr signal, int type, const std::vector<std::pair<recstore::DbAddr, int>>& buttons,
                         const std::vector<Obj>& objects, int16_t cover) {
    recstore::RouteRec route{signal, static_cast<char>(type), 0};
    EXPECT_EQ(recstore::CreateRecord(route), recstore::kOk);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    int16_t order = 0;
    for (const auto& [button, lamp] : buttons) {
      recstore::BrRec br{order++, static_cast<int16_t>(lamp)};
      EXPECT_EQ(recstore::CreateRecord(br), recstore::kOk);
      recstore::DbAddr link = 0;
      recstore::GetCurrentRecord(&link);
      Link(recstore::BUTN_BR_SET, button, link);
      Link(recstore::ROUTE_BR_SET, at, link);
    }
    for (const Obj& o : objects) {
      recstore::OrRec orRec{static_cast<char>(o.state), cover};
      EXPECT_EQ(recstore::CreateRecord(orRec), recstore::kOk);
      recstore::DbAddr link = 0;
      recstore::GetCurrentRecord(&link);
      Link(recstore::OBJ_OR_SET, o.object, link);
      Link(recstore::ROUTE_OR_SET, at, link);
    }
    return at;
  }
  recstore::ObjRec Image(recstore::DbAddr at) {
    recstore::ObjRec image{};
    ReadObjectRecord(at, image);
    return image;
  }
  // Gives the route's elements from the n-th on their claims by hand.
  void ClaimByHand(const std::vector<RoutePair>& objects, size_t from) {
    for (size_t i = from; i < objects.size(); ++i) {
      recstore::ObjRec image = Image(objects[i].object);
      image.OBJ_IN_ROUTE = objects[i].routeObject;
      ASSERT_EQ(recstore::SetCurrentRecord(objects[i].object), recstore::kOk);
      ASSERT_EQ(recstore::WriteRecord(image), recstore::kOk);
    }
  }
  // The event protocol in the test's folder, and its operator records of a kind.
  void OpenProtocol() {
    ASSERT_EQ(EventPro::Instance().Open((folder_.path() / "system.pro").string(), "QZ SystemPro", 86400), 0);
  }
  static std::vector<EventBody> CommandEvents(int code) {
    std::vector<EventBody> found;
    for (const EventRecord& r : testsupport::ProtocolRecords(EventPro::Instance()))
      if (r.body.kind == kEventCommand && r.body.code == code) found.push_back(r.body);
    return found;
  }

  // Sections 1СП (with its switch 1) and IП, the signal Н1 (type 7) with
  // its button "=Н1" and the route Н1 -> 1СП, IП with switch 1 in plus (a
  // route lists its sections, then its switches).
  void OneSwitchStation(bool oneButtonRoute = true) {
    sw1_ = Element("1", 1, 2, 4, 10);
    s1_ = Element("1СП", 1, 3, 1, 11);
    Slave(s1_, sw1_);
    s2_ = Element("IП", 1, 3, 1, 12);
    signal_ = Element("Н1", 1, 7, 2, 13, 1);
    Element("=Н1", 1, 9, 8, 14);
    button_ = Button("=Н1");
    if (oneButtonRoute) route_ = Route(signal_, 7, {{button_, 0}}, {{s1_, 0}, {s2_, 0}, {sw1_, 2}}, 13);
  }
  void Press(const std::string& base) { ExecuteButtonCommand(Named(base, 1).c_str(), 1, 1, 515); }
  // Lets the switch throws that were started complete: the timed commands
  // of the next twelve seconds, second by second.
  static void RunThrows() {
    for (int i = 0; i <= 12; ++i, ++SimSecond()) DrainTimedCommands();
    --SimSecond();
  }

  recstore::DbAddr sw1_ = 0, s1_ = 0, s2_ = 0, signal_ = 0, button_ = 0, route_ = 0;
};

// A one-button route lights its button and its signal's route lamp
// ("route_n_p": a train signal whose EXTENT_WAY has bit 0) on the press and
// is set by the next retry: the switch first, then the route stands with
// its sections locked, its switch claimed and its signal open.
TEST_F(RoutesTest, OneButtonRouteIsSetByTheRetries) {
  OneSwitchStation();
  Live(10) = 1;  // the switch stands in minus
  Press("=Н1");
  ASSERT_EQ(RouteRequestList().size(), 1u);
  EXPECT_EQ(RouteRequestList()[0].stage, 3);
  EXPECT_EQ(Live(14), 0x81);
  EXPECT_EQ(Live(41), 1) << "route_n_p";
  EXPECT_EQ(Live(11), 0) << "not tried at the press";

  EXPECT_FALSE(RetryRouteRequest()) << "the switch is being thrown";
  EXPECT_EQ(Live(10) & 3, 0) << "no position while it moves";
  RunThrows();
  EXPECT_EQ(Live(10) & 3, 2);
  EXPECT_EQ(qz::Value(Image(sw1_).OBJ_IN_ROUTE), qz::Value(RouteObjects(route_)[2].routeObject));
  EXPECT_EQ(RouteRequestList()[0].stage, 5);
  EXPECT_TRUE(RetryRouteRequest());
  EXPECT_TRUE(RouteRequestList().empty());
  EXPECT_EQ(Live(11), 2);
  EXPECT_EQ(Live(12), 2);
  EXPECT_EQ(Live(13), 1) << "the signal opens";
  EXPECT_EQ(Live(14), 0) << "the button goes dark";
  EXPECT_EQ(Live(41), 0) << "the route lamp goes dark";
  EXPECT_EQ(qz::Value(Image(s2_).OBJ_IN_ROUTE), qz::Value(RouteObjects(route_)[1].routeObject));
}

// The station's cancel button takes its pending request away: the switch
// that the request had thrown and claimed is free again, the lamps go out.
TEST_F(RoutesTest, CancelOfAPendingRequest) {
  OneSwitchStation();
  Live(10) = 1;
  Press("=Н1");
  RetryRouteRequest();
  ASSERT_EQ(RouteRequestList().size(), 1u);
  ASSERT_EQ(RouteRequestList()[0].stage, 5);
  ASSERT_NE(qz::Value(Image(sw1_).OBJ_IN_ROUTE), 0u);
  ExecuteButtonCommand(Named("nabor_can", 1).c_str(), 1, 1, 515);
  EXPECT_TRUE(RouteRequestList().empty());
  EXPECT_EQ(qz::Value(Image(sw1_).OBJ_IN_ROUTE), 0u);
  EXPECT_EQ(Live(14), 0);
  EXPECT_EQ(Live(41), 0);
  EXPECT_EQ(Live(12), 0) << "nothing locked";
}

// Buttons are taken in their order only: a later button pressed before
// the one it follows leaves the request at stage 2.
TEST_F(RoutesTest, ButtonsOutOfOrderStayAtStageTwo) {
  OneSwitchStation(false);
  Live(10) = 2;
  Element("^А", 1, 9, 8, 15);
  Element("^Б", 1, 9, 8, 16);
  const recstore::DbAddr a = Button("^А"), b = Button("^Б");
  Route(signal_, 7, {{button_, 0}, {a, 14}, {b, 15}}, {{s1_, 0}, {s2_, 0}, {sw1_, 2}}, 13);
  Press("=Н1");
  ASSERT_EQ(RouteRequestList().size(), 1u);
  EXPECT_EQ(RouteRequestList()[0].stage, 2);
  Press("^Б");
  EXPECT_EQ(RouteRequestList()[0].stage, 2);
  EXPECT_EQ(RouteRequestList()[0].buttons, 1);
  Press("^А");
  EXPECT_EQ(RouteRequestList()[0].buttons, 2);
  EXPECT_EQ(Live(15), 0x81) << "the next button's lamp";
  Press("^Б");
  EXPECT_TRUE(RouteRequestList().empty()) << "completed and set at once";
  EXPECT_EQ(Live(13), 1);
}

// The retry cursor moves before it is used; a request whose obstacles are
// unchanged is passed over without a try.
TEST_F(RoutesTest, RetriesVisitTheRequestsInTurn) {
  OneSwitchStation();
  Live(11) = 1;  // occupied: every try is blocked at 1СП
  std::vector<RouteRequest>& list = RouteRequestList();
  for (int i = 0; i < 3; ++i) {
    RouteRequest r;
    r.stage = 3;
    r.route = route_;
    r.station = 1;
    list.push_back(r);
  }
  std::vector<int> visited;
  for (int step = 0; step < 4; ++step) {
    for (RouteRequest& r : list) r.RememberObstacle(11, 0);  // changed since: ready
    RetryRouteRequest();
    for (int i = 0; i < 3; ++i)
      if (list[static_cast<size_t>(i)].obstacleState[0] == 1) visited.push_back(i);
    for (RouteRequest& r : list) r.obstacle[0] = r.obstacle[1] = 0;
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 0, 1}));
  // Unchanged obstacles: no try, nothing set.
  for (RouteRequest& r : list) r.RememberObstacle(11);
  Live(11) = 0;
  Live(11) = 1;
  EXPECT_FALSE(RetryRouteRequest());
  EXPECT_EQ(list.size(), 3u);
}

// Two switches in wrong position: the one nearer the route's end is thrown
// first and the other only after the first one's state has changed; the
// completed request writes its event record (kind 7, flags 2).
TEST_F(RoutesTest, NearestEndSwitchIsThrownFirst) {
  EventPro& protocol = EventPro::Instance();
  ASSERT_EQ(protocol.Open((folder_.path() / "system.pro").string(), "QZ SystemPro", 86400), 0);
  const recstore::DbAddr sw3 = Element("3", 1, 2, 4, 20);
  const recstore::DbAddr s3 = Element("3СП", 1, 3, 1, 21);
  Slave(s3, sw3);
  OneSwitchStation();
  Element("^Н1", 1, 9, 8, 23);
  Element("^Ч", 1, 9, 8, 22);
  const recstore::DbAddr first = Button("^Н1"), second = Button("^Ч");
  const recstore::DbAddr route =
      Route(signal_, 7, {{first, 0}, {second, 23}}, {{s1_, 0}, {s2_, 0}, {s3, 0}, {sw1_, 1}, {sw3, 1}}, 13);
  Live(10) = 2;
  Live(20) = 2;
  Press("^Н1");
  Press("^Ч");
  ASSERT_EQ(RouteRequestList().size(), 1u);
  RunThrows();
  EXPECT_EQ(Live(20) & 3, 1) << "switch 3, at the route's end, first";
  EXPECT_EQ(Live(10) & 3, 2) << "switch 1 waits";
  RetryRouteRequest();
  RunThrows();
  EXPECT_EQ(Live(10) & 3, 1);
  RetryRouteRequest();
  EXPECT_TRUE(RouteRequestList().empty());
  for (int index : {11, 12, 21}) EXPECT_EQ(Live(index), 2) << index;
  EXPECT_EQ(Live(13), 1);
  bool completed = false;
  for (const EventRecord& r : testsupport::ProtocolRecords(protocol))
    if (r.body.kind == kEventCommand && r.body.code == 7 && r.body.flags == 2 &&
        static_cast<uint32_t>(r.body.value) == route)
      completed = true;
  EXPECT_TRUE(completed);
}

// Locking writes 1 to an occupied and 2 to a free section; a section held
// by another route gets a double claim, and releasing one claim of it
// leaves it to the other.
TEST_F(RoutesTest, LockingAndDoubleClaims) {
  OneSwitchStation();
  const std::vector<RoutePair> objects = RouteObjects(route_);
  const recstore::DbAddr other = RouteObjects(Route(signal_, 6, {}, {{s2_, 0}}, 0))[0].routeObject;
  Live(11) = 1;
  std::vector<RoutePair> sections = {objects[1], objects[0]};
  int32_t last = -1;
  EXPECT_TRUE(LockRouteSections(sections, last));
  EXPECT_EQ(Live(11), 1);
  EXPECT_EQ(Live(12), 2);
  EXPECT_EQ(last, 12) << "the route's last section is watched";
  EXPECT_EQ(sections.size(), 2u) << "kept for the watcher";

  std::vector<RoutePair> again = {{s2_, other}};
  EXPECT_TRUE(LockRouteSections(again, last));
  EXPECT_EQ(last, 0);
  EXPECT_TRUE(again.empty());
  ASSERT_EQ(DoubleClaimList().size(), 1u);
  recstore::ObjRec image = Image(s2_);
  ReleaseObjectClaim(s2_, objects[1].routeObject, image);
  EXPECT_EQ(qz::Value(Image(s2_).OBJ_IN_ROUTE), other) << "passes to the waiting claim";
  EXPECT_TRUE(DoubleClaimList().empty());
  image = Image(s2_);
  ReleaseObjectClaim(s2_, other, image);
  EXPECT_EQ(qz::Value(Image(s2_).OBJ_IN_ROUTE), 0u);
}

// What stops a try: an occupied section of a train route; a switch that
// another route holds (remembered with 0xFF); a train route's last
// section is never passed occupied, a shunting route's is. The check alone
// (without locking) answers the obstacle and leaves the request as it was.
TEST_F(RoutesTest, ObstaclesOfATry) {
  OneSwitchStation();
  const recstore::DbAddr other = RouteObjects(Route(signal_, 7, {}, {{sw1_, 1}}, 0))[0].routeObject;
  struct Case {
    int sectionState, switchState;
    int switchClaim;  // another route holds the switch
    int routeType;
    bool lock;
    int32_t result;
    uint8_t remembered;
  } cases[] = {
      {0, 2, 0, 7, false, 0, 0},   {0, 1, 1, 7, true, 10, 0xFF},
      {1, 2, 0, 7, false, 12, 0},  {1, 2, 0, 6, false, 0, 0},
  };
  for (const Case& c : cases) {
    Live(12) = static_cast<uint8_t>(c.sectionState);
    Live(10) = static_cast<uint8_t>(c.switchState);
    recstore::ObjRec image = Image(sw1_);
    image.OBJ_IN_ROUTE = c.switchClaim != 0 ? other : 0;
    ASSERT_EQ(recstore::SetCurrentRecord(sw1_), recstore::kOk);
    ASSERT_EQ(recstore::WriteRecord(image), recstore::kOk);
    RouteRequest r;
    r.stage = 3;
    r.route = route_;
    r.routeType = static_cast<int16_t>(c.routeType);
    r.station = 1;
    EXPECT_EQ(TrySetRoute(&r, nullptr, c.lock), c.result) << c.sectionState << " " << c.switchState;
    EXPECT_EQ(r.obstacleState[0], c.remembered);
    // The check alone leaves the request at its stage.
    EXPECT_EQ(r.stage, c.lock ? 5 : 3) << c.sectionState << " " << c.switchState;
    if (!c.lock) {
      EXPECT_EQ(r.obstacle[0], 0);
    }
  }
  EXPECT_EQ(TrySetRoute(nullptr, nullptr, true), -1);
}

// Setting one route at once for a telecontrol command: a test, a blocked
// route with its obstacle, an open signal whose switch is brought back, and
// an address that is no route.
TEST_F(RoutesTest, SetRouteDirectAnswers) {
  OneSwitchStation();
  Live(10) = 2;
  recstore::DbAddr blocking = 1;
  EXPECT_EQ(SetRouteDirect(0x00FFFFF0, 1, false, &blocking), 8);
  EXPECT_EQ(blocking, 0u);
  EXPECT_EQ(SetRouteDirect(route_, 1, true, &blocking), 1);
  Live(12) = 1;
  EXPECT_EQ(SetRouteDirect(route_, 1, false, &blocking), 2);
  EXPECT_EQ(blocking, s2_);
  Live(12) = 0;
  EXPECT_EQ(SetRouteDirect(route_, 1, false, &blocking), 1);
  EXPECT_EQ(Live(12), 0) << "nothing locked";
  Live(13) = 1;  // the signal is open
  Live(10) = 1;
  EXPECT_EQ(SetRouteDirect(route_, 1, false, &blocking), 2);
  EXPECT_EQ(blocking, signal_);
  RunThrows();
  EXPECT_EQ(Live(10) & 3, 2);
  EXPECT_EQ(SetRouteDirect(route_, 1, false, nullptr), 4);
  EXPECT_TRUE(RouteRequestList().empty()) << "the request was a temporary one";
}

std::string g_routesBar;
void CaptureRoutesBar(const std::string& text) { g_routesBar += text + "\n"; }

// At a station whose "=" buttons are held (route-button mode 1) the press
// holds the button and sets the route the signal starts; the release puts
// the route lamp out and lets the button go. In cancel mode ("route_can"
// at 129) the press of an open signal's button cancels its route.
TEST_F(RoutesTest, HeldRouteButton) {
  const recstore::DbAddr section = Element("IП", 2, 3, 1, 30);
  const recstore::DbAddr signal = Element("Н", 2, 7, 2, 31, 1);
  Element("=Н", 2, 9, 8, 32);
  Element("route_n_p", 2, 9, 8, 33);
  Element("route_can", 2, 9, 8, 34);
  recstore::ButtonRec rec{};
  const std::string name = Named("=Н", 2);
  std::memcpy(rec.BUTTON_NAME, name.data(), name.size());
  ASSERT_EQ(recstore::CreateRecord(rec), recstore::kOk);
  recstore::DbAddr button = 0;
  recstore::GetCurrentRecord(&button);
  Route(signal, 7, {{button, 0}}, {{section, 0}}, 31);
  HeldButtonList::Instance().Clear();

  ExecuteButtonCommand(name.c_str(), 1, 1, 515);
  EXPECT_EQ(Live(30), 2);
  EXPECT_EQ(Live(31), 1);
  EXPECT_EQ(Live(33), 1) << "lit while the button is held";
  EXPECT_EQ(HeldButtonList::Instance().Entries().size(), 1u);
  ExecuteButtonCommand(name.c_str(), 0, 1, 515);
  EXPECT_EQ(Live(33), 0);
  EXPECT_TRUE(HeldButtonList::Instance().Entries().empty());

  Live(34) = 129;
  g_routesBar.clear();
  SetMessageBarHook(&CaptureRoutesBar);
  ExecuteButtonCommand(name.c_str(), 1, 1, 515);
  SetMessageBarHook(nullptr);
  EXPECT_TRUE(g_routesBar.empty()) << "the cancel finds no open signal and does nothing: " << g_routesBar;
  EXPECT_EQ(Live(32), 1);
  ExecuteButtonCommand(name.c_str(), 0, 1, 515);
  EXPECT_EQ(Live(32), 0);
  HeldButtonList::Instance().Clear();
}

// A group button switches its member buttons on: their routes' switches
// refuse throws (auto-action) while it is lit, and the members' group lamp
// follows it.
TEST_F(RoutesTest, GroupButtonSwitchesItsMembersOn) {
  OneSwitchStation();
  Element("AAГ", 1, 9, 8, 50);
  const recstore::DbAddr group = Button("AAГ"), member = Button("%Н1");
  Route(signal_, 7, {{member, 0}}, {{s1_, 0}, {s2_, 0}, {sw1_, 2}}, 13);
  Route(0, 0, {{group, 0}, {member, 0}}, {}, 0);
  EXPECT_FALSE(GroupLampLit(member));
  ExecuteButtonCommand(Named("AAГ", 1).c_str(), 1, 1, 515);
  EXPECT_EQ(Live(50), 1);
  EXPECT_TRUE(GroupLampLit(member));
  EXPECT_FALSE(IsSwitchFreeOfAutoAction(sw1_));
  ExecuteButtonCommand(Named("AAГ", 1).c_str(), 0, 1, 515);
  EXPECT_EQ(Live(50), 0);
  EXPECT_TRUE(IsSwitchFreeOfAutoAction(sw1_));
}

// An element's button by its nature; the out-of-course bell lamp of the
// first station of the code that has one.
TEST_F(RoutesTest, ButtonOfElementAndBellLamp) {
  OneSwitchStation();
  const recstore::DbAddr sectionButton = Button("?IП"), switchButton = Button("+1");
  struct Case {
    recstore::DbAddr element, button;
  } cases[] = {{s2_, sectionButton}, {signal_, button_}, {sw1_, switchButton}, {s1_, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(ButtonOfElement(c.element), c.button) << c.element;
  StationTable()[1].EsrCode = StationTable()[0].EsrCode;
  ResetStationIdentityCaches();
  Element("ooc_bell", 2, 9, 8, 60);
  SetOutOfCourseBellLamp(1, true);
  EXPECT_EQ(Live(60), 1) << "station 1 has none: the next of its code";
  SetOutOfCourseBellLamp(2, false);
  EXPECT_EQ(Live(60), 0);
}

// The saved blocks restore to what was saved; a count that its bytes do
// not hold, a cut block or a foreign named block are refused with the
// saved game's message and change nothing.
TEST_F(RoutesTest, SavedBlocksRoundTripAndRefuseDamage) {
  std::vector<RouteRequest> list(2);
  list[0].route = 0x1234;
  list[0].stage = 5;
  list[0].RememberObstacle(7, 3);
  list[0].sections = {{1, 2}};
  list[1].station = 2;
  list[1].stationCode = 12350;
  list[1].manualCancel = {0x55, 0x66};
  const std::string block = SaveRequestBlock(list);
  std::vector<RouteRequest> back;
  std::string error;
  ASSERT_TRUE(RestoreRequestBlock(block, back, error)) << error;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].route, 0x1234u);
  EXPECT_EQ(back[0].obstacle[0], 7);
  EXPECT_TRUE(back[0].sections.empty()) << "rebuilt at the next try";
  EXPECT_EQ(back[1].manualCancel, (std::vector<uint32_t>{0x55, 0x66}));
  EXPECT_EQ(SaveRequestBlock(back), block);

  std::string wrongCount = block;
  wrongCount[0] = 3;
  std::string foreign = block;
  foreign[4 + 47] = 'X';
  for (const std::string& bad : {wrongCount, block.substr(0, block.size() - 1), foreign, block + "x"}) {
    error.clear();
    EXPECT_FALSE(RestoreRequestBlock(bad, back, error));
    EXPECT_EQ(error, kSavedGameRefusal);
    EXPECT_EQ(back.size(), 2u);
  }

  DoubleClaimList() = {{1, 2, 3}};
  DepartureRouteList() = {{4, 5}};
  const std::string claims = SaveDoubleClaimBlock(), departures = SaveDepartureBlock();
  std::vector<uint32_t> switches;
  ASSERT_TRUE(RestoreAddressBlock(SaveAddressBlock({9, 3}), switches, error));
  EXPECT_EQ(switches, (std::vector<uint32_t>{3, 9})) << "kept sorted";
  ClearRouteLists();
  ASSERT_TRUE(RestoreDoubleClaimBlock(claims, error));
  ASSERT_TRUE(RestoreDepartureBlock(departures, error));
  EXPECT_EQ(DoubleClaimList()[0].waiting, 3u);
  EXPECT_EQ(DepartureRouteList()[0].route, 5u);
  EXPECT_FALSE(RestoreDoubleClaimBlock(claims.substr(0, 8), error));
  EXPECT_FALSE(RestoreAddressBlock(std::string("\x02\0\0\0\1\0\0\0", 8), switches, error));
}

// A "~" press takes the last element of its route that shows 1 as the mark
// of the route to cancel: the mark goes dark and the route of the button
// it names is given up. Markup that names no button there, or a button
// without a route, is refused with a log line and changes nothing; with
// nothing marked, or the "~" element itself showing 1, nothing happens.
TEST_F(RoutesTest, TildeButtonTakesItsMarkAndRefusesDamagedMarkup) {
  OneSwitchStation();
  Element("~Н1", 1, 9, 8, 20);
  const recstore::DbAddr tilde = Button("~Н1");
  const recstore::DbAddr notButton = Element("М", 1, 9, 8, 21);
  const recstore::DbAddr noRoute = Element("=Н2", 1, 9, 8, 22);
  Button("=Н2");
  const recstore::DbAddr marks = Element("^М", 1, 9, 8, 23);
  Route(signal_, 7, {{Button("^М"), 0}}, {{s1_, 0}, {s2_, 0}, {sw1_, 2}}, 13);
  Route(0, 4, {{tilde, 0}}, {{marks, 0}, {notButton, 0}, {noRoute, 0}}, 0);
  const std::string tildeName = Named("~Н1", 1);
  struct Case {
    int marked;
    const char* logged;
  } cases[] = {{0, nullptr}, {20, nullptr}, {22, "у отмеченной кнопки нет маршрута"}, {21, "отмеченный элемент не кнопка"}};
  for (const Case& c : cases) {
    if (c.marked != 0) Live(c.marked) = 1;
    const std::vector<uint8_t> before = ModelMemory::Instance().Live();
    CancelRouteByTilde(tildeName);
    EXPECT_EQ(ModelMemory::Instance().Live(), before) << c.marked;
    if (c.logged) {
      EXPECT_NE(SeriousErrors().find(c.logged), std::string::npos) << c.logged;
    }
    if (c.marked != 0) Live(c.marked) = 0;
  }
  Live(23) = 1;
  CancelRouteByTilde(tildeName);
  EXPECT_EQ(Live(23), 0) << "the mark is taken";
}

// The manual cancel through its buttons: "?" on IП marks it (it blinks
// locked, "man_can" shows 129 and the station gets a request holding the
// mark), "man_can" confirms (1), and 180 seconds later the mark is free and
// the lamp dark; 1СП still holds the route, so the switch keeps its claim.
// The protocol holds the mark, the confirmation and the completion.
TEST_F(RoutesTest, ManualCancelGoesThroughItsStages) {
  ASSERT_NO_FATAL_FAILURE(OpenProtocol());
  OneSwitchStation();
  Element("man_can", 1, 9, 8, 30);
  Live(10) = 2;
  Press("=Н1");
  ASSERT_TRUE(RetryRouteRequest());
  ASSERT_EQ(Live(12), 2);
  std::vector<int> stages;
  Press("?IП");
  stages.push_back(Live(30));
  EXPECT_EQ(Live(12), 0x82);
  ASSERT_TRUE(RequestHasManualCancelList(RequestIndexOfStation(1)));
  Press("man_can");
  ExecuteButtonCommand(Named("man_can", 1).c_str(), 0, 1, 515);
  stages.push_back(Live(30));
  for (int i = 0; i < 180; ++i, ++SimSecond()) DrainTimedCommands();
  EXPECT_NE(qz::Value(Image(s2_).OBJ_IN_ROUTE), 0u) << "not before 180 seconds";
  DrainTimedCommands();
  stages.push_back(Live(30));
  EXPECT_EQ(stages, (std::vector<int>{129, 1, 0}));
  EXPECT_EQ(Live(12), 0);
  EXPECT_EQ(qz::Value(Image(s2_).OBJ_IN_ROUTE), 0u);
  EXPECT_NE(qz::Value(Image(s1_).OBJ_IN_ROUTE), 0u);
  EXPECT_NE(qz::Value(Image(sw1_).OBJ_IN_ROUTE), 0u);
  EXPECT_EQ(RequestIndexOfStation(1), -1) << "the stage-1 request goes with its list";

  std::vector<uint32_t> actions;
  for (const EventBody& e : CommandEvents(9)) actions.push_back(e.flags & 3);
  EXPECT_EQ(actions, (std::vector<uint32_t>{0, 1, 3}));
}

// Marks that block the route's last switch: once no section holds the
// route, its switches are released as well; a mark that blinked occupied
// is occupied again.
TEST_F(RoutesTest, ManualCancelOfEverySectionReleasesTheSwitches) {
  OneSwitchStation();
  Element("man_can", 1, 9, 8, 30);
  Live(10) = 2;
  Press("=Н1");
  ASSERT_TRUE(RetryRouteRequest());
  Live(11) = 1;
  Press("?1СП");
  Press("?IП");
  EXPECT_EQ(Live(11), 0x81);
  Press("man_can");
  for (int i = 0; i <= 180; ++i, ++SimSecond()) DrainTimedCommands();
  EXPECT_EQ(Live(11), 1);
  EXPECT_EQ(Live(12), 0);
  for (const recstore::DbAddr at : {s1_, s2_, sw1_}) EXPECT_EQ(qz::Value(Image(at).OBJ_IN_ROUTE), 0u);
}

// What the manual cancel refuses leaves the model memory as it was: "?" on
// an element outside any route, "man_can" with nothing marked and its
// release (also while its lamp shows 1 at a station without a request), "?"
// and "man_can" while a manual cancel runs.
TEST_F(RoutesTest, ManualCancelRefusalsChangeNothing) {
  TimedCommandQueue::Instance().Clear();
  OneSwitchStation();
  Element("man_can", 1, 9, 8, 30);
  const std::vector<uint8_t> idle = ModelMemory::Instance().Live();
  Press("?IП");
  Press("man_can");
  ExecuteButtonCommand(Named("man_can", 1).c_str(), 0, 1, 515);
  EXPECT_EQ(ModelMemory::Instance().Live(), idle);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
  EXPECT_TRUE(RouteRequestList().empty());
  // A lamp showing a running cancel at a station without a request is left
  // as it is by the release.
  Live(30) = 1;
  ExecuteButtonCommand(Named("man_can", 1).c_str(), 0, 1, 515);
  EXPECT_EQ(Live(30), 1);
  Live(30) = 0;

  Live(10) = 2;
  Press("=Н1");
  ASSERT_TRUE(RetryRouteRequest());
  Press("?IП");
  Press("man_can");
  ASSERT_EQ(Live(30), 1);
  const std::vector<uint8_t> running = ModelMemory::Instance().Live();
  const size_t queued = TimedCommandQueue::Instance().Size();
  Press("?1СП");
  Press("man_can");
  EXPECT_EQ(ModelMemory::Instance().Live(), running);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), queued);
  TimedCommandQueue::Instance().Clear();
}

// "?" names its element from a command: a switch of the set route is marked
// like a section (it blinks and is listed) and never stops the program.
TEST_F(RoutesTest, AMarkedSwitchIsListedWithoutNeighbours) {
  OneSwitchStation();
  Live(10) = 2;
  Press("=Н1");
  ASSERT_TRUE(RetryRouteRequest());
  ASSERT_NE(qz::Value(Image(sw1_).OBJ_IN_ROUTE), 0u);
  Press("?1");
  EXPECT_EQ(Live(10), 0x82);
  const int32_t index = RequestIndexOfStation(1);
  ASSERT_GE(index, 0);
  EXPECT_EQ(RouteRequestList()[static_cast<size_t>(index)].manualCancel, (std::vector<uint32_t>{sw1_}));
}

// A route of one section: the train leaving it releases the section with
// the switch that is its slave and ends the route with one release record.
TEST_F(RoutesTest, AOneSectionRouteEndsWhenItsSectionIsFreed) {
  ASSERT_NO_FATAL_FAILURE(OpenProtocol());
  OneSwitchStation(false);
  const recstore::DbAddr route = Route(signal_, 7, {{button_, 0}}, {{s1_, 0}, {sw1_, 2}}, 13);
  ASSERT_NO_FATAL_FAILURE(ClaimByHand(RouteObjects(route), 0));
  Live(10) = 2;
  Live(11) = 1;
  SectionFreed(s1_);
  EXPECT_EQ(Live(11), 0);
  EXPECT_EQ(qz::Value(Image(s1_).OBJ_IN_ROUTE), 0u);
  EXPECT_EQ(qz::Value(Image(sw1_).OBJ_IN_ROUTE), 0u);
  const std::vector<EventBody> releases = CommandEvents(17);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(releases[0].value), route);
}

// A section freed in the middle of a route whose part behind is already
// released, with the train on the section ahead: that section's claim goes
// too, and the rest of the route is released from the freed section on.
TEST_F(RoutesTest, NothingBehindLetsTheSectionAheadGo) {
  OneSwitchStation(false);
  const recstore::DbAddr s3 = Element("3П", 1, 3, 1, 20);
  const recstore::DbAddr route = Route(signal_, 7, {{button_, 0}}, {{s1_, 0}, {s2_, 0}, {s3, 0}, {sw1_, 2}}, 13);
  const std::vector<RoutePair> objects = RouteObjects(route);
  ASSERT_NO_FATAL_FAILURE(ClaimByHand(objects, 1));
  Live(11) = 0;
  Live(12) = 1;
  Live(20) = 1;
  EXPECT_EQ(RouteReleaseDecision(objects[1].routeObject), 0);
  EXPECT_EQ(qz::Value(Image(s3).OBJ_IN_ROUTE), 0u);
  EXPECT_NE(qz::Value(Image(s2_).OBJ_IN_ROUTE), 0u) << "the freed section is the caller's";

  SectionFreed(s2_);
  EXPECT_EQ(Live(12), 0);
  for (const recstore::DbAddr at : {s2_, sw1_}) EXPECT_EQ(qz::Value(Image(at).OBJ_IN_ROUTE), 0u);
  EXPECT_EQ(Live(20), 1) << "the train is still on it";
}

}  // namespace
