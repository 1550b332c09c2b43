// The station names list in its text forms (1251, UTF-8, UTF-16) and its XML
// form, and the station identity services on the sample polygon with the
// settings of stations outside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "Se/composition/StationLoading.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "sample_fixture.h"
#include "testsupport/support.h"

using plat::FromUtf8;
using plat::Utf8ToUtf16;

namespace {

namespace fs = std::filesystem;

// A u8 literal is made of char8_t, which does not convert to std::string, so its bytes are taken
// over unchanged as char. The text ends at the first zero byte.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Builds the file image by hand: the byte order mark FF FE, then each unit with its low byte
// first. The letter С, U+0421, becomes 21 04.
std::string Utf16File(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t c : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

StationNamesList Read(const std::string& bytes) {
  StationNamesList list;
  list.ReadText(bytes, kLanguageRussian);
  return list;
}

// Only 12345 and 12500 come out of this list as entries. The six-digit line falls onto 12345,
// which is already taken; the others are a comment, a blank line, codes that are too small, too
// large or no number, and a line without a name. The spaces around codes, names and distances
// check the trimming.
const std::string kList = Utf8(
    u8"// комментарий\r\n"
    u8"\r\n"
    u8"   12345=Станция,10.5[Север],20\r\n"
    u8"123456=Шестизначная\r\n"
    u8"999=Мала\r\n"
    u8"1234567=Велика\r\n"
    u8"ab=Без кода\r\n"
    u8"12400=\r\n"
    u8"12500 = Пробелы  , 7\r\n");

TEST(StationNamesText, FieldsCodesAndAxes) {
  StationNamesList list = Read(FromUtf8(kList));
  ASSERT_EQ(list.Entries().size(), 2u);
  const StationNamesEntry* e = list.Find(12345);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->Axes.size(), 2u);
  // Distances are written in kilometres and kept in metres: 10.5 becomes 10500. The text in
  // brackets is the direction, and an axis without brackets has an empty one.
  EXPECT_EQ(e->Axes[0], (StationAxis{10500, u"Север"}));
  EXPECT_EQ(e->Axes[1], (StationAxis{20000, u""}));
  EXPECT_STREQ(list.NameOf(12345, kLanguageRussian), "Станция");
  // 123456 loses its check digit and so lands on 12345 too: the name kept
  // is the first one.
  EXPECT_EQ(list.Find(999), nullptr);
  EXPECT_EQ(list.Find(123456), nullptr);
  EXPECT_EQ(list.Find(1234567), nullptr);
  EXPECT_EQ(list.Find(12400), nullptr) << "an empty name adds nothing";
  EXPECT_STREQ(list.NameOf(12500, kLanguageRussian), "Пробелы");
  EXPECT_EQ(list.Find(12500)->AxisPosition(u""), 7000);
  EXPECT_EQ(e->AxisPosition(u"Север"), 10500);
  // An unknown direction answers 0, so a caller cannot tell it from an axis that lies at 0.
  EXPECT_EQ(e->AxisPosition(u"Юг"), 0);
}

// The last digit is dropped, 123456 to 12345. Nothing else claims 12345 here, so the name that
// lost to the first one in the list above is kept this time.
TEST(StationNamesText, SixDigitCodeIsStoredWithoutCheckDigit) {
  StationNamesList list = Read(FromUtf8(Utf8(u8"123456=Шестизначная,3\r\n")));
  ASSERT_NE(list.Find(12345), nullptr);
  EXPECT_STREQ(list.NameOf(12345, kLanguageRussian), "Шестизначная");
}

TEST(StationNamesText, EncodingsGiveEqualLists) {
  // The default direction comes after the line of 12345 and still has to blank that station's
  // Север axis, so it must also work on entries already read. The last line ends in a bare line
  // feed, and Ё lies outside the run of the other Cyrillic letters in both 1251 and Unicode.
  const std::string text = kList + Utf8(u8"умолчание=Север\r\n12600=Ё-станция,1[Север]\n");
  const StationNamesList cp1251 = Read(FromUtf8(text));
  // The mark EF BB BF tells UTF-8 from 1251, which has no mark of its own; without it the same
  // bytes would also be valid 1251 text.
  const StationNamesList utf8 = Read("\xEF\xBB\xBF" + text);
  const StationNamesList utf16 = Read(Utf16File(text));
  ASSERT_EQ(cp1251.Entries().size(), 3u);
  EXPECT_EQ(cp1251.Entries(), utf8.Entries());
  EXPECT_EQ(cp1251.Entries(), utf16.Entries());
  // The default direction's axes carry no direction name.
  EXPECT_EQ(cp1251.Find(12600)->Axes.at(0).Direction, u"");
  EXPECT_EQ(cp1251.Find(12345)->Axes.at(0).Direction, u"");
}

TEST(StationNamesText, OtherLanguageNamesOnlyListedStations) {
  StationNamesList list = Read(FromUtf8(kList));
  // A second read adds to the list instead of replacing it: 12345 gains a Latvian name and keeps
  // its two axes, while 55555 is not added because no Russian line named it.
  list.ReadText(FromUtf8(Utf8(u8"12345=Stacija,99\r\n55555=Jauna\r\n")), kLanguageLatvian);
  EXPECT_STREQ(list.NameOf(12345, kLanguageLatvian), "Stacija");
  EXPECT_EQ(list.Find(12345)->Axes.size(), 2u) << "only a Russian file gives axes";
  EXPECT_EQ(list.Find(55555), nullptr);
}

TEST(StationNamesText, DamagedFilesAddNothingUnsafe) {
  // The inputs include a lone byte order mark, half a UTF-16 unit, a cut UTF-8 sequence, a code
  // without a name, numbers far too long for any integer and an unclosed bracket. The last one
  // gives its length, 10, because without it the string would end at the zero byte and lose "B,1".
  const std::string cases[] = {
      "", "\xFF\xFE", "\xFF\xFE\x31", "\xEF\xBB\xBF\xD0", "=,,,[[[]]]", "12345", "12345=\xFF\xFE",
      std::string(5000, '1') + "=X", "12345=A," + std::string(3000, '9') + "[" + std::string(2000, 'x'),
      std::string("12345=\0B,1", 10)};
  for (const std::string& bytes : cases) {
    StationNamesList list = Read(bytes);
    for (const StationNamesEntry& e : list.Entries()) {
      EXPECT_GT(e.Code, 1000);
      EXPECT_LT(e.Code, 100000);
    }
  }
}

TEST(StationNamesXml, WrittenListReadsBack) {
  StationNamesList list = Read(FromUtf8(kList + Utf8(u8"умолчание=Юг\r\n12600=Лесная,1.26[Север],2.3[Юг]\r\n")));
  list.ReadText(FromUtf8(Utf8(u8"12345=Stacija\r\n")), kLanguageLatvian);
  // The Latvian name is read before the text is made, so the XML has to carry two languages for
  // 12345 and the default direction as well.
  const std::string xml = list.XmlText();
  EXPECT_NE(xml.find(Utf8(u8"<!--список станций, для участка/дороги-->")), std::string::npos) << xml;
  EXPECT_NE(xml.find("code_definition=\"LANG_LATVIAN\""), std::string::npos);
  StationNamesList back;
  ASSERT_TRUE(back.ReadXml(xml));
  ASSERT_EQ(back.Entries().size(), list.Entries().size());
  EXPECT_EQ(back.DefaultDirection(), u"Юг");
  for (const StationNamesEntry& e : list.Entries()) {
    const StationNamesEntry* b = back.Find(e.Code);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Names.at(kLanguageRussian), e.Names.at(kLanguageRussian));
    ASSERT_EQ(b->Axes.size(), e.Axes.size());
    for (size_t i = 0; i < e.Axes.size(); ++i) {
      EXPECT_EQ(b->Axes[i].Direction, e.Axes[i].Direction);
      // The XML keeps tenths of a kilometre, so the expected value is rounded to 100 m: 1260 gives
      // (1260 + 50) / 100 * 100 = 1300, and 2300 stays as it is.
      EXPECT_EQ(b->Axes[i].Position, (e.Axes[i].Position + 50) / 100 * 100) << "kilometres with one decimal";
    }
  }
  EXPECT_STREQ(back.NameOf(12345, kLanguageLatvian), "Stacija");
}

