#include "qzlib/error.h"
#include "qzlib/FailureFormat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "qzlib/GameSlots.h"
#include "test_support.h"

class FatalStop : public ErrorFolderTest {};

TEST_F(FatalStop, OnTheMainThreadEndsWithOne) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT({ InstallCrashHandlers(); SystemFailureAt("\"a \"quoted\" check\"", "here.cpp", 42); },
              ::testing::ExitedWithCode(1), "");
  std::string err = Read("system.err");
  EXPECT_EQ(err.rfind("Сбой системы:#\"a \"quoted\" check\"=> here.cpp : 42\nФайл дампа: ", 0), 0u) << err;
  EXPECT_EQ(CountDumps(), 1);
  const std::string dumpLine = "Файл дампа: ";
  size_t at = err.find(dumpLine) + dumpLine.size();
  EXPECT_TRUE(std::filesystem::exists(err.substr(at, err.find('\n', at) - at))) << "the record names its dump";
  struct stat st {};
  ASSERT_EQ(stat((folder_ / "system.err").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u) << "error files are not world-readable";
}

TEST_F(FatalStop, FormatTakesItsTextAsItStands) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        SystemFailureFormat("Для связи с внешними АРМ не удалось найти канал передачи %s.", "ЛК_%d %s 100%");
      },
      ::testing::ExitedWithCode(1), "");
  const std::string err = Read("system.err");
  EXPECT_EQ(err.rfind("Для связи с внешними АРМ не удалось найти канал передачи ЛК_%d %s 100%.\nФайл дампа: ", 0), 0u)
      << err;
}

TEST_F(FatalStop, OnAWorkerThreadEndsWithSeventySeven) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        std::thread worker([] {
          InstallThreadCrashHandlers();
          SystemFailureText("worker failed");
        });
        worker.join();
        std::this_thread::sleep_for(std::chrono::seconds(10));
      },
      ::testing::ExitedWithCode(77), "");
  EXPECT_EQ(Read("system.err").rfind("worker failed\nФайл дампа: ", 0), 0u);
}

namespace {
bool g_flushed = false;
time_t FixedGameTime() { return 86400 * 365; }  // 1 January 1971
void MarkFlushed() {
  // Visible to the parent only through the file the stop writes afterwards.
  g_flushed = true;
}
}  // namespace

TEST_F(FatalStop, HooksRunAndTheGameTimeIsRecorded) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        fatal_hooks::SetGameTime(FixedGameTime);
        fatal_hooks::AddFlush(MarkFlushed);
        fatal_hooks::SetRestart([] { std::fprintf(stderr, "restart asked\n"); });
        SystemFailure("stop");
      },
      ::testing::ExitedWithCode(1), "restart asked");
  std::string err = Read("system.err");
  char expected[64];
  time_t t = FixedGameTime();
  ctime_r(&t, expected);
  EXPECT_NE(err.find(std::string("Время программное = ") + expected + "stop"), std::string::npos) << err;
}

TEST_F(FatalStop, CrashSignalsAndTerminateEndTheSameWay) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT({ InstallCrashHandlers(); std::raise(SIGSEGV); }, ::testing::ExitedWithCode(1), "");
  std::string err = Read("system.err");
  EXPECT_EQ(err.rfind("\nФайл дампа: ", 0), 0u) << "no message before the dump line";
  EXPECT_NE(err.find("Обнаружена критическая ошибка. Выполнение программы прекращено"), std::string::npos);

  std::filesystem::remove(folder_ / "system.err");
  EXPECT_EXIT({ InstallCrashHandlers(); std::terminate(); }, ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Read("system.err").rfind("Критическая ошибка (term_func)", 0), 0u);

  std::filesystem::remove(folder_ / "system.err");
  // An exception that nothing catches reaches the terminate handler.
  EXPECT_EXIT({ InstallCrashHandlers(); std::thread([] { InstallThreadCrashHandlers(); throw 5; }).join(); },
              ::testing::ExitedWithCode(77), "");
  EXPECT_EQ(Read("system.err").rfind("Критическая ошибка (term_func)", 0), 0u);
}

// A stop after a crash signal that cannot finish (here a flush hook that
// never returns, as a stop waiting for a lock the failed code holds) does
// not keep the process: it ends by the alarm within its bound, its record
// already written.
TEST_F(FatalStop, AStopAfterACrashSignalThatHangsEndsWithinItsBound) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        fatal_hooks::AddFlush([] {
          for (;;) ::pause();
        });
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGALRM), "");
  EXPECT_NE(Read("system.err").find("Обнаружена критическая ошибка"), std::string::npos);
}

TEST_F(FatalStop, DumpsOfOneSecondGetDistinctNumbers) {
  SetErrorFolder(folder_.string());
  std::string a = WriteMiniDump();
  std::string b = WriteMiniDump();
  EXPECT_NE(a, b);
  auto number = [](const std::string& p) { return std::stoi(p.substr(p.rfind('_') + 1)); };
  EXPECT_EQ(number(b), number(a) + 1);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b));
}

namespace {
// A fatal stop in a function of this file, which its dump must name.
[[gnu::noinline]] void StopInAKnownFunction() {
  SystemFailure("stop in a known function");
  __asm__ volatile("");  // keeps the call a call, not a jump
}

// The dump that a system.err record names.
std::string DumpNamedIn(const std::string& record) {
  const std::string dumpLine = "Файл дампа: ";
  const size_t at = record.find(dumpLine);
  if (at == std::string::npos) return {};
  const size_t from = at + dumpLine.size();
  return record.substr(from, record.find('\n', from) - from);
}
}  // namespace

