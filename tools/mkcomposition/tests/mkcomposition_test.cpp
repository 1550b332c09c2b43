// mkcomposition run as a user runs it, on copies of the sample polygon with
// one fault each: the description error must name the file, the line and
// what to mend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// The description files are UTF-8, and so are the tool's messages; narrow
// literals of the tests are code page 1251.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = testsupport::ReadFile(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  testsupport::WriteFile(file, text);
}

class MkcompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(VEL_SAMPLE_DIR) / "polygon", dir_ / "polygon", fs::copy_options::recursive);
    fs::copy(fs::path(VEL_SAMPLE_DIR) / "ESN_rus.nam", dir_ / "ESN_rus.nam");
  }
  // The tool runs with a temporary folder of the test's own, so that a
  // test sees what it leaves there.
  plat::CapturedRun Build(const std::vector<std::string>& more = {}) {
    fs::create_directories(Scratch());
    plat::CaptureOptions options;
    options.environment.emplace();
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("TMPDIR=", 0) != 0) options.environment->push_back(*e);
    options.environment->push_back("TMPDIR=" + Scratch().string());
    std::vector<std::string> args{VEL_MKCOMPOSITION, (dir_ / "polygon" / "polygon.txt").string(),
                                  (dir_ / "out").string(), "--names=" + (dir_ / "ESN_rus.nam").string()};
    args.insert(args.end(), more.begin(), more.end());
    return testsupport::RunTool(args, options);
  }
  fs::path Scratch() const { return dir_ / "tmp"; }
  bool ScratchIsEmpty() const { return fs::is_empty(Scratch()); }
  fs::path Polygon(const char* name) const { return dir_ / "polygon" / name; }
  testsupport::TempFolder dir_{"mkcomposition-test"};
};

TEST_F(MkcompositionTest, TheSampleBuildsWithItsNamesList) {
  const plat::CapturedRun run = Build();
  EXPECT_TRUE(run.Succeeded()) << run.err;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "sample.mnc"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "hill_def.qzm"));
  EXPECT_TRUE(ScratchIsEmpty());
}

// One fault a case: the file it is made in, the text replaced, and what the
// message must say.
struct Fault {
  const char* name;
  const char* file;
  std::string from, to;
  std::string message;
};

TEST_F(MkcompositionTest, EachFaultIsNamedWithWhatToMend) {
  const std::vector<Fault> faults = {
      // A stale destination station of the hump yard, and a sorting track
      // sent to a destination the yard does not list.
      {"hump destination", "polygon/hump.txt", U8(u8"destination Озёрная"), U8(u8"destination Озёрск"),
       U8(u8"hump.txt:12: 'Озёрск' is no station of the polygon")},
      {"sorting destination", "polygon/hump.txt", U8(u8"sorting 2С 15 Озёрная"), U8(u8"sorting 2С 15 Озёрск"),
       U8(u8"hump.txt:7: the destination 'Озёрск' of the sorting track '2С' is no destination station")},
      // The names list still names a station by its old name, or names a
      // station of the polygon with another code (the list is code page 1251).
      {"stale name", "ESN_rus.nam", "12350=Озёрная", "12350=Озёрск",
       U8(u8"the code 12350 names 'Озёрск', which no station of the polygon is: the polygon's station 12350 is "
          u8"'Озёрная'")},
      {"other code", "ESN_rus.nam", "12350=Озёрная", "12370=Озёрная",
       U8(u8"'Озёрная' stands with the code 12370, the polygon's station of that name has the code 12350")},
      // A drawing of its own for a piece longer than one cell, and one of
      // the wrong length.
      {"mask of a long piece", "polygon/polygon.txt", U8(u8"picture IП ends=7,4,-1,0/22,4,1,0"),
       U8(u8"picture IП ends=7,4,-1,0/22,4,1,0 mask=0030787878300000"),
       "mask= draws a piece of one cell: both ends in the same cell"},
      {"short mask", "polygon/polygon.txt", U8(u8"picture Ч ends=28,5,0,0/28,5,0,0 mask=0030787878300000"),
       U8(u8"picture Ч ends=28,5,0,0/28,5,0,0 mask=00307878"),
       "mask= gives the cell's 8 rows as 16 hexadecimal digits, top row first"},
      // A description saved in code page 1251.
      {"encoding", "polygon/topology.txt", U8(u8"Березино"), "Березино", "topology.txt:2: not UTF-8"},
      // Telesignal groups without their size, and more than a station holds.
      {"group without size", "polygon/polygon.txt", "  esr 12340\n", "  esr 12340\n  ts-groups 3:5,5\n",
       "a telesignal group is GROUP:SIZE"},
      {"five groups", "polygon/polygon.txt", "  esr 12340\n", "  esr 12340\n  ts-groups 1:1,2:1,3:1,4:1,5:1\n",
       "at most four telesignal groups"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    SetUp();
    Replace(dir_ / f.file, f.from, f.to);
    const plat::CapturedRun run = Build();
    EXPECT_EQ(run.end.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "sample.mnc"));
    EXPECT_TRUE(ScratchIsEmpty());
  }
}

