// The role template over "Participants.ini": participants, their roles and
// the role lines, through the class created by CLSID.
#include "test_env.h"

#include "ini_file.h"
#include "role_template.h"
#include "roles_text.h"

#include <cstring>

namespace vaultkeep_test {
namespace {

using com::ComPtr;
using namespace vaultkeep;

// Fields without a parameter stay zero. Copying at most one byte less than the field into a zeroed
// struct keeps StationName terminated.
tagGameRole Role(int32_t type, const char* station, int32_t esr, int32_t num, int32_t opt) {
  tagGameRole r{};
  r.type = type;
  std::strncpy(r.StationName, station, sizeof r.StationName - 1);
  r.StationESR = esr;
  r.StationNum = num;
  r.opt = opt;
  return r;
}

// Copies the host-order value as it lies in memory, the form the interface takes: 0x0A000001 is
// written in the ini with 0A, that is 10, as its first number.
void Address(uint8_t out[4], uint32_t a) { std::memcpy(out, &a, 4); }

// The template is created by CLSID and bound to an empty lesson folder. Participants.ini does not
// exist yet, so each test writes the file it needs or checks the answer without one.
class RoleTemplateTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    SetStorageLanguage(kLanguageRussian);
    folder_ = Narrow(root_ / "lesson") + "/";
    fs::create_directories(root_ / "lesson");
    ASSERT_EQ(com::CreateInstance(CLSID_LessonRoleTemplate, templ_), S_OK);
    // The length counts the terminator, and the folder ends with a slash.
    ASSERT_EQ(templ_->Init(reinterpret_cast<uint8_t*>(folder_.data()), static_cast<int32_t>(folder_.size() + 1)), S_OK);
  }
  // The raw bytes of the file, for comparing its state before and after a refused call.
  std::string File() { return Read(root_ / "lesson" / "Participants.ini"); }
  std::string folder_;
  ComPtr<ILessonRoleTemplate> templ_;
};

TEST(RoleLines, AreWrittenAndParsedInTheirFormat) {
  // A plain TEST has no fixture to set the language, and the role names in the lines depend on
  // this call having been made.
  SetStorageLanguage(kLanguageRussian);
  const struct {
    tagGameRole role;
    const char* line;
    int32_t key;
  } cases[] = {
      {Role(2, "Западная", 12345, 3, 0), "12345,Западная:ДСП", 3},
      {Role(1, "Узел", 705, 0, 5), "705,Узел:ДНЦ(5)", 705},  // number 0: the ESR code is the key
      {Role(3, "Обе", 12, 0x7000004, 0), "12,Обе:ДНЦ, ДСП", 4},  // only the low 24 bits are the number
      {Role(0, "", 1, 1, 0), "1,:роль не указана", 1},
  };
  // The type works as two bits: 1 is ДНЦ, 2 is ДСП, 3 is both and 0 is neither. opt appears in
  // brackets only when it is not zero.
  for (const auto& c : cases) {
    EXPECT_EQ(RoleLine(c.role), c.line);
    EXPECT_EQ(RoleKeyNumber(c.role), c.key);
  }
  // Read back: opt after "(", the role name stops before it.
  tagGameRole r = ParseRoleLine(705, "705,Узел:ДНЦ(5)");
  EXPECT_EQ(r.StationESR, 705);
  // The number comes from the key, not from the line. A role written with number 0 is stored under
  // its ESR code 705 and therefore comes back with number 705.
  EXPECT_EQ(r.StationNum, 705);
  EXPECT_EQ(r.opt, 5);
  EXPECT_EQ(r.type, 1);
  EXPECT_STREQ(r.RoleName, "ДНЦ");
  EXPECT_STREQ(r.StationName, "Узел");
  r = ParseRoleLine(4, "12,Обе:ДНЦ, ДСП");
  EXPECT_EQ(r.type, 3);
  // The type keeps both roles, but RoleName holds only the first of them.
  EXPECT_STREQ(r.RoleName, "ДНЦ");
  // No ",": the number at the start, no station, the whole line as role text.
  r = ParseRoleLine(1, "77 ДСП");
  EXPECT_EQ(r.StationESR, 77);
  EXPECT_STREQ(r.StationName, "");
  // ДСП is found although the text also contains the number.
  EXPECT_EQ(r.type, 2);
  // No ":": an empty role text.
  r = ParseRoleLine(1, "77,Станция");
  EXPECT_STREQ(r.StationName, "Станция");
  EXPECT_EQ(r.type, 0);
  // A station name longer than its field is cut, never overrun.
  r = ParseRoleLine(1, "1," + std::string(80, 'x') + ":ДСП");
  // 49 characters and the terminator fit the field. The role behind the cut name must still be
  // found.
  EXPECT_EQ(std::strlen(r.StationName), 49u);
  EXPECT_EQ(r.type, 2);
}

