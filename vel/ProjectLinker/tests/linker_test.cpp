// The station project linker on the sample polygon: the sample's project
// linked into a haul file, the refusals of broken projects, the driver's
// settings and box, and the approach-section chain it follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "Se/SectionChain.h"
#include "Se/o_base.h"
#include "linker_fixture.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/testing.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = testsupport::ReadFile(e.path());
  return files;
}

class LinkStationProjectTest : public LinkerFixture {};
using SectionChainTest = LinkerFixture;

TEST_F(SectionChainTest, FollowsTheHaulsApproachSectionsInTrackOrder) {
  const auto name = [](recstore::DbAddr a) { return o_base(a).BaseName(); };
  const auto chain = [&](const std::string& section) {
    Names names;
    for (recstore::DbAddr a : SectionChain(o_base(section + '\x01', true).Address())) names.push_back(name(a));
    return names;
  };
  Names odd = chain("Н2П");
  if (!odd.empty() && odd.front() != "Н1П") std::reverse(odd.begin(), odd.end());
  EXPECT_EQ(odd, (Names{"Н1П", "Н2П", "Н3П'2"}));
  // From an end of the chain the whole chain comes, in the same order.
  Names fromEnd = chain("Н3П'2");
  if (!fromEnd.empty() && fromEnd.front() != "Н1П") std::reverse(fromEnd.begin(), fromEnd.end());
  EXPECT_EQ(fromEnd, odd);
  EXPECT_EQ(chain("Ч2П").size(), 3u);
  // A station's own track section is no approach section: no chain.
  EXPECT_TRUE(chain("3СП").empty());
}

TEST_F(LinkStationProjectTest, TheSampleProjectGivesOneHaulFileWithTheChainItsJointsAndTheBoard) {
  const auto inputs = Snapshot(dir_ / "oec");
  RecordedProgress progress;
  const LinkerResult result = Link(&progress);
  EXPECT_EQ(result.haulFiles, (Names{"Березино-Озёрная.oec"}));
  EXPECT_EQ(result.written, (Names{"Березино.oec", "Озёрная.oec", "Березино-Озёрная.oec", "Березино.sof", "project.xml"}));
  EXPECT_EQ(progress.lines, (Names{"Линковка файлов OEC и SOF - шаг 1 из 3", "end", "Линковка файлов OEC и SOF - шаг 2 из 3",
                                   "end", "Линковка файлов OEC и SOF - шаг 3 из 3", "end"}));
  // The input files are never written.
  EXPECT_EQ(Snapshot(dir_ / "oec"), inputs);

  const std::string haulCode = "12340:12350";
  Doc haul(Out("Березино-Озёрная.oec"));
  ASSERT_TRUE(haul.loaded);
  EXPECT_EQ(LinkAttr(*haul.Root(), "name"), "Березино-Озёрная");
  EXPECT_EQ(LinkAttr(*haul.Root(), "ESR_code"), haulCode);
  EXPECT_EQ(LinkAttr(*haul.Root(), "station"), "0");
  Names strips = haul.Names("STRIPS");
  std::sort(strips.begin(), strips.end());
  EXPECT_EQ(strips, (Names{"Н1П@1", "Н2П@1", "Н3П'2@1"}));
  EXPECT_EQ(LinkAttr(*haul.Named("STRIPS", "Н3П'2@1"), "basic"), "Н3П'2");
  // The drawn joints under their sides' new names, the missing one made.
  Names joints = haul.Names("JOINTS");
  std::sort(joints.begin(), joints.end());
  EXPECT_EQ(joints, (Names{"3СП~Н1П@1", "Н1П@1~Н2П@1", "Н2П@1~Н3П'2@1", "Н3П'2@1~1СП"}));
  EXPECT_EQ(LinksOf(haul.Named("JOINTS", "Н2П@1~Н3П'2@1")),
            (Names{"Н3П'2@1/" + haulCode + "/1", "Н2П@1/" + haulCode + "/1"}));
  EXPECT_EQ(LinksOf(haul.Named("STRIPS", "Н2П@1")),
            (Names{"Н1П@1~Н2П@1/" + haulCode + "/64", "Н2П@1~Н3П'2@1/" + haulCode + "/64"}));

  // The stations' files keep what is theirs and point into the haul.
  Doc berezino(Out("Березино.oec")), ozernaya(Out("Озёрная.oec"));
  EXPECT_EQ(berezino.Names("STRIPS"), (Names{"3СП"}));
  EXPECT_TRUE(berezino.Names("JOINTS").empty());
  EXPECT_EQ(LinksOf(berezino.Named("STRIPS", "3СП")), (Names{"3СП~Н1П@1/" + haulCode + "/64"}));
  // Озёрная's section follows the joint it shares with the haul.
  EXPECT_EQ(LinksOf(ozernaya.Named("STRIPS", "1СП")), (Names{"Н3П'2@1~1СП/" + haulCode + "/64"}));
  // The board over the chain's ends gets the section between them; its
  // picture a point for each of the three.
  Names board = LinksOf(berezino.Named("BOARDS", "№П"));
  std::sort(board.begin(), board.end());
  EXPECT_EQ(board, (Names{"Н1П@1/" + haulCode + "/2", "Н2П@1/" + haulCode + "/2", "Н3П'2@1/" + haulCode + "/2"}));
  Doc schema(Out("Березино.sof"));
  int points = 0;
  for (TiXmlElement* p = schema.Named("BOARDS", "№П")->FirstChildElement("point"); p; p = p->NextSiblingElement("point"))
    ++points;
  EXPECT_EQ(points, 3);

  // Every document carries the stamp; the project lists the haul file.
  for (const std::string& name : result.written) {
    Doc d(Out(name));
    ASSERT_TRUE(d.loaded) << name;
    EXPECT_STREQ(d.Root()->Attribute("ViaVel"), "5.2 build 1214") << name;
  }
  Doc project(Out("project.xml"));
  Names listed;
  for (TiXmlElement* f = project.Root()->FirstChildElement("LOGIC_FILES")->FirstChildElement("file"); f;
       f = f->NextSiblingElement("file"))
    listed.push_back(LinkAttr(*f, "relative_path"));
  EXPECT_EQ(listed, (Names{"Березино.oec", "Озёрная.oec", "Березино-Озёрная.oec"}));
}

