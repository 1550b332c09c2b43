// The link to the database: refusals, the lost connection, the session's
// character set, and failed statements.
#include "fixture.h"

#include <functional>
#include <chrono>
#include <set>
#include <thread>

namespace tallyhold_test {
namespace {

using LinkTest = DbTest;

TEST_F(LinkTest, AWrongPasswordAndASecondLinkAreRefused) {
  ComPtr<IDBCommon> other = NewObject();
  ASSERT_TRUE(other);
  EXPECT_EQ(Link(other.Get(), settings_.password + "-wrong"), S_FALSE);
  I4 linked = -1;
  EXPECT_EQ(other->IsLinked(&linked), S_OK);
  EXPECT_EQ(linked, 0);
  ComPtr<IDBPupilManager> otherPupils;
  ASSERT_EQ(other.As(otherPupils), S_OK);
  I4 count = 0;
  EXPECT_EQ(otherPupils->GetUsersCount(&count), E_FAIL);

  // The linked object keeps its link and its game.
  EXPECT_EQ(common_->IsLinked(&linked), S_OK);
  EXPECT_EQ(linked, 1);
  ASSERT_EQ(games_->SetGameID(7), S_OK);
  EXPECT_EQ(Link(common_.Get(), settings_.password), S_FALSE);
  I4 game = 0;
  EXPECT_EQ(games_->GetGameID(&game), S_OK);
  EXPECT_EQ(game, 7);
  EXPECT_EQ(pupils_->GetUsersCount(&count), S_OK);
}

TEST_F(LinkTest, ALostConnectionIsMadeAgainAtTheNextCall) {
  I4 count = -1;
  ASSERT_EQ(pupils_->GetUsersCount(&count), S_OK);
  // The sessions in the test's database other than the test's own: the
  // object's. A session the server has not finished closing may still be
  // listed, so every one of them is killed and the new one must be none of
  // them.
  const std::string others = "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = " + Quote(database_) +
                             " AND ID <> CONNECTION_ID()";
  auto sessions = [&] {
    std::set<int64_t> ids;
    for (const mysqlpp::Row& row : Select(others)) ids.insert(std::stoll(std::string(row[0].data(), row[0].length())));
    return ids;
  };
  std::set<int64_t> before = sessions();
  for (int i = 0; i < 50 && before.empty(); ++i) {  // the listing may lag behind a fresh session
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    before = sessions();
  }
  ASSERT_FALSE(before.empty()) << "the object's session is not listed";
  for (int64_t id : before) {
    mysqlpp::Query kill = admin_->query("KILL CONNECTION " + std::to_string(id));
    kill.exec();  // a session that ended by itself meanwhile is no fault
  }

  count = -1;
  EXPECT_EQ(pupils_->GetUsersCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  bool fresh = false;
  for (int64_t id : sessions()) fresh = fresh || before.count(id) == 0;
  EXPECT_TRUE(fresh) << "no new session after the old one was killed";
}

TEST_F(LinkTest, TheSessionCharsetNeverSwitches) {
  const int64_t polygon = Insert("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES "
                                 "('0a1b2c3d-0000-4000-8000-000000000001', " +
                                 Quote(U8(u8"Rīga–Jelgava")) + ", " + Quote(U8(u8"Опытный полигон")) + ")");
  const int64_t section = Insert("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" +
                                 std::to_string(polygon) + ", " + Quote(U8(u8"Узловая")) + ", 100)");
  const std::string expected1251 = "Узловая";  // this source's narrow literals are 1251 bytes

  auto sectionName = [&] {
    I4 esr = 0, len = 0;
    UI1* name = nullptr;
    EXPECT_EQ(polygons_->GetSectionByID(static_cast<I4>(section), &esr, &name, &len), S_OK);
    std::string text = name ? std::string(reinterpret_cast<char*>(name), len - 1) : "";
    CoTaskMemFree(name);
    return text;
  };
  EXPECT_EQ(ToHex(sectionName()), ToHex(expected1251));

  // The calls that read UTF-8 texts leave the session as it is.
  I4 num = 0;
  tagNetUserStruct* users = nullptr;
  ASSERT_EQ(pupils_->GetAllUsers(&num, &users), S_OK);
  CoTaskMemFree(users);
  GUID guid = com::GuidLiteral("0a1b2c3d-0000-4000-8000-000000000001");
  UI1 *name = nullptr, *descr = nullptr;
  I4 nameLen = 0, descrLen = 0;
  ASSERT_EQ(polygons_->GetPolygonDescription(&guid, &name, &nameLen, &descr, &descrLen), S_OK);
  const std::string wantName = U8(u8"Rīga–Jelgava") + '\0', wantDescr = U8(u8"Опытный полигон") + '\0';
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLen), wantName);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(descr), descrLen), wantDescr);
  CoTaskMemFree(name);
  CoTaskMemFree(descr);

  EXPECT_EQ(ToHex(sectionName()), ToHex(expected1251));
}

TEST_F(LinkTest, AFailedStatementIsNotReadAsNotFound) {
  Exec("DROP TABLE sim_section");
  Exec("DROP TABLE Users");
  Exec("DROP TABLE sim_users_presence");
  I4 n = 77;
  tagSectionTable* sections = nullptr;
  tagNetUserStruct* users = nullptr;
  I4* ids = nullptr;
  GUID guid{};
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"GetSectionsByPolyID", [&] { return polygons_->GetSectionsByPolyID(1, &n, &sections); }},
      {"GetStatIdByPolyIdEsr", [&] { return polygons_->GetStatIdByPolyIdEsr(1, 1, &n); }},
      {"GetSectionsIDByPolyGuid", [&] { return polygons_->GetSectionsIDByPolyGuid(&guid, &ids, &n); }},
      {"GetAllUsers", [&] { return pupils_->GetAllUsers(&n, &users); }},
      {"GetUsersCount", [&] { return pupils_->GetUsersCount(&n); }},
      {"CheckOutPupil", [&] { return pupils_->CheckOutPupil(1, &n); }},
      {"MarkPupil", [&] { return pupils_->MarkPupil(1); }},
      {"CheckInPupil", [&] { return pupils_->CheckInPupil(1); }},
  };
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), S_FALSE) << what;
  EXPECT_EQ(n, 77);
  EXPECT_EQ(sections, nullptr);
  EXPECT_EQ(users, nullptr);

  I4 err = 0;
  EXPECT_EQ(pupils_->AddNewUser(tagNetUserStruct{}, &err), S_FALSE);
  EXPECT_EQ(err, 4);
}

}  // namespace
}  // namespace tallyhold_test