// The panel descriptions of the Setun desk (--panels): the sample's file
// builds, and each fault of a copy is named with its line and what to
// mend; no composition is left behind.
TEST_F(MkcompositionTest, PanelDescriptionFaultsAreNamedWithTheirLine) {
  const std::string panels = "--panels=" + Polygon("setun-panels.txt").string();
  {
    const plat::CapturedRun run = Build({panels});
    ASSERT_TRUE(run.Succeeded()) << run.err;
    const std::string mnc = testsupport::ReadFile(dir_ / "out" / "sample.mnc");
    EXPECT_NE(mnc.find(std::string("T.PultExt\0", 10)), std::string::npos);
  }
  const std::string original = testsupport::ReadFile(Polygon("setun-panels.txt"));
  // Groups around the route group: 14 of them give the deepest tree the
  // panels build (its button 16 levels below the root), 15 one too deep.
  const auto openers = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "  group x=0 y=0 width=1 height=1 {\n";
    return text;
  };
  const std::string group = U8(u8"  group x=0.05 y=0.25 width=1.4 height=0.6 flags=1 caption=Маршруты {\n");
  const std::vector<Fault> faults = {
      {"unknown kind", "", U8(u8"  text x=1.6"), U8(u8"  label x=1.6"), "unknown item kind 'label'"},
      {"stale station", "", U8(u8"kind Березино 4"), U8(u8"kind Берёзово 4"), U8(u8"no station 'Берёзово' in the polygon")},
      {"panel of a stale station", "", U8(u8"station=Березино"), U8(u8"station=Берёзово"),
       U8(u8"no station 'Берёзово' in the polygon")},
      {"long button name", "", U8(u8"list=^Ч,^Ч2"), U8(u8"list=^Ч,^очень_длинное_имя"),
       "a button name of the list has at most 11 characters"},
      {"item left open", "", "  }\n", "", "'end' of a panel with an item still open"},
      {"stray brace", "", "end\n", "  }\nend\n", "a '}' without its '{'"},
      {"panel without end", "", "end\n", "", "a panel inside a panel: the one before has no 'end'"},
      {"length", "", "width=3 ", "width=300 ", "width='300' is not a length in inches from 0 to 100"},
      {"flags", "", "flags=4 ", "flags=4x ", "flags='4x' is not a number"},
      {"unknown key", "", "flags=4 ", "flag=4 ", "unknown key 'flag'"},
      {"too deep", "", group, openers(15) + group, "items nest at most 16 deep"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    testsupport::WriteFile(Polygon("setun-panels.txt"), original);
    fs::remove_all(dir_ / "out");
    Replace(Polygon("setun-panels.txt"), f.from, f.to);
    const plat::CapturedRun run = Build({panels});
    EXPECT_EQ(run.end.exitCode, 2) << run.err;
    EXPECT_EQ(run.err.rfind("setun-panels.txt:", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(f.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "sample.mnc"));
    EXPECT_TRUE(ScratchIsEmpty());
  }
  // The deepest nesting builds.
  testsupport::WriteFile(Polygon("setun-panels.txt"), original);
  Replace(Polygon("setun-panels.txt"), group, openers(14) + group);
  std::string closers;
  for (int i = 0; i < 14; ++i) closers += "  }\n";
  Replace(Polygon("setun-panels.txt"), "  }\n", "  }\n" + closers);
  const plat::CapturedRun run = Build({panels});
  EXPECT_TRUE(run.Succeeded()) << run.err;
}

TEST_F(MkcompositionTest, AFileInCodePage1251IsNotUtf8) {
  std::string text = testsupport::ReadFile(Polygon("polygon.txt"));
  testsupport::WriteFile(Polygon("polygon.txt"), "# " + std::string("Полигон") + "\n" + text);
  const plat::CapturedRun run = Build();
  EXPECT_EQ(run.end.exitCode, 2);
  EXPECT_NE(run.err.find("polygon.txt:1: not UTF-8"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("code page 1251\n"), std::string::npos) << run.err;
}

// Too narrow an index range: the message gives the range and how many
// indexes the station's objects need, so that the user knows what to write.
TEST_F(MkcompositionTest, TheRangeErrorNamesTheNumbers) {
  Replace(Polygon("polygon.txt"), "  indexes 1 100\n", "  indexes 1 30\n");
  const plat::CapturedRun run = Build();
  EXPECT_EQ(run.end.exitCode, 2);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.err, m,
                                std::regex(U8(u8"polygon.txt:[0-9]+: more objects than the station's index range "
                                              u8"holds: the range of Березино is 1 to 30 \\(30 indexes\\), its "
                                              u8"objects need ([0-9]+)"))))
      << run.err;
  // The sample's range (1 to 100) fits its objects; 30 is too few of them.
  EXPECT_GT(std::stoi(m[1]), 30);
  EXPECT_LE(std::stoi(m[1]), 100);
  // The error comes while the records are built, from the tool's private
  // folder: it goes with the tool.
  EXPECT_TRUE(ScratchIsEmpty());
}

}  // namespace

