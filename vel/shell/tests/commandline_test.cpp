/*
 * Checks how the command line and the settings choose the team mode, the link addresses and the
 * start files. The code under test keeps its results in process-wide state, so tests put that
 * state back before or after they run. Start-file tests work in a temporary folder with a
 * recording function in place of the file dialog, and the paths that end the process run as death
 * tests.
 */
#include "shell/CommandLine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Net/TeamFeature.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "shell_support.h"

namespace {

// inet_addr returns network byte order, the order in which the link addresses are compared.
uint32_t Ip(const char* dotted) { return inet_addr(dotted); }

struct TeamCase {
  const char* line;
  int mode;
  const char* db;      // expected database address, null: unchanged (0)
  const char* server;  // expected server address, null: 0
  // In host order; the test converts it with htons before comparing.
  uint16_t port;
};

// The table fixes the precedence: /teacher beats /client and falls back to the loopback database;
// /client with a server gives mode 2 and leaves the database address alone; /client with only a
// database gives mode 3. Option names ignore case and accept a dash, and a colon works in place of
// the equals sign.
TEST(ParseCommandLineTest, TeamOptionsChooseTheModeAndTheHosts) {
  const TeamCase cases[] = {
      {"/teacher", 1, "127.0.0.1", nullptr, 0},
      {"/TEACHER", 1, "127.0.0.1", nullptr, 0},
      {"-teacher -db=10.0.0.7", 1, "10.0.0.7", nullptr, 0},
      {"/teacher /client /srv=10.0.0.5:1254", 1, "127.0.0.1", nullptr, 0},
      {"/client /srv=10.0.0.5:1254 /db=10.9.9.9", 2, nullptr, "10.0.0.5", 1254},
      {"/client /db=10.0.0.8", 3, "10.0.0.8", nullptr, 0},
      {"/Client /DB:10.0.0.8", 3, "10.0.0.8", nullptr, 0},
      {"/client", 2, nullptr, nullptr, 0},
      {"", 0, nullptr, nullptr, 0},
      {"poligon.mnc /I=ambrin.ini", 0, nullptr, nullptr, 0},
  };
  for (const TeamCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears what the previous case left, so an expected 0 means that this line set nothing.
    SetTeamMode(0);
    ClearServerAddress();
    SetDatabaseAddress("0.0.0.0");
    ParseCommandLine(c.line);
    EXPECT_EQ(CurrentTeamMode().Mode, c.mode);
    TeamLinkAddresses h = TeamLinkHosts();
    EXPECT_EQ(h.databaseAddress, c.db ? Ip(c.db) : 0u);
    EXPECT_EQ(h.serverAddress, c.server ? Ip(c.server) : 0u);
    EXPECT_EQ(h.serverPort, htons(c.port));
  }
  SetTeamMode(0);
}

// The .invalid top-level domain is reserved and does not resolve. The port is lost with the host:
// 1254 is given and 0 expected.
TEST(ParseCommandLineTest, UnresolvableHostGivesAddressZero) {
  SetTeamMode(0);
  ParseCommandLine("/client /srv=no.such.host.invalid:1254");
  EXPECT_EQ(CurrentTeamMode().Mode, 2);
  EXPECT_EQ(TeamLinkHosts().serverAddress, 0u);
  EXPECT_EQ(TeamLinkHosts().serverPort, 0u);
  SetTeamMode(0);
}

// The server value matches by its beginning, so the longer word also gives 1, but case matters:
// the capitalised forms give 0.
TEST(TeamModeFromSettingsTest, ValuesOfImitation) {
  shelltest::TempFolder folder;
  struct Case {
    const char* value;  // null: no key
    int mode;
  } cases[] = {
      {nullptr, 0},      {"вкл", 4},        {"сервер 0", 4}, {"сервер 1", 1}, {"сервер", 1},
      {"серверный", 1},  {"Сервер", 0},     {"клиент", 2},   {"Клиент", 0},   {"выкл", 0},
      {"вкл ", 4},  // values are trimmed by the settings layer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    std::string text = "[настройка]\r\n";
    if (c.value) text += std::string("Имитация=") + c.value + "\r\n";
    shelltest::UseSettings(folder, text);
    EXPECT_EQ(TeamModeFromSettings(), c.mode);
  }
}

std::vector<std::string> g_dialogs;
std::string g_dialogAnswer;
// Notes the folder and extension asked for and returns the preset answer; an empty answer plays
// the cancelled dialog.
std::string RecordingDialog(const std::string& folder, const std::string& ext, const std::string&) {
  g_dialogs.push_back(folder + "|" + ext);
  return g_dialogAnswer;
}

// Gives each test an empty folder as working directory and a start state with no files chosen.
class StartArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dialogs.clear();
    g_dialogAnswer.clear();
    SetStartFileDialog(&RecordingDialog);
    SetViewOnlyStart(false);
    // Start from no settings file and no composition, as a new process does.
    ProfileSetFile("/nonexistent/ambrin.ini");
    SetMncFolder("/nonexistent/none.mnc");
    // The threadsafe style starts the test binary anew for the child, which then runs SetUp
    // itself, instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The tests give relative paths, read against the test's folder.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
  }
  void TearDown() override {
    // The working directory must leave the temporary folder first: the folder member is destroyed
    // after TearDown.
    std::filesystem::current_path(previous_);
    SetStartFileDialog(nullptr);
  }
  shelltest::TempFolder folder;
  std::filesystem::path previous_;
};

