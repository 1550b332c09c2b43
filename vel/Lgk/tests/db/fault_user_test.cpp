// Who signs the fault events of this workstation: the logged-on
// participant's surname from the real reports component on the private test
// server.
#include "../../../../Tallyhold/tests/db/fixture.h"

#include <string>

#include "Lgk/FullFaultList.h"
#include "platform/codepage.h"

namespace {

using tallyhold_test::U8;

// Checks the name that fault events are signed with, for known, unknown and absent users. Each
// case sets the identity with InitFaultUserIdentity and reads the name back through SignedName;
// the expected names are in the 1251 encoding, while the database is given UTF-8.
class FaultUserTest : public tallyhold_test::DbTest {
 protected:
  void TearDown() override {
    // The identity may still be that of a case using the fixture's reports object, so it is reset
    // before the base class takes the fixture down.
    InitFaultUserIdentity();
    DbTest::TearDown();
  }
  static std::string SignedName() {
    char name[128] = {};
    GetFaultUserIdentity(nullptr, 0, name, sizeof name);
    return name;
  }
};

TEST_F(FaultUserTest, AParticipantSignsWithTheSurnameTheReportsDatabaseHolds) {
  if (IsSkipped()) return;
  const auto pupil = [&](const std::string& surnameUtf8) {
    return static_cast<int32_t>(Insert("INSERT INTO Users (Surname, Name) VALUES ('" + surnameUtf8 + "', 'Ivan')"));
  };
  // 110 letters fit the 128-byte buffer of SignedName, so the cut to 100 is not its doing.
  const std::string longSurname(110, 'Ж');  // 1251: one byte a letter
  const struct {
    const char* what;
    IUnknown* reports;
    int32_t user;
    std::string name;  // 1251
  } cases[] = {
      {"a known pupil", common_.Get(), pupil(U8(u8"Петрова")), "Петрова"},
      {"a surname cut to 100 letters", common_.Get(), pupil(plat::ToUtf8(longSurname)), longSurname.substr(0, 100)},
      {"a user the database does not know", common_.Get(), 99999, ""},
      {"no reports object", nullptr, 1, ""},
      {"nobody logged on", common_.Get(), 0, "Преподаватель"},
  };
  for (const auto& c : cases) {
    InitFaultUserIdentity(c.reports, c.user);
    EXPECT_EQ(SignedName(), c.name) << c.what;
  }
}

}  // namespace
