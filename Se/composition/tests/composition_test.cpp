// Composition files read the program's way: the sample polygon built by
// mkcomposition, plain and packed, the header's round trip, the stops for
// damaged files, and a composition cut at every length or with bytes
// changed, each read in a child process as the program would read it.
#include "Se/composition/Composition.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "StoreSection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/stackdump.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A packed record's field by value: the field itself may lie unaligned.
template <typename T>
T V(T value) {
  return value;
}

// Console texts of the fatal stop are UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string ReadAllBytes(const fs::path& path) {
  std::string bytes;
  EXPECT_TRUE(plat::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

// Settings with the store folder; narrow literals here are 1251, as the
// settings file is.
void WriteSettings(const fs::path& ini, const fs::path& store) {
  ASSERT_TRUE(plat::WriteFileAtomic(ini, "[пути]\r\nВремФайлы=" + store.string() + "\r\n"));
}

// Runs mkcomposition; true when it succeeded.
bool Compile(const fs::path& description, const fs::path& out, bool packed) {
  const std::string command = std::string("'") + VEL_MKCOMPOSITION + "' '" + description.string() + "' '" +
                              out.string() + "'" + (packed ? " --packed" : "");
  return std::system(command.c_str()) == 0;
}

// A small polygon: two stations of a few cells and objects, so that a test
// can read a composition cut at every one of its lengths.
const char8_t kSmallPolygon[] = u8R"(format 1104
composition small.mnc
icons small.ico icons.txt
font small.chr font.txt
station Малая
  esr 1001
  iconfile small.ico
  size 4 2
  indexes 1 5
  grid
    |-[-]|
    |....|
  end
  object 1П type=3 nature=1 bits=2 states=0:7,1:12 at=2,0 slaves=Н
  object Н type=7 nature=2 bits=2 states=2:12,1:10 at=1,1
  button =Н at=0,1
  route type=1 buttons==Н objects=1П
end
station Вторая
  esr 1002
  iconfile small.ico
  size 3 1
  origin 4 0
  indexes 6 7
  grid
    |---|
  end
  object 2П type=3 nature=1 at=1,0
end
)";

class CompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vel-composition-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    SetErrorFolder(dir_.string());
    out_ = dir_ / "out";
    ASSERT_TRUE(Compile(fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt", out_, false));
    ASSERT_TRUE(Compile(fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt", dir_ / "packed", true));
    WriteSettings(dir_ / "ambrin.ini", dir_ / "store");
    ASSERT_TRUE(ProfileSetFile((dir_ / "ambrin.ini").c_str()));
    // The icon and font folders are the working folder when the registry
    // names none.
    fs::current_path(out_);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    // The boxes of this suite are answered here only, not in the next test.
    wl::testing::SetMessageBoxHook(nullptr);
    // The icon sets a read loaded are kept by file name for the process.
    IconSetTable().clear();
    fs::current_path(fs::temp_directory_path());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The sample's plain bytes, and the offset of the first station's font list.
  std::string Sample() const { return ReadAllBytes(out_ / "sample.mnc"); }
  static size_t FontListAt(const std::string& bytes) {
    qz::ByteReader r(bytes);
    const CompositionHeader h = r.Record<CompositionHeader>();
    return sizeof h + static_cast<size_t>(h.Rows) * static_cast<size_t>(h.Columns);
  }

  // Writes the bytes as a composition beside the sample's icon and font
  // files and gives its path.
  std::string Case(const std::string& bytes, const char* name = "case.mnc") const {
    EXPECT_TRUE(plat::WriteFileAtomic(out_ / name, bytes));
    return (out_ / name).string();
  }

  fs::path dir_, out_;
};

// Everything the store holds, record by record, type by type.
std::vector<std::string> StoreRecords() {
  std::vector<std::string> all;
  for (int type = recstore::OBJ_REC; type <= recstore::LBR_REC; ++type) {
    for (int s = recstore::FirstRecord(type); s == recstore::kOk; s = recstore::NextRecord(type)) {
      char image[256] = {};
      recstore::ReadRecord(image, sizeof image);
      recstore::DbAddr a = 0;
      recstore::GetCurrentRecord(&a);
      all.push_back(std::to_string(type) + ":" + std::to_string(a) + ":" + std::string(image, 210));
    }
  }
  return all;
}

TEST_F(CompositionTest, SampleReadsTwoStationsAsDescribed) {
  ReadStationComposition((out_ / "sample.mnc").string(), false);
  const std::vector<StationRecord>& t = StationTable();
  ASSERT_EQ(t.size(), 2u);
  struct {
    const char* name;
    int32_t esr;
    int16_t columns, rows, originX;
    int32_t first, last;
  } expected[] = {{"Березино", 12340, 50, 14, 0, 1, 100}, {"Озёрная", 12350, 24, 11, 50, 101, 131}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(t[i].StationName, expected[i].name);
    EXPECT_EQ(t[i].EsrCode, expected[i].esr);
    EXPECT_EQ(t[i].Columns, expected[i].columns);
    EXPECT_EQ(t[i].Rows, expected[i].rows);
    EXPECT_EQ(t[i].Origin[0], expected[i].originX);
    EXPECT_EQ(t[i].FirstIndex, expected[i].first);
    EXPECT_EQ(t[i].LastIndex, expected[i].last);
    EXPECT_EQ(t[i].Number, i + 1);
    EXPECT_EQ(t[i].RoleFlags, 515);
    EXPECT_EQ(t[i].RouteButtonMode, 2);
    // Each station keeps its own header's format; the loading pass adapts
    // the telecontrol tables to it.
    EXPECT_EQ(t[i].Format, 1104);  // the sample polygon's format
    EXPECT_EQ(t[i].Grid.size(), static_cast<size_t>(expected[i].columns * expected[i].rows));
    EXPECT_EQ(t[i].ObjectGrid.size(), t[i].Grid.size());
  }
  EXPECT_EQ(t[0].Grid[4 * 50 + 6], 'Y') << "switch 1 of Березино";
  EXPECT_EQ(t[0].ObjectGrid[4 * 50 + 14], 0x8F) << "the element cell of track IП";
  // Both stations name one icon file; at start-up each loads it.
  ASSERT_EQ(IconSetTable().size(), 2u);
  EXPECT_NE(IconSetTable()[0].IconOf('S'), nullptr);
  EXPECT_EQ(IconSetTable()[0].IconOf('.'), nullptr);

  // The store holds the described elements under their names (code page
  // 866, as compositions carry them) with the station suffix.
  const std::string switch1 = std::string("1") + '\x01';
  ASSERT_EQ(recstore::FindKey(recstore::OBJNAME, switch1), recstore::kOk);
  recstore::ObjRec rec{};
  ASSERT_EQ(recstore::ReadRecord(rec), recstore::kOk);
  EXPECT_EQ(V(rec.OBJTYPE), 2);
  EXPECT_EQ(V(rec.OBJ_NATURE), 4);
  EXPECT_EQ(V(rec.STATE[0].ICCLR), 'Y') << "a switch's first colour is its icon in the grid";
  const std::string entryB = Cp1251To866("Н") + '\x02';
  ASSERT_EQ(recstore::FindKey(recstore::OBJNAME, entryB), recstore::kOk);
  ASSERT_EQ(recstore::ReadRecord(rec), recstore::kOk);
  EXPECT_EQ(V(rec.OBJ_X), 50 + 1) << "cells are stored in the common coordinates";
  EXPECT_GE(V(rec.HARD_POS), 101);
  EXPECT_LE(V(rec.HARD_POS), 131);
  ASSERT_EQ(recstore::FindKey(recstore::BUTTON_NAME, Cp1251To866("xН") + '\x01'), recstore::kOk);
  long routes = 0;
  ASSERT_EQ(recstore::CurrentRecordBecomesOwner(recstore::BUTN_BR_SET), recstore::kOk);
  ASSERT_EQ(recstore::MemberCount(recstore::BUTN_BR_SET, &routes), recstore::kOk);
  EXPECT_EQ(routes, 1) << "the block button leads its link route";

  // The font set: the listed font, its 94 glyphs, none for a Cyrillic letter.
  ASSERT_EQ(TheFontSet().List().size(), 1u);
  SelectFont(0);
  EXPECT_EQ(CurrentFontInfo().Width, 6);
  EXPECT_EQ(CurrentFontInfo().Height, 10);
  const uint8_t* a = FindGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(a), 10), std::string(10, '\0'));
  EXPECT_EQ(FindGlyph('\xC6'), nullptr);  // Ж
  EXPECT_EXIT(SelectFont(1), ::testing::ExitedWithCode(1), HasSubstr(U8(u8"Внутренняя ошибка: BUG FONT")));
}

TEST_F(CompositionTest, PlainAndPackedGiveTheSameStationsAndRecords) {
  EXPECT_NE(ReadAllBytes(dir_ / "packed" / "sample.mnc"), Sample());
  ReadStationComposition((out_ / "sample.mnc").string(), false);
  const std::vector<StationRecord> plain = StationTable();
  const std::vector<std::string> plainRecords = StoreRecords();
  ASSERT_GT(plainRecords.size(), 60u);
  recstore::Close();
  recstore::UnlockStoreFolder();
  ReadStationComposition((dir_ / "packed" / "sample.mnc").string(), false);
  const std::vector<StationRecord>& packed = StationTable();
  ASSERT_EQ(packed.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(V(CompositionHeader::Build(packed[i], 1104).Tag), 'c');
    const CompositionHeader a = CompositionHeader::Build(plain[i], 1104), b = CompositionHeader::Build(packed[i], 1104);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    EXPECT_EQ(plain[i].Grid, packed[i].Grid);
    EXPECT_EQ(plain[i].ObjectGrid, packed[i].ObjectGrid);
  }
  EXPECT_EQ(StoreRecords(), plainRecords);
}

TEST(CompositionHeaderTest, BuildThenApplyGivesTheRecordBack) {
  StationRecord s;
  std::strcpy(s.StationName, "Березино");
  std::strcpy(s.IconFile, "sample.ico");
  std::strcpy(s.SchemeName, "berezino");
  s.EsrCode = 12340;
  s.Position = 7;
  s.RouteButtonMode = 2;
  const uint8_t attributes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(s.Attributes, attributes, 8);
  s.RoleFlags = 515;
  s.ControlFlags = 1;
  s.Columns = 50;
  s.Rows = 10;
  s.Origin[0] = 3;
  s.Origin[1] = 4;
  s.FirstIndex = 1;
  s.LastIndex = 70;
  s.TsGroups[0] = 3;
  s.TsGroups[1] = 5;
  s.TsBlocks[0] = 5;
  s.TsBlocks[1] = 4;
  const CompositionHeader h = CompositionHeader::Build(s, 1095);
  EXPECT_EQ(V(h.RoleFlags), 0) << "515 is stored as 0";
  EXPECT_EQ(V(h.Format), 1095);
  EXPECT_EQ(std::string(h.StationName), Cp1251To866("Березино"));
  EXPECT_EQ(static_cast<uint8_t>(h.StationName[0]), 0x81) << "Б in code page 866";
  EXPECT_EQ(V(h.Attribute4), 4);
  EXPECT_EQ(V(h.Attributes5to7[0]), 5);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&h);
  EXPECT_EQ(raw[76], 4);
  EXPECT_EQ(raw[77], 8);
  // The telesignal groups at 65, their sizes at 69, then reserved bytes.
  const uint8_t groups[11] = {3, 5, 0, 0, 5, 4, 0, 0, 0, 0, 0};
  for (int i = 65; i < 76; ++i) EXPECT_EQ(raw[i], groups[i - 65]) << i;
  StationRecord back;
  h.Apply(back);
  EXPECT_STREQ(back.StationName, "Березино");
  EXPECT_STREQ(back.IconFile, "sample.ico");
  EXPECT_STREQ(back.SchemeName, "berezino");
  EXPECT_EQ(back.RoleFlags, 515);
  EXPECT_EQ(std::memcmp(back.Attributes, attributes, 8), 0);
  EXPECT_EQ(back.EsrCode, 12340);
  EXPECT_EQ(back.Position, 7);
  EXPECT_EQ(back.ControlFlags, 1);
  EXPECT_EQ(back.Columns, 50);
  EXPECT_EQ(back.Rows, 10);
  EXPECT_EQ(back.Origin[1], 4);
  EXPECT_EQ(back.LastIndex, 70);
  EXPECT_EQ(std::memcmp(back.TsGroups, s.TsGroups, 4), 0);
  EXPECT_EQ(std::memcmp(back.TsBlocks, s.TsBlocks, 4), 0);
  s.RoleFlags = 3;
  EXPECT_EQ(V(CompositionHeader::Build(s, 1104).RoleFlags), 3);
}

