// The rights of this workstation on the sample polygon (Березино = station
// 1, Озёрная = station 2): control of a station by the client table, the
// role flags and the control mode, and the logged-on user's rights word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/ControlRights.h"
#include "Net/Logon.h"
#include "Net/NetModel.h"
#include "Net/NetShell.h"
#include "Net/PeerExchange.h"
#include "Net/UserList.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "engine/CommandRoad.h"
#include "interlocking/ControlModes.h"
#include "interlocking/RedCaps.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

class Rights : public SampleSinkFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleSinkFixture::SetUp());
    InitStationControlModes(true);
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    SampleSinkFixture::TearDown();
  }
  static void Post(int32_t number, int32_t roleFlags, int32_t mode) {
    StationRecord* s = StationRecordByIndex(number);
    ASSERT_NE(s, nullptr) << number;
    s->RoleFlags = roleFlags;
    TheNetModel().SetControlMode(number, mode);
    ASSERT_EQ(TheNetModel().Station(number).controlMode, mode);
  }
  // A record of the client table with a matrix row as wide as the stations.
  static size_t AddRow(const std::string& role, uint32_t address) {
    ClientRecordView v;
    v.roleName = role;
    v.address = address;
    const size_t row = ClientTable::Instance().Add(MakeClientRecord(v));
    ClientTable::Instance().AddRightsRow(static_cast<size_t>(TheNetModel().StationCount()));
    return row;
  }
};

// Where no client table decides, the post must fit the control mode.
TEST_F(Rights, ControlFollowsTheRoleFlagsAndTheControlMode) {
  ASSERT_EQ(TheNetModel().StationCount(), 2);
  struct Case {
    int32_t flags, mode;
    bool control;
  } cases[] = {
      {0x203, 2, true},  {0x203, 3, true},  {0x203, 1, false}, {0x02, 2, true}, {0x02, 3, false},
      {0x01, 3, true},   {0x01, 2, false},  {0x01, 1, false},  {0x200, 2, false}, {0x200, 3, false},
      {0x03, 2, true},   {0x03, 3, true},   {0, 2, false},     {0x203, 0, false},
  };
  for (const Exchange mode : {Exchange::Local, Exchange::Pupil, Exchange::Field}) {
    // A pupil without its client table yet takes the same rule.
    SetExchangeMode(mode);
    for (const Case& c : cases) {
      Post(1, c.flags, c.mode);
      EXPECT_EQ(HasControlRights(1), c.control) << int(mode) << " flags " << c.flags << " mode " << c.mode;
      EXPECT_EQ(RoleFlagsFitControlMode(c.flags, c.mode), c.control);
    }
  }
  // Numbers outside the composition are no station.
  Post(1, 0x203, 2);
  for (const int32_t number : {0, -1, 3, 255}) EXPECT_FALSE(HasControlRights(number)) << number;
}

// A pupil's own row decides, whatever the station's post; a right handed
// over (0x20) keeps only the view.
TEST_F(Rights, APupilControlsByItsOwnRowOfTheClientTable) {
  SetExchangeMode(Exchange::Pupil);
  AddRow("ДСП_1", 0x0100007F);
  Post(1, 0x203, 1);
  Post(2, 0x203, 2);
  struct Case {
    uint8_t rights;
    bool control;
  } cases[] = {{0x12, true}, {0x14, true}, {0x02, true}, {0x04, true}, {0x01, false},
               {0x21, false}, {0x32, false}, {0x34, false}, {0x10, false}, {0x00, false}};
  for (const Case& c : cases) {
    ClientTable::Instance().SetRightsAt(0, 0, c.rights);
    ClientTable::Instance().SetRightsAt(0, 1, 0x01);
    EXPECT_EQ(HasControlRights(1), c.control) << int(c.rights);
    EXPECT_FALSE(HasControlRights(2)) << "a station viewed only, under a post that fits";
  }
  EXPECT_FALSE(HasControlRights(3)) << "past the table's width";
}