TEST_F(LinkStationProjectTest, ABrokenProjectEndsWithItsMessageAndWritesNoInput) {
  const std::string project = plat::FromUtf8((dir_ / "oec" / "project.xml").string());
  const std::string berezino = plat::FromUtf8(Oec("Березино.oec").string());
  const std::string schema = plat::FromUtf8(Oec("Березино.sof").string());
  const auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const struct {
    const char* file;  // 1251
    std::string from, to;  // UTF-8
    std::string message;
  } cases[] = {
      {"project.xml", "PROJECT_DATA>\n", "PROJECT>\n", "Неверный файл проекта \"" + project + "\""},
      {"project.xml", "<GRAPHIC_FILES>", "<GRAPHIC>", "Неполный файл проекта \"" + project + "\""},
      {"project.xml", plat::ToUtf8("Озёрная.oec"), plat::ToUtf8("Нет.oec"),
       "Ошибка открытия файла \"" + plat::FromUtf8(Oec("Нет.oec").string()) + "\""},
      {"project.xml", plat::ToUtf8("\"Озёрная.oec"), "\"../x.oec", "Недопустимый путь файла проекта \"../x.oec\""},
      {"Березино.oec", " ESR_code=\"12340\"", "", "Ошибка в файле \"" + berezino + "\""},
      {"Березино.sof", "<GRAPHIC_SCHEMATA", "<SCHEMA", "Ошибка в файле \"" + schema + "\""},
      {"Березино.oec", plat::ToUtf8("\"Н1П\" type"), plat::ToUtf8("\"3СП\" type"),
       "В файле \"" + berezino + "\" дублируется участок 3СП"},
      // A section of a chain must be described once in its station's file.
      {"Березино.oec", plat::ToUtf8("\"Н3П'2\" type"), plat::ToUtf8("\"Н2П\" type"),
       "Н2П для ЕСР=12340 найдено повторное описание"},
      {"Березино.oec", plat::ToUtf8("\"Н2П\" type"), plat::ToUtf8("\"Н2\" type"),
       "Н2П для ЕСР=12340 не найдено описание"},
      {"Березино.oec", plat::ToUtf8("\"Н1П\" type=\"1\""), plat::ToUtf8("\"Н1П\" type=\"путь\""),
       "Ошибка типа участка \"Н1П\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path path = Oec(c.file);
    const std::string before = testsupport::ReadFile(path);
    // The closing tag of the root too, where the case renames it.
    std::string text = replace(before, c.from, c.to);
    if (c.from == "PROJECT_DATA>\n") text = replace(replace(before, "<PROJECT_DATA>", "<PROJECT>"), "</PROJECT_DATA>", "</PROJECT>");
    if (c.from == "<GRAPHIC_SCHEMATA") text = replace(replace(text, "<GRAPHIC_SCHEMATA", "<SCHEMA"), "</GRAPHIC_SCHEMATA>", "</SCHEMA>");
    if (c.from == "<GRAPHIC_FILES>") text = replace(replace(text, "<GRAPHIC_FILES>", "<GRAPHIC>"), "</GRAPHIC_FILES>", "</GRAPHIC>");
    ASSERT_NE(text, before);
    std::ofstream(path, std::ios::binary) << text;
    const auto inputs = Snapshot(dir_ / "oec");
    EXPECT_EQ(Refusal(SampleSettings()), c.message);
    EXPECT_EQ(Snapshot(dir_ / "oec"), inputs);
    std::ofstream(path, std::ios::binary) << before;
  }
  // An output folder that is the project's own is refused before anything
  // is written.
  LinkerSettings same = SampleSettings();
  same.output = dir_ / "oec";
  EXPECT_EQ(Refusal(same).rfind("Директория вывода совпадает с директорией проекта", 0), 0u);
}

TEST_F(LinkStationProjectTest, AnEmptyLogicListStillRewritesTheGraphicFilesWithTheStamp) {
  const fs::path path = dir_ / "oec" / "project.xml";
  std::string text = testsupport::ReadFile(path);
  const size_t from = text.find("<LOGIC_FILES>"), to = text.find("</LOGIC_FILES>");
  text.replace(from, to - from, "<LOGIC_FILES>\n  ");
  std::ofstream(path, std::ios::binary) << text;
  const LinkerResult result = Link();
  EXPECT_TRUE(result.haulFiles.empty());
  EXPECT_EQ(result.written, (Names{"Березино.sof", "project.xml"}));
  Doc schema(Out("Березино.sof"));
  EXPECT_STREQ(schema.Root()->Attribute("ViaVel"), "5.2 build 1214");
}

class LinkStationProjectDriver : public LinkerFixture {
 protected:
  void Configure(const std::string& keys) {
    UseSettings(StoreSettings() + Settings() + "[отладка]\r\n" + keys);
  }
  std::string SettingsText() const { return dir_.Read("ambrin.ini"); }
  void SetUp() override {
    LinkerFixture::SetUp();
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    LinkerFixture::TearDown();
  }
};

TEST_F(LinkStationProjectDriver, TheSettingsDecideWhetherAndWhereTheLinkerWrites) {
  const std::string project = plat::FromUtf8((dir_ / "oec" / "project.xml").string());
  // No project: nothing runs, nothing is written into the settings.
  Configure("");
  LinkStationProject();
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  EXPECT_EQ(SettingsText().find("onlyWCM"), std::string::npos);

  // A project without an output folder: the box, with its leading blank.
  Configure("DIRinOEC=" + project + "\r\n");
  LinkStationProject();
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Линковка файлов OEC и SOF"));
  EXPECT_EQ(wl::testing::BoxLog()[0].text, plat::ToUtf8(" Не указана директория вывода (DIRoutOEC= имя_директории)"));
  EXPECT_TRUE(wl::testing::BoxLog()[0].type & wl::MB_TOPMOST);

  // An output folder without its last separator is used as a folder; a
  // missing "onlyWCM" is written "выкл".
  wl::testing::BoxLog().clear();
  Configure("DIRinOEC=" + project + "\r\nDIRoutOEC=" + plat::FromUtf8((dir_ / "linked").string()) + "\r\n");
  LinkStationProject();
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  EXPECT_TRUE(fs::exists(Out("Березино-Озёрная.oec")));
  EXPECT_NE(SettingsText().find("onlyWCM=выкл"), std::string::npos);

  // "onlyWCM" on: the project is not read (a broken one gives no box), the
  // panels still go into what the earlier run left.
  Configure("DIRinOEC=" + plat::FromUtf8((dir_ / "none.xml").string()) + "\r\nDIRoutOEC=" +
            plat::FromUtf8((dir_ / "linked").string()) + "/\r\nonlyWCM=вкл\r\n");
  fs::remove(Out("Озёрная.oec"));
  const std::string before = testsupport::ReadFile(Out("Березино-Озёрная.oec"));
  LinkStationProject();
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  EXPECT_FALSE(fs::exists(Out("Озёрная.oec")));
  EXPECT_EQ(testsupport::ReadFile(Out("Березино-Озёрная.oec")), before);
  Doc berezino(Out("Березино.oec"));
  EXPECT_NE(berezino.Root()->FirstChildElement("WinCommand"), nullptr);
}

}  // namespace