// Puts `value` into the bytes at `at` (little-endian, `size` bytes).
std::string Patched(std::string bytes, size_t at, uint32_t value, size_t size) {
  std::memcpy(bytes.data() + at, &value, size);
  return bytes;
}

TEST_F(CompositionTest, DamagedFilesStopWithTheirTexts) {
  const std::string sample = Sample();
  const size_t fonts = FontListAt(sample);
  const size_t second = sample.find(std::string("MnSep\0", 6)) + 6;
  const size_t store = sample.find("Object table 1.5");
  ASSERT_NE(second, std::string::npos + 6);
  std::string bitEq = sample;
  bitEq.insert(fonts + 2 + 15, std::string("T.BitEq\0\0\0\0\0", 12));
  std::string badName = sample;
  const size_t embedded = badName.find("db_mns.000");
  badName.replace(embedded, 10, "../x/a.000");
  std::string fontPath = sample;
  fontPath.replace(fonts + 2, 15, std::string("../sample.chr\0\0", 15));
  std::string longFile = sample;
  const size_t lengthAt = embedded + 11;
  longFile = Patched(longFile, lengthAt, 0x7FFFFFF0, 4);
  struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"short header", sample.substr(0, 50), U8(u8"Не читается заголовок файла станции.")},
      {"first byte not c", Patched(sample, 0, 'x', 1), U8(u8"Неверный заголовок файла станции <")},
      {"rows 0", Patched(sample, 90, 0, 2), U8(u8"Возможно это вообще не файл композиции.")},
      {"T.BitEq", bitEq, U8(u8"Некорректная композиция!\nНеобходимо заново собрать данную композицию\nсборщиком KELMO32 версии 5.2 build 1214")},
      {"second station of format 1100", Patched(sample, second + 47, 1100, 2), U8(u8"Некорректная композиция!")},
      {"second station with first index 0", Patched(sample, second + 78, 0, 2), U8(u8"Неверный диапазон индексов модели")},
      {"second station's last index below its first", Patched(sample, second + 80, 2, 2), U8(u8"Неверный диапазон индексов модели")},
      {"separator other than MnSep", Patched(sample, second - 6, 'X', 1), U8(u8"Некорректная композиция!")},
      {"no object table version", sample.substr(0, store), U8(u8"не читается версия таблицы объектов")},
      {"grid larger than the file", Patched(sample, 90, 30000, 2) , U8(u8"Повреждён файл композиции <")},
      {"embedded name with a path", badName, U8(u8"недопустимое имя встроенного файла \"../x/a.000\"")},
      {"embedded file longer than the composition", longFile, U8(u8"длиннее композиции")},
      {"no icon file name", Patched(Patched(Patched(sample, 1, 0, 4), 5, 0, 4), 9, 0, 4), U8(u8"нет имени файла икон")},
      {"font name with a path", fontPath, U8(u8"Некорректен шрифт \"../sample.chr\".")},
      {"font count beyond the file", Patched(sample, fonts, 60000, 2), U8(u8"Ошибка при чтении списка шрифтов.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Case(c.bytes);
    EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1), HasSubstr(c.text));
  }
}