TEST(StationNamesXml, RefusedAndOddInputs) {
  StationNamesList list;
  // The root element is never closed. The station before the break is complete, yet the list must
  // stay empty: a refused text leaves nothing behind.
  EXPECT_FALSE(list.ReadXml("<ESN_name><station ESR=\"12345\"><name>A</name></station>"));
  EXPECT_FALSE(list.ReadXml("<!DOCTYPE x><ESN_name/>"));
  EXPECT_FALSE(list.ReadXml("<other/>"));
  EXPECT_TRUE(list.Entries().empty());
  ASSERT_TRUE(list.ReadXml("<ESN_name><station ESR=\"12345\"><name code_page=\"x\">A</name>"
                           "<axis direction=\"N\">12.34</axis></station></ESN_name>"));
  EXPECT_STREQ(list.NameOf(12345, kLanguageRussian), "A") << "a language that is no integer is Russian";
  // Reading keeps the second decimal, 12.34 to 12340; tenths are a limit of the written form only.
  EXPECT_EQ(list.Find(12345)->AxisPosition(u"N"), 12340);
  // 1e30 km does not fit an int32_t in metres, and converting such a floating-point value directly
  // is undefined in C++, so it has to be limited first. The station has no name and is still taken
  // in.
  ASSERT_TRUE(list.ReadXml("<ESN_name><station ESR=\"12346\"><axis>-1e30</axis><axis>1e30</axis><axis>nan</axis>"
                           "</station></ESN_name>"));
  EXPECT_EQ(list.Find(12346)->Axes.at(0).Position, INT32_MIN) << "out-of-range kilometres are held at the ends";
  EXPECT_EQ(list.Find(12346)->Axes.at(1).Position, INT32_MAX);
}

