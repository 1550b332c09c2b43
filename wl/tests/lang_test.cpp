// The language dictionary, the packs and their failure path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "qzlib/error.h"
#include "test_support.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/uicp.h"

namespace {

// Brings a narrow text from its code page to UTF-8, so that Latvian texts can be compared with
// literals that the 1251 code page cannot hold.
std::string Utf8(const char* narrow, unsigned cp) { return plat::ToUtf8(narrow, static_cast<plat::CodePage>(cp)); }

class LanguageTest : public ::testing::Test {
 protected:
  // Each test starts from the test packs, so the ids, counts and texts expected below are those of
  // these packs and not of the real ones.
  void SetUp() override { wltest::UsePacks(wltest::TestPacks()); }
  // The real packs in Russian again, whatever language the test switched to.
  void TearDown() override {
    // The folder is set first because choosing a language by name reads the pack from the folder
    // in force at that moment.
    SetLanguagePackFolder("");
    SetLanguageByName("русский");
  }
};

// A name has to match exactly: with one trailing blank the Latvian name no longer counts and gives
// Russian, as an unknown name does. The code page and the application's language id must follow
// each switch.
TEST_F(LanguageTest, NamesSelectLanguages) {
  struct Case {
    const char* name;
    uint16_t lang;
  } cases[] = {{"латышский", 1062}, {"русский", 1049}, {"латышский ", 1049}, {"english", 1049}};
  for (const Case& c : cases) {
    SetLanguageByName(c.name);
    EXPECT_EQ(CurrentLanguageId(), c.lang) << c.name;
    EXPECT_EQ(UiCodePage(), c.lang == 1062 ? 1257u : 1251u);
    EXPECT_EQ(wl::GetApplicationObject()->GetLangId(), c.lang);
  }
}

TEST_F(LanguageTest, EmptyNameTakesTheSystemLanguage) {
  SetSystemDefaultLanguageId(1062);
  SetLanguageByName("");
  EXPECT_EQ(CurrentLanguageId(), 1062);
  // Checks the other language and also puts the system default back to 1049, which would otherwise
  // stay changed for later tests.
  SetSystemDefaultLanguageId(1049);
  SetLanguageByName("");
  EXPECT_EQ(CurrentLanguageId(), 1049);
}

TEST_F(LanguageTest, FillLoadsTheBlocksOfTheCurrentLanguage) {
  // Blocks 1 (ids 10..12), 2 (20), 63 (1000, 1001), 810 (12948, 12949);
  // id 21 is empty and the table of another language is skipped.
  EXPECT_EQ(LanguageDictionarySize(), 7u);  // 12948 holds a bad format
  EXPECT_STREQ(ResourceText(20).narrow, "Двадцатая");
  EXPECT_EQ(std::u16string(ResourceText(11).wide), u"Вторая");
}

TEST_F(LanguageTest, MissingIdGivesTheFixedTextEveryTime) {
  // The size is compared after each lookup to show that a missing id adds no entry to the
  // dictionary.
  size_t before = LanguageDictionarySize();
  for (int i = 0; i < 3; ++i) {
    ResourceText t(77);
    EXPECT_STREQ(t.narrow, "No this string in resources.");
    EXPECT_EQ(std::u16string(t.wide), u"No this string in resources.");
    EXPECT_EQ(LanguageDictionarySize(), before);
  }
  // An empty text counts as missing too.
  EXPECT_STREQ(ResourceText(21).narrow, "No this string in resources.");
  EXPECT_EQ(LanguageDictionarySize(), before);
}

TEST_F(LanguageTest, SwitchKeepsTextsTheNewPackLacks) {
  ResourceText before(12);
  // Copied into a string before the switch, so the comparison does not depend on what happens to
  // the entry's own storage.
  std::string russian12 = before.narrow;
  SwitchLanguage();
  EXPECT_EQ(CurrentLanguageId(), 1062);
  const std::string pirma = wltest::U8(u8"Pirmā");  // outside the macro: no 1251 form
  // Latvian texts are stored narrow in code page 1257, so they are converted before the
  // comparison.
  EXPECT_EQ(Utf8(ResourceText(10).narrow, 1257), pirma);
  // The Latvian pack lacks 12: the entry keeps its Russian text as loaded.
  EXPECT_EQ(std::string(ResourceText(12).narrow), russian12);
  // The bytes are still those of code page 1251, although the interface now uses 1257.
  EXPECT_STREQ(ResourceText(12).narrow, "Только по-русски");
  SwitchLanguage();
  EXPECT_EQ(CurrentLanguageId(), 1049);
  EXPECT_STREQ(ResourceText(10).narrow, "Первая");
}

// The number passed is the low ten bits of the language id: 1049 gives 25 and 1062 gives 38. As
// Russian is already loaded, the call returns the former translation language, stores the new one
// and leaves the dictionary alone.
TEST_F(LanguageTest, LoadingTheCurrentLanguageOnlySetsTheTranslationLanguage) {
  SetBuiltinTranslationLanguage(38);
  size_t before = LanguageDictionarySize();
  EXPECT_EQ(LoadLanguage(25), 38);
  EXPECT_EQ(BuiltinTranslationLanguage(), 25);
  EXPECT_EQ(CurrentLanguageId(), 1049);
  EXPECT_EQ(LanguageDictionarySize(), before);
}

// After the shutdown the language id is 0. The first text asked for loads Russian as a side
// effect, so callers need not choose a language beforehand.
TEST_F(LanguageTest, TextBeforeAnyLanguageLoadsRussian) {
  ShutdownLanguage();
  EXPECT_EQ(CurrentLanguageId(), 0);
  EXPECT_STREQ(ResourceText(10).narrow, "Первая");
  EXPECT_EQ(CurrentLanguageId(), 1049);
}

// The two forms have separate limits, 1024 characters narrow and 2047 wide. Text 1000 shows the
// difference: its 1500 wide characters stay whole while its narrow form is cut.
TEST_F(LanguageTest, LongTextsAreCut) {
  ResourceText a(1000), b(1001);
  EXPECT_EQ(std::strlen(a.narrow), 1024u);
  EXPECT_EQ(std::u16string(a.wide).size(), 1500u);
  EXPECT_EQ(std::u16string(b.wide).size(), 2047u);
  EXPECT_EQ(std::strlen(b.narrow), 1024u);
}

TEST_F(LanguageTest, FormatTextsWithWrongDirectivesAreRefused) {
  // 12948 must take one real number; the pack's "%s%%" would crash printf.
  EXPECT_STREQ(ResourceText(12948).narrow, "No this string in resources.");
  // A refused format affects its own id only; its neighbour in the same block is still served.
  EXPECT_STREQ(ResourceText(12949).narrow, " (%d из %d)");
  SwitchLanguage();  // the Latvian "%n" is refused as well
  EXPECT_STREQ(ResourceText(12948).narrow, "No this string in resources.");
}

// The signature lists the argument types in order, parted by blanks. Flags, width and precision
// are dropped, "%%" takes no argument, and "%u" and "%x" count as "d": "%02d:%02u %x" gives "d d
// d". Stars, positions, "%n", "%hs" and a lone "%" at the end are refused.
TEST(FormatSignatureTest, Conversions) {
  struct Case {
    const char* format;
    bool ok;
    const char* signature;
  } cases[] = {
      {"plain", true, ""},        {"%d%%", true, "d"},         {"%5.1f of %s", true, "f s"},
      {"%-5ld <%s>", true, "ld s"}, {"%02d:%02u %x", true, "d d d"}, {"%I64d %lld", true, "lld lld"},
      {"%n", false, ""},          {"%*d", false, ""},          {"%1$s", false, ""},
      {"trailing %", false, ""},  {"%hs", false, ""},          {"%Lf %p", true, "Lf p"},
  };
  for (const Case& c : cases) {
    std::string sig;
    EXPECT_EQ(FormatSignature(c.format, sig), c.ok) << c.format;
    // What a refused format leaves in the signature is not part of the contract, so it is not
    // compared.
    if (c.ok) {
      EXPECT_EQ(sig, c.signature) << c.format;
    }
  }
}

// The registered signature is an upper limit: a text may leave arguments unused.
TEST_F(LanguageTest, RegisteredFormatsAcceptFewerDirectives) {
  RegisterResourceFormat(11, "s d");  // "Вторая" has none: fine
  EXPECT_STREQ(ResourceText(11).narrow, "Вторая");
  // Registered before the packs are read again, whereas 11 was registered after they had been
  // read, so both orders are covered.
  RegisterResourceFormat(20, "d");
  ShutdownLanguage();
  wltest::UsePacks(wltest::TestPacks());
  EXPECT_STREQ(ResourceText(20).narrow, "Двадцатая");
  RegisterResourceFormat(11, "");
  RegisterResourceFormat(20, "");
}

TEST_F(LanguageTest, PackPartsAreRead) {
  const wl::TLangPack* pack = LanguageModule()->Pack();
  // Stops the test here, because the pointer is used in the lines that follow.
  ASSERT_NE(pack, nullptr);
  const wl::TMenuTemplate* menu = pack->FindMenu(100);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 2u);  // the empty pop-up is dropped
  EXPECT_EQ(menu->items[0].text, wltest::U8(u8"&Файл"));
  ASSERT_EQ(menu->items[0].popup.size(), 3u);
  EXPECT_TRUE(menu->items[0].popup[1].separator);
  EXPECT_TRUE(menu->items[0].popup[2].grayed);
  EXPECT_EQ(menu->items[1].id, 200u);
  const wl::TAccelTable* acc = pack->FindAccelerators(100);
  ASSERT_NE(acc, nullptr);
  ASSERT_EQ(acc->entries.size(), 3u);  // the unknown key is skipped
  EXPECT_EQ(acc->entries[0].key, 0x74u);
  EXPECT_TRUE(acc->entries[1].ctrl);
  EXPECT_FALSE(acc->entries[2].virtKey);
  // Bitmaps (button glyphs), icons and pictures are numbered apart.
  EXPECT_NE(pack->PicturePath(300).find("ru_picture.png"), std::string::npos);
  EXPECT_NE(pack->BitmapPath(300).find("ru_glyph.png"), std::string::npos);
  EXPECT_NE(pack->IconPath(300).find("ru_strip.png"), std::string::npos);
  EXPECT_EQ(pack->IconPath(302), "");
  EXPECT_EQ(pack->BitmapPath(301), "");  // a name with a folder is refused
  EXPECT_EQ(pack->PicturePath(301), "");
  EXPECT_NE(pack->FindDialog(500), nullptr);
  // The plain search does not find dialog 501, though the pack holds it under language 1062; the
  // next line finds it by naming that language.
  EXPECT_EQ(pack->FindDialog(501), nullptr);
  EXPECT_NE(pack->FindDialog(501, 1062), nullptr);
}