TEST_F(CompositionTest, IconFilesStopWithTheirTexts) {
  const std::string sample = Sample();
  const std::string path = Case(sample);
  fs::rename(out_ / "sample.ico", out_ / "kept.ico");
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Не открыть файл икон \"sample.ico\".")));
  ASSERT_TRUE(plat::WriteFileAtomic(out_ / "sample.ico", std::string(348, 'x')));
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Отсутствует признак файла икон \"sample.ico\".")));
  ASSERT_TRUE(plat::WriteFileAtomic(out_ / "sample.ico", "i"));
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Не читается заголовок файла икон \"sample.ico\".")));
  std::string cut = ReadAllBytes(out_ / "kept.ico");
  cut.resize(348 + 40);
  ASSERT_TRUE(plat::WriteFileAtomic(out_ / "sample.ico", cut));
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Не читается содержимое файла икон \"sample.ico\".")));
}

TEST_F(CompositionTest, AbsentTablesLeaveTheStreamAndCutLengthsAreAbsent) {
  std::string bytes = "T.Bit_Eq_v5";
  bytes += '\0';
  bytes += "\x01\x00";  // the length cut off by the end
  const std::string path = Case(bytes, "tables.bin");
  CompositionStream s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_FALSE(PeekTableName(s, "T.Lg_Map_v5"));
  EXPECT_FALSE(ReadNamedTable("T.Lg_Map_v5", s).has_value());
  EXPECT_TRUE(PeekTableName(s, "T.Bit_Eq_v5"));
  EXPECT_FALSE(ReadNamedTable("T.Bit_Eq_v5", s).has_value());
  char rest[4];
  EXPECT_EQ(s.Read(rest, sizeof rest), 0u) << "the name and what was there of the length are consumed";

  std::string tables;
  WriteNamedTable(tables, "T.ButExt", "abc");
  CompositionStream t;
  ASSERT_TRUE(t.Open(Case(tables, "tables2.bin")));
  EXPECT_EQ(ReadNamedTable("T.ButExt", t), std::optional<std::string>("abc"));
}