TEST(StationNamesPaths, LatvianFile) {
  EXPECT_EQ(LatvianNamesPath("dir/ESN_rus.nam"), "dir/ESN_lv.nam");
  // Without the _rus ending only the folder is kept and the file name becomes namrus.nam.
  EXPECT_EQ(LatvianNamesPath("dir/names.nam"), "dir/namrus.nam");
}

// The sample polygon with its settings and names file, as the program finds
// them.
class SampleIdentityTest : public SampleFixture {
 protected:
  // The order matters: the names file is copied and the settings are read first, then the caches
  // and the list, which outlive a single test, are emptied, and only then does Load look up the
  // file through the new settings.
  void SetUp() override {
    fs::copy_file(fs::path(VEL_SAMPLE_POLYGON).parent_path() / "ESN_rus.nam", dir_ / "ESN_rus.nam");
    // 7 and 22220 point at each other, while 33330 is listed only from code to number. The three
    // axis values are a good number, one with a comma and one with two points; the Kilometres test
    // relies on each of them.
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + FromUtf8(Utf8(u8"[Файлы]\r\nкоды_ЕСР=<inipath>\\ESN_rus.nam\r\n"
                                            u8"[ИВЦ]\r\n7=22220\r\n22220=7\r\n33330=8\r\n"
                                            u8"[подход]\r\n7=Дальняя\r\n22220=Дальняя\r\nось_22220=12.5\r\nось_33330=12,5\r\n"
                                            u8"ось_12360=1.2.3\r\n"))));
    ResetStationIdentityCaches();
    StationNamesList::Instance().Clear();
    StationNamesList::Instance().Load();
  }
  // The list and the creator are shared by the whole process, so both are reset here, or the next
  // test would start with this one's names and conversions.
  void TearDown() override {
    StationNamesList::Instance().Clear();
    SetOrdEsrCreator(nullptr);
    SampleFixture::TearDown();
  }
};

