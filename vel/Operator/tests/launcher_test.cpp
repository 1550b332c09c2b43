// The launcher of the outside workstation programs with real child
// processes: the list file's forms, the start in the program's folder, the
// watch, the stop by SIGTERM and by SIGKILL, the failure texts.
#include "Operator/ExternalArmLauncher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Se/SeGlobal.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

// The message boxes' log holds its texts in UTF-8.
std::string U(const std::string& text) { return plat::ToUtf8(text); }

// Signal 0 delivers nothing and only asks whether the process exists. An ended child that was not
// yet waited for still exists, so a false result after Stop also shows that it was reaped. The
// test for a positive pid matters because WatchedPid gives -1 when nothing is watched, and kill
// would take that as every process it may signal.
bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// The stream closes on return, so the text is complete on disk before a launcher reads or runs the
// file.
void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A shell script in its own folder; `body` runs in the folder it is started in.
fs::path Script(const fs::path& folder, const std::string& name, const std::string& body) {
  fs::create_directories(folder);
  const fs::path p = folder / name;
  WriteText(p, "#!/bin/sh\n" + body + "\n");
  // A newly written file has no execute permission, and the launcher starts the script directly by
  // its path.
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

// Gives each test its own folder, an empty message box log and a launcher with a short grace time.
// The folder name carries the process id and the test name, so test processes running side by side
// do not disturb each other.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("launcher_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    wl::testing::BoxLog().clear();
    // Answers each message box with 1, so a failure text does not wait for a user.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    launcher_.SetStopGrace(std::chrono::milliseconds(300));
  }
  void TearDown() override {
    // Stops the children before their folders are removed, also when a failed assertion left the
    // test early.
    launcher_.Stop();
    wl::testing::SetMessageBoxHook(nullptr);
    fs::remove_all(dir_);
  }
  // Each call overwrites the same arm.txt, so a test has one list at a time.
  std::string List(const std::string& text) {
    const fs::path p = dir_ / "arm.txt";
    WriteText(p, text);
    return p.string();
  }

  fs::path dir_;
  ExternalArmLauncher launcher_;
};

// A leading semicolon drops the line, a plus marks the watched program, and MIN counts only when a
// blank follows it, so "MINsleep 2" is an ordinary command. The plus is taken first: in "+MIN
// sleep 1" the word MIN stays part of the command. Blanks before a command go, those after it
// stay, and a carriage return is dropped. A last line without a line end gives no entry.
TEST(ProcessList, EachLineFormGivesItsEntry) {
  struct Case {
    const char* text;
    std::vector<ProcessListEntry> entries;
  } cases[] = {
      {"; a comment\n;+sleep 1\n", {}},
      {"+ sleep 600\n", {{ProcessListEntry::Watched, "sleep 600"}}},
      {"+MIN sleep 1\n", {{ProcessListEntry::Watched, "MIN sleep 1"}}},
      {"MIN\t sleep 2\r\n", {{ProcessListEntry::Minimised, "sleep 2"}}},
      {"MINsleep 2\n", {{ProcessListEntry::Normal, "MINsleep 2"}}},
      {"  \tprog a b  \n", {{ProcessListEntry::Normal, "prog a b  "}}},
      {"   \n\n+\n", {}},
      {"prog\nlast without line end", {{ProcessListEntry::Normal, "prog"}}},
      {"a\n+b\nc\n", {{ProcessListEntry::Normal, "a"}, {ProcessListEntry::Watched, "b"}, {ProcessListEntry::Normal, "c"}}},
  };
  for (const Case& c : cases) {
    const std::vector<ProcessListEntry> got = ParseProcessList(c.text);
    ASSERT_EQ(got.size(), c.entries.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(qz::Value(got[i].kind), qz::Value(c.entries[i].kind)) << c.text;
      EXPECT_EQ(got[i].command, c.entries[i].command) << c.text;
    }
  }
  // A line beyond the limit is left out whole; one at the limit is kept.
  const std::string at(kProcessListLineLimit, 'x');
  // The overlong line is not cut down to an entry of its own, so the one entry counted is "ok".
  EXPECT_EQ(ParseProcessList(at + "x\nok\n").size(), 1u);
  EXPECT_EQ(ParseProcessList(at + "\n").size(), 1u);
}

TEST(ProcessList, CommandLinesSplitIntoWordsWithoutAShell) {
  EXPECT_EQ(SplitCommandLine("  sleep\t600 "), (std::vector<std::string>{"sleep", "600"}));
  // Quotes hold a word with blanks together and are removed themselves; backslashes become forward
  // slashes.
  EXPECT_EQ(SplitCommandLine("\"C:\\АРМ\\my prog.exe\" -a \"b c\""),
            (std::vector<std::string>{"C:/АРМ/my prog.exe", "-a", "b c"}));
  EXPECT_EQ(SplitCommandLine("echo $(rm -rf x) ; ls"),
            (std::vector<std::string>{"echo", "$(rm", "-rf", "x)", ";", "ls"}))
      << "no shell reads the line";
  EXPECT_TRUE(SplitCommandLine(" \t").empty());
}