// The shared tables as the telecontrol and channel subsystems get them, and
// a store section that ends after its version text: an empty, fresh store.
TEST_F(CompositionTest, TablesAreRepackedAndAStoreWithoutGridIsMadeEmpty) {
  qz::ByteWriter bits;
  auto bit = [&](uint32_t st, uint32_t dyn, uint32_t param, uint32_t fourth) {
    bits.U32(st);
    bits.U32(dyn);
    bits.U32(param);
    bits.U32(fourth);
    bits.U8(0);
  };
  bit(0x00050002, 0x00070002, 0x00AB1234, 0x99);  // subscriber 2, positions 5 and 7
  bit(0xF0F90000, 0x00090003, 0x00010203, 0x11);  // no static address
  bit(0x00010001, 0xF0F90000, 0, 0);              // no dynamic address
  qz::ByteWriter map;
  map.U32(7);
  map.I32(-3);
  map.I32(300);
  qz::ByteWriter body;
  body.U32(0x01020304);
  body.U8(5);
  body.Zeros(4);
  body.U32(0x0A0B0C0D);
  body.U8(6);
  body.Zeros(4);
  body.U32(0x11121314);
  body.Zeros(1);
  body.U16(0x2122);
  body.U8(7);
  body.Zeros(4);
  qz::ByteWriter tc;
  tc.FixedText(Cp1251To866("Команды"), 20);
  tc.U8(3);
  tc.I16(-2);
  tc.FixedText("TU1", 8);
  tc.FixedText("TS1", 8);
  CompositionContent content;
  StationRecord s;
  std::strcpy(s.IconFile, "sample.ico");
  s.Columns = 3;
  s.Rows = 2;
  s.FirstIndex = 1;
  s.LastIndex = 1;
  content.Stations.push_back({s});
  content.Tables = {{"T.Bit_Eq_v5", bits.Take()}, {"T.Lg_Map_v5", map.Take()},   {"T.Lg_Body_v5", body.Take()},
                    {"T.ButExt", "x"},           {"T.TeleControl", tc.Take()}, {"TU1", "\x01\x02"},
                    {"TS1", Cp1251To866("Текст")}, {"manipul", "m"},           {"T.AddFile", "a1"},
                    {"T.AddFile", "a2"},         {"T.FileUseTable", "use"}};
  std::string bytes = BuildCompositionBytes(content);
  bytes.resize(bytes.find("Object table 1.5") + 17);
  ReadStationComposition(Case(bytes), false);

  const CompositionTables& t = TheCompositionTables();
  ASSERT_EQ(t.ChannelBits.size(), 3u);
  EXPECT_EQ(V(t.ChannelBits[0].Address), 0x00010001u) << "sorted by address";
  EXPECT_EQ(V(t.ChannelBits[1].Address), 0x00050002u);
  EXPECT_EQ(V(t.ChannelBits[1].ParamByte1), 0x12);
  EXPECT_EQ(V(t.ChannelBits[1].ParamByte0), 0x34);
  EXPECT_EQ(V(t.ChannelBits[1].ParamHigh), 0x00AB);
  EXPECT_EQ(V(t.ChannelBits[1].FourthByte0), 0x99);
  EXPECT_EQ(V(t.ChannelBits[1].NoStatic), 0);
  EXPECT_EQ(V(t.ChannelBits[2].Address), 0x00090003u);
  EXPECT_EQ(V(t.ChannelBits[2].NoStatic), 1);
  ASSERT_EQ(t.Triples.size(), 2u);
  EXPECT_EQ(V(t.Triples[0].Subscriber), 2);
  EXPECT_EQ(V(t.Triples[0].StaticPosition), 5);
  EXPECT_EQ(V(t.Triples[0].DynamicPosition), 7);
  EXPECT_EQ(V(t.Triples[1].StaticPosition), 9);
  EXPECT_EQ(V(t.Triples[1].DynamicPosition), 9);
  ASSERT_EQ(t.LogicMap.size(), 1u);
  EXPECT_EQ(V(t.LogicMap[0].First), -3);
  EXPECT_EQ(V(t.LogicMap[0].Second), 300);
  ASSERT_EQ(t.LogicBodies.size(), 1u);
  EXPECT_EQ(V(t.LogicBodies[0].C), 0x0A0B0C0Du);
  EXPECT_EQ(V(t.LogicBodies[0].E), 0x11121314u);
  EXPECT_EQ(V(t.LogicBodies[0].F), 0x2122);
  EXPECT_EQ(V(t.LogicBodies[0].G), 7);
  EXPECT_TRUE(t.HasChannelData());
  ASSERT_EQ(t.TeleControl.size(), 1u);
  EXPECT_STREQ(t.TeleControl[0].Name, "Команды");
  EXPECT_EQ(V(t.TeleControl[0].Number), -2);
  EXPECT_STREQ(t.TeleControl[0].SecondTable, "TS1");
  EXPECT_EQ(t.TeleControlTables, (std::vector<std::string>{"\x01\x02", "Текст", "m"}));
  EXPECT_EQ(t.AddFiles, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(t.FileUseTable, std::optional<std::string>("use"));

  EXPECT_EQ(recstore::FirstRecord(recstore::OBJ_REC), recstore::kEnd) << "an empty store";
  EXPECT_EQ(StationTable()[0].ObjectGrid, std::vector<uint8_t>(6, 0xFF));
}

TEST_F(CompositionTest, InconsistentTablesStop) {
  auto withTable = [&](const char* name, const std::string& data) {
    CompositionContent content;
    StationRecord s;
    std::strcpy(s.IconFile, "sample.ico");
    s.Columns = s.Rows = 1;
    content.Stations.push_back({s});
    content.Tables = {{name, data}};
    return Case(BuildCompositionBytes(content));
  };
  qz::ByteWriter bits;
  bits.U32(0x00050002);
  bits.U32(0x00070003);  // another subscriber
  bits.Zeros(9);
  EXPECT_EXIT(ReadStationComposition(withTable("T.Bit_Eq_v5", bits.Take()), false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"\"несовпадение абонентов для статики и динамики\"")));
  qz::ByteWriter map;
  map.U32(1);
  map.I32(0);
  map.I32(40000);
  EXPECT_EXIT(ReadStationComposition(withTable("T.Lg_Map_v5", map.Take()), false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Слишком много логических правил в композиции.")));
  EXPECT_EXIT(ReadStationComposition(withTable("T.Lg_Map_v5", "12345"), false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"таблица T.Lg_Map_v5 неполна")));
}

// A telecontrol entry whose tables are missing leaves its station without
// telecontrol commands: the error log names the table, and the rest of the
// composition is read.
TEST_F(CompositionTest, AStationWithoutItsTelecontrolTablesIsLoggedAndReadOn) {
  CompositionContent content;
  StationRecord s;
  std::strcpy(s.IconFile, "sample.ico");
  s.Columns = s.Rows = 1;
  content.Stations.push_back({s});
  qz::ByteWriter tc;
  tc.Zeros(23);
  tc.FixedText("TU1", 8);
  tc.FixedText("TS1", 8);
  content.Tables = {{"T.TeleControl", tc.Take()}, {"TS1", "names"}, {"T.FileUseTable", "use"}};
  std::string bytes = BuildCompositionBytes(content);
  bytes.resize(bytes.find("Object table 1.5") + 17);  // an empty store
  ReadStationComposition(Case(bytes), false);
  const CompositionTables& t = TheCompositionTables();
  ASSERT_EQ(t.TeleControl.size(), 1u);
  EXPECT_EQ(t.TeleControlTables, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(t.FileUseTable, std::optional<std::string>("use"));
  EXPECT_NE(ReadAllBytes(dir_ / "serious.err").find("Отсутствует таблица телеуправления TU1"), std::string::npos);
}

// An embedded file that cannot be created or written stops the start with
// the reason instead of ending the extraction quietly.
TEST_F(CompositionTest, StoreFilesThatCannotBeWrittenStopWithTheReason) {
  const std::string path = Case(Sample());
  fs::create_directories(dir_ / "store" / "db_mns.000");
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Не создать файл ") + (dir_ / "store" / "db_mns.000").string()));
  fs::remove(dir_ / "store" / "db_mns.000");
  fs::create_symlink("/dev/full", dir_ / "store" / "db_mns.000");
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Ошибка записи файла ") + (dir_ / "store" / "db_mns.000").string()));
}

// A restored game's store is the one saved beside its game-state file, byte
// for byte; a game folder that is the store folder keeps its files and logs
// nothing; a game-state file on its own is no saved game: the start ends
// with the reason and a non-zero status instead of opening a store that is
// not there.
TEST_F(CompositionTest, ARestoredGameTakesTheStoreSavedWithItAndALoneGameStateFileStops) {
  const std::string path = Case(Sample());
  ReadStationComposition(path, false);
  recstore::Close();
  recstore::UnlockStoreFolder();
  const fs::path store = dir_ / "store", saved = dir_ / "saved", lone = dir_ / "lone";
  fs::create_directories(saved);
  fs::create_directories(lone);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(store)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("db_mns.0", 0) != 0) continue;
    names.push_back(name);
    fs::copy_file(entry.path(), saved / name);
    fs::remove(entry.path());
  }
  ASSERT_FALSE(names.empty());
  for (const fs::path& folder : {saved, lone}) ASSERT_TRUE(plat::WriteFileAtomic(folder / "game.sav", "state"));
  const auto restoring = [&](const fs::path& game) {
    ASSERT_TRUE(plat::WriteFileAtomic(dir_ / "ambrin.ini", "[пути]\r\nВремФайлы=" + store.string() +
                                                              "\r\n[вводные]\r\nСохрДанные=" +
                                                              (game / "game.sav").string() + "\r\n"));
    ASSERT_TRUE(ProfileSetFile((dir_ / "ambrin.ini").c_str()));
  };

  for (const fs::path& game : {saved, store}) {
    SCOPED_TRACE(game.string());
    restoring(game);
    ReadStationComposition(path, false);
    recstore::Close();
    recstore::UnlockStoreFolder();
    for (const std::string& name : names) EXPECT_EQ(ReadAllBytes(store / name), ReadAllBytes(saved / name)) << name;
    const std::string log = fs::exists(dir_ / "serious.err") ? ReadAllBytes(dir_ / "serious.err") : "";
    EXPECT_EQ(log.find("Не скопированы"), std::string::npos) << log;
  }

  restoring(lone);
  EXPECT_EXIT(ReadStationComposition(path, false), ::testing::ExitedWithCode(kNotStartedStatus),
              HasSubstr(U8(u8"Для сохранённой игры нет файлов базы станции рядом с ") + (lone / "game.sav").string()));
}

