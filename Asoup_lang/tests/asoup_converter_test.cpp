// The converter of ASOUP texts: rule files into tables, tables applied to
// texts, and the game's table loaded from the file that the settings
// name.
#include <gtest/gtest.h>

#include <string>

#include "Asoup_lang/AsoupConverter.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

// Builds a fresh table for each call, so no rule carries over between cases. The text is a copy
// that the conversion rewrites in place, and the result goes out through the pointer only if one
// is given.
std::string Converted(const std::string& rules, std::string text, int* result = nullptr) {
  const int r = ApplyAsoupConversion(BuildAsoupConversionTable(rules), text);
  if (result) *result = r;
  return text;
}

// A rule is a header whose pieces must occur in the text in order, then lines of target and
// source, both counted from 1. A copy runs on to the end of the text unless an entry with a higher
// target takes over: with 'X at 3 and a copy from 6 at 4, "abcdefgh" becomes "abXfgh".
TEST(AsoupConverter, RulesRewriteTheTextAsTheyDescribe) {
  struct Case {
    const char* what;
    std::string rules;
    std::string text;
    int result;
    std::string converted;
  };
  // The character after '=' is the separator of the pattern, which is why "=;ab;" works like
  // "=|ab|". A result of 0 goes with an emptied text, so a caller cannot go on with the
  // unconverted one.
  const Case cases[] = {
      {"a copy from the third character", "=|(:1042|:)\n1 <- 3\n", "xx(:1042 ab:)", 1, "(:1042 ab:)"},
      {"one literal replaces the fifth character and ends the text", "=|ab\n5 <- 'X\n", "abcdefgh", 1, "abcdX"},
      {"a quoted text is placed character by character", "=|ab\n3 <- \"AB\"\n", "abcdefgh", 1, "abAB"},
      {"a quoted text without its closing quote runs to the end of the line", "=|ab\n3 <- \"AB\n", "abcdefgh", 1,
       "abAB"},
      {"a copy after a literal takes over from its own target", "=|ab\n3 <- 'X\n4 <- 6\n", "abcdefgh", 1, "abXfgh"},
      {"entries are applied by ascending target", "=|ab\n4 <- 6\n3 <- 'X\n", "abcdefgh", 1, "abXfgh"},
      {"a copy to beyond the text leaves the zeros of the buffer between", "=|ab\n12 <- 1\n", "abcd", 1, "abcd"},
      {"a source beyond the text does nothing", "=|ab\n2 <- 40\n", "abcd", 1, "abcd"},
      {"a start of the first piece that does not go on is passed over", "=|(:1042|:)\n1 <- 7\n",
       "(:104 (:1042 ok:)", 1, "(:1042 ok:)"},
      {"the first piece found twice: the rest follows the later one", "=|(:1042|ab|:)\n1 <- 10\n",
       "(:1042 x (:1042 ab:)", 1, "(:1042 ab:)"},
      {"a piece must follow the end of the one before", "=|ab|ba\n1 <- 2\n", "aba", 0, ""},
      {"a carriage return ends the text", "=|:)\n1 <- 2\n", "x:)\r\ntail", 1, ":)"},
      {"no rule matches: the text is emptied", "=|(:1042\n1 <- 3\n", "(:333 x:)", 0, ""},
      {"the first matching rule is used", "=|ab\n1 <- 2\n=|b|\n1 <- 'Z\n", "ab", 1, "b"},
      {"a header without body adds no rule", "=|ab\n=|b|\n1 <- 'Z\n", "ab", 1, "Z"},
      {"a rule of comments only adds no rule", "=|ab\n ; 1 <- 2\n=|b|\n1 <- 'Z\n", "ab", 1, "Z"},
      {"a header shorter than four characters is none", "=|a\n1 <- 'Z\n", "a", 0, ""},
      {"lines before the first header are skipped", "1 <- 'Z\n=|ab\n2 <- 'Q\n", "ab", 1, "aQ"},
      {"a line holding '=' ends the body", "=|ab\n1 <- 2\nx=y\n2 <- 'Q\n", "abc", 1, "bc"},
      {"two separators in a row end the pattern", "=|ab||zz\n1 <- 2\n", "ab", 1, "b"},
      {"a separator at the end adds nothing", "=;ab;\n1 <- 2\n", "ab", 1, "b"},
      {"a pattern with no pieces never matches", "=||ab\n1 <- 2\n", "ab", 0, ""},
      {"blanks around the parts; a Windows line end", "=|ab\r\n  2   <-   'Q  \r\n", "abc", 1, "aQ"},
      {"targets and sources below 1, and lines without an arrow, are ignored",
       "=|ab\n0 <- 'X\n2 <- 0\n-1 <- 'X\n2 'X\n2 <- \n2 <- '\n", "abc", 0, ""},
      {"a position beyond the largest is ignored", "=|ab\n70000 <- 'X\n99999999999999999999 <- 1\n2 <- 99999999999\n",
       "abc", 0, ""},
  };
  for (const Case& c : cases) {
    // Starts at -1, which is neither of the two expected results.
    int result = -1;
    EXPECT_EQ(Converted(c.rules, c.text, &result), c.converted) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// Fixes the byte layout, which ApplyAsoupConversion has to read back: the pieces, each closed by a
// zero, a further zero that ends them, a count, and then pairs of source and target.
TEST(AsoupConverter, TheTableHoldsThePiecesAndTheSortedEntriesAfterTheirFirst) {
  const std::string table = BuildAsoupConversionTable("=|(:1042|:)\n7 <- 'X\n1 <- 3\n");
  qz::ByteReader r(table);
  EXPECT_EQ(std::string(r.View(7)), std::string("(:1042\0", 7));
  EXPECT_EQ(std::string(r.View(3)), std::string(":)\0", 3));
  EXPECT_EQ(r.U8(), 0);
  // Two rule lines give three entries, because a pair of zeros comes first. The loop below reads
  // just as many, so a wrong count has to stop the test here.
  ASSERT_EQ(r.I32(), 3);
  // Positions are stored from 0, so "1 <- 3" becomes source 2 and target 0. The literal for 7 is
  // written first in the rules but comes last here, as entries are sorted by target. A flag bit
  // marks a source that is a character instead of a position.
  const uint32_t entries[3][2] = {{0, 0}, {2, 0}, {kAsoupConverterLiteral | 'X', 6}};
  for (const auto& e : entries) {
    EXPECT_EQ(r.U32(), e[0]);
    EXPECT_EQ(r.U32(), e[1]);
  }
  // With a single rule the table ends right after its entries; there is no closing mark.
  EXPECT_TRUE(r.AtEnd());
}

TEST(AsoupConverter, LongLinesAreReadInPiecesOf259Characters) {
  // The header's pattern is cut after 259 characters; the rest is a body line.
  const std::string header = "=|" + std::string(257, 'a');
  const std::string rules = header + "2 <- 'Q\n";
  EXPECT_EQ(Converted(rules, std::string(300, 'a')), "a" + std::string("Q"));
  // A body line of over 259 blanks: its arrow lands in the next piece, which
  // reads as a line of its own.
  EXPECT_EQ(Converted("=|ab\n2" + std::string(300, ' ') + "<- 'Q\n", "abc"), "");
}

// Damage must have the same outcome as a text that no rule matches: result 0 and an empty text.
TEST(AsoupConverter, DamagedTablesConvertNothingAndNeverReadPastThem) {
  // This table has 24 bytes: "ab" with its zero, the zero that ends the pieces, four bytes of
  // count and two entries of eight. The cuts and offsets below depend on that layout.
  const std::string good = BuildAsoupConversionTable("=|ab\n2 <- 'Q\n");
  struct Case {
    const char* what;
    std::string table;
  };
  std::string unsorted = good;
  // The second entry's target (the last four bytes) made smaller than the first's.
  unsorted[unsorted.size() - 4] = '\0';
  // Twelve bytes from the end is the low byte of the first entry's target, so the targets now read
  // 5 and then 0.
  unsorted[good.size() - 12] = 5;
  // The counts are little-endian: the first claims 127 entries where none follow, and the second
  // has only its top bit set, which makes it negative.
  const Case cases[] = {
      {"cut inside a piece", good.substr(0, 2)},
      {"cut inside the count", good.substr(0, 5)},
      {"cut inside the entries", good.substr(0, good.size() - 1)},
      {"a count past the end", good.substr(0, 4) + std::string("\x7f\0\0\0", 4)},
      {"a negative count", good.substr(0, 4) + std::string("\0\0\0\x80", 4)},
      {"targets that descend", unsorted},
  };
  for (const Case& c : cases) {
    std::string text = "abc";
    EXPECT_EQ(ApplyAsoupConversion(c.table, text), 0) << c.what;
    EXPECT_EQ(text, "") << c.what;
  }
}

// Goes through the settings file as the program does: the key in the section names the rule file,
// and AsoupConverterLoad reads it. Having no setting or no file must leave an empty table.
TEST(AsoupConverter, TheProcessTableComesFromTheFileTheSettingsName) {
  testsupport::TempFolder folder("asoupconv");
  const std::string rules = folder.Write("rules.txt", "=|(:1042|:)\r\n1 <- 3\r\n");
  // A path written with backslashes has to open the same file.
  std::string backslashed = rules;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  struct Case {
    const char* what;
    std::string settings;
    bool loaded;
  };
  const Case cases[] = {
      {"the file named", "Конвертор_АСОУП=" + rules + "\r\n", true},
      {"the file named with backslashes", "Конвертор_АСОУП=" + backslashed + "\r\n", true},
      {"no setting", "", false},
      {"a missing file", "Конвертор_АСОУП=" + folder.path().string() + "/none.txt\r\n", false},
  };
  for (const Case& c : cases) {
    // The table of the case before must not survive a load.
    AsoupConverterLoadFile(rules);
    const std::string ini = folder.Write("ambrin.ini", "[настройка]\r\n" + c.settings);
    ASSERT_TRUE(ProfileSetFile(ini.c_str()));
    AsoupConverterLoad();
    EXPECT_EQ(!AsoupConversionTable().empty(), c.loaded) << c.what;
    // The line end is part of the input, and the expected text lacks it, since a carriage return
    // ends the text.
    std::string text = "xx(:1042 ab:)\r\n";
    EXPECT_EQ(AsoupConverterApply(text), c.loaded ? 1 : 0) << c.what;
    EXPECT_EQ(text, c.loaded ? "(:1042 ab:)" : "") << c.what;
  }
}

// Each game has its own table: a game started after a load has none, and
// the game before keeps its table when the later one ends.
TEST(AsoupConverter, EachGameStartsWithoutATableAndKeepsItsOwn) {
  testsupport::TempFolder folder("asoupgame");
  const std::string first = folder.Write("first.txt", "=|(:1042|:)\r\n1 <- 3\r\n");
  const std::string second = folder.Write("second.txt", "=|ab\r\n1 <- 'Z\r\n");
  // Install makes these slots the current ones, and the converter keeps its table in them.
  GameSlots before;
  before.Install();
  AsoupConverterLoadFile(first);
  // A copy, so the comparison at the end is with the content from before the second game.
  const std::string firstTable = AsoupConversionTable();
  // Without this, two empty tables would compare equal below and the test would show nothing.
  ASSERT_FALSE(firstTable.empty());
  {
    GameSlots later;
    later.Install();
    EXPECT_TRUE(AsoupConversionTable().empty()) << "a new game starts without the table";
    std::string text = "xx(:1042 ab:)";
    EXPECT_EQ(AsoupConverterApply(text), 0);
    AsoupConverterLoadFile(second);
    text = "ab";
    EXPECT_EQ(AsoupConverterApply(text), 1);
    EXPECT_EQ(text, "Z");
  }
  EXPECT_EQ(AsoupConversionTable(), firstTable) << "the later game's load left the first game's table alone";
  std::string text = "xx(:1042 ab:)";
  // The first game's rule has to work again, not only its bytes be unchanged: the second table has
  // no rule for this text and would give 0.
  EXPECT_EQ(AsoupConverterApply(text), 1);
  EXPECT_EQ(text, "(:1042 ab:)");
}

}  // namespace