TEST_F(Launcher, AListOfCommentsOnlyNamesTheMissingWatch) {
  const std::string path = List("; only a comment\n");
  launcher_.LaunchFromList(path);
  // Started says that a list was processed, not that a program runs: this list starts none.
  EXPECT_TRUE(launcher_.Started());
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, U("Ошибка запуска внешнего АРМа"));
  EXPECT_EQ(qz::Value(wl::testing::BoxLog()[0].text), U("В файле " + path + "\r\nне указан процесс для слежения"));
  // Masked, so that the other bits of the box type do not matter.
  EXPECT_EQ(wl::testing::BoxLog()[0].type & wl::MB_ICONERROR, unsigned{wl::MB_ICONERROR});
  EXPECT_FALSE(launcher_.IsRunning()) << "no program is watched";
}

TEST_F(Launcher, AMissingListStartsNothingAndSaysNothing) {
  launcher_.LaunchFromList((dir_ / "none.txt").string());
  EXPECT_FALSE(launcher_.Started());
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  // IsRunning turns false only after a list has been processed. Here there was none, so the
  // launcher does not report an ended program, unlike the list of comments above.
  EXPECT_TRUE(launcher_.IsRunning()) << "nothing was processed";
}

// The watched program runs in its own folder, vel's working folder stays,
// and the stop ends it by SIGTERM.
TEST_F(Launcher, TheWatchedProgramRunsInItsFolderAndEndsBySigterm) {
  const fs::path marker = dir_ / "marker";
  const fs::path prog = Script(dir_ / "arm", "prog.sh",
                               "pwd > '" + marker.string() + "'\ntrap 'echo term >> \"" + marker.string() +
                                   "\"; exit 0' TERM\nwhile :; do sleep 0.05; done");
  const fs::path before = fs::current_path();
  launcher_.LaunchFromList(List("+" + prog.string() + "\n"));
  // The message after the macro is evaluated only on failure, when the log has an entry; on
  // success index 0 is not touched.
  EXPECT_TRUE(wl::testing::BoxLog().empty()) << wl::testing::BoxLog()[0].text;
  EXPECT_EQ(fs::current_path(), before);
  const pid_t pid = launcher_.WatchedPid();
  ASSERT_GT(pid, 0);
  // The launch returns without waiting for the script, so the test waits for a whole line before
  // it compares the folder.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(marker).find('\n') != std::string::npos; },
                                     testsupport::kWaitDeadline, "the program writing its working folder"));
  EXPECT_EQ(testsupport::ReadFile(marker), (dir_ / "arm").string() + "\n");
  EXPECT_TRUE(launcher_.IsRunning());
  launcher_.Stop();
  EXPECT_FALSE(Alive(pid));
  EXPECT_NE(testsupport::ReadFile(marker).find("term"), std::string::npos) << "ended by SIGTERM";
  EXPECT_EQ(launcher_.WatchedPid(), -1);
}

TEST_F(Launcher, AProgramThatIgnoresSigtermIsKilled) {
  const fs::path ready = dir_ / "ready";
  // The ready file is made only after the trap is set, so SIGTERM cannot arrive while the script
  // would still die from it. From then on only SIGKILL ends the shell.
  const fs::path prog =
      Script(dir_ / "stubborn", "prog.sh", "trap '' TERM\ntouch '" + ready.string() + "'\nwhile :; do sleep 0.05; done");
  launcher_.LaunchFromList(List("+" + prog.string() + "\nsleep 600\n"));
  const pid_t watched = launcher_.WatchedPid();
  // The watched program is kept apart: of the two started here, only the plain sleep is in
  // StartedPids.
  ASSERT_EQ(launcher_.StartedPids().size(), 1u);
  const pid_t other = launcher_.StartedPids()[0];
  ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(ready); }, testsupport::kWaitDeadline, "the trap set"));
  const auto start = std::chrono::steady_clock::now();
  launcher_.Stop();
  // The script never gives in, so Stop has to wait out the full 300 ms set in SetUp before it
  // kills.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << "the grace time was given";
  EXPECT_FALSE(Alive(watched));
  EXPECT_FALSE(Alive(other));
  EXPECT_TRUE(launcher_.StartedPids().empty());
}