// The quotes are stripped, both extensions are recognised in capitals, and the relative words come
// back as full paths in their original case.
TEST_F(StartArgumentsTest, CompositionAndSettingsKeepTheirCase) {
  std::string mnc = folder.Write("Poligon/Stations.MNC", "c");
  std::string ini = folder.Write("Conf/Main.INI", "[настройка]\r\n");
  ParseStartArguments("\"Poligon/Stations.MNC\" /i=\"Conf/Main.INI\"");
  EXPECT_EQ(MncFolder(), mnc);
  EXPECT_EQ(ProfileFilePath(), ini);
  EXPECT_TRUE(g_dialogs.empty());
  EXPECT_FALSE(ViewOnlyStart());
}

// No settings option is given: ambrin.ini in the composition's folder is found by itself.
TEST_F(StartArgumentsTest, SettingsBesideTheCompositionNeedNoDialog) {
  std::string mnc = folder.Write("poligon.mnc", "c");
  std::string ini = folder.Write("ambrin.ini", "[настройка]\r\n");
  ParseStartArguments("poligon.mnc");
  EXPECT_EQ(ProfileFilePath(), ini);
  EXPECT_TRUE(g_dialogs.empty());
}

// The text file does not count as a candidate, so the single composition is taken without a
// question.
TEST_F(StartArgumentsTest, FolderWithOneCompositionStartsWithoutDialog) {
  std::string mnc = folder.Write("set/only.mnc", "c");
  folder.Write("set/notes.txt", "x");
  std::string ini = folder.Write("set/ambrin.ini", "[настройка]\r\n");
  ParseStartArguments("set/");
  EXPECT_EQ(MncFolder(), mnc);
  EXPECT_EQ(ProfileFilePath(), ini);
  EXPECT_TRUE(g_dialogs.empty());
}

// The inipath placeholder stands for the folder of the settings file, so the maps folder beside it
// is searched.
TEST_F(StartArgumentsTest, SettingsAloneTakeTheCompositionFromTheirPaths) {
  std::string mnc = folder.Write("maps/one.MNC", "c");
  std::string ini = folder.Write("main.ini", "[пути]\r\nМнемосхемы=<inipath>/maps\r\n");
  ParseStartArguments("/I=main.ini");
  EXPECT_EQ(MncFolder(), mnc);
  EXPECT_EQ(ProfileFilePath(), ini);
  EXPECT_TRUE(g_dialogs.empty());
}

TEST_F(StartArgumentsTest, TwoCandidatesAskTheDialog) {
  std::string a = folder.Write("two/a.mnc", "c");
  folder.Write("two/b.mnc", "c");
  folder.Write("two/ambrin.ini", "[настройка]\r\n");
  g_dialogAnswer = a;
  ParseStartArguments("two/");
  // ASSERT, not EXPECT: the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(g_dialogs.size(), 1u);
  EXPECT_EQ(g_dialogs[0], "two/|mnc");
  EXPECT_EQ(MncFolder(), a);
}

