// The role procedures of the teacher's server, called through the model
// interface's client stubs over a real socket, on a game of the sample on
// the real controller and reports database (skipped without the private
// test server).
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Net/ClientRights.h"
#include "Net/ModelServer.h"
#include "Net/NetLoading.h"
#include "Net/NetModel.h"
#include "Net/NetModelCalls.h"
#include "Net/NxConn.h"
#include "Net/RoleAssignment.h"
#include "Net/StationLabels.h"
#include "Net/TeamFeature.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "rpc/Server.h"
#include "shell/ExchangeMode.h"
#include "role_game.h"
#include "teacher_game.h"

namespace {

using namespace role_test;

TEST_F(RoleProcedures, CountAndListAgreeAndASmallCapacityCopiesOnlyItsWorth) {
  if (IsSkipped()) return;
  for (const tagGameRole& r : free_) std::cout << "free role: " << RoleText(r) << "\n";
  int32_t count = -1;
  EXPECT_EQ(rpcclient::rpcgetAvailableRoleCount(&count), static_cast<int32_t>(free_.size()));
  EXPECT_EQ(count, static_cast<int32_t>(free_.size()));

  tagGameRole one[1]{};
  int32_t capacity = 1;
  EXPECT_EQ(rpcclient::rpcgetAvailableRoles(&capacity, one, 0), 1);
  EXPECT_EQ(capacity, 1);
  EXPECT_TRUE(SameRole(one[0], free_[0])) << RoleText(one[0]);

  for (const tagGameRole& r : Free(1)) EXPECT_EQ(r.type, kRoleStation) << RoleText(r);
}

TEST_F(RoleProcedures, ClaimsAreAllOrNothingAndTheBusyTextNamesWhatWasTaken) {
  if (IsSkipped()) return;
  const tagGameRole berezino = Station(12340), ozernaya = Station(12350);
  // The other pupil takes Озёрная first.
  // (Called locally: the teacher's own call of the routine.)
  tagGameRole taken[] = {ozernaya};
  EXPECT_EQ(rpcassignRoles(kOtherId, 1, taken), 1);
  EXPECT_EQ(Participant(kOtherId).roles_count, 1);

  // The caller claims both: refused, and not even Березино is stored.
  tagGameRole both[] = {berezino, ozernaya};
  EXPECT_EQ(rpcclient::rpcassignRoles(kCallerId, 2, both), 0);
  EXPECT_EQ(Participant(kCallerId).roles_count, 0);
  EXPECT_TRUE(Free().size() == free_.size() - 1);

  // Which of them is busy, with room for all and for 10 bytes.
  const std::string expected = plat::ToUtf8(std::string(ozernaya.RoleName)) + " " +
                               plat::ToUtf8(std::string(ozernaya.StationName));
  struct Case {
    int32_t capacity;
    int32_t written;  // the capacity output: bytes written with the zero
  };
  const int32_t full = static_cast<int32_t>(std::string(ozernaya.RoleName).size() + 1 +
                                            std::string(ozernaya.StationName).size() + 1);
  ASSERT_GT(full, 10);
  for (const Case c : {Case{64, full}, Case{10, 10}}) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    int32_t capacity = c.capacity;
    EXPECT_EQ(rpcclient::rpcgetBusyRoles(2, both, &capacity, text), full) << c.capacity;
    EXPECT_EQ(capacity, c.written);
    EXPECT_EQ(text[c.written - 1], '\0');
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(c.written - 1));
    if (c.capacity == 64) {
      EXPECT_EQ(plat::ToUtf8(text), expected);
    }
  }

  // Two taken roles are named in the given order, one line each.
  tagGameRole twice[] = {ozernaya, berezino, ozernaya};
  char text[256] = {};
  int32_t capacity = sizeof text;
  rpcclient::rpcgetBusyRoles(3, twice, &capacity, text);
  EXPECT_EQ(plat::ToUtf8(text), expected + ", \r\n" + expected);
}