// Changing the list of participants drops all roles, including those of addresses not passed in.
// Names are cleared only for the addresses that are passed.
TEST_F(RoleTemplateTest, SetParticipantEmptiesEverySectionAndKeepsOtherNames) {
  Put(root_ / "lesson" / "Participants.ini",
      "[Участники]\r\n10.0.0.1=Иванов\r\n10.0.0.2=Петров\r\n10.0.0.3=Сидоров\r\n"
      "[10.0.0.1]\r\n1=1,А:ДСП\r\n[10.0.0.2]\r\n2=2,Б:ДСП\r\n[10.0.0.3]\r\n3=3,В:ДСП\r\n");
  uint8_t two[2][4];
  Address(two[0], 0x0A000001);
  Address(two[1], 0x0A000002);
  ASSERT_EQ(templ_->SetParticipant(two, 2), S_OK);
  IniFile ini;
  ASSERT_TRUE(ini.Load(Narrow(root_ / "lesson" / "Participants.ini")));
  EXPECT_EQ(ini.Value("Участники", "10.0.0.1"), "");
  EXPECT_EQ(ini.Value("Участники", "10.0.0.2"), "");
  EXPECT_EQ(ini.Value("Участники", "10.0.0.3"), "Сидоров");
  for (const char* s : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
    // The sections must still exist, only without lines. The pointer is asserted before it is
    // dereferenced.
    ASSERT_TRUE(ini.Section(s)) << s;
    EXPECT_TRUE(ini.Section(s)->empty()) << s;
  }

  ParticipantAddress* list = nullptr;
  int32_t count = 0;
  ASSERT_EQ(templ_->GetParticipant(&list, &count), S_OK);
  ASSERT_EQ(count, 3);
  uint32_t a = 0;
  // The list keeps the order of the file, so index 2 is the third address, which was not in the
  // call.
  std::memcpy(&a, list[2], 4);
  EXPECT_EQ(a, 0x0A000003u);
  CoTaskMemFree(list);
}

TEST_F(RoleTemplateTest, RolesOfAParticipant) {
  uint8_t me[4], stranger[4];
  Address(me, 0x7F000001);
  Address(stranger, 0x7F000002);
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  EXPECT_EQ(templ_->GetParticipantRoles(me, &roles, &count), E_FAIL) << "no file";

  Put(root_ / "lesson" / "Participants.ini", "[Участники]\r\n127.0.0.1=\r\n");
  // E_FAIL means there is no file, S_FALSE that the participant is known but has no section of
  // roles.
  EXPECT_EQ(templ_->GetParticipantRoles(me, &roles, &count), S_FALSE) << "listed, no section";
  // The keys are 1, 200 and 1: the second role has number 0 and falls back to its ESR code, and
  // the third collides with the first.
  tagGameRole given[] = {Role(2, "А", 100, 1, 0), Role(1, "Б", 200, 0, 5), Role(2, "В", 300, 1, 0)};
  const std::string before = File();
  EXPECT_EQ(templ_->SetParticipantRoles(stranger, given, 3), E_FAIL);
  EXPECT_EQ(File(), before) << "nothing written for an address that is not listed";

  ASSERT_EQ(templ_->SetParticipantRoles(me, given, 3), S_OK);
  ASSERT_EQ(templ_->GetParticipantRoles(me, &roles, &count), S_OK);
  // The third role has the first one's key and replaces it in its place.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(roles[0].StationNum, 1);
  EXPECT_EQ(roles[0].StationESR, 300);
  EXPECT_STREQ(roles[0].StationName, "В");
  // Given as 0 and read back as 200, the key it was stored under.
  EXPECT_EQ(roles[1].StationNum, 200);
  EXPECT_EQ(roles[1].opt, 5);
  // UzelESR and is_used are not part of the line, so they must come back as zero and not as
  // leftover memory.
  EXPECT_EQ(roles[1].UzelESR, 0);
  EXPECT_EQ(roles[1].is_used, 0);
  CoTaskMemFree(roles);

  // A line without '=' ends the roles.
  Put(root_ / "lesson" / "Participants.ini", "[Участники]\r\n127.0.0.1=\r\n[127.0.0.1]\r\n1=1,А:ДСП\r\nмусор\r\n2=2,Б:ДСП\r\n");
  ASSERT_EQ(templ_->GetParticipantRoles(me, &roles, &count), S_OK);
  EXPECT_EQ(count, 1);
  CoTaskMemFree(roles);
}

TEST_F(RoleTemplateTest, BeforeInitEveryReadFails) {
  ComPtr<ILessonRoleTemplate> fresh;
  ASSERT_EQ(com::CreateInstance(CLSID_LessonRoleTemplate, fresh), S_OK);
  ParticipantAddress* list = nullptr;
  int32_t count = 0;
  // Without Init the template has no folder to read from.
  EXPECT_EQ(fresh->GetParticipant(&list, &count), E_FAIL);
  Put(root_ / "lesson" / "Participants.ini", "[Участники]\r\nnot-an-address=x\r\n");
  ASSERT_EQ(templ_->GetParticipant(&list, &count), S_OK);
  ASSERT_EQ(count, 1);
  uint32_t a = 0;
  std::memcpy(&a, list[0], 4);
  // An entry that is no address is not skipped: it keeps its place in the list with all bits set,
  // so the count still matches the file.
  EXPECT_EQ(a, 0xFFFFFFFFu);
  CoTaskMemFree(list);
}

}  // namespace
}  // namespace vaultkeep_test
