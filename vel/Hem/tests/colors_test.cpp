/*
 * Checks the table of colours, fonts and line thicknesses, which holds separate Screen and Printer
 * values for named items. The first tests work on default tables and cover name look-up, parsing
 * and formatting of a stored value, which is a quoted face with style suffixes, a size or number,
 * and three colour components. The later ones construct tables against the registry, where a
 * variant key holds the current theme's name as its unnamed value and the themes as subkeys.
 * Constructing a table there can also write to the registry, so the order of key set-up and
 * construction matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hem/HemColors.h"
#include "hem_support.h"
#include "platform/registry.h"

namespace {

using Table = HemColorFontTable;
using HemColors_ = HemRegistryGameTest;

// These look-ups run before main, so FindItem has to work during static initialisation. A changed
// item name would turn its constant into -1.
const int kTrainNumbers = Table::FindItem("Номера поездов");
const int kBackground = Table::FindItem("Фон окна графика");
const int kPrinterFontWithColour = Table::FindItem("Текст предупреждения");
const int kFolded = Table::FindItem("Свёрнутый парк");
const int kHourLine = Table::FindItem("Толщина часовой линии");

// Ignoring case extends to Cyrillic letters, but the whole name must match: the beginning of a
// longer name gives -1.
TEST(HemColorTable, ItemsAreFoundByNameWithoutRegardToCase) {
  EXPECT_EQ(Table::FindItem("Линия текущего времени"), 0);
  EXPECT_EQ(Table::FindItem("ТЕКСТ ПРЕДУПРЕЖДЕНИЯ"), 41);
  EXPECT_EQ(Table::FindItem("фон окна графика"), 15);
  EXPECT_EQ(Table::FindItem("Фон окна"), -1);
  const Table t{Table::DefaultsOnly{}};
  EXPECT_EQ(*t.Color(kBackground, Table::Screen), HemRgb(128, 128, 128));
  // An item without a colour in a variant gives a null pointer, so callers must check before
  // dereferencing.
  EXPECT_EQ(t.Color(kBackground, Table::Printer), nullptr);
  EXPECT_EQ(t.ColorOf("Выделенная нитка"), HemRgb(255, 255, 0));
  EXPECT_EQ(t.Number(kFolded, Table::Screen), 3);
  // Items 2 to 4 share one font record.
  EXPECT_EQ(t.Font(2, Table::Screen), t.Font(4, Table::Screen));
}

TEST(HemColorTable, StoredValuesApplyOnlyWhenWellFormed) {
  struct Case {
    const char* value;
    const char* face;
    bool bold, italic;
    int32_t size;
    uint32_t color;
  } const cases[] = {
      {"\"Arial Жирный Курсив\",10,255 0 0", "Arial", true, true, 10, HemRgb(255, 0, 0)},
      {"\"Arial Курсив\",9,0 0 255", "Arial", false, true, 9, HemRgb(0, 0, 255)},
      {"\"\",0,", "Times New Roman Cyr", false, false, 12, HemRgb(1, 2, 3)},
      {"\"Arial\",10,255 0", "Arial", false, false, 10, HemRgb(1, 2, 3)},      // two components
      {"\"Arial\",10,300 0 0", "Arial", false, false, 10, HemRgb(1, 2, 3)},    // out of range
      {"\"Arial\",99999999,0 0 0", "Arial", false, false, 12, HemRgb(0, 0, 0)},  // size out of range
      {"\"Жирный\",10,", "Жирный", false, false, 10, HemRgb(1, 2, 3)},         // a face, not a suffix
      {"Arial,10,0 0 0", "Old", true, false, 7, HemRgb(1, 2, 3)},              // no quotes
      {"\"Arial,10", "Old", true, false, 7, HemRgb(1, 2, 3)},                  // one comma
      {"\"Arial\"", "Old", true, false, 7, HemRgb(1, 2, 3)},
      {"\"", "Old", true, false, 7, HemRgb(1, 2, 3)},
      {"", "Old", true, false, 7, HemRgb(1, 2, 3)},
  };
  const int item = kPrinterFontWithColour;
  for (const Case& c : cases) {
    Table t{Table::DefaultsOnly{}};
    // Puts known values in place first, so that a part the next call leaves alone shows up as Old,
    // bold, 7 or 1 2 3. Font and colour are judged separately: with 300 0 0 the font changes to
    // Arial 10 and the colour stays. An empty face or an unusable size falls back to Times New
    // Roman Cyr or 12.
    t.ParseValue(item, "\"Old Жирный\",7,1 2 3", Table::Printer);
    t.ParseValue(item, c.value, Table::Printer);
    const HemFontSpec& f = *t.Font(item, Table::Printer);
    EXPECT_EQ(f.face, c.face) << c.value;
    EXPECT_EQ(f.bold, c.bold) << c.value;
    EXPECT_EQ(f.italic, c.italic) << c.value;
    EXPECT_EQ(f.size, c.size) << c.value;
    EXPECT_EQ(*t.Color(item, Table::Printer), c.color) << c.value;
  }
  Table t{Table::DefaultsOnly{}};
  // Of 40 characters 31 are kept, the longest face name a Windows LOGFONT can hold with its
  // terminator.
  t.ParseValue(kTrainNumbers, "\"" + std::string(40, 'x') + "\",10,", Table::Screen);
  EXPECT_EQ(t.Font(kTrainNumbers, Table::Screen)->face, std::string(31, 'x'));
}

TEST(HemColorTable, FormattedValuesReadBackAndCopiesTakeNumbers) {
  Table t{Table::DefaultsOnly{}};
  t.ParseValue(kPrinterFontWithColour, "\"Arial Жирный\",12,0 128 255", Table::Printer);
  EXPECT_EQ(t.FormatValue(kPrinterFontWithColour, Table::Printer), "\"Arial Жирный\",12,0 128 255");
  EXPECT_EQ(t.FormatValue(kFolded, Table::Screen), "\"\",3,0 255 0");
  // Missing parts are written as empty fields with both commas kept, since a value with fewer than
  // two commas is ignored when parsed.
  EXPECT_EQ(t.FormatValue(kBackground, Table::Printer), "\"\",,");
  // A thickness of 0 is a value, kept through a save and a load.
  EXPECT_EQ(t.FormatValue(kHourLine, Table::Printer), "\"\",0,");
  t.ParseValue(kHourLine, "\"\",5,", Table::Printer);
  t.ParseValue(kHourLine, t.FormatValue(kHourLine, Table::Printer), Table::Printer);
  EXPECT_EQ(t.Number(kHourLine, Table::Printer), 5);

  Table copy{Table::DefaultsOnly{}};
  copy.CopyFrom(t);
  EXPECT_EQ(copy.Number(kHourLine, Table::Printer), 5);
  EXPECT_EQ(copy.Font(kPrinterFontWithColour, Table::Printer)->face, "Arial");
  EXPECT_EQ(*copy.Color(kPrinterFontWithColour, Table::Printer), HemRgb(0, 128, 255));
}

plat::RegKey VariantKey(const char* variant) {
  plat::RegKey key;
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. Create also opens an existing key with its contents, which the theme test relies on
  // when it reads values back.
  EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, std::string(Table::kThemesKey) + "\\" + variant, key),
            plat::RegOk);
  return key;
}

TEST_F(HemColors_, AMissingVariantKeyIsNeitherLoadedNorCreated) {
  const Table t;
  // Without the variant key the font stays blank and does not take the defaults; construction
  // leaves no themes key behind.
  EXPECT_EQ(t.Font(kTrainNumbers, Table::Screen)->face, "");
  EXPECT_EQ(t.Font(kTrainNumbers, Table::Screen)->size, 0);
  plat::RegKey key;
  EXPECT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, Table::kThemesKey, key), plat::RegFileNotFound);
}

TEST_F(HemColors_, AnEmptyCurrentThemeBecomesTheStandardThemeOrTheFirstOne) {
  VariantKey("Screen").SetString("", "");
  // Construction finds a current theme with an empty name and no subkeys, so it writes the
  // standard theme and makes it current.
  const Table first;
  std::string current;
  ASSERT_EQ(VariantKey("Screen").GetString("", current), plat::RegOk);
  EXPECT_EQ(current, "Стандартная");
  plat::RegKey theme;
  ASSERT_EQ(VariantKey("Screen").OpenSub("Стандартная", theme), plat::RegOk);
  uint32_t keys = 0, values = 0;
  theme.QueryInfo(keys, values);
  // Indexes start at 0 and the warning text is item 41, so 42 values match one per item.
  EXPECT_EQ(values, 42u);
  EXPECT_EQ(first.Font(kTrainNumbers, Table::Screen)->size, 0);  // saved, not loaded

  // With themes present the first one is made current and loaded.
  plat::RegKey printer = VariantKey("Printer"), dark;
  printer.SetString("", "");
  ASSERT_EQ(printer.CreateSub("Тёмная", dark), plat::RegOk);
  // The upper-case name still reaches its item, while the unknown name in the next line must be
  // passed over without spoiling the load.
  dark.SetString("ФОН НАЗВАНИЙ СТАНЦИЙ", "\"\",,1 2 3");
  dark.SetString("Нет такого", "\"Arial\",10,1 2 3");
  const Table second;
  EXPECT_EQ(*second.Color(Table::FindItem("Фон названий станций"), Table::Printer), HemRgb(1, 2, 3));
  ASSERT_EQ(VariantKey("Printer").GetString("", current), plat::RegOk);
  EXPECT_EQ(current, "Тёмная");
  // The screen's current theme is now read back.
  EXPECT_EQ(second.Font(kTrainNumbers, Table::Screen)->face, "Times New Roman Cyr");
  // The table named first kept size 0, yet the theme it saved holds the default font, which this
  // second construction loads.
  EXPECT_EQ(second.Font(kTrainNumbers, Table::Screen)->size, 12);
}

TEST_F(HemColors_, TheGameKeepsItsOwnTable) {
  HemColors().ParseValue(kBackground, "\"\",,0 0 0", Table::Screen);
  EXPECT_EQ(*HemColors().Color(kBackground, Table::Screen), 0u);
  // Installing other slots switches which table HemColors() returns: black stays with the first
  // game and the new one starts from the default grey.
  GameSlots other;
  other.Install();
  EXPECT_EQ(*HemColors().Color(kBackground, Table::Screen), HemRgb(128, 128, 128));
}

}  // namespace
