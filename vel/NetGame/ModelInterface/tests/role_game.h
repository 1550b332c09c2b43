#pragma once
// A game of the sample on the real controller and reports database, served
// by the model interface's server on a real socket, with two pupils: the
// caller of the test's stubs (127.0.0.1, in the game's role template) and
// another at 127.0.0.2. Skipped without the private test server.
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "Net/ModelServer.h"
#include "Net/RoleAssignment.h"
#include "Net/TeamFeature.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "rpc/Server.h"
#include "shell/ExchangeMode.h"
#include "teacher_game.h"

namespace role_test {

using namespace teacher_test;

// The caller of the test's stubs is 127.0.0.1; another pupil sits at
// 127.0.0.2.
constexpr uint32_t kCaller = 0x7F000001, kOtherPupil = 0x7F000002;
constexpr int32_t kCallerId = 7, kOtherId = 8;

inline std::string RoleText(const tagGameRole& r) {
  return std::to_string(r.type) + " " + plat::ToUtf8(std::string(r.RoleName)) + " " +
         plat::ToUtf8(std::string(r.StationName)) + " " + std::to_string(r.StationESR) + "/" +
         std::to_string(r.StationNum);
}

class RoleProcedures : public TeacherGameTest {
 protected:
  void SetUp() override {
    TeacherGameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The teacher's settings file, which the assignment completes with the
    // server's sections.
    settings_ = dir_ / "teacher" / "ambrin.ini";
    fs::copy_file(dir_ / "sample" / "ambrin.ini", settings_);
    ASSERT_TRUE(ProfileSetFile(settings_.c_str()));
    SetTeamMode(1);
    SetExchangeMode(Exchange::Server);
    ASSERT_TRUE(server_.Listen(0, kModelMaxCalls));
    ASSERT_TRUE(ModelBinding().Bind("127.0.0.1", server_.Port()));
    SetParticipantController(info_.Get(), common_.Get());
    // The reports database's game of this play, as the start-up sets it.
    gameId_ = static_cast<I4>(Insert("INSERT INTO sim_common_game (Polygon_ID) VALUES (" +
                                     std::to_string(polygonId_) + ")"));
    com::ComPtr<IDBGameManager> reportGames;
    ASSERT_EQ(common_.As(reportGames), S_OK);
    ASSERT_EQ(reportGames->SetGameID(gameId_), S_OK);
    // The caller's address joins the game's role template, as the wizard's
    // role page adds a workstation.
    AddToRoleTemplate(kCaller);
    for (auto [address, id] : {std::pair{kCaller, kCallerId}, std::pair{kOtherPupil, kOtherId}}) {
      uint8_t name[] = "pupil";
      ASSERT_EQ(Parts()->AddActiveParticipant(Ip4(address).bytes, name, sizeof name), S_OK);
      tagPartData p{};
      int32_t at = -1;
      ASSERT_EQ(Parts()->GetPupilByIP(Ip4(address).bytes, &p, &at), S_OK);
      p.DB_id = id;
      ASSERT_EQ(Parts()->SetPart(at, &p), S_OK);
    }
    free_ = Free();
    ASSERT_GE(free_.size(), 2u) << "the sample's game offers the two stations' roles";
  }
  void TearDown() override {
    if (!IsSkipped()) {
      ModelBinding().Unbind();
      server_.Stop();
      SetExchangeMode(Exchange::Local);
      SetTeamMode(0);
    }
    TeacherGameTest::TearDown();
  }

  void AddToRoleTemplate(uint32_t address) {
    com::ComPtr<IGameManager> games;
    ASSERT_EQ(info_.As(games), S_OK);
    ISimulatorGame* game = nullptr;
    ASSERT_EQ(games->GetActiveGame(&game), S_OK);
    auto active = com::ComPtr<ISimulatorGame>::Adopt(game);
    ILessonRoleTemplate* raw = nullptr;
    ASSERT_EQ(active->GetRoleTemplate(&raw), S_OK);
    auto roleTemplate = com::ComPtr<ILessonRoleTemplate>::Adopt(raw);
    ParticipantAddress* listed = nullptr;
    int32_t count = 0;
    ASSERT_EQ(roleTemplate->GetParticipant(&listed, &count), S_OK);
    std::vector<uint32_t> addresses;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t a;
      std::memcpy(&a, listed[i], 4);
      addresses.push_back(a);
    }
    CoTaskMemFree(listed);
    addresses.push_back(address);
    std::vector<ParticipantAddress> all(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) std::memcpy(all[i], &addresses[i], 4);
    ASSERT_EQ(roleTemplate->SetParticipant(all.data(), static_cast<int32_t>(all.size())), S_OK);
  }

  std::vector<tagGameRole> Free(int32_t stationOnly = 0) {
    std::vector<tagGameRole> roles(32);
    int32_t capacity = static_cast<int32_t>(roles.size());
    const int32_t n = rpcclient::rpcgetAvailableRoles(&capacity, roles.data(), stationOnly);
    EXPECT_EQ(n, capacity);
    roles.resize(static_cast<size_t>(n));
    return roles;
  }
  const tagGameRole& Station(int32_t esr) {
    for (const tagGameRole& r : free_)
      if (r.type == kRoleStation && r.StationESR == esr) return r;
    ADD_FAILURE() << "no free ДСП role of " << esr;
    return free_.front();
  }
  tagPartData Participant(int32_t id) {
    tagPartData p{};
    int32_t at = -1;
    EXPECT_EQ(Parts()->GetPupilByDB_ID(id, &p, &at), S_OK);
    return p;
  }
  // The rows of the game's entry events of a pupil: role id and place id.
  std::vector<std::pair<int, int>> EntryEvents(int32_t pupil) {
    std::vector<std::pair<int, int>> out;
    for (const auto& row : Select("SELECT Role_ID, Place_ID FROM sim_events WHERE IN_OUT = 1 AND Game_ID = " +
                                  std::to_string(gameId_) + " AND Pupil_ID = " + std::to_string(pupil) +
                                  " ORDER BY Event_ID"))
      out.emplace_back(static_cast<int>(row[0]), static_cast<int>(row[1]));
    return out;
  }
  int StationId(int32_t esr) {
    auto r = Select("SELECT Station_ID FROM sim_station WHERE ESR_code = " + std::to_string(esr));
    return r.empty() ? -1 : static_cast<int>(r[0][0]);
  }

  rpc::Server server_{ModelInterface()};
  fs::path settings_;
  std::vector<tagGameRole> free_;
  I4 gameId_ = 0;
};

}  // namespace role_test
