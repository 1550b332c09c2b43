/*
 * Checks the process-wide user list: adding rows, testing rights and passwords by user id,
 * building the list from the settings, and deciding who counts as administrator. The fixture
 * empties the list and resets the current user and team mode before each test, since the functions
 * under test read that shared state. Tests add rows through AddUser or BuildUserTable, then look
 * at them through Row and Count or ask by id.
 */
#include "Net/UserList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "Net/Logon.h"
#include "Net/TeamFeature.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// The list is process-wide: each test starts from an empty one (the id
// counter goes on, so tests compare ids with each other).
class Users : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set first, so that error output of the later steps goes to the test's own temporary folder.
    SetErrorFolder(temp_.path().string());
    HeapFreeBlock(UserList());
    // The freed block must not stay reachable: the next AddUser starts from this pointer.
    UserList() = nullptr;
    SetCurrentUserId(0);
    SetTeamMode(0);
  }
  void TearDown() override { SetTeamMode(0); }
  // Each call writes a new file, users1.ini, then users2.ini, and makes it the current profile.
  // The stream is a temporary, so the file is closed before ProfileSetFile opens it. A failed
  // ASSERT leaves only this helper, not the calling test.
  void UseSettings(const std::string& text) {
    const std::string path = temp_.path().string() + "/users" + std::to_string(++files_) + ".ini";
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
  }
  static const UserRow& Row(uint32_t i) {
    qz_VectorOf<UserRow> users(&UserList());
    return users[i];
  }
  static uint32_t Count() { return qz_VectorOf<UserRow>(&UserList()).Count(); }

  testsupport::TempFolder temp_{"users"};
  int files_ = 0;
};

TEST_F(Users, NamesAreUniqueAndIdsStepByFour) {
  const int32_t a = AddUser(NewUserRow("Иванов", "x", 1));
  const int32_t b = AddUser(NewUserRow("Петров", "", 2));
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 4);
  // A refused duplicate answers 0 and leaves the first row alone: the count stays 2 and the rights
  // stay 1, not 31.
  EXPECT_EQ(AddUser(NewUserRow("Иванов", "y", 31)), 0) << "the same name again";
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(Row(0).rights, 1u);
  // The refusal used up no id, and a name that merely begins like an existing one is accepted.
  EXPECT_EQ(AddUser(NewUserRow("Иванова", "", 0)), b + 4);
}

TEST_F(Users, TheRightsTestAsksTheRowOfTheId) {
  const int32_t clerk = AddUser(NewUserRow("Пользователь", "", 0));
  const int32_t chief = AddUser(NewUserRow("Начальник", "", 1 | 4));
  // One shared bit is enough: the chief's rights are 5, so mask 31 passes although bits 2, 8 and
  // 16 are missing, while mask 2 fails. Id 0, an unknown id and a null list have no rights.
  struct Case {
    uint32_t mask;
    int32_t id;
    bool expected;
  } cases[] = {
      {31, clerk, false}, {1, chief, true}, {4, chief, true}, {2, chief, false},
      {31, chief, true},  {31, 0, false},   {31, chief + 100, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UserHasRight(c.mask, c.id, UserList()), c.expected) << c.mask << " " << c.id;
  EXPECT_FALSE(UserHasRight(31, chief, nullptr));
}

TEST_F(Users, PasswordsAreKeptOnlyAsSaltedHashes) {
  const int32_t a = AddUser(NewUserRow("Первый", "секрет", 31));
  const int32_t b = AddUser(NewUserRow("Второй", "секрет", 31));
  EXPECT_EQ(memmem(Row(0).password, sizeof Row(0).password, "секрет", 6), nullptr);
  // Both users have the same password, so equal bytes here would mean that the hash depends on the
  // password alone.
  EXPECT_NE(std::memcmp(Row(0).password, Row(1).password, sizeof Row(0).password), 0) << "salted";
  EXPECT_TRUE(UserPasswordMatches(a, "секрет", UserList()));
  EXPECT_TRUE(UserPasswordMatches(b, "секрет", UserList()));
  EXPECT_FALSE(UserPasswordMatches(a, "Секрет", UserList()));
  EXPECT_FALSE(UserPasswordMatches(a, "", UserList()));
  EXPECT_FALSE(UserPasswordMatches(a + 100, "секрет", UserList()));
  const int32_t c = AddUser(NewUserRow("Третий", "", 0));
  EXPECT_TRUE(UserPasswordMatches(c, "", UserList()));
  EXPECT_FALSE(UserPasswordMatches(c, "x", UserList()));
}

// The loading pass's step on the real settings file and language pack.
TEST_F(Users, TheLoadingStepBuildsTheListAndChoosesTheCurrentUser) {
  UseSettings("[настройка]\r\n");
  BuildUserTable();
  ASSERT_EQ(Count(), 2u);
  EXPECT_STREQ(Row(0).name, "Пользователь");
  EXPECT_STREQ(Row(1).name, "Администратор");
  EXPECT_EQ(Row(1).id, Row(0).id + 4);
  EXPECT_EQ(Row(1).rights, 31u);
  // Without the debug switch the first row, the one without administrator rights, becomes current.
  EXPECT_EQ(CurrentUserId(), Row(0).id);
  EXPECT_TRUE(UserPasswordMatches(Row(1).id, ResourceText(kTextAdministratorPassword).narrow, UserList()))
      << "the language pack's password when the settings name none";
  EXPECT_FALSE(UserPasswordMatches(Row(1).id, "", UserList()));
  EXPECT_FALSE(IsAdministrator());

  // The list is emptied by hand so that rows 0 and 1 below come from the second build.
  HeapFreeBlock(UserList());
  UserList() = nullptr;
  // The debug key makes the administrator's row current, and the password key takes the place of
  // the language pack's text.
  UseSettings("[отладка]\r\nАдмин=вкл\r\n[настройка]\r\nПарольАдминистратора=Пароль-1\r\n");
  BuildUserTable();
  EXPECT_EQ(CurrentUserId(), Row(1).id);
  EXPECT_TRUE(IsAdministrator());
  EXPECT_TRUE(UserPasswordMatches(Row(1).id, "Пароль-1", UserList()));
  EXPECT_FALSE(UserPasswordMatches(Row(1).id, "", UserList()));
}

TEST_F(Users, TheTeamModeDecidesBeforeTheRights) {
  const int32_t clerk = AddUser(NewUserRow("Пользователь", "", 0));
  const int32_t admin = AddUser(NewUserRow("Администратор", "", 31));
  // Mode 3 makes even the clerk with rights 0 an administrator, and mode 2 refuses even rights 31.
  // The cases of modes 0, 1 and 4 agree with the user's rights.
  struct Case {
    int mode;
    int32_t user;
    bool expected;
  } cases[] = {
      {0, clerk, false}, {0, admin, true}, {1, admin, true}, {4, clerk, false},
      {3, clerk, true},  {2, admin, false}, {2, clerk, false},
  };
  for (const Case& c : cases) {
    SetTeamMode(c.mode);
    SetCurrentUserId(c.user);
    EXPECT_EQ(IsAdministrator(), c.expected) << "mode " << c.mode << " user " << c.user;
  }
}

}  // namespace
