// Latin look-alike letters turned Cyrillic.
#include <gtest/gtest.h>

#include <string>

#include "vel/Lookalikes.h"

namespace {

std::string Converted(std::string text) {
  ToCyrillicLookalikes(text.data());
  return text;
}

TEST(LookalikeTest, LookalikeLettersBecomeCyrillicAndOthersStay) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"AB123", "АВ123"},
      {"Tk", "Тk"},  // small k has no pair
      {"", ""},
      {"EeTOoPpAaHKXxCcBM", "ЕеТОоРрАаНКХхСсВМ"},
      {"thkmbZz", "thkmbZz"},
      {"Поезд 2001", "Поезд 2001"},  // Cyrillic and digits untouched
      {"Берез1no", "Берез1nо"},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(c.in), c.out) << c.in;
  // The Cyrillic letters are the 1251 bytes, not the Latin ones.
  EXPECT_EQ(static_cast<unsigned char>(Converted("A")[0]), 0xC0u);
  EXPECT_EQ(static_cast<unsigned char>(Converted("B")[0]), 0xC2u);
  ToCyrillicLookalikes(nullptr);
}

}  // namespace
