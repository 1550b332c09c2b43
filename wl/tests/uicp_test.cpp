// The interface code page and the built-in translations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "test_support.h"
#include "wl/uicp.h"

namespace {

std::string Latvian(const char8_t* s) { return plat::FromUtf8(wltest::U8(s), plat::CodePage::Cp1257); }

class UiCodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { wltest::UsePacks(wltest::RealPacks(), "латышский"); }
  void TearDown() override { SetLanguageByName("русский"); }
};

TEST_F(UiCodePageTest, LatvianInterfaceTranslatesBuiltinTexts) {
  EXPECT_EQ(UiCodePage(), 1257u);
  struct Case {
    const char16_t* ru;
    const char8_t* lv;
  } cases[] = {{u"Восстановление", u8"Atjaunošana"}, {u"Пн", u8"Pr."}, {u"Просмотр ГИД.", u8"Apskatīt IKG."},
               {u"Станция", u8"Stacija"}, {u"пас.-%3dкм/ч", u8"pas.-%3dkm/st"}, {u"< &Назад", u8"< Atpakaļ"}};
  for (const Case& c : cases) EXPECT_EQ(ToUiCodePage(c.ru), Latvian(c.lv));
  EXPECT_EQ(Cp1251ToUi("Готово"), Latvian(u8"Pabeigt"));
  // A text without a row is only converted.
  const std::u16string plain = u"Ātrums 5";
  const std::string plainLatvian = Latvian(u8"Ātrums 5");
  EXPECT_EQ(ToUiCodePage(plain), plainLatvian);
}

TEST_F(UiCodePageTest, RussianInterfaceConvertsOnly) {
  SetLanguageByName("русский");
  EXPECT_EQ(UiCodePage(), 1251u);
  EXPECT_EQ(ToUiCodePage(u"Восстановление"), "Восстановление");
  EXPECT_EQ(Cp1251ToUi("Станция"), "Станция");
}

TEST_F(UiCodePageTest, PairsAndFragments) {
  EXPECT_EQ(TranslatePair(u"Atcelt", 25), u"Отмена");
  EXPECT_EQ(TranslatePair(u"Отмена", 38), u"Atcelt");
  EXPECT_EQ(TranslatePair(u"Отмена", 9), u"Отмена");
  EXPECT_EQ(TranslatePair(u"нет такого", 38), u"нет такого");
  std::string msg = "Путь 3 станции занят";
  const std::string expected = Latvian(u8"Ceļš") + msg.substr(4);  // the rest stays as it was
  EXPECT_EQ(LocaliseFragment(msg, u"Путь"), expected);
  SetLanguageByName("русский");
  EXPECT_EQ(LocaliseFragment(msg, u"Путь"), msg);
}

TEST(Cp866Test, FixedFieldsKeepWidthAndPadding) {
  // "СТАНЦИЯ1" and "ПАР" in 866.
  std::string full = plat::FromUtf8(wltest::U8(u8"СТАНЦИЯ1"), plat::CodePage::Cp866);
  char field[8];
  std::memcpy(field, full.data(), 8);
  Cp866ToUi(field, field, 8);  // in place, no terminator written
  EXPECT_EQ(std::string(field, 8), "СТАНЦИЯ1");
  char shortField[8] = {};
  std::string par = plat::FromUtf8(wltest::U8(u8"ПАР"), plat::CodePage::Cp866);
  std::memcpy(shortField, par.data(), 3);
  char out[8];
  std::memset(out, 'x', 8);
  Cp866ToUi(shortField, out, 8);
  EXPECT_EQ(std::string(out, 8), std::string("ПАР") + std::string(5, '\0'));
}

class RegistryReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / ("wl-reg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("VEL_CONFIG_DIR", dir.c_str(), 1);
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, "Software\\Ambrin\\Vel\\Проба", key), plat::RegOk);
    ASSERT_EQ(key.SetString("Имя", "Станция"), plat::RegOk);
    ASSERT_EQ(key.SetDword("Число", 0x01020304), plat::RegOk);
  }
  void TearDown() override {
    unsetenv("VEL_CONFIG_DIR");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  plat::RegKey key;
};

TEST_F(RegistryReadTest, QueryValues) {
  char buf[16];
  uint32_t size = 0, type = 0;
  EXPECT_EQ(RegQueryValueCp1251(key, "Имя", &type, buf, &size), 2);  // size 0: not read
  std::memset(buf, 'x', sizeof buf);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueCp1251(key, "Имя", &type, buf, &size), 0);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(std::string(buf), "Станция");
  EXPECT_EQ(buf[15], '\0');  // zero-filled to the size
  uint32_t number = 0;
  size = 4;
  EXPECT_EQ(RegQueryValueCp1251(key, "Число", &type, &number, &size), 0);
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(number, 0x01020304u);
  // Too small for the text and its zero: more data, buffer untouched.
  std::memset(buf, 'x', sizeof buf);
  size = 7;
  EXPECT_EQ(RegQueryValueCp1251(key, "Имя", &type, buf, &size), 234);
  EXPECT_EQ(buf[0], 'x');
  size = 8;
  EXPECT_EQ(RegQueryValueCp1251(key, "Имя", nullptr, buf, &size), 0);
  EXPECT_EQ(std::string(buf, 7), "Станция");
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueCp1251(key, "Нет", &type, buf, &size), 2);
}

TEST_F(RegistryReadTest, EnumerateValues) {
  char name[16], data[16];
  uint32_t type = 0;
  EXPECT_EQ(RegEnumValueCp1251(key, 0, name, 0, &type, data, sizeof data), 2);
  EXPECT_EQ(RegEnumValueCp1251(key, 0, name, sizeof name, &type, data, sizeof data), 0);
  EXPECT_EQ(std::string(name), "Имя");
  EXPECT_EQ(std::string(data), "Станция");
  EXPECT_EQ(RegEnumValueCp1251(key, 2, name, sizeof name, &type, data, sizeof data), 259);
}

}  // namespace