// Packs that once crashed the reader: each gives an error or a pack whose
// too deep pop-ups are left out; none is read past its end.
TEST(LangPackTest, HostilePacksAreRefusedOrCut) {
  const std::string folder = ::testing::TempDir();
  SetErrorFolder(folder);
  // Each text goes through a real file, rewritten on every call. Binary mode carries the bytes to
  // the reader unchanged, including the unfinished characters below.
  auto load = [&](const std::string& text, std::string& error) {
    const std::string path = folder + "/hostile-pack.xml";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return wl::TLangPack::Load(path, &error);
  };
  // At 20000 levels the whole pack is refused, unlike the 40 levels further down, which load with
  // the excess left out.
  std::string deepXml = "<langpack language=\"1049\"><menu id=\"1\">";
  for (int i = 0; i < 20000; ++i) deepXml += "<popup text=\"p\">";
  for (int i = 0; i < 20000; ++i) deepXml += "</popup>";
  deepXml += "</menu></langpack>";
  // The byte 0xD0 opens a two-byte UTF-8 character, and the text ends right after it: once inside
  // an attribute, once between tags.
  for (const std::string& text : {std::string("<langpack language=\"1049\"><stringtable><string id=\"1\" text=\"\xd0"),
                                  std::string("<a>\xd0"), deepXml}) {
    std::string error;
    EXPECT_EQ(load(text, error), nullptr);
    EXPECT_FALSE(error.empty());
  }

  // Pop-ups 40 deep: the menu keeps the first 32 levels.
  std::string deep = "<langpack language=\"1049\"><menu id=\"1\">";
  // Every level holds an item followed by the next pop-up, so a level with a pop-up inside has two
  // entries and the nested one is entry 1.
  for (int i = 0; i < 40; ++i) deep += "<popup text=\"p\"><item id=\"9\" text=\"i\"/>";
  for (int i = 0; i < 40; ++i) deep += "</popup>";
  deep += "</menu></langpack>";
  std::string error;
  auto pack = load(deep, error);
  ASSERT_NE(pack, nullptr) << error;
  const wl::TMenuItem* item = &pack->FindMenu(1)->items.at(0);
  int levels = 1;
  // The deepest level kept has lost its nested pop-up and holds just the item, so its size is 1
  // and the walk ends. The count starts at 1 for the outermost pop-up.
  while (item->popup.size() == 2) {
    item = &item->popup[1];
    ++levels;
  }
  EXPECT_EQ(levels, 32);
}