TEST_F(RoleProcedures, APupilClaimsRolesForItselfOnly) {
  if (IsSkipped()) return;
  tagGameRole berezino[] = {Station(12340)};
  // The caller (127.0.0.1) asks for the pupil at 127.0.0.2: refused,
  // nothing stored, the role stays free.
  EXPECT_EQ(rpcclient::rpcassignRoles(kOtherId, 1, berezino), 0);
  EXPECT_EQ(Participant(kOtherId).roles_count, 0);
  EXPECT_EQ(Free().size(), free_.size());
  // An id nobody has.
  EXPECT_EQ(rpcclient::rpcassignRoles(99, 1, berezino), 0);
  // Its own id: taken.
  EXPECT_EQ(rpcclient::rpcassignRoles(kCallerId, 1, berezino), 1);
  const tagPartData own = Participant(kCallerId);
  ASSERT_EQ(own.roles_count, 1);
  EXPECT_TRUE(SameRole(own.roles[0], berezino[0]));
  EXPECT_EQ(Free().size(), free_.size() - 1);

  // No roles: only the participant itself can empty its roles, and the
  // answer is 0 either way.
  tagGameRole none[1]{};
  tagPartData other = Participant(kOtherId);
  other.roles_count = 1;
  other.roles[0] = Station(12350);
  int32_t at = -1;
  tagPartData ignored{};
  ASSERT_EQ(Parts()->GetPupilByDB_ID(kOtherId, &ignored, &at), S_OK);
  ASSERT_EQ(Parts()->SetPart(at, &other), S_OK);
  EXPECT_EQ(rpcclient::rpcassignRoles(kOtherId, 0, none), 0);
  EXPECT_EQ(Participant(kOtherId).roles_count, 1);
  EXPECT_EQ(rpcclient::rpcassignRoles(kCallerId, 0, none), 0);
  EXPECT_EQ(Participant(kCallerId).roles_count, 0);
}

TEST_F(RoleProcedures, TwoStationRolesGiveTwoEntryEventsEachWithItsStation) {
  if (IsSkipped()) return;
  tagGameRole both[] = {Station(12340), Station(12350)};
  EXPECT_EQ(rpcclient::rpcassignRoles(kCallerId, 2, both), 2);
  EXPECT_EQ(Participant(kCallerId).roles_count, 2);
  const auto events = EntryEvents(kCallerId);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::pair(kRoleStation, StationId(12340)));
  EXPECT_EQ(events[1], std::pair(kRoleStation, StationId(12350)));
  // The teacher's settings got the server's link section.
  EXPECT_TRUE(ProfileHasValue("СвязьГИД", "Порт_Обмена"));
}

TEST_F(RoleProcedures, ARoleOfAnUnknownTypeIsSkippedAndTheOthersAreRecorded) {
  if (IsSkipped()) return;
  tagPartData p = Participant(kCallerId);
  p.roles_count = 2;
  p.roles[0] = Station(12340);
  p.roles[0].type = 77;
  p.roles[1] = Station(12350);
  TrnCheckRole(p);
  const auto events = EntryEvents(kCallerId);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, 77 | kRoleStation);
  EXPECT_EQ(events[0].second, StationId(12350));
}

TEST_F(RoleProcedures, OnAPupilsWorkstationOnlyTheGameStateAnswers) {
  if (IsSkipped()) return;
  tagGameRole berezino[] = {Station(12340)};
  const int32_t state = rpcclient::rpcgetGameState();
  SetExchangeMode(Exchange::Pupil);
  int32_t count = -1;
  EXPECT_EQ(rpcclient::rpcgetAvailableRoleCount(&count), 0);
  EXPECT_EQ(count, 0);
  tagGameRole roles[4]{};
  int32_t capacity = 4;
  EXPECT_EQ(rpcclient::rpcgetAvailableRoles(&capacity, roles, 0), 0);
  EXPECT_EQ(rpcclient::rpcassignRoles(kCallerId, 1, berezino), 0);
  char text[64] = {};
  capacity = sizeof text;
  EXPECT_EQ(rpcclient::rpcgetBusyRoles(1, berezino, &capacity, text), 0);
  EXPECT_EQ(rpcclient::rpcgetGameState(), state);
  SetExchangeMode(Exchange::Server);
  EXPECT_EQ(Participant(kCallerId).roles_count, 0);
}

