// The cargo description: the built-in default catalogue, the reading rules
// and the first error of a file, and the file that may be the built-in text.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "TrnFreight/CargoCatalogue.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnFreight/FileDefContent.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

// An undescribed front gives an empty set too, just like a described one that admits nothing.
std::set<int32_t> Admitted(int32_t front) {
  const FrontType* type = FrontTypeFind(front);
  return type ? type->wagonTypes : std::set<int32_t>{};
}

// A small good file; each piece may be replaced to plant one fault.
struct Pieces {
  std::string wagons = "крытый=2\r\nплатформа=4\r\n";
  std::string allowed = "1=2,4\r\n";
  std::string cargoKey = "70100";
  // Appended after the last section, so it can add a section or repeat an earlier one.
  std::string extra;
};

// Front 1 is the only one described. The second kind writes its abbreviation key in capitals, so a
// good reading also depends on keys matching without regard to case.
std::string CargoFile(const Pieces& p) {
  return "[вагоны]\r\n" + p.wagons +
         "[ТИПЫ_ГРУЗОВЫХ_ФРОНТОВ]\r\n1=крытый склад\r\n"
         "[ВНЕШНИЕ_ГРУЗОПОЛУЧАТЕЛИ]\r\n1000=в адрес физических лиц\r\n"
         "[ДОПУСТИМЫЕ_ВАГОНЫ_ДЛЯ_ГРУЗОВЫХ_ФРОНТОВ]\r\n" + p.allowed +
         "[крытый]\r\nсокращение=кр\r\nмножественное=крытые\r\n" + p.cargoKey + "=Картофель свежий\r\n"
         "[платформа]\r\nСОКРАЩЕНИЕ=пл\r\nмножественное=платформы\r\n25170=Галька (камень)\r\n" + p.extra;
}

TEST(CargoDescription, NoFileGivesTheBuiltInCatalogue) {
  std::string tempPath;
  {
    // The name must not exist in the working folder, or that file would be read instead of the
    // built-in text.
    const CargoDescriptionReader reader("no-such-cargo-file.qzm");
    EXPECT_FALSE(reader.Error().has_value()) << *reader.Error();
  }
  // The reader and its temporary file are gone by now; the entries live on in the game's slot.
  const CargoCatalogueData& c = CargoCatalogue();
  std::vector<int32_t> types;
  for (const WagonKind& kind : c.kinds) types.push_back(kind.type);
  // The ascending order comes from WagonKindAdd, whatever order the text lists the kinds in.
  EXPECT_EQ(types, (std::vector<int32_t>{2, 4, 6, 7, 9}));
  EXPECT_EQ(Admitted(1), (std::set<int32_t>{2, 9}));
  EXPECT_EQ(Admitted(2), (std::set<int32_t>{2, 4, 6, 9}));
  EXPECT_EQ(Admitted(3), (std::set<int32_t>{4, 6, 7, 9}));
  ASSERT_NE(FrontTypeFind(2), nullptr);
  EXPECT_EQ(FrontTypeFind(2)->name, "открытая площадка (платформа)");
  EXPECT_EQ(c.consignees.size(), 14u);
  EXPECT_EQ(ConsigneeName(4).value_or(""), "в морской порт под перевалку в прямом смешанном сообщении под переадресовку (распыление)");
  const WagonKind* covered = WagonKindOfType(2);
  ASSERT_NE(covered, nullptr);
  ASSERT_EQ(covered->cargos.size(), 21u);
  EXPECT_EQ(covered->cargos[0].code, 70100);
  EXPECT_EQ(covered->cargos[2].code, 9020);  // "09020": leading zero
  ASSERT_NE(WagonKindOfType(7), nullptr);
  EXPECT_EQ(WagonKindOfType(7)->FindCargo(28100)->name, "Кислота борная без примесей (более 85%)");

  std::string names[3];
  ASSERT_TRUE(CargoClassNames(2, names));
  EXPECT_EQ(names[0], "крытый");
  EXPECT_EQ(names[1], "кр");
  EXPECT_EQ(names[2], "крытые");
  EXPECT_FALSE(CargoClassNames(3, names));
  EXPECT_EQ(names[0], "крытый");  // untouched
}