TEST_F(LanguageTest, LangButtonsFollowThePack) {
  // Giving both numbers enters picture 300 for command 7001 in the register, which the buttons
  // made later rely on.
  TLangButton first(300, 7001);
  TLangButton second(0, 7001);  // from the register
  EXPECT_EQ(second.GetResId(), 300u);
  TLangButton again(301, 7001);  // the register keeps its first entry
  TLangButton byCommand(7001);
  // Still 300: the button above asked for 301 but could not replace the entry.
  EXPECT_EQ(byCommand.GetResId(), 300u);
  EXPECT_FALSE(byCommand.GetEnabled());
  auto ru = byCommand.GetGlyphDib();
  ASSERT_TRUE(ru);
  EXPECT_EQ(ru->GetPixel(6, 0), wl::Rgb(255, 0, 0));
  EXPECT_NE(ru->GetPixel(0, 0), 0xFFFFFFFFu);
  SwitchLanguage();
  // The same command now gives the glyph of the Latvian pack, blue where the Russian one is red.
  // The register holds numbers, and the picture is looked up in the current pack.
  auto lv = TLangButton(7001).GetGlyphDib();
  ASSERT_TRUE(lv);
  EXPECT_EQ(lv->GetPixel(6, 0), wl::Rgb(0, 0, 255));
  // Without a picture number or a command there is simply no glyph; the program goes on, unlike
  // with an unregistered command.
  EXPECT_FALSE(TLangButton(0, 0).GetGlyphDib());
}