TEST_F(Launcher, AStartThatFailsEndsTheListAndIsReportedByName) {
  const fs::path before = fs::current_path();
  const std::string missing = (dir_ / "nowhere" / "arm.exe").string();
  // The middle entry fails, so the watched one behind it is never tried. The single box therefore
  // carries both texts: the failed start and the missing watch.
  const std::string path = List("sleep 600\n" + missing + " -x\n+sleep 601\n");
  launcher_.LaunchFromList(path);
  EXPECT_EQ(fs::current_path(), before) << "a failed start leaves vel's folder";
  ASSERT_EQ(launcher_.StartedPids().size(), 1u) << "only the first started";
  EXPECT_EQ(launcher_.WatchedPid(), -1) << "the entries after the failure are not started";
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  const std::string& text = wl::testing::BoxLog()[0].text;
  // Position 0 requires the box to begin with this text, not merely contain it.
  EXPECT_EQ(text.find(U("Ошибка (GetLastError код )")), 0u) << text;
  EXPECT_NE(text.find(U("при запуске процесса\r\n" + missing + " -x\r\nсм. файл " + path + "\n")), std::string::npos) << text;
  EXPECT_NE(text.find(U("не указан процесс для слежения")), std::string::npos) << text;
  // Taken before Stop, which empties the list of pids.
  const pid_t other = launcher_.StartedPids()[0];
  launcher_.Stop();
  EXPECT_FALSE(Alive(other)) << "stopped although nothing was watched";
}

TEST_F(Launcher, AWatchedProgramThatEndsIsNoLongerRunning) {
  launcher_.LaunchFromList(List("+sleep 0.2\n"));
  // Shows that the program did start; without this, a failed start would also make IsRunning false
  // and the wait below would pass for the wrong reason.
  ASSERT_GT(launcher_.WatchedPid(), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !launcher_.IsRunning(); }, testsupport::kWaitDeadline,
                                     "the watched program's end seen"));
}

// The one attempt follows the settings: a teacher's workstation starts
// nothing, the loading pass leaves the attempt for later, a pupil's
// workstation starts the list.
TEST_F(Launcher, TheAttemptFollowsTheWorkstationAndTheSettings) {
  const std::string list = List("+sleep 600\n");
  const fs::path ini = dir_ / "ambrin.ini";
  WriteText(ini, "[настройка]\nВнешнийАРМ=" + list + "\n");
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  // The exchange mode is shared by the whole process, so it is put back at the end for the tests
  // that follow.
  const Exchange was = ExchangeMode();

  SetExchangeMode(Exchange::Local);
  {
    ExternalArmLauncher teacher;
    // Asking Launched is enough to make the attempt, as the next line shows. On this workstation
    // the attempt is used up without a start, and IsRunning stays true because no list was
    // processed.
    EXPECT_FALSE(teacher.Launched());
    EXPECT_TRUE(teacher.Attempted());
    EXPECT_TRUE(teacher.IsRunning());
  }
  SetExchangeMode(Exchange::Pupil);
  {
    ExternalArmLauncher pupil;
    SetLoadingInProgress(true);
    // During loading, Launch returns without using up the attempt. Once the flag is cleared, the
    // call of Launched below makes the start itself.
    pupil.Launch();
    EXPECT_FALSE(pupil.Attempted()) << "left for after the loading pass";
    SetLoadingInProgress(false);
    EXPECT_TRUE(pupil.Launched());
    EXPECT_TRUE(Alive(pupil.WatchedPid()));
    EXPECT_TRUE(pupil.IsRunning());
    pupil.SetStopGrace(std::chrono::milliseconds(300));
  }
  SetExchangeMode(was);
}

TEST(ExternalArmLauncher, TheFatalStopRunsTheOneTimeStart) {
  // The block runs in a child process, so its settings, hooks and exit do not reach the test
  // program. The line break that opens the expected pattern matters: "attempted" must begin a
  // line, so the output "not attempted" does not match.
  EXPECT_EXIT(
      {
        SetErrorFolder(testing::TempDir());
        InstallCrashHandlers();
        const std::string ini = testing::TempDir() + "/fatal_ambrin.ini";
        { std::ofstream(ini) << "[настройка]\n"; }
        ProfileSetFile(ini.c_str());
        ExternalArmLauncher::ConnectToFatalStop();
        fatal_hooks::SetRestart([] {
          std::fprintf(stderr, ExternalArmLauncher::Instance().Attempted() ? "attempted\n" : "not attempted\n");
        });
        SystemFailure("stop");
      },
      testing::ExitedWithCode(1), "\nattempted");
  auto& l = ExternalArmLauncher::Instance();
  l.Launch();
  // A second Launch must change nothing, since the start is tried only once.
  l.Launch();
  EXPECT_FALSE(l.Started());
}

}  // namespace