TEST(CargoDescription, FaultsEndTheReadingWithTheirMessage) {
  TempFolder folder("cargo");
  struct Case {
    const char* what;
    Pieces pieces;
    std::string message;  // a part of the box's text; empty: no error
    // What front 1 admits after the reading. It shows how far a faulty file got, since entries
    // added before the fault stay.
    std::set<int32_t> frontOne;
  };
  Pieces wagonDigits;
  // Fails in the first section read, before front 1 is added, so nothing is admitted.
  wagonDigits.wagons = "крытый=22\r\n";
  Pieces comment;
  // The leading blank and the comment are both trimmed, leaving "2,4".
  comment.allowed = "1= 2,4 // x\r\n";
  Pieces semicolon;
  // "2;4" is one token: its leading 2 is admitted and the rest is passed over without an error.
  semicolon.allowed = "1=2;4\r\n";
  Pieces doubleComma;
  // 2 is already admitted when the empty token between the commas fails with 801. The expected
  // message starts with the entry itself, as it does for errors given by code.
  doubleComma.allowed = "1=2,,4\r\n";
  Pieces twice;
  // The second 2 is refused by the set and gives 800, while the first one stays.
  twice.allowed = "1=2,2\r\n";
  Pieces shortCargo;
  // Cargo keys are checked while the wagon kinds are read, so this also fails before front 1
  // exists.
  shortCargo.cargoKey = "4407";
  Pieces undescribedFront;
  // Front 1 is described here but its list never comes, so it exists and admits nothing.
  undescribedFront.allowed = "3=2\r\n";
  Pieces duplicated;
  // The repeated section is noticed before any entry is read, although it stands last in the file.
  duplicated.extra = "[вагоны]\r\nпрочие=9\r\n";
  const Case cases[] = {
      {"good file", Pieces{}, "", {2, 4}},
      {"two digits", wagonDigits, "Недопустимый тип вагона \"крытый=22\" это должна быть одна цифра", {}},
      {"comment after the list", comment, "", {2, 4}},
      {"rest not begun by a comma", semicolon, "", {2}},
      {"empty piece", doubleComma, std::string("1=2,,4\n") + ParseErrorTableText(801), {2}},
      {"wagon type twice", twice, ParseErrorTableText(800), {2}},
      {"cargo key of four digits", shortCargo, "Недопустимый тип груза \"4407\" это должно быть 5 цифр.", {}},
      {"undescribed front", undescribedFront, "Используется неописанный тип грузового фронта =3", {}},
      {"section twice", duplicated, "Дублирование секции [вагоны]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, front 1 left by an earlier case would make the next good file fail with
    // 800.
    CargoCatalogue() = CargoCatalogueData{};
    const std::string path = folder.Write("pnp_vv.qzm", CargoFile(c.pieces));
    const CargoDescriptionReader reader(plat::FromUtf8(path));
    if (c.message.empty()) {
      EXPECT_FALSE(reader.Error().has_value()) << *reader.Error();
    } else {
      ASSERT_TRUE(reader.Error().has_value());
      EXPECT_NE(reader.Error()->find(c.message), std::string::npos) << plat::ToUtf8(*reader.Error());
      // The box names the file it read.
      EXPECT_NE(reader.Error()->find("pnp_vv.qzm"), std::string::npos) << plat::ToUtf8(*reader.Error());
    }
    EXPECT_EQ(Admitted(1), c.frontOne);
  }
  // Every reader's source name scope has ended, after failed readings too, so no name may be left
  // over.
  EXPECT_TRUE(ParseSourceName().empty());
}

TEST(CargoDescription, KindsAreReadAsTheSettingsFunctionsReadThem) {
  TempFolder folder("cargo");
  Pieces p;
  // A second kind of type 2: its section is still checked, and the first
  // kind stays.
  p.wagons = "крытый=2\r\nплатформа=4\r\nвторой=2\r\nКРЫТЫЙ=7\r\n";
  p.extra = "[второй]\r\nсокращение=вт\r\nмножественное=вторые\r\n10010=Пшеница\r\n";
  const CargoDescriptionReader reader(plat::FromUtf8(folder.Write("c.qzm", CargoFile(p))));
  ASSERT_FALSE(reader.Error().has_value()) << plat::ToUtf8(*reader.Error());
  ASSERT_NE(WagonKindOfType(2), nullptr);
  EXPECT_EQ(WagonKindOfType(2)->name, "крытый");
  // The one cargo is the first kind's own 70100; the dropped kind's 10010 was not merged into it.
  EXPECT_EQ(WagonKindOfType(2)->cargos.size(), 1u);
  // A key repeated in another case is the same key: the first one wins.
  EXPECT_EQ(WagonKindOfType(7), nullptr);
  ASSERT_NE(WagonKindOfType(4), nullptr);
  // Found although the file writes this key in capitals.
  EXPECT_EQ(WagonKindOfType(4)->abbreviation, "пл");

  // The second kind's faulty cargo stops the reading although the kind is
  // dropped.
  p.extra = "[второй]\r\nсокращение=вт\r\nмножественное=вторые\r\n123456=Пшеница\r\n";
  CargoCatalogue() = CargoCatalogueData{};
  const CargoDescriptionReader second(plat::FromUtf8(folder.Write("c.qzm", CargoFile(p))));
  ASSERT_TRUE(second.Error().has_value());
  // Cargo keys need exactly five digits, so six fail even though type 2 is already taken by the
  // first kind.
  EXPECT_NE(second.Error()->find("\"123456\""), std::string::npos);
}

TEST(CargoDescription, ADescriptionLargerThanOneMegabyteIsRefused) {
  TempFolder folder("cargo");
  // The description itself is good and the filler alone is one byte over the limit, so only the
  // size can fail.
  const std::string path = folder.Write("big.qzm", CargoFile(Pieces{}) + std::string(1048577, ';'));
  const CargoDescriptionReader reader(plat::FromUtf8(path));
  ASSERT_TRUE(reader.Error().has_value());
  EXPECT_NE(reader.Error()->find("слишком велик"), std::string::npos);
  // The size is checked before CatalogueReading runs, so not even the good part in front was
  // added.
  EXPECT_TRUE(CargoCatalogue().kinds.empty());
}

TEST(FileDefContentTest, TheFileItselfOrATemporaryCopyThatGoesWithTheObject) {
  TempFolder folder("defcontent");
  const std::string own = plat::FromUtf8(folder.Write("own.qzm", "mine"));
  {
    const FileDefContent file(own, "built-in", true);
    EXPECT_EQ(file.Path(), own);
    EXPECT_FALSE(file.IsTemporary());
  }
  // The object never had a temporary handle, so its destructor left the user's file alone.
  EXPECT_EQ(folder.Read("own.qzm"), "mine");

  std::string temp;
  {
    // With empty content the write loop does not run, yet a file must still be made.
    const FileDefContent file(plat::FromUtf8((folder / "missing.qzm").string()), "", true);
    ASSERT_TRUE(file.IsTemporary());
    temp = plat::ToUtf8(file.Path());
    // A search from position 0 backwards can match only at the start, so 0 means the name begins
    // with the prefix.
    EXPECT_EQ(fs::path(temp).filename().string().rfind("VLL", 0), 0u);
    EXPECT_EQ(fs::file_size(temp), 0u);
  }
  EXPECT_FALSE(fs::exists(temp));

  // Without `create` a missing file is no failure: the path simply stays empty.
  const FileDefContent none("missing.qzm", "text", false);
  EXPECT_TRUE(none.Path().empty());
}

TEST(FileDefContentTest, DataFilesAreFoundAsGivenOrInTheDataFolder) {
  TempFolder folder("datafolder");
  const std::string absolute = plat::FromUtf8(folder.Write("pnp_priv.qzm", "x"));
  EXPECT_EQ(ResolveDataFile(absolute), absolute);
  // The data folder is not set yet, so a bare name is looked for only in the working folder.
  EXPECT_EQ(ResolveDataFile("pnp_priv.qzm"), "");
  // polygon.mnc is never written: only its folder counts, and the file need not exist.
  EXPECT_EQ(SetDataFolder(plat::FromUtf8((folder / "polygon.mnc").string())), plat::FromUtf8(folder.path().string()) + "/");
  // The same bare name now resolves, as the data folder with its trailing slash followed by the
  // name.
  EXPECT_EQ(ResolveDataFile("pnp_priv.qzm"), absolute);
  EXPECT_EQ(ResolveDataFile("absent.qzm"), "");

  // The cargo file's name comes from the settings, or is the default one.
  folder.Write("pnp_vv.qzm", "y");
  const std::string ini = folder.Write("main.ini", "[вводные]\r\nфайл_ПНП=pnp_priv.qzm\r\n");
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  // These settings have no cargo file entry, so the default name is used and found in the data
  // folder.
  EXPECT_EQ(CargoFileName(), plat::FromUtf8(folder.path().string()) + "/pnp_vv.qzm");
  folder.Write("main.ini", "[вводные]\r\nфайл_грузы=" + (folder / "own.qzm").string() + "\r\n");
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  // The settings now name a file that does not exist yet. The default is not tried in its place,
  // although pnp_vv.qzm still lies in the data folder.
  EXPECT_EQ(CargoFileName(), "");
  folder.Write("own.qzm", "z");
  // The name is resolved anew at each call, so a file written since the last one is found.
  EXPECT_EQ(CargoFileName(), plat::FromUtf8((folder / "own.qzm").string()));
}

}  // namespace
