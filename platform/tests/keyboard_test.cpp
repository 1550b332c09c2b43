/*
 * Checks how the installed keyboard layouts and the active one follow the numbered values of the
 * user's Preload key. The tests write values and then query again, so a changed list must show up
 * in the next call.
 */
#include "platform/keyboard.h"

#include "platform/registry.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each test gets its own config folder, so the user's hive starts empty.
class KeyboardLayoutTest : public ::testing::Test {
 protected:
  // Values add up over calls: a repeated name is overwritten and the others stay. A failed ASSERT
  // here leaves only this helper, not the calling test.
  static void Preload(const std::vector<std::pair<std::string, std::string>>& values) {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, "Keyboard Layout\\Preload", key), plat::RegOk);
    for (const auto& [name, text] : values) ASSERT_EQ(key.SetString(name, text), plat::RegOk);
  }
  testsupport::ScopedConfigFolder hives_;
};

TEST_F(KeyboardLayoutTest, TheInstalledLayoutsAreThePreloadListInItsOrderWhileItFollowsOn) {
  EXPECT_TRUE(plat::InstalledKeyboardLayouts().empty());
  EXPECT_EQ(plat::ActiveKeyboardLayout(), 0u);
  // "4" is missing, so "5" is not read; a value that is not eight hex
  // digits ends the list too.
  Preload({{"2", "00000419"}, {"1", "00000409"}, {"3", "00000426"}, {"5", "00000422"}});
  EXPECT_EQ(plat::InstalledKeyboardLayouts(), (std::vector<uint32_t>{0x409, 0x419, 0x426}));
  Preload({{"4", "0419"}});
  // "0419" has four digits, so the list ends at "4" and the valid "5" behind it stays unread.
  EXPECT_EQ(plat::InstalledKeyboardLayouts().size(), 3u);
  Preload({{"4", "0000041g"}});
  EXPECT_EQ(plat::InstalledKeyboardLayouts().size(), 3u);
  std::vector<std::pair<std::string, std::string>> many;
  // Twelve entries of the same layout: repeats are counted, and the list is cut at
  // kMaxKeyboardLayouts.
  for (int n = 1; n <= 12; ++n) many.push_back({std::to_string(n), "00000409"});
  Preload(many);
  EXPECT_EQ(plat::InstalledKeyboardLayouts().size(), static_cast<size_t>(plat::kMaxKeyboardLayouts));
}

TEST_F(KeyboardLayoutTest, OnlyAnInstalledLayoutIsActivatedAndOneNoLongerInstalledGivesWayToTheFirst) {
  Preload({{"1", "00000409"}, {"2", "00000419"}});
  EXPECT_EQ(plat::ActiveKeyboardLayout(), 0x409u);
  EXPECT_TRUE(plat::ActivateKeyboardLayout(0x419));
  EXPECT_EQ(plat::ActiveKeyboardLayout(), 0x419u);
  EXPECT_FALSE(plat::ActivateKeyboardLayout(0x426));
  EXPECT_EQ(plat::ActiveKeyboardLayout(), 0x419u);
  // Overwriting "2" removes the active 0x419 from the list, so the active layout falls back to
  // entry "1", 0x409.
  Preload({{"2", "00000426"}});
  EXPECT_EQ(plat::ActiveKeyboardLayout(), 0x409u);
  EXPECT_TRUE(plat::ActivateKeyboardLayout(0x409));
}

}  // namespace