// Procedure 141 answers in the entries it was given: the short name of the
// role at the station (six bytes at most, zero-filled), the bytes of an
// entry whose role the game does not know as they came. A size that is not
// a whole number of entries, and a pupil's workstation, write nothing.
TEST_F(RoleProcedures, MainMenuStationLabelsComeFromTheRolesOfTheGame) {
  if (IsSkipped()) return;
  const tagGameRole berezino = Station(12340);
  const std::string name(berezino.RoleName, strnlen(berezino.RoleName, sizeof berezino.RoleName));
  ASSERT_FALSE(name.empty());
  RoleShortNameEntry entries[2] = {{12340, kRoleStation, {}}, {99999, kRoleStation, {'k', 'e', 'p', 't', '!', '!'}}};
  rpcclient::rpcgetRoleShortNames(sizeof entries, reinterpret_cast<char*>(entries));
  std::string expected = name.substr(0, 6);
  expected.resize(6, '\0');
  EXPECT_EQ(std::string(entries[0].Name, 6), expected);
  EXPECT_EQ(std::string(entries[1].Name, 6), "kept!!");

  char odd[15];
  std::memset(odd, 'x', sizeof odd);
  std::memcpy(odd, &entries[0], 8);
  rpcclient::rpcgetRoleShortNames(sizeof odd, odd);
  EXPECT_EQ(std::string(odd + 8, 7), std::string(7, 'x'));

  RoleShortNameEntry onPupil = {12340, kRoleStation, {}};
  SetExchangeMode(Exchange::Pupil);
  rpcclient::rpcgetRoleShortNames(sizeof onPupil, reinterpret_cast<char*>(&onPupil));
  SetExchangeMode(Exchange::Server);
  EXPECT_EQ(std::string(onPupil.Name, 6), std::string(6, '\0'));
}

// Procedure 95 on a server whose client table holds its own row and a row
// for each of the two pupils; the channel-break notices it posts are
// recorded where the start-up posts them to the GUI thread.
std::vector<NxConnNotice> g_notices;

// Each change of a station's control mode goes to the results database's
// game, at its game second; the same mode again adds nothing.
TEST_F(RoleProcedures, AStationsControlModeChangesAreRecordedForTheGame) {
  if (IsSkipped()) return;
  GameClock::Instance().Set(8 * 3600 + 60, 0);
  RecordStationMode(12340, 1);
  RecordStationMode(12340, 1);
  GameClock::Instance().Set(8 * 3600 + 90, 0);
  RecordStationMode(12340, 3);
  RecordStationMode(12350, 2);
  std::vector<std::tuple<int, int, std::string>> rows;
  for (const auto& row : Select("SELECT Station_ID, Mode, Play_time FROM sim_station_modes WHERE Game_ID = " +
                                std::to_string(gameId_) + " ORDER BY Play_time, Station_ID"))
    rows.emplace_back(static_cast<int>(row[0]), static_cast<int>(row[1]), std::string(row[2].c_str()));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::get<0>(rows[0]), StationId(12340));
  EXPECT_EQ(std::get<1>(rows[0]), 1);
  EXPECT_EQ(std::get<1>(rows[1]), 3);
  EXPECT_NE(std::get<2>(rows[0]), std::get<2>(rows[1])) << "each mode carries its own game time";
  EXPECT_EQ(std::get<0>(rows[2]), StationId(12350));
  EXPECT_EQ(std::get<1>(rows[2]), 2);
}