TEST_F(CompositionTest, EmbeddedFileNamesOnlyOfTheStore) {
  for (const char* good : {"db_mns.000", "DB_MNS.008", "db_mns.dbd"}) EXPECT_TRUE(IsStoreFileName(good)) << good;
  for (const char* bad : {"db_mns.00", "../db_mns.000", "db_mns.0/0", "x.000", "db_mns.0000", "db_mns.a00", ""})
    EXPECT_FALSE(IsStoreFileName(bad)) << bad;
}

// Reads a composition in a child process as the program does and reports
// how the child ended: its exit status (-1 for a signal) and its stderr.
struct ChildEnd {
  int status;
  std::string text;
};

struct Child {
  pid_t pid;
  int out;
};

Child StartReading(const std::string& path, const fs::path& ini) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ProfileSetFile(ini.c_str());
    ReadStationComposition(path, false);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

ChildEnd Finish(const Child& child) {
  if (child.pid < 0) return {-2, "no child"};
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(child.out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(child.out);
  int wstatus = 0;
  ::waitpid(child.pid, &wstatus, 0);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, text};
}

// One table of damaged forms of a two-station composition: cut at every
// length from 0 to its full size, and with bytes changed at random. Each
// ends in a stop with a text (or, for the whole file and for changes that
// leave it valid, a normal reading), never in a crash.
TEST_F(CompositionTest, CutAndChangedCompositionsStopWithATextAndNoCrash) {
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  ASSERT_TRUE(plat::WriteFileAtomic(small / "polygon.txt", U8(kSmallPolygon)));
  fs::copy_file(fs::path(VEL_SAMPLE_POLYGON) / "icons.txt", small / "icons.txt");
  fs::copy_file(fs::path(VEL_SAMPLE_POLYGON) / "font.txt", small / "font.txt");
  ASSERT_TRUE(Compile(small / "polygon.txt", small, false));
  fs::current_path(small);
  const std::string whole = ReadAllBytes(small / "small.mnc");

  struct Form {
    std::string what;
    std::string bytes;
  };
  std::vector<Form> forms;
  for (size_t cut = 0; cut <= whole.size(); ++cut) forms.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    std::string changed = whole;
    for (int k = 0; k < 1 + round % 3; ++k) changed[rng() % changed.size()] ^= static_cast<char>(1 + rng() % 255);
    forms.push_back({"changed, round " + std::to_string(round), changed});
  }
  // Each damaged form ends in the fatal stop, whose dump names the frames
  // from the program's debug information. The first trace of a thread
  // reads that information; taken here once, every child forked from this
  // thread has it already instead of reading it again.
  (void)plat::StackTraceText(0);
  // A few readers at a time, each with its own store folder.
  constexpr int kWorkers = 8;
  std::vector<fs::path> inis;
  for (int w = 0; w < kWorkers; ++w) {
    inis.push_back(dir_ / ("w" + std::to_string(w) + ".ini"));
    WriteSettings(inis.back(), dir_ / ("store" + std::to_string(w)));
  }
  for (size_t i = 0; i < forms.size(); i += kWorkers) {
    const size_t n = std::min<size_t>(kWorkers, forms.size() - i);
    std::vector<Child> children;
    for (size_t w = 0; w < n; ++w) {
      const std::string path = (small / ("form" + std::to_string(w) + ".mnc")).string();
      ASSERT_TRUE(plat::WriteFileAtomic(path, forms[i + w].bytes));
      children.push_back(StartReading(path, inis[w]));
    }
    for (size_t w = 0; w < n; ++w) {
      const Form& f = forms[i + w];
      const ChildEnd e = Finish(children[w]);
      // A cut may leave a valid composition of the first station.
      ASSERT_TRUE(e.status == 0 || e.status == 1) << f.what << ": status " << e.status << "\n" << e.text;
      if (f.bytes == whole) {
        EXPECT_EQ(e.status, 0) << e.text;
      }
      if (e.status == 1) {
        EXPECT_GT(e.text.size(), 1u) << f.what;
      }
      EXPECT_EQ(e.text.find("Sanitizer"), std::string::npos) << f.what << "\n" << e.text;
      EXPECT_EQ(e.text.find("runtime error"), std::string::npos) << f.what << "\n" << e.text;
    }
  }
}

