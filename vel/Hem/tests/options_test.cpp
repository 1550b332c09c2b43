/*
 * Checks how option bits in two words, options and options2, are kept as text values under a
 * machine-wide registry key. Each named bit has its own value; SaveOptions writes them all and
 * LoadOptions sets or clears the bits from them. LoadOptions answers false when a value is missing
 * or empty, and leaves bits without a name as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemOptions.h"
#include "hem_support.h"
#include "platform/registry.h"

namespace {

using HemOptions = HemRegistryGameTest;

uint32_t NamedBits(std::span<const HemOptionName> names) {
  uint32_t all = 0;
  for (const HemOptionName& n : names) all |= n.bit;
  return all;
}

plat::RegKey OptionsKey() {
  plat::RegKey key;
  EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kHemOptionsKey, key), plat::RegOk);
  return key;
}

TEST_F(HemOptions, AMachineWithoutTheKeyGetsItAndAllNamedBitsCleared) {
  THemGlobal& g = HEM_global();
  // All bits set beforehand, so the result shows both that named bits are cleared and that the
  // others survive.
  g.options = ~0u;
  g.options2 = ~0u;
  EXPECT_FALSE(g.LoadOptions());
  EXPECT_EQ(g.options, ~NamedBits(HemModeOptionNames()));
  EXPECT_EQ(g.options2, ~NamedBits(HemShowOptionNames()));
  EXPECT_EQ(HemModeOptionNames().size() + HemShowOptionNames().size(), 17u);
  plat::RegKey key;
  EXPECT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, kHemOptionsKey, key), plat::RegOk);
}

TEST_F(HemOptions, OnlyTheFirstCharacterOfAValueCounts) {
  THemGlobal& g = HEM_global();
  g.SaveOptions();  // every value present, all "0"
  const plat::RegKey key = OptionsKey();
  struct Case {
    const char* text;
    bool set;
  } const cases[] = {{"1", true}, {"10", true}, {"0", false}, {"01", false}, {"x", false}, {"true", false}};
  for (const Case& c : cases) {
    key.SetString("NORM_SHOW", c.text);
    g.options2 = 0;
    EXPECT_TRUE(g.LoadOptions()) << c.text;
    EXPECT_EQ((g.options2 & NORM_SHOW) != 0, c.set) << c.text;
  }
  // An empty or missing value leaves the bit clear and the result false.
  key.SetString("CALC_EXIST", "");
  // Set first, so that the check proves the load cleared it.
  g.options = CALC_EXIST;
  EXPECT_FALSE(g.LoadOptions());
  EXPECT_EQ(g.options & CALC_EXIST, 0u);
  key.DeleteValue("CALC_EXIST");
  EXPECT_FALSE(g.LoadOptions());
}

TEST_F(HemOptions, SaveThenLoadKeepsEveryNamedBitAndLeavesTheOthers) {
  THemGlobal& g = HEM_global();
  // Alternate the named bits so that a bit stored under the wrong name or
  // read into the wrong word shows.
  uint32_t mode = 0, show = 0;
  // Flipped before each use and carried over into the second list: the first named bit stays
  // clear, the second is set.
  bool on = true;
  for (const HemOptionName& n : HemModeOptionNames())
    if ((on = !on)) mode |= n.bit;
  for (const HemOptionName& n : HemShowOptionNames())
    if ((on = !on)) show |= n.bit;
  g.options = mode;
  g.options2 = show;
  EXPECT_TRUE(g.SaveOptions());

  const uint32_t unnamedMode = 0x800u | 0x10000u | 0x1000000u;
  const uint32_t unnamedShow = 0x20u | 0x20000u | 0x80000u;
  // Every named bit starts as the opposite of what was saved, so one that the load fails to write
  // cannot pass by chance.
  g.options = unnamedMode | (~mode & NamedBits(HemModeOptionNames()));
  g.options2 = unnamedShow | (~show & NamedBits(HemShowOptionNames()));
  EXPECT_TRUE(g.LoadOptions());
  EXPECT_EQ(g.options, mode | unnamedMode);
  EXPECT_EQ(g.options2, show | unnamedShow);

  std::string text;
  ASSERT_EQ(OptionsKey().GetString("PREDICT", text), plat::RegOk);
  EXPECT_EQ(text, (mode & PREDICT) ? "1" : "0");
}

}  // namespace