class PupilLogoff : public RoleProcedures {
 protected:
  static constexpr uint16_t kPupilPort = 0x3412;
  void SetUp() override {
    RoleProcedures::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    game_.Install();
    g_notices.clear();
    NxConnUpcalls up;
    up.postNotice = [](uint32_t message, const NxConnNotice& n) {
      if (message == kNxNoticeBreak) g_notices.push_back(n);
      return true;
    };
    NxConn_SetUpcalls(up);
    ClientTable& table = ClientTable::Instance();
    table.Add(MakeClientRecord({"Преподаватель", 0, 0, "", kServerWorkstationNumber, 0, false}));
    for (auto [address, id] : {std::pair{kCaller, kCallerId}, std::pair{kOtherPupil, kOtherId}})
      table.Add(MakeClientRecord({"ДСП_" + std::to_string(id), htonl(address), kPupilPort, "", 2, id, true}));
    Exec("INSERT INTO sim_users_presence (Pupil_ID, Is_online) VALUES (" + std::to_string(kCallerId) + ", 1), (" +
         std::to_string(kOtherId) + ", 1)");
  }
  void TearDown() override {
    if (!IsSkipped()) NxConn_SetUpcalls({});
    RoleProcedures::TearDown();
  }
  bool Present(int32_t id) {
    tagPartData p{};
    int32_t at = -1;
    return Parts()->GetPupilByDB_ID(id, &p, &at) == S_OK;
  }
  bool HasRow(int32_t id) { return ClientIndexById(id) >= 1; }
  int64_t Online(int32_t id) {
    return SelectInt("SELECT Is_online FROM sim_users_presence WHERE Pupil_ID = " + std::to_string(id));
  }
  // The socket address record of the server's notification thread.
  static std::vector<char> Record(uint32_t address, size_t size = 16) {
    std::vector<char> r(16, 0);
    const uint16_t family = AF_INET, port = htons(9998);
    const uint32_t network = htonl(address);
    std::memcpy(r.data(), &family, 2);
    std::memcpy(r.data() + 2, &port, 2);
    std::memcpy(r.data() + 4, &network, 4);
    r.resize(size);
    return r;
  }
  void ExpectUntouched(int32_t id, const std::string& why) {
    EXPECT_TRUE(Present(id)) << why;
    EXPECT_TRUE(HasRow(id)) << why;
    EXPECT_EQ(Online(id), 1) << why;
  }
  void ExpectLoggedOff(int32_t id, uint32_t address) {
    EXPECT_FALSE(Present(id));
    EXPECT_FALSE(HasRow(id));
    EXPECT_EQ(Online(id), 0);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(qz::Value(g_notices[0].address), htonl(address));
    EXPECT_EQ(qz::Value(g_notices[0].port), kPupilPort);
    EXPECT_EQ(qz::Value(g_notices[0].kind), 127u);
    EXPECT_EQ(qz::Value(g_notices[0].value), 1u);
    EXPECT_EQ(ClientIndexById(0), 0) << "the server's own row stays";
  }

  GameSlots game_;
};

TEST_F(PupilLogoff, APupilLogsItselfOffAndNoOtherPupil) {
  if (IsSkipped()) return;
  const std::vector<char> none(1, 0);
  EXPECT_EQ(rpcclient::rpclogoffPupil(kOtherId, 0, none.data()), 0);
  ExpectUntouched(kOtherId, "the caller at 127.0.0.1 cannot log off the pupil at 127.0.0.2");
  EXPECT_TRUE(g_notices.empty());

  EXPECT_EQ(rpcclient::rpclogoffPupil(kCallerId, 0, none.data()), 0);
  ExpectLoggedOff(kCallerId, kCaller);
  ExpectUntouched(kOtherId, "the other pupil stays");
}

TEST_F(PupilLogoff, TheServerFindsAnExitingPupilByItsAddress) {
  if (IsSkipped()) return;
  const struct {
    const char* what;
    std::vector<char> record;
  } nobody[] = {
      {"an address nobody has", Record(0x7F000009)},
      {"a record too short for its address", Record(kOtherPupil, 7)},
  };
  for (const auto& c : nobody) {
    EXPECT_EQ(rpclogoffPupil(0, static_cast<int32_t>(c.record.size()), c.record.data()), 0) << c.what;
    ExpectUntouched(kOtherId, c.what);
  }
  // Found by its address, the pupil's id names its row and presence.
  const std::vector<char> record = Record(kOtherPupil);
  EXPECT_EQ(rpclogoffPupil(0, 16, record.data()), 0);
  ExpectLoggedOff(kOtherId, kOtherPupil);
  ExpectUntouched(kCallerId, "the caller stays");
}

TEST_F(PupilLogoff, WithoutTheControllerNothingIsLoggedOff) {
  if (IsSkipped()) return;
  SetParticipantController(nullptr);
  const std::vector<char> record = Record(kOtherPupil);
  EXPECT_EQ(rpclogoffPupil(kOtherId, 16, record.data()), -1);
  SetParticipantController(info_.Get(), common_.Get());
  ExpectUntouched(kOtherId, "no controller");
}