TEST_F(StartArgumentsTest, ViewOnlyStartSetsOnlyTheSettingsFile) {
  std::string ini = folder.Write("view.ini", "[настройка]\r\n");
  ParseStartArguments("--.MNC /I=view.ini");
  EXPECT_TRUE(ViewOnlyStart());
  EXPECT_EQ(ProfileFilePath(), ini);
  // The flag is global and would otherwise leak into later tests.
  SetViewOnlyStart(false);
}

// The folder holds no composition, so the dialog is asked; its empty answer from SetUp must end
// with code 0, while a missing composition ends with 1.
TEST_F(StartArgumentsTest, CancelledDialogEndsTheProcessQuietly) {
  folder.Write("none/readme.txt", "x");
  EXPECT_EXIT(ParseStartArguments("none/"), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartArgumentsTest, MissingCompositionIsTheFatalStop) {
  EXPECT_EXIT(ParseStartArguments("absent.mnc"), ::testing::ExitedWithCode(1), "");
}

// An absolute path begins with the same slash as an option, so the parser must tell the two apart.
TEST_F(StartArgumentsTest, AbsolutePathsAreWordsBesideTheSettingsOption) {
  std::string mnc = folder.Write("abs/Polygon.mnc", "c");
  std::string ini = folder.Write("abs/conf.ini", "[настройка]\r\n");
  ParseStartArguments((mnc + " /I=" + ini).c_str());
  EXPECT_EQ(MncFolder(), mnc);
  EXPECT_EQ(ProfileFilePath(), ini);
  EXPECT_TRUE(g_dialogs.empty());
}

TEST_F(StartArgumentsTest, StartFilesThatCannotBeReadGiveTheSystemsReason) {
  // As root every permission check passes: a link that points at itself is
  // the file that exists but cannot be opened.
  namespace fs = std::filesystem;
  // The link's target is its own name, so opening it fails with ELOOP for root too.
  fs::create_symlink("loop.mnc", folder.Path() + "loop.mnc");
  fs::create_symlink("loopdir", folder.Path() + "loopdir");
  fs::create_directories(folder.Path() + "dir.mnc");
  // The expected reason comes from strerror, converted to the program's code page, so the test
  // does not depend on the system's wording.
  const std::string loop = plat::FromUtf8(std::strerror(ELOOP));
  // Each message is matched together with a line end, so nothing may follow the reason on its
  // line.
  struct Case {
    const char* line;
    std::string message;
  } cases[] = {
      {"absent.mnc", "Отсутствует композиция 'absent.mnc'"},
      {"loop.mnc", "Не открыть композицию 'loop.mnc': " + loop},
      {"dir.mnc", "Не открыть композицию 'dir.mnc': " + plat::FromUtf8(std::strerror(EISDIR))},
      {"loopdir/", "Не открыть папку 'loopdir/': " + loop},
      {"/I=loop.mnc", "Не открыть файл настроек 'loop.mnc': " + loop},
  };
  // Without an error window the fatal stop's message goes to stderr, in UTF-8.
  for (const Case& c : cases)
    EXPECT_EXIT(ParseStartArguments(c.line), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr(plat::ToUtf8(c.message) + "\n"))
        << c.line;
}

// Of the decoys, a.ini.bak has another extension, mnc has no dot and dir.mnc is a folder. The ini
// search finds one file and asks nothing; the mnc search finds none and asks once, hence one
// dialog for two calls.
TEST(ChooseStartFileTest, CountsOnlyFilesWithTheExtension) {
  shelltest::TempFolder folder;
  g_dialogs.clear();
  g_dialogAnswer = "";
  SetStartFileDialog(&RecordingDialog);
  folder.Write("x/a.ini", "");
  folder.Write("x/a.ini.bak", "");
  folder.Write("x/mnc", "");
  std::filesystem::create_directories(folder.Path() + "x/dir.mnc");
  EXPECT_EQ(ChooseStartFile(folder.Path() + "x", "ini", "f"), folder.Path() + "x/a.ini");
  EXPECT_EQ(ChooseStartFile(folder.Path() + "x/", "mnc", "f"), "");
  EXPECT_EQ(g_dialogs.size(), 1u);
  SetStartFileDialog(nullptr);
}

}  // namespace
