#include "platform/codepage.h"

#include <gtest/gtest.h>

using plat::CodePage;

// Narrow literals of this file are stored as Windows-1251 bytes; u8 literals
// stay UTF-8, so each pair below names one text in both forms.
TEST(CodePage, RoundTripsThroughUtf8AndUtf16) {
  const std::string cp1251 = "Сбой системы: Ёлка ё №5";
  const std::string utf8 = reinterpret_cast<const char*>(u8"Сбой системы: Ёлка ё №5");
  EXPECT_EQ(plat::ToUtf8(cp1251), utf8);
  EXPECT_EQ(plat::FromUtf8(utf8), cp1251);
  EXPECT_EQ(plat::FromUtf16(plat::ToUtf16(cp1251)), cp1251);
  EXPECT_EQ(plat::Utf16ToUtf8(plat::Utf8ToUtf16(utf8)), utf8);
}

TEST(CodePage, LatvianAndDosPages) {
  const std::string lv = reinterpret_cast<const char*>(u8"Šķērslis ģē");
  EXPECT_EQ(plat::ToUtf8(plat::FromUtf8(lv, CodePage::Cp1257), CodePage::Cp1257), lv);
  const std::string ru = reinterpret_cast<const char*>(u8"Привет");
  std::string dos = plat::FromUtf8(ru, CodePage::Cp866);
  ASSERT_EQ(dos.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(dos[0]), 0x8F);  // П in 866
  EXPECT_EQ(plat::ToUtf8(dos, CodePage::Cp866), ru);
}

TEST(CodePage, UnmappableAndInvalidInputBecomeQuestionMarks) {
  EXPECT_EQ(plat::FromUtf8(reinterpret_cast<const char*>(u8"a\u4e2db")), "a?b");
  EXPECT_EQ(plat::FromUtf8(std::string("a\xC3", 2)), "a?");
  EXPECT_EQ(plat::FromUtf8(std::string("\xFF\xFE", 2)), "??");
}

TEST(CodePage, CaseFoldingCoversCyrillic) {
  EXPECT_EQ(plat::Lower1251("НАСТРОЙКА Ё Abc"), "настройка ё abc");
  EXPECT_EQ(plat::Upper1251("настройка ё abc"), "НАСТРОЙКА Ё ABC");
  EXPECT_TRUE(plat::EqualNoCase1251("Имитация", "ИМИТАЦИЯ"));
  EXPECT_FALSE(plat::EqualNoCase1251("Имитация", "Имитаци"));
  EXPECT_LT(plat::CompareNoCase1251("абв", "АБГ"), 0);
  // Letters outside the alphabets are left alone.
  EXPECT_EQ(plat::Lower1251("№1_"), "№1_");
}