// The network start-up of the server: its own row 0, then a row for every
// participant that has its roles, named by its settings section and not
// connected until its client information arrives.
TEST_F(PupilLogoff, TheStartUpGivesEachParticipantWithRolesARowOfItsSection) {
  if (IsSkipped()) return;
  tagGameRole berezino[] = {Station(12340)};
  ASSERT_EQ(rpcclient::rpcassignRoles(kCallerId, 1, berezino), 1);
  uint8_t* name = nullptr;
  int32_t size = 0;
  int32_t at = -1;
  tagPartData own{};
  ASSERT_EQ(Parts()->GetPupilByDB_ID(kCallerId, &own, &at), S_OK);
  ASSERT_EQ(Parts()->GetSectNameByIdx(at, &name, &size), S_OK);
  const std::string section(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), size));
  CoTaskMemFree(name);
  ProfileWriteString(section.c_str(), "тип_роли", "2");

  ClientTable::Instance().Clear();
  NwStartupDialogs();
  ClientTable& table = ClientTable::Instance();
  ASSERT_EQ(table.Count(), 2u) << "the server's row and the one participant with roles";
  EXPECT_EQ(ReadClientRecord(table.Get(0)).roleType, kServerWorkstationNumber);
  const ClientRecordView row = ReadClientRecord(table.Get(1));
  EXPECT_EQ(row.roleName, section);
  EXPECT_EQ(row.participantId, kCallerId);
  EXPECT_EQ(row.roleType, 2);
  EXPECT_FALSE(row.connected);
  EXPECT_EQ(row.address, 0u);
  EXPECT_EQ(ClientIndexById(kOtherId), -1) << "a participant without roles has no section";

  // The pupil's client information fills in that row.
  ApplyClientInfo(OwnClientInfo(section, "", kCallerId, 2), htonl(kCaller), kPupilPort);
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_TRUE(ReadClientRecord(table.Get(1)).connected);
}

// The teacher hands over the stations that a role may control: Березино's
// duty officer's role controls Березино, so every row that controls it
// toggles the hand-over bit and the server's row with them; a row that
// only views it, and Озёрная, stay. A second call takes control back.
// Away from the server or without the controller nothing changes.
TEST_F(PupilLogoff, TheTeacherHandsTheStationsOfARoleOverAndBack) {
  if (IsSkipped()) return;
  // The model's two stations, Березино and Озёрная, as the start-up
  // gives them to the exchange.
  struct TwoStations {
    TwoStations() {
      InstallNetModel();
      SeGlobal().Stations().resize(2);
      SeGlobal().Stations()[0].EsrCode = 12340;
      SeGlobal().Stations()[1].EsrCode = 12350;
    }
    ~TwoStations() {
      SeGlobal().Stations().clear();
      SetNetModel(nullptr);
    }
  } stations;
  ClientTable& table = ClientTable::Instance();
  table.ResetRights(3, 2);
  table.SetRightsAt(0, 0, 0x07 | kRightHandedOver);
  table.SetRightsAt(0, 1, 0x07);
  table.SetRightsAt(1, 0, 0x13);
  table.SetRightsAt(1, 1, 0x01);
  table.SetRightsAt(2, 0, 0x01);
  const auto rights = [&] {
    std::vector<int> out;
    for (size_t row = 0; row < 3; ++row)
      for (size_t station = 0; station < 2; ++station) out.push_back(table.RightsAt(row, station));
    return out;
  };
  const std::vector<int> handedOver = rights();
  const std::vector<int> takenBack = {0x07, 0x07, 0x33, 0x01, 0x01, 0x00};
  const tagGameRole berezino = Station(12340);
  ToggleHandOverForRole(berezino);
  EXPECT_EQ(rights(), takenBack);
  ToggleHandOverForRole(berezino);
  EXPECT_EQ(rights(), handedOver);

  SetParticipantController(nullptr);
  ToggleHandOverForRole(berezino);
  SetParticipantController(info_.Get(), common_.Get());
  EXPECT_EQ(rights(), handedOver) << "without the controller";
  SetExchangeMode(Exchange::Pupil);
  ToggleHandOverForRole(berezino);
  SetExchangeMode(Exchange::Server);
  EXPECT_EQ(rights(), handedOver) << "on a pupil's workstation";
}

TEST(SweepLong, ReversesTheFourBytes) {
  EXPECT_EQ(SweepLong(0x01020304u), 0x04030201u);
  EXPECT_EQ(SweepLong(SweepLong(0xDEADBEEFu)), 0xDEADBEEFu);
}

}  // namespace
