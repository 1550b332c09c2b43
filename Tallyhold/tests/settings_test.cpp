// The connection settings and the log account as the installation keeps them
// in the machine's registry.
#include "Tallyhold/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/registry.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// The tests write values under the settings key and read them back through the library's
// functions, which look at the registry anew on each call. SetUp points VEL_CONFIG_DIR at a
// temporary folder, so every test begins without values. The folder also holds the password file,
// and the language test depends on LC_ALL as well, which it puts back at the end.
class RegistrySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VEL_CONFIG_DIR");
  }
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a key.
  plat::RegKey Key() {
    plat::RegKey key;
    EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, tallyhold::kSettingsKey, key), plat::RegOk);
    return key;
  }
  testsupport::TempFolder temp_{"vel-tallyhold-settings"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(RegistrySettings, ValuesOverrideTheDefaultsOneByOne) {
  tallyhold::ConnectionSettings s = tallyhold::ConnectionSettingsFromRegistry();
  EXPECT_EQ(s.database, "sim_db");
  EXPECT_EQ(s.port, 3180u);
  EXPECT_EQ(s.user, "ybrhccm");

  plat::RegKey key = Key();
  ASSERT_EQ(key.SetString("User", "velclass"), plat::RegOk);
  ASSERT_EQ(key.SetDword("Port", 3307), plat::RegOk);
  s = tallyhold::ConnectionSettingsFromRegistry();
  EXPECT_EQ(s.database, "sim_db");
  EXPECT_EQ(s.port, 3307u);
  EXPECT_EQ(s.user, "velclass");

  // Empty texts and ports a socket cannot have keep the defaults.
  struct Case {
    uint32_t port;
    unsigned expected;
  } cases[] = {{0, 3180}, {65536, 3180}, {65535, 65535}};
  ASSERT_EQ(key.SetString("User", ""), plat::RegOk);
  ASSERT_EQ(key.SetString("Database", "sim_class2"), plat::RegOk);
  // A port counts from 1 to 65535. For 0 and 65536 the default 3180 comes back, not the 3307
  // stored earlier.
  for (const Case& c : cases) {
    ASSERT_EQ(key.SetDword("Port", c.port), plat::RegOk);
    s = tallyhold::ConnectionSettingsFromRegistry();
    EXPECT_EQ(s.port, c.expected) << c.port;
    EXPECT_EQ(s.user, "ybrhccm");
    EXPECT_EQ(s.database, "sim_class2");
  }
}

TEST_F(RegistrySettings, TheLogAccountNeedsItsPasswordFile) {
  plat::RegKey key = Key();
  ASSERT_EQ(key.SetString("LogUser", "vellog"), plat::RegOk);
  // Without the password file the system's own account writes the log.
  EXPECT_EQ(tallyhold::LogAccountFromRegistry().user, "");

  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the account is read. The password is the first line without its line ending, and the
  // space inside it stays.
  std::ofstream(plat::UserConfigFolder() / tallyhold::kLogPasswordFile, std::ios::binary) << "s3cret pass\r\nsecond line\r\n";
  tallyhold::LogAccount account = tallyhold::LogAccountFromRegistry();
  EXPECT_EQ(account.user, "vellog");
  EXPECT_EQ(account.password, "s3cret pass");
}

}  // namespace

TEST_F(RegistrySettings, TheTextsCodePageFollowsTheInterfaceLanguage) {
  const char* was = std::getenv("LC_ALL");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards was only
  // tells whether there was a value.
  const std::string saved = was ? was : "";
  struct Case {
    int language;  // -1: no value
    const char* locale;
    unsigned codePage;
  } cases[] = {
      {-1, "C", 1251}, {-1, "lv_LV.UTF-8", 1257}, {-1, "ru_RU.UTF-8", 1251},
      {38, "C", 1257}, {25, "lv_LV.UTF-8", 1251}, {1062, "C", 1251},  // a full language id is not a primary one
  };
  plat::RegKey key = Key();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " " + c.locale);
    if (c.language < 0) key.DeleteValue(tallyhold::kLanguageValue);
    else ASSERT_EQ(key.SetDword(tallyhold::kLanguageValue, static_cast<uint32_t>(c.language)), plat::RegOk);
    ::setenv("LC_ALL", c.locale, 1);
    // A stored language wins over the locale: 25 gives 1251 even under a Latvian one. 1062 is 1024
    // + 38, but is compared whole and so does not count as 38.
    EXPECT_EQ(tallyhold::TextCodePageFromRegistry(), c.codePage);
  }
  if (was) ::setenv("LC_ALL", saved.c_str(), 1);
  else ::unsetenv("LC_ALL");
}