TEST_F(LanguageTest, AnImageGadgetShowsOnePictureOfItsStrip) {
  // Strip 302: three pictures of 4 x 2 pixels, red, green and blue.
  TLangImageGadget gadget(302, 7010, 3, 1);
  EXPECT_TRUE(gadget.IsIndicator());
  // The cases run on one gadget, so their order matters. After 2 is shown, 3 and -1 lie outside
  // the strip's 0 to 2 and leave picture 2 in place; 0 then changes it again.
  struct Case {
    int select, shown;
    wl::TColor colour;
  } cases[] = {{1, 1, wl::Rgb(0, 255, 0)}, {2, 2, wl::Rgb(0, 0, 255)}, {3, 2, wl::Rgb(0, 0, 255)},
               {-1, 2, wl::Rgb(0, 0, 255)}, {0, 0, wl::Rgb(255, 0, 0)}};
  // The version has to move when the picture changes and stand still otherwise, so a selection
  // that is out of range must not raise it.
  unsigned version = gadget.GlyphVersion();
  for (const Case& c : cases) {
    const int before = gadget.GetImage();
    gadget.SelectImage(c.select);
    EXPECT_EQ(gadget.GetImage(), c.shown) << c.select;
    EXPECT_EQ(gadget.GlyphVersion() != version, c.shown != before) << "a new picture only when it changed";
    version = gadget.GlyphVersion();
    auto dib = gadget.GetGlyphDib();
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width(), 4);
    EXPECT_EQ(dib->Height(), 2);
    EXPECT_EQ(dib->GetPixel(0, 0), c.colour) << c.select;
    // Opposite corners of the 4 x 2 picture are read, to show that the cut takes in no column of a
    // neighbouring picture.
    EXPECT_EQ(dib->GetPixel(3, 1), c.colour) << c.select;
  }
  EXPECT_FALSE(TLangImageGadget(999, 7011, 3).GetGlyphDib()) << "a strip the pack lacks";
}

TEST(LanguageDeathTest, UnregisteredCommandStopsTheProgram) {
  // In this style the test program is started anew for the child process, which avoids forking
  // while other threads run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetErrorFolder(::testing::TempDir());
        TLangButton b(7999);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(LanguageDeathTest, MissingPackEndsWithStatus99) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord& r) {
          // The box is written to stderr because the child's memory is out of the parent's reach,
          // and EXPECT_EXIT matches its pattern against stderr. The topmost flag is printed as a
          // word so that the pattern covers it too.
          fprintf(stderr, "box [%s] [%s] %s\n", r.caption.c_str(), r.text.c_str(), (r.type & wl::MB_TOPMOST) ? "topmost" : "");
          return wl::IDOK;
        });
        SetLanguagePackFolder(::testing::TempDir() + "/no-packs-here");
        SetLanguageByName("латышский");
      },
      ::testing::ExitedWithCode(99), "box \\[Error!\\] \\[Unable load 'Latvian.xml'\\] topmost");
}

}  // namespace
