// The display settings of the information module: whether object names are
// printed (the machine registry over the settings file, kept after the
// first query) and whether the language setting names a known language.
#include <gtest/gtest.h>

#include <string>

#include "Net/NetShell.h"
#include "platform/registry.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

class VelInfoSettings : public ::testing::Test {
 protected:
  void UseSettings(const std::string& lines) {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n" + lines).c_str()));
  }
  // The machine's value "PrintObjNames"; a null text removes it.
  static void SetRegistryValue(const plat::RegValue* value) {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Print", key), plat::RegOk);
    if (value == nullptr) {
      key.DeleteValue("PrintObjNames");
      return;
    }
    ASSERT_EQ(key.SetValue("PrintObjNames", *value), plat::RegOk);
  }
  testsupport::ScopedConfigFolder registry_;
  testsupport::TempFolder folder_{"displaysettings"};
};

TEST_F(VelInfoSettings, TheLanguageIsRussianInAnyCaseOrLatvianExactlyAsWritten) {
  struct Case {
    const char* lines;
    bool known;
  } cases[] = {
      {"Язык=РУССКИЙ\r\n", true},   {"Язык=русский\r\n", true},    {"Язык=Русский\r\n", true},
      {"Язык=латышский\r\n", true}, {"Язык=Латышский\r\n", false}, {"Язык=ЛАТЫШСКИЙ\r\n", false},
      {"Язык=\r\n", false},         {"Язык=english\r\n", false},   {"", false},
      {"Язык=русский язык\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    UseSettings(c.lines);
    EXPECT_EQ(IsKnownLanguageSetting(), c.known);
  }
}

TEST_F(VelInfoSettings, ARegistryValueOfFourBytesNotZeroWinsOverTheSettingsFile) {
  const plat::RegValue one{plat::RegType::Dword, std::string("\x01\0\0\0", 4)};
  const plat::RegValue zero{plat::RegType::Dword, std::string(4, '\0')};
  const plat::RegValue highByte{plat::RegType::Binary, std::string("\0\0\0\x80", 4)};
  const plat::RegValue twoBytes{plat::RegType::Binary, std::string("\x01\x01", 2)};
  struct Case {
    const char* what;
    const plat::RegValue* value;
    const char* lines;
    bool printed;
  } cases[] = {
      {"no value, the file says yes", nullptr, "ПечатьНазванийОбъектов=1\r\n", true},
      {"no value, the file says nothing", nullptr, "", false},
      {"value 1, the file says no", &one, "ПечатьНазванийОбъектов=0\r\n", true},
      {"value 0 falls back to the file", &zero, "ПечатьНазванийОбъектов=1\r\n", true},
      {"value 0 and the file silent", &zero, "", false},
      {"four binary bytes, one not 0", &highByte, "", true},
      {"two bytes are not the value", &twoBytes, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRegistryValue(c.value);
    UseSettings(c.lines);
    EXPECT_EQ(ReadPrintObjNamesSetting(), c.printed);
  }
}

TEST_F(VelInfoSettings, PrintingObjectNamesIsKeptAfterTheValueChanges) {
  // The first answer of the process (an earlier test may have asked):
  // read from settings of this test's own when it is asked now.
  UseSettings("");
  const bool first = PrintObjNamesSetting();
  // Both places now say the other answer.
  const plat::RegValue other{plat::RegType::Dword, first ? std::string(4, '\0') : std::string("\x01\0\0\0", 4)};
  SetRegistryValue(&other);
  UseSettings(first ? "ПечатьНазванийОбъектов=0\r\n" : "ПечатьНазванийОбъектов=1\r\n");
  ASSERT_EQ(ReadPrintObjNamesSetting(), !first);
  EXPECT_EQ(PrintObjNamesSetting(), first);
}

}  // namespace