// The teacher's server controls a station only while no pupil's row does.
TEST_F(Rights, TheServerLeavesAStationThatAPupilControls) {
  SetExchangeMode(Exchange::Server);
  Post(1, 0x203, 2);
  Post(2, 0x01, 3);
  AddRow("Преподаватель", 0);
  const size_t pupil = AddRow("ДСП_1", 0x0200007F);
  ClientTable::Instance().SetRightsAt(0, 0, 0x17);
  ClientTable::Instance().SetRightsAt(0, 1, 0x17);
  EXPECT_TRUE(HasControlRights(1));
  EXPECT_TRUE(HasControlRights(2));
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x12);
  EXPECT_FALSE(HasControlRights(1)) << "pupil 1 controls Березино";
  EXPECT_TRUE(HasControlRights(2));
  // Handed back to the teacher: the pupil keeps the view only.
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x32);
  EXPECT_TRUE(HasControlRights(1));
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x01);
  EXPECT_TRUE(HasControlRights(1));
  // The server's own row does not count against it, nor does its post.
  ClientTable::Instance().SetRightsAt(pupil, 1, 0x14);
  EXPECT_FALSE(HasControlRights(2));
  Post(1, 0x203, 1);
  EXPECT_FALSE(HasControlRights(1)) << "mode 1 never passes";
}

// The road asks this workstation's own control of the station a command
// names: a red cap on Березино's switch 1 is taken while the post fits the
// control mode, refused in "СУ" (nothing changes, not even in its dry run)
// and on the server while a pupil controls the station. A control-mode
// button asks for the control and passes; so does the teacher's session.
TEST_F(Rights, TheRoadRefusesThisWorkstationsCommandOnAStationItDoesNotControl) {
  CommandRoad road(RoadMode::LocalModel, &SimExecuteCommand);
  OperatorCommand cap;
  cap.kind = OperatorCommand::Kind::RedCapSet;
  cap.object = FindObjectByName(A("1"));
  ASSERT_NE(cap.object, 0u);
  cap.name = o_base(cap.object).FullName();
  auto capped = [] {
    char names[1024] = {};
    return RedCapList::Instance().CopyNames(1, names, sizeof names) > 0;
  };
  auto memory = [] {
    const auto view = ModelMemory::Instance().LiveView();
    return std::vector<uint8_t>(view.begin(), view.end());
  };
  SetExchangeMode(Exchange::Local);
  Post(1, 0x203, 1);
  const std::vector<uint8_t> before = memory();
  EXPECT_FALSE(road.WouldAct(cap));
  EXPECT_FALSE(road.Execute(cap));
  EXPECT_FALSE(capped());
  EXPECT_EQ(memory(), before);
  RoadCall call;
  call.stations = {1};
  EXPECT_FALSE(CommandRoad::Admits(RoadCaller::Here(), call));
  call.controlModeCommand = true;
  EXPECT_TRUE(CommandRoad::Admits(RoadCaller::Here(), call)) << "asking for the control";
  call.controlModeCommand = false;
  call.teacherSession = true;
  EXPECT_TRUE(CommandRoad::Admits(RoadCaller::Here(), call)) << "the teacher's session is this workstation's";

  SetExchangeMode(Exchange::Server);
  Post(1, 0x203, 2);
  AddRow("Преподаватель", 0);
  const size_t pupil = AddRow("ДСП_1", 0x0200007F);
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x12);
  EXPECT_FALSE(road.WouldAct(cap));
  EXPECT_FALSE(road.Execute(cap));
  EXPECT_FALSE(capped()) << "pupil 1 controls Березино";
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x32);
  EXPECT_TRUE(road.WouldAct(cap));
  EXPECT_TRUE(road.Execute(cap));
  EXPECT_TRUE(capped()) << "handed back to the teacher";
  RedCapList::Instance().Clear();
}

