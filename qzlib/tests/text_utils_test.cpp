#include "qzlib/text_utils.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextUtils, UpperCyrillicKnowsTheRussianAlphabet) {
  char text[] = "ёлка Tree";
  UpperCyrillic(text);
  const std::string expected = "ЁЛКА TREE";
  EXPECT_EQ(std::string(text), expected);

  std::string all = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя abcxyz 09_№";
  UpperCyrillic(all.data());
  const std::string capitals = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ ABCXYZ 09_№";
  EXPECT_EQ(all, capitals);

  char part[] = "абв";
  UpperCyrillic(part, 2);
  const std::string partly = "АБв";
  EXPECT_EQ(std::string(part), partly) << "only the given length";
  UpperCyrillic(nullptr);
}

TEST(TextUtils, FindNoCasePointsIntoTheUnchangedText) {
  const char* text = "Имя станции";
  const char* found = FindNoCase(text, "СТАНЦ");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, text + 4);
  EXPECT_EQ(std::string(text), std::string("Имя станции"));
  EXPECT_EQ(FindNoCase(text, "вокзал"), nullptr);
  EXPECT_EQ(FindNoCase(nullptr, "x"), nullptr);
  EXPECT_EQ(FindNoCase(text, nullptr), nullptr);
}

TEST(TextUtils, DiffersNoCase) {
  struct Case {
    const char* a;
    const char* b;
    bool differs;
  } cases[] = {
      {"Ст_1", "ст_1", false}, {"Ст1", "Ст 1", true}, {"ЁЖИК", "ёжик", false},
      {"Abc", "aBC", false},   {"abc", "abcd", true}, {"", "", false}, {nullptr, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DiffersNoCase(c.a, c.b), c.differs) << (c.a ? c.a : "(null)");
}

TEST(TextUtils, NextDelimitedTokenWalksAndCuts) {
  char text[] = ";;a;b;";
  char* pos = nullptr;
  char* t = NextDelimitedToken(text, ';', pos);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "a");
  t = NextDelimitedToken(nullptr, ';', pos);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "b");
  EXPECT_EQ(NextDelimitedToken(nullptr, ';', pos), nullptr);
  EXPECT_EQ(NextDelimitedToken(nullptr, ';', pos), nullptr) << "stays at the end";

  char other[] = "x,y";
  EXPECT_STREQ(NextDelimitedToken(other, ',', pos), "x") << "a new text restarts the walk";
  EXPECT_STREQ(NextDelimitedToken(nullptr, ',', pos), "y");
}

TEST(TextUtils, CodePageConversions) {
  const std::string cyr = "Станция";  // Windows-1251 bytes
  const std::u16string wide = u"Станция";
  EXPECT_EQ(AnsiToWide(cyr), wide);
  EXPECT_EQ(WideToAnsi(wide), cyr);
  EXPECT_EQ(AnsiToUtf8(cyr), "\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
  EXPECT_EQ(AnsiToWideCp("\x8E", 866), u"О");
  EXPECT_TRUE(AnsiToWide("").empty());
  EXPECT_TRUE(AnsiToWideCp("abc", 437).empty()) << "an unknown code page converts nothing";
}

TEST(TextUtils, Palette) {
  EXPECT_EQ(PaletteColor(16), 16u) << "a colour value, not an index";
  EXPECT_EQ(PaletteColor(6), MakeColor(170, 85, 0));
  EXPECT_EQ(PaletteRgb(16), 0u);
  EXPECT_EQ(PaletteRgb(-1), 0u);
  EXPECT_EQ(PaletteRgb(12), MakeColor(255, 85, 85));
  for (int i = 0; i < kPaletteSize; ++i) EXPECT_EQ(NearestPaletteIndex(PaletteRgb(i)), i);
  EXPECT_EQ(NearestPaletteIndex(MakeColor(0, 0, 85)), 0) << "exactly between 0 and 1: the lower index";
  EXPECT_EQ(NearestPaletteIndex(MakeColor(250, 250, 80)), 14);
}