TEST_F(FatalStop, TheDumpNamesTheFunctionItsFileAndEachFramesModuleOffset) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT({ InstallCrashHandlers(); StopInAKnownFunction(); }, ::testing::ExitedWithCode(1), "");
  const std::string dump = testsupport::ReadFile(DumpNamedIn(Read("system.err")));
  EXPECT_NE(dump.find("StopInAKnownFunction"), std::string::npos) << dump;
  EXPECT_NE(dump.find("error_test.cpp:"), std::string::npos) << dump;
  // Every frame: its number, and its module with the offset in it (the
  // program is position-independent: a bare run-time address names nothing).
  const std::regex frame("#[0-9]+ (/[^ ]+\\+0x[0-9a-f]+|0x[0-9a-f]+).*");
  size_t frames = 0, withModule = 0;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind('#', 0) != 0) continue;
    ++frames;
    EXPECT_TRUE(std::regex_match(line, frame)) << line;
    if (line.find("+0x") != std::string::npos) ++withModule;
  }
  EXPECT_GT(frames, 3u);
  EXPECT_GT(withModule, frames / 2) << dump;
}

TEST_F(FatalStop, StopsOfSeveralProcessesInOneSecondKeepADumpEach) {
  SetErrorFolder(folder_.string());
  // Each child starts from the same counter, as separate processes of the
  // program do.
  for (const char* message : {"first\n\rsecond line\r\n", "second", "third"})
    EXPECT_EXIT({ InstallCrashHandlers(); SystemFailure(message); }, ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(CountDumps(), 3);
  const std::string err = Read("system.err");
  // One line end throughout, and each record begins on a line of its own.
  EXPECT_EQ(err.find('\r'), std::string::npos);
  EXPECT_EQ(err.rfind("first\nsecond line\n\nФайл дампа: ", 0), 0u) << err;
  EXPECT_NE(err.find("\nsecond\nФайл дампа: "), std::string::npos) << err;
  EXPECT_NE(err.find("\nthird\nФайл дампа: "), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  std::set<std::string> named;
  for (size_t at = err.find("Файл дампа: "); at != std::string::npos; at = err.find("Файл дампа: ", at + 1))
    named.insert(DumpNamedIn(err.substr(at)));
  EXPECT_EQ(named.size(), 3u);
  for (const std::string& dump : named) EXPECT_TRUE(std::filesystem::exists(dump)) << dump;
}

class ErrorLog : public ErrorFolderTest {};

// LogError remembers texts per run, so each case runs in a fresh child.
TEST_F(ErrorLog, EachDistinctTextOncePerRun) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        LogError("same %d", 1);
        LogError("same %d", 1);
        LogError("other");
        LogError("%s", "");
        LogError("%s", "");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, "same 1\n"), 1u);
  EXPECT_EQ(CountOf(log, "other\n"), 1u);
  // An empty text is written every time: four entries in all.
  std::regex entry("\n[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), entry), std::sregex_iterator()), 4) << log;
}

// The texts written are remembered per file: another error folder (another
// workstation folder, the next test of a run) gets each text again.
TEST_F(ErrorLog, AnotherFolderGetsTheTextsAgain) {
  const std::filesystem::path second = folder_ / "second";
  std::filesystem::create_directories(second);
  EXPECT_EXIT(
      {
        SetErrorFolder(folder_.string());
        LogError("kept %d", 1);
        SetErrorFolder(second.string());
        LogError("kept %d", 1);
        LogError("kept %d", 1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(CountOf(Read("serious.err"), "kept 1\n"), 1u);
  EXPECT_EQ(CountOf(testsupport::ReadFile(second / "serious.err"), "kept 1\n"), 1u);
}

// The memory of written texts belongs to the game in hand: a new game (the
// next lesson, the next test) writes each text again, with room for 32 of
// its own, and the game it covered keeps its memory when it comes back.
TEST_F(ErrorLog, EachGameRemembersItsOwnTexts) {
  SetErrorFolder(folder_.string());
  LogError("in the first game");
  for (int i = 0; i < 32; ++i) LogError("first game's text %d", i);
  {
    GameSlots next;
    next.Install();
    LogError("in the first game");
    LogError("in the first game");
    for (int i = 0; i < 31; ++i) LogError("second game's text %d", i);
    LogError("second game's text %d", 0);
  }
  LogError("in the first game");
  const std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, "in the first game\n"), 2u) << log;
  EXPECT_EQ(CountOf(log, "second game's text 0\n"), 1u) << log;
}

TEST_F(ErrorLog, OnlyThirtyTwoTextsAreRemembered) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        for (int i = 0; i < 32; ++i) LogError("text %d", i);
        LogError("text %d", 0);
        LogError("text %d", 32);
        LogError("text %d", 32);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, "text 0\n"), 1u);
  EXPECT_EQ(CountOf(log, "text 31\n"), 1u);
  EXPECT_EQ(CountOf(log, "text 32\n"), 2u);
}

TEST_F(ErrorLog, DumpMarkerAddsADumpPerWrittenEntry) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        LogError("broken %s (+dmp)", "a");
        LogError("broken %s (+dmp)", "a");
        LogError("alias ++++Stack %d", 7);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, "\nФайл дампа: "), 2u);
  EXPECT_EQ(CountDumps(), 2);
}

TEST_F(ErrorLog, LongTextsAreCut) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        std::string big(9000, 'x');
        LogError("%s", big.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, std::string(5119, 'x') + "\n"), 1u);
  EXPECT_EQ(log.find(std::string(5120, 'x')), std::string::npos);
}
