/*
 * Runs HemMarkTable against a registry key and checks both sides of it. Constructing the table
 * reads the values 7101 to 7120 and fills the gaps with defaults; releasing it writes the result
 * back. The tests therefore hold a table in an inner scope to force that write, and look at the
 * key or build a second table afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Hem/HemMarkTable.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"

namespace {

class MarkTableTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
  }
  static plat::RegKey Key() {
    plat::RegKey key;
    EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kHemMarkColorsKey, key), plat::RegOk);
    return key;
  }
  static size_t ValueSize(const plat::RegKey& key, const char* name) {
    plat::RegValue v;
    // A missing value and an empty one both give 0, so an expected 13 also proves that the value
    // exists.
    return key.QueryValue(name, v) == plat::RegOk ? v.data.size() : 0;
  }
};

TEST_F(MarkTableTest, AnEmptyKeyGetsAllTwentyDefaultsAndItsTextWhenTheTableIsReleased) {
  {
    const plat::RegKey key = Key();
    HemMarkTable table;
    EXPECT_TRUE(table.Changed());
    EXPECT_EQ(std::string(table.Entry(7102)->label), "BO");
    EXPECT_EQ(ValueSize(key, "7101"), 0u) << "nothing is written before the release";
  }
  const plat::RegKey key = Key();
  for (int32_t type = 7101; type <= 7120; ++type)
    EXPECT_EQ(ValueSize(key, std::to_string(type).c_str()), 13u) << type;
  std::string text;
  ASSERT_EQ(key.GetString("", text), plat::RegOk);
  EXPECT_EQ(text, ResourceText(kTextMarkColorsKey).narrow);
  // Read back whole, the table has nothing to write.
  HemMarkTable again;
  EXPECT_FALSE(again.Changed());
  EXPECT_EQ(again.Entry(7100), nullptr);
  EXPECT_EQ(again.Entry(7121), nullptr);
}

TEST_F(MarkTableTest, AValueOfAnotherSizeIsTakenAsMissingAndRewritten) {
  {
    HemMarkTable table;  // all twenty written
  }
  plat::RegKey key = Key();
  HemMarkEntry stored{};
  stored.background = 0x123456;
  stored.text = 0x654321;
  std::memcpy(stored.label, "AB", 3);
  // 13 bytes is the full size and counts as present; the 12 bytes stored next are one short and
  // count as missing.
  ASSERT_EQ(key.SetBinary("7104", std::string(reinterpret_cast<const char*>(&stored), 13)), plat::RegOk);
  ASSERT_EQ(key.SetBinary("7105", std::string(12, '\x7F')), plat::RegOk);
  {
    HemMarkTable table;
    EXPECT_TRUE(table.Changed());
    EXPECT_EQ(qz::Value(table.Entry(7104)->background), 0x123456u);
    EXPECT_EQ(std::string(table.Entry(7104)->label), "AB");
    // Defaults are numbered from 0 and values from 7101, so 7105 takes default 7105 - 7101 = 4.
    EXPECT_EQ(qz::Value(table.Entry(7105)->background), qz::Value(HemMarkDefault(4).background));
    EXPECT_EQ(std::string(table.Entry(7105)->label), std::string(HemMarkDefault(4).label));
  }
  EXPECT_EQ(ValueSize(Key(), "7105"), 13u);
}

TEST_F(MarkTableTest, ALabelIsABoundedCopyAndAnEmptyOneKeepsTheOld) {
  HemMarkTable table;
  HemMarkEntry* e = table.Entry(7110);
  ASSERT_NE(e, nullptr);
  // The fill leaves no terminator, so the comparison below shows that SetLabel also clears the
  // rest of the field.
  std::memset(e->label, 'x', sizeof e->label);
  EXPECT_TRUE(table.SetLabel(7110, "ЖД"));
  EXPECT_EQ(std::memcmp(e->label, "ЖД\0\0\0", 5), 0);
  EXPECT_FALSE(table.SetLabel(7110, ""));
  EXPECT_EQ(std::string(e->label), "ЖД");
  // Seven characters are cut to four, which leaves the label's last byte for the terminator.
  EXPECT_TRUE(table.SetLabel(7110, "ABCDEFG"));
  EXPECT_EQ(std::string(e->label), "ABCD");
  EXPECT_FALSE(table.SetLabel(7200, "A"));
}

}  // namespace