// An outside workstation's command: only on a station its link serves,
// and only where this workstation itself could; never a peer's row, the
// teacher's session or a call of no station. A refusal changes nothing
// and is logged once a second.
TEST_F(Rights, TheOutsideLinkCommandsOnlyTheStationsItServesWhereThisWorkstationMay) {
  CommandRoad road(RoadMode::LocalModel, &SimExecuteCommand);
  OperatorCommand cap;
  cap.kind = OperatorCommand::Kind::RedCapSet;
  cap.object = FindObjectByName(A("1"));
  ASSERT_NE(cap.object, 0u);
  cap.name = o_base(cap.object).FullName();
  cap.caller = RoadCaller::OutsideLinkAt("127.0.0.9");
  auto capped = [] {
    char names[1024] = {};
    return RedCapList::Instance().CopyNames(1, names, sizeof names) > 0;
  };
  const testsupport::TempFolder errors("outside-link");
  const std::string savedErrors = ErrorFolder();
  SetErrorFolder(errors.path().string());
  auto errorLog = [&] {
    std::ifstream in(errors.path() / "serious.err", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  SetExchangeMode(Exchange::Local);
  Post(1, 0x203, 2);
  Post(2, 0x203, 2);
  SetOutsideLinkStations({2});
  EXPECT_FALSE(road.WouldAct(cap));
  EXPECT_FALSE(road.Execute(cap)) << "Березино is not the link's";
  EXPECT_FALSE(capped());
  EXPECT_NE(errorLog().find("Команда внешнего АРМ 127.0.0.9 отвергнута: нет прав"), std::string::npos) << errorLog();
  SetErrorFolder(savedErrors);

  SetOutsideLinkStations({1, 2});
  Post(1, 0x203, 1);
  EXPECT_FALSE(road.Execute(cap)) << "this workstation does not control Березино";
  EXPECT_FALSE(capped());
  Post(1, 0x203, 2);
  EXPECT_TRUE(road.Execute(cap));
  EXPECT_TRUE(capped());
  RedCapList::Instance().Clear();

  struct Case {
    const char* what;
    RoadCall call;
    bool admitted;
  } cases[] = {
      {"both served", {.stations = {1, 2}}, true},
      {"station 0", {.stations = {0}}, false},
      {"no station", {}, false},
      {"a participant's call", {.participant = true}, false},
      {"the teacher's session", {.teacherSession = true}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandRoad::Admits(RoadCaller::OutsideLinkAt("127.0.0.9"), c.call), c.admitted) << c.what;

  // On the server the link is no pupil: a client row at its address gives
  // it nothing, and a pupil controlling the station keeps it from the link.
  SetExchangeMode(Exchange::Server);
  AddRow("Преподаватель", 0);
  const size_t pupil = AddRow("ДСП_1", 0x0900007F);
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x12);
  RoadCall one;
  one.stations = {1};
  EXPECT_FALSE(CommandRoad::Admits(RoadCaller::OutsideLinkAt("127.0.0.9"), one));
  EXPECT_TRUE(CommandRoad::Admits(RoadCaller::PeerAt("127.0.0.9", 0), one)) << "the pupil's own row";
  SetOutsideLinkStations({});
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x32);
  EXPECT_FALSE(CommandRoad::Admits(RoadCaller::OutsideLinkAt("127.0.0.9"), one)) << "the link stopped";
}

// The user the logon chose: "Пользователь" holds no right, "Администратор"
// all of them; nobody logged on holds none.
TEST_F(Rights, TheUsersRightsWordDecidesHasRights) {
  HeapFreeBlock(UserList());
  UserList() = nullptr;
  BuildUserTable();
  qz_VectorOf<UserRow> users(&UserList());
  ASSERT_EQ(users.Count(), 2u);
  const int32_t user = users[0].id, administrator = users[1].id;
  ASSERT_EQ(CurrentUserId(), user) << "the loading pass logs on the plain user";
  struct Case {
    int32_t id;
    uint32_t mask;
    bool has;
  } cases[] = {{user, 16, false}, {user, 31, false}, {administrator, 16, true}, {administrator, 31, true},
               {administrator, 1, true}, {0, 16, false}, {administrator + 1000, 31, false}};
  for (const Case& c : cases) {
    SetCurrentUserId(c.id);
    EXPECT_EQ(HasRights(c.mask), c.has) << c.id << " " << c.mask;
  }
  SetCurrentUserId(user);
}

}  // namespace