// Inscriptions store, for a letter outside the character table, the key
// that the font gives it; a letter the font does not draw and a key whose
// glyph is a letter's are description errors.
TEST_F(CompositionTest, InscriptionsOnlyHoldWhatTheirFontDraws) {
  const fs::path polygon = dir_ / "polygon";
  fs::copy(VEL_SAMPLE_POLYGON, polygon, fs::copy_options::recursive);
  const std::string original = ReadAllBytes(polygon / "polygon.txt");
  const std::string line = U8(u8"  text IП at=12,3 font=0 color=15");
  ASSERT_NE(original.find(line), std::string::npos);
  struct Case {
    std::string text;
    std::string error;  // empty: compiles
  } cases[] = {
      {U8(u8"3П"), ""},
      {U8(u8"ЖП"), U8(u8"the inscription's font has no glyph for 'Ж'")},
      {U8(u8"gП"), U8(u8"the inscription's 'g' is drawn as 'П' by its font")},
  };
  for (const Case& c : cases) {
    std::string changed = original;
    changed.replace(changed.find(line), line.size(), "  text " + c.text + " at=12,3 font=0 color=15");
    ASSERT_TRUE(plat::WriteFileAtomic(polygon / "polygon.txt", changed));
    const fs::path log = dir_ / "mkcomposition.log";
    const std::string command = std::string("'") + VEL_MKCOMPOSITION + "' '" + (polygon / "polygon.txt").string() +
                                "' '" + (dir_ / "case").string() + "' 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    if (c.error.empty()) {
      EXPECT_EQ(status, 0) << c.text << ReadAllBytes(log);
    } else {
      EXPECT_NE(status, 0) << c.text;
      EXPECT_THAT(ReadAllBytes(log), HasSubstr(c.error)) << c.text;
    }
  }
}

