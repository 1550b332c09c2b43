// The game folder below the current folder, its data files by kind, and its
// clearing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Net/Transfer/GameFolder.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "testsupport/support.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

namespace fs = std::filesystem;

// Besides the named kinds, the table holds 0, 29, 30, 35, 36, 41 and -1, for which the lookup must
// give a null pointer, not an empty string. Kinds 17 and 26 pair with the suffixes 000 and 009,
// nine apart on both sides.
TEST(GameFolderNames, EachKindHasItsNameAndTheOthersNone) {
  struct Case {
    int32_t kind;
    const char* name;
  } cases[] = {{1, "ambrin.ini"},   {2, "mnc.mnc"},       {3, "topology.stn"},  {6, "windowstate.ws"},
               {14, "savedata.sd"}, {17, "db_mns.000"},   {26, "db_mns.009"},   {27, "pnp_priv.qzm"},
               {28, "pnp_vv.qzm"},  {31, "dvig.err"},     {34, "norm_ps.01"},   {38, "modelinfo_pult.ini"},
               {40, "esn_nam.xml"}, {0, nullptr},         {29, nullptr},        {30, nullptr},
               {35, nullptr},       {36, nullptr},        {41, nullptr},        {-1, nullptr}};
  for (const Case& c : cases) {
    const char* name = TrnDbFileName(c.kind);
    if (!c.name) {
      EXPECT_EQ(name, nullptr) << c.kind;
    } else {
      ASSERT_NE(name, nullptr) << c.kind;
      EXPECT_STREQ(name, c.name);
    }
  }
}

// A refused base must leave the disk as it was, while a folder that does not exist counts as
// cleared and gives true.
TEST(GameFolderClear, RefusesABaseThatIsNotAFolderOfItsOwn) {
  testsupport::TempFolder dir("vel-clear");
  dir.Write("keep/file", "x");
  const fs::path cwd = fs::current_path();
  // With keep as the current folder, a wrongly accepted "." would delete keep/file, and the check
  // after the loop would notice.
  fs::current_path(dir.path() / "keep");
  // "/." and "/a/.." are the root only once their dots are folded, so comparing the text with "/"
  // is not enough. EXPECT rather than ASSERT lets the loop run on, so the current folder is always
  // put back below.
  for (const char* base : {"", "relative", ".", "/", "//", "/.", "/a/.."}) EXPECT_FALSE(ClearFolder(base)) << base;
  fs::current_path(cwd);
  EXPECT_TRUE(dir.Exists("keep/file"));
  EXPECT_TRUE(ClearFolder(dir.path() / "missing"));
}

TEST(GameFolderClear, ClearsReadOnlyFilesAndFoldersThenTheFolder) {
  testsupport::TempFolder dir("vel-clear");
  dir.Write("game/a.ini", "a");
  dir.Write("game/sub/deeper/b", "b");
  ::chmod((dir / "game/a.ini").c_str(), 0444);
  ::chmod((dir / "game/sub/deeper").c_str(), 0555);
  ::chmod((dir / "game/sub").c_str(), 0555);
  // The trailing slash makes the last component of the path empty, yet the folder meant is still
  // game. Its two inner folders are read-only (0555), which denies an ordinary user the removal of
  // their entries until write permission is given back.
  EXPECT_TRUE(ClearFolder(dir.path() / "game/"));
  EXPECT_FALSE(dir.Exists("game"));
}

// The files go below the current folder of the process: each test works in
// a folder of its own and goes back after.
class GameFolderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    cwd_ = fs::current_path();
    // The tests put their other folders beside work, not in it, so a file that lands in the wrong
    // place shows.
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    // The log of message boxes outlives a single test; emptying it here makes the later counts
    // those of this test alone.
    wl::testing::BoxLog().clear();
    // The hook answers each box with OK.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    // This must come before dir_ is destroyed with the fixture, as the process would otherwise
    // still stand inside that folder.
    fs::current_path(cwd_);
    ::unsetenv("VEL_CONFIG_DIR");
  }
  static void Write(int32_t kind, const std::string& bytes) {
    CTrnFile file(kind);
    // A failed ASSERT leaves only this helper; the calling test goes on. The file object is gone
    // when the helper returns, so callers read the file after its destructor has run.
    ASSERT_EQ(file.Open(), 1) << kind;
    size_t written = 0;
    EXPECT_TRUE(file.Write(bytes, written));
    EXPECT_EQ(written, bytes.size());
  }
  testsupport::TempFolder dir_{"vel-game-folder"};
  fs::path cwd_;
};