// Many of these functions take a station number or a code in the same argument. Values from 256 up
// count as codes, which is why 40000 and 5 come back unchanged from the two conversions and
// StationPairText can mix 12350 with 7.
TEST_F(SampleIdentityTest, NumbersCodesAndNames) {
  ASSERT_EQ(StationCount(), 2);
  EXPECT_EQ(StationCodeByIndex(1), 12340);
  EXPECT_EQ(StationCodeByIndex(2), 12350);
  EXPECT_EQ(StationCodeByIndex(7), 22220) << "a number outside the composition is [ИВЦ]'s";
  EXPECT_EQ(StationCodeByIndex(9), 0);
  EXPECT_EQ(StationCodeByIndex(40000), 40000);
  EXPECT_EQ(StationIndexByCode(12350), 2);
  EXPECT_EQ(StationIndexByCode(12350), 2) << "the cached answer";
  EXPECT_EQ(StationIndexByCode(22220), 7);
  EXPECT_EQ(StationIndexByCode(44444), 0);
  EXPECT_EQ(StationIndexByCode(5), 5);
  EXPECT_EQ(StationCodeByName("Озёрная"), 12350);
  // 12360 is known only to the names list: its name gives the code, but it does not count as a
  // station of the composition.
  EXPECT_EQ(StationCodeByName("Лесная"), 12360) << "from the names list";
  EXPECT_EQ(StationCodeByName("Нет такой"), 0);
  EXPECT_TRUE(IsCompositionStationCode(12340));
  EXPECT_FALSE(IsCompositionStationCode(12360));
  EXPECT_TRUE(IsStationCode(256));
  EXPECT_FALSE(IsStationCode(255));
  EXPECT_STREQ(StationShortRecord(1), "Березино");
  EXPECT_STREQ(StationShortRecord(7), "Дальняя");
  // A number without a station gives a null pointer, not an empty text, while StationPairText puts
  // a question mark in its place.
  EXPECT_EQ(StationShortRecord(9), nullptr);
  EXPECT_EQ(StationShortRecord(0), nullptr);
  EXPECT_EQ(StationDisplayName(12360), "Лесная");
  EXPECT_EQ(StationDisplayName(12340), "Березино");
  EXPECT_STREQ(StationPairText(1, 44444), "Березино - ?");
  EXPECT_STREQ(StationPairText(12350, 7), "Озёрная - Дальняя");
  // Five bytes hold four one-byte characters and the terminator, so both names are cut after the
  // fourth letter.
  char buffer[5];
  ASSERT_TRUE(FormatStationName(12340, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Бере");
  ApproachStationName(22220, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Даль");
  EXPECT_STREQ(RomanNumeral(4), "IV");
  EXPECT_STREQ(RomanNumeral(11), "?");
  std::vector<int32_t> codes;
  EXPECT_EQ(StationCodes(codes), 2u);
  EXPECT_TRUE(IsStationShown(1)) << "no display setting shows every station";
  EXPECT_FALSE(HasSeveralShownStations(12340));
}

// A returned text stays as it was while another thread asks for another one:
// the simulation thread and the GUI thread both name stations and objects.
TEST_F(SampleIdentityTest, ReturnedTextsAreNotSharedBetweenThreads) {
  const char* pair = StationPairText(1, 44444);
  const char* name = StationShortRecord(1);
  const char* object = ObjectNameWithStation("1П");
  // The text is copied before the other thread runs; comparing the pointer with itself afterwards
  // would prove nothing.
  const std::string objectBefore = object;
  std::string theirs[3];
  // The texts are copied inside the thread, so the checks do not depend on its pointers outliving
  // it, and join makes the copies complete before they are read.
  std::thread([&] {
    theirs[0] = StationPairText(12350, 7);
    theirs[1] = StationShortRecord(7);
    theirs[2] = ObjectNameWithStation("2СП");
  }).join();
  EXPECT_STREQ(pair, "Березино - ?");
  EXPECT_STREQ(name, "Березино");
  EXPECT_EQ(std::string(object), objectBefore);
  EXPECT_EQ(theirs[0], "Озёрная - Дальняя");
  EXPECT_EQ(theirs[1], "Дальняя");
  // One character follows the object's name in the result; it is cut off before comparing.
  EXPECT_EQ(theirs[2].substr(0, theirs[2].size() - 1), "2СП");
}

// The approach after the apostrophe of a haul section's name is looked up in
// [ИВЦ]; one the settings do not list is logged and gives no code (the
// settings file is outside input: it never stops the program).
TEST_F(SampleIdentityTest, ApproachNamesAreLookedUpAndAMissingOneIsLogged) {
  struct Case {
    const char8_t* name;
    int32_t code;
    bool logged;
  } cases[] = {
      {u8"Ч4П'7", 22220, false},
      {u8"Ч4П", 0, false},
      {u8"Ч4П'", 0, false},
      {u8"Ч4П'9", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    // The name ends in the character 1, as object names do here. For "Ч4П'7" the part between the
    // apostrophe and that character is 7, which [ИВЦ] turns into 22220.
    const std::string name = FromUtf8(Utf8(c.name)) + static_cast<char>(1);
    EXPECT_EQ(ApproachOfObjectName(name.c_str()), c.code);
    // The log is shared by all the cases, so the whole name with its end character is searched
    // for, not the message alone.
    const bool logged = dir_.Read("serious.err").find(FromUtf8(Utf8(u8"нет подхода для ")) + name) != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
}

TEST_F(SampleIdentityTest, SharedCodePrefersTheFirstShownStation) {
  // The table counts from 0, so this is station 2, which now has the code of station 1. It is
  // changed before the first lookup because answers by code are cached.
  StationTable()[1].EsrCode = 12340;
  EXPECT_EQ(StationIndexByCode(12340), 1);
  EXPECT_TRUE(HasSeveralShownStations(12340));
  EXPECT_TRUE(StationCodeShared(12340));
}

TEST_F(SampleIdentityTest, Kilometres) {
  StationTable()[0].Position = 100500;
  EXPECT_EQ(StationKilometre(1), 100500);
  // A second position for the same station shows that the answer follows the table and is not kept
  // from the call before.
  StationTable()[0].Position = 777;
  EXPECT_EQ(StationKilometre(12340), 777) << "a station of the composition by its code";
  EXPECT_EQ(StationKilometre(1), 777);
  StationTable()[0].Position = 100500;
  // Outside the composition the ось_ setting answers, 12.5 km as 12500 m.
  EXPECT_EQ(StationKilometre(22220), 12500);
  EXPECT_EQ(StationKilometre(33330), 12000) << "the number ends at the comma";
  EXPECT_EQ(StationKilometre(12360), 125000) << "1.2.3 is refused; the names list answers";
  // An unknown station gives -1, unlike an unknown direction below, which gives 0.
  EXPECT_EQ(StationKilometre(44444), -1);
  // Озёрная is a station of the composition: its code gives its position
  // there, not the names list's.
  StationTable()[1].Position = 113000;
  EXPECT_EQ(StationKilometreOnAxis(12350, u""), 113000);
  EXPECT_EQ(StationKilometreOnAxis(12350, u"Юг"), 0);
  // 113000 - 100500 = 12500; this is why station 1 was set back to 100500 above.
  EXPECT_EQ(DistanceBetweenStations(12340, 12350), 12500) << "the default direction is the common axis";
}

TEST_F(SampleIdentityTest, LoadWritesTheXmlListAndReadsItBack) {
  EXPECT_TRUE(StationNamesList::Instance().Loaded());
  EXPECT_EQ(StationNamesList::Instance().Entries().size(), 3u);
  dir_.Write("ESN_lv.nam", "\xEF\xBB\xBF" + Utf8(u8"12350=Ezerainā\r\n"));
  // ā does not exist in 1251, so this name survives only if it passes through the UTF-8 file and
  // the XML without a detour through 1251.
  const std::u16string latvian = u"Ezerain\u0101";
  const std::string store = "[пути]\r\nВремФайлы=" + (dir_ / "store").string() + "\r\n";
  dir_.Write("ambrin.ini", store + FromUtf8(Utf8(u8"[Файлы]\r\nкоды_ЕСР=<inipath>\\ESN_rus.nam\r\n"
                                                  u8"[настройка]\r\nГенерироватьXML_СписокСтанций=вкл\r\n")));
  ASSERT_TRUE(ProfileSetFile((dir_ / "ambrin.ini").c_str()));
  StationNamesList::Instance().Clear();
  StationNamesList::Instance().Load();
  ASSERT_TRUE(fs::exists(dir_ / "ESN_nam.xml"));
  // This has to be a copy: Clear below empties the list that Entries refers to.
  const std::vector<StationNamesEntry> written = StationNamesList::Instance().Entries();
  // The switch that writes the XML is left out, so the second Load only reads the file made by the
  // first.
  dir_.Write("ambrin.ini", store + FromUtf8(Utf8(u8"[Файлы]\r\nкоды_ЕСР=<inipath>\\ESN_nam.xml\r\n")));
  ASSERT_TRUE(ProfileSetFile((dir_ / "ambrin.ini").c_str()));
  StationNamesList::Instance().Clear();
  StationNamesList::Instance().Load();
  const std::vector<StationNamesEntry>& back = StationNamesList::Instance().Entries();
  ASSERT_EQ(back.size(), written.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].Code, written[i].Code);
    EXPECT_EQ(back[i].Axes, written[i].Axes);
    EXPECT_EQ(back[i].Names.at(kLanguageRussian), written[i].Names.at(kLanguageRussian));
  }
  EXPECT_EQ(StationNamesList::Instance().WideNameOf(12350, kLanguageLatvian), latvian);
  // A station without a Latvian name gives an empty text here; the Russian name does not step in.
  EXPECT_EQ(StationNamesList::Instance().WideNameOf(12340, kLanguageLatvian), u"");
}

TEST_F(SampleIdentityTest, DisplaySettingHidesStations) {
  dir_.Write("ambrin.ini", FromUtf8(Utf8(u8"[пути]\r\nВремФайлы=") + (dir_ / "store").string() +
                                    Utf8(u8"\r\n[настройка]\r\nОтображениеСтанций=выкл\r\n")));
  ASSERT_TRUE(ProfileSetFile((dir_ / "ambrin.ini").c_str()));
  // Answers found under the settings of SetUp could otherwise still be in the caches.
  ResetStationIdentityCaches();
  EXPECT_FALSE(IsStationShown(1));
  EXPECT_FALSE(IsStationShown(3)) << "no such station";
  EXPECT_EQ(StationIndexByCode(12350), 2) << "a code of hidden stations gives the last one";
}

TEST_F(SampleIdentityTest, OrdEsrCreator) {
  RegisterOrdEsrCreator();
  const OE_t::Creator* creator = OrdEsrCreator();
  ASSERT_NE(creator, nullptr);
  int32_t out = -1;
  // The answer comes back through the first argument. It starts at -1, so a call that wrote
  // nothing would fail the check.
  creator->CodeOfNumber(out, 2);
  EXPECT_EQ(out, 12350);
  creator->NumberOfCode(out, 12340);
  EXPECT_EQ(out, 1);
  // The shared conversions ask it through their cache.
  EXPECT_EQ(EsrOfStationNumber(2), 12350);
  EXPECT_EQ(StationNumberOfEsr(12340), 1);
  // Unknown numbers and codes arrive from peers too: answered invalid, not fatal.
  creator->CodeOfNumber(out, 9);
  EXPECT_EQ(out, OE_t::kInvalid);
  creator->NumberOfCode(out, 99999);
  EXPECT_EQ(out, OE_t::kInvalid);
  EXPECT_EQ(EsrOfStationNumber(9), OE_t::kInvalid);
}

}  // namespace