TEST(FontSetTest, GlyphCacheDropsTheOldestAndKeepsTheBits) {
  std::string tmpl = (fs::temp_directory_path() / "vel-font-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // 32 x 40 pixels: 160 bytes a glyph, so the cache holds about 61 of 94.
  FontFileContent big{32, 40, {}};
  for (int p = 0; p < kFontGlyphs; ++p) big.Glyphs.emplace_back(160, static_cast<uint8_t>(p + 1));
  ASSERT_TRUE(plat::WriteFileAtomic(dir / "big.chr", BuildFontFileBytes(big)));
  FontFileContent small{5, 7, {}};
  for (int p = 0; p < kFontGlyphs; ++p) small.Glyphs.emplace_back(7, static_cast<uint8_t>(200 - p));
  ASSERT_TRUE(plat::WriteFileAtomic(dir / "small.chr", BuildFontFileBytes(small)));
  ASSERT_TRUE(plat::WriteFileAtomic(dir / "nolist.bin", std::string(2, '\0')));
  ASSERT_TRUE(plat::WriteFileAtomic(dir / "broken.chr", "x"));
  fs::current_path(dir);
  CompositionStream list;
  ASSERT_TRUE(list.Open((dir / "nolist.bin").string()));
  FontSet set;
  set.ReadFontList(list);
  ASSERT_EQ(set.List().size(), 2u) << "every readable font of the folder, the broken one passed over";
  EXPECT_STREQ(set.List()[0].Name, "big.chr");
  EXPECT_EQ(set.MaxWidth(), 32);
  EXPECT_EQ(set.MaxHeight(), 40);
  for (int round = 0; round < 3; ++round) {
    for (int font = 0; font < 2; ++font) {
      set.Select(font);
      for (int p = 0; p < kFontGlyphs; p += (round + 1)) {
        const uint8_t* g = set.FindGlyph(kFontCharacters[p]);
        ASSERT_NE(g, nullptr);
        const size_t size = font == 0 ? 160 : 7;
        const uint8_t want = font == 0 ? static_cast<uint8_t>(p + 1) : static_cast<uint8_t>(200 - p);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g), size), std::string(size, static_cast<char>(want)))
            << font << " " << p;
      }
    }
  }
  EXPECT_EQ(set.FindGlyph('\xE0'), nullptr);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}

TEST(FontSetTest, AGlyphOfTheCacheSizeLessSixIsTheLargest) {
  std::string tmpl = (fs::temp_directory_path() / "vel-font-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // The fatal stop's error files and dump go to the test's folder.
  SetErrorFolder(dir.string());
  for (int16_t height : {int16_t{10234}, int16_t{10235}}) {
    FontFileContent f{8, height, {}};
    f.Glyphs.assign(kFontGlyphs, std::vector<uint8_t>(static_cast<size_t>(height), 0x55));
    ASSERT_TRUE(plat::WriteFileAtomic(dir / "tall.chr", BuildFontFileBytes(f)));
    ASSERT_TRUE(plat::WriteFileAtomic(dir / "nolist.bin", std::string(2, '\0')));
    fs::current_path(dir);
    CompositionStream list;
    ASSERT_TRUE(list.Open((dir / "nolist.bin").string()));
    FontSet set;
    set.ReadFontList(list);
    set.Select(0);
    if (height == 10234) {
      ASSERT_NE(set.FindGlyph('q'), nullptr);
      ASSERT_NE(set.FindGlyph('w'), nullptr) << "the first glyph makes room for the second";
      EXPECT_EQ(set.FindGlyph('w')[10233], 0x55);
    } else {
      EXPECT_EXIT(set.FindGlyph('q'), ::testing::ExitedWithCode(1), HasSubstr(U8(u8"Внутренняя ошибка: BIG IMAGE.")));
    }
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}

}  // namespace