TEST_F(GameFolderFiles, AFileOfAKindIsMadeInTheGameFolderUnderItsName) {
  // The first text has 40 bytes and the second 11: without truncation, 29 old bytes would remain
  // behind the new ones.
  Write(2, "old composition, longer than the new one");
  Write(2, "composition");
  Write(6, "");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "work/game/mnc.mnc"), "composition");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "work/game/windowstate.ws"));
  // The game folder already exists here with two other files, so the missing path depends on
  // ambrin.ini itself.
  EXPECT_FALSE(GameFolderIniPath());
  Write(1, "[настройка]\n");
  ASSERT_TRUE(GameFolderIniPath());
  // Both sides are made canonical because the same file may be spelled differently, for instance
  // through a relative path or a symbolic link.
  EXPECT_EQ(fs::canonical(*GameFolderIniPath()), fs::canonical(dir_ / "work/game/ambrin.ini"));
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(GameFolderFiles, AKindWithoutANameOpensNoFile) {
  for (int32_t kind : {0, 29, 35, 99}) {
    CTrnFile file(kind);
    EXPECT_EQ(file.Open(), 0) << kind;
    // Starting at 1 shows that a refused Write sets the count to zero itself.
    size_t written = 1;
    EXPECT_FALSE(file.Write("x", written));
    EXPECT_EQ(written, 0u);
  }
  // Whether the refused Open makes the game folder is left free; only a file in it would be wrong.
  if (fs::exists(dir_ / "work/game")) {
    EXPECT_TRUE(fs::is_empty(dir_ / "work/game"));
  }
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(GameFolderFiles, TheTopologyGoesWhereTheRegistrySaysWhenItIsSet) {
  Write(3, "in the game folder");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "work/game/topology.stn"), "in the game folder");
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
  // Written on Windows: backslashes.
  ASSERT_EQ(key.SetString("Топология", (dir_ / "elsewhere").string() + "\\topo.stn"), plat::RegOk);
  fs::create_directories(dir_ / "elsewhere");
  Write(3, "there");
  // On a POSIX system a backslash is an ordinary character of a name, so an unconverted value
  // would not lead into the elsewhere folder.
  EXPECT_EQ(testsupport::ReadFile(dir_ / "elsewhere/topo.stn"), "there");
  EXPECT_EQ(testsupport::ReadFile(dir_ / "work/game/topology.stn"), "in the game folder");
}

// Two workstations of one machine receive the topology at once, both to
// the path their shared registry names: each reception ends with its file
// committed whole, the later one's bytes stay, and no temporary file is
// left beside it. A reception that ends unfinished takes away only its own
// temporary file.
TEST_F(GameFolderFiles, ReceptionsOfOneFileAtOnceEachCommitTheirWholeFile) {
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
  ASSERT_EQ(key.SetString("Топология", (dir_ / "shared/topology.stn").string()), plat::RegOk);
  fs::create_directories(dir_ / "shared");
  const std::string first(500, 'a'), second(300, 'b');
  CTrnFile a(3), b(3), unfinished(3);
  // All three are open for the same target at once, so none may lock out another or share its
  // temporary file.
  ASSERT_EQ(a.OpenStaged(), 1);
  ASSERT_EQ(b.OpenStaged(), 1);
  ASSERT_EQ(unfinished.OpenStaged(), 1);
  size_t written = 0;
  // Interleaved, as two transfer threads write their parcels.
  for (size_t at = 0; at < first.size(); at += 100) {
    ASSERT_TRUE(a.Write(std::string_view(first).substr(at, 100), written));
    // b runs out after the step at 200, while a goes on to 400: five pieces against three.
    if (at < second.size()) {
      ASSERT_TRUE(b.Write(std::string_view(second).substr(at, 100), written));
    }
    ASSERT_TRUE(unfinished.Write("c", written));
  }
  EXPECT_TRUE(a.Commit());
  EXPECT_EQ(testsupport::ReadFile(dir_ / "shared/topology.stn"), first);
  unfinished.Close();
  // The 300 bytes replace the 500 committed before; a tail of the longer file would fail the
  // comparison below.
  EXPECT_TRUE(b.Commit());
  EXPECT_EQ(testsupport::ReadFile(dir_ / "shared/topology.stn"), second);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "shared")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"topology.stn"});
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(GameFolderFiles, AFileThatCannotBeMadeIsReportedAndRefused) {
  fs::create_directories(dir_ / "work/game/mnc.mnc");  // a folder where the file should be
  CTrnFile file(2);
  EXPECT_EQ(file.Open(), 0);
  // ASSERT, because the next lines index the first entry.
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, plat::ToUtf8("Ошибка"));
  EXPECT_NE(wl::testing::BoxLog()[0].text.find(plat::ToUtf8("Ошибка доступа к файлу")), std::string::npos);
}

}  // namespace
