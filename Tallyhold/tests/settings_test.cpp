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

class RegistrySettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VEL_CONFIG_DIR");
  }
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

  std::ofstream(plat::UserConfigFolder() / tallyhold::kLogPasswordFile, std::ios::binary) << "s3cret pass\r\nsecond line\r\n";
  tallyhold::LogAccount account = tallyhold::LogAccountFromRegistry();
  EXPECT_EQ(account.user, "vellog");
  EXPECT_EQ(account.password, "s3cret pass");
}

}  // namespace
