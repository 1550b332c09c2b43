// The role procedures of the teacher's server, called through the model
// interface's client stubs over a real socket, on a game of the sample on
// the real controller and reports database (skipped without the private
// test server).
#include "role_game.h"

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

TEST(SweepLong, ReversesTheFourBytes) {
  EXPECT_EQ(SweepLong(0x01020304u), 0x04030201u);
  EXPECT_EQ(SweepLong(SweepLong(0xDEADBEEFu)), 0xDEADBEEFu);
}

}  // namespace