namespace {

TEST_F(MkcompositionTest, TheStorageLayoutHoldsThePolygonItsLessonAndItsTemplate) {
  const std::string polygon = (dir_ / "polygon" / "polygon.txt").string(), out = (dir_ / "out").string();
  const std::string storage = "--storage=" + (dir_ / "root").string(),
                    guid = "--lesson-guid=a1b2c3d4-e5f6-4789-8abc-def012345678",
                    name = "--lesson-name=" + U8(u8"Урок образца"),
                    settings = "--settings=" + std::string(VEL_SAMPLE_DIR) + "/ambrin.ini";
  // The layout's options come together or not at all.
  for (const std::vector<std::string>& partial : {std::vector<std::string>{storage}, {storage, guid, name}, {guid}}) {
    std::vector<std::string> argv = {VEL_MKCOMPOSITION, polygon, out};
    argv.insert(argv.end(), partial.begin(), partial.end());
    EXPECT_EQ(testsupport::RunTool(argv).end.exitCode, 2) << partial[0];
  }
  EXPECT_FALSE(fs::exists(dir_ / "root"));

  const plat::CapturedRun run = testsupport::RunTool({VEL_MKCOMPOSITION, polygon, out, storage, guid, name, settings});
  ASSERT_TRUE(run.Succeeded()) << run.err;
  const fs::path folder = dir_ / "root" / "sample";
  for (const char* file : {"sample.mnc", "sample.ico", "sample.chr", "topology.stn", "hill_def.qzm"})
    EXPECT_EQ(testsupport::ReadFile(folder / file), testsupport::ReadFile(dir_ / "out" / file)) << file;
  EXPECT_EQ(testsupport::ReadFile(folder / "lesson" / "lesson.ini"),
            "[GUID]\r\nIdentifier=a1b2c3d4-e5f6-4789-8abc-def012345678\r\n[Описание]\r\nНазвание=Урок образца\r\n");
  EXPECT_EQ(testsupport::ReadFile(folder / "lesson" / "Participants.ini"),
            "[Участники]\r\n127.0.0.2=\r\n127.0.0.3=\r\n[127.0.0.2]\r\n1=12340,Березино:ДСП\r\n"
            "[127.0.0.3]\r\n2=12350,Озёрная:ДСП\r\n");
  // The sample's settings name their train-graph list: the template is
  // them unchanged. Settings without the section get an empty one, once.
  EXPECT_EQ(testsupport::ReadFile(folder / "lesson" / "ambrin.ini"),
            testsupport::ReadFile(fs::path(VEL_SAMPLE_DIR) / "ambrin.ini"));
  const fs::path plain = dir_ / "plain.ini";
  testsupport::WriteFile(plain, "[настройка]\r\nx=1");
  ASSERT_TRUE(testsupport::RunTool({VEL_MKCOMPOSITION, polygon, out, storage, guid, name, "--settings=" + plain.string()})
                  .Succeeded());
  EXPECT_EQ(testsupport::ReadFile(folder / "lesson" / "ambrin.ini"), "[настройка]\r\nx=1\r\n[ГИД]\r\n");
}

}  // namespace
