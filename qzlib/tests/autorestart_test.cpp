/*
 * Checks how AutoRestart reads its AR option, decides whether another start is allowed, and starts
 * the new instance. The option carries a count, a window and the history of starts, and each start
 * hands an updated value to the next. Most tests feed it a false clock and a recorder instead of
 * real waiting, so the history can be worked out exactly. The last tests launch the program
 * kChild, which writes its working directory, TZ and arguments to a file for comparison.
 */
#include "qzlib/autorestart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "test_support.h"

namespace {

// Too large for a signed 32-bit integer, so the tests also need 64-bit times to be kept.
constexpr int64_t kT0 = 3'900'000'000;  // some start, seconds since 1901
int64_t g_now = kT0;
int64_t FakeNow() { return g_now; }
// The waits asked for, in milliseconds; recording them lets the tests check a wait without
// spending the time.
std::vector<uint32_t> g_waits;
void RecordWait(uint32_t ms) { g_waits.push_back(ms); }

struct InitCase {
  const char* value;  // the "AR" value, null for no option
  bool disabled;
  uint32_t window;
  bool allowed;
};

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The child writes its file once, by renaming it into place.
bool WaitForFile(const std::filesystem::path& path) {
  // Gives up after 3000 polls of 10 ms, about 30 seconds.
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class AutoRestartTest : public ErrorFolderTest {
 protected:
  void SetUp() override {
    ErrorFolderTest::SetUp();
    // The clock and the waits are globals, so values left by an earlier test must be reset.
    g_now = kT0;
    g_waits.clear();
  }
  AutoRestart ar{FakeNow, RecordWait};
};

}  // namespace

TEST_F(AutoRestartTest, ValuesWithoutHistory) {
  // The second part reads as hours and minutes: 0130 is 90 minutes, or 5400 s, and 30 alone is
  // 1800 s. A missing or zero window disables the option, and 10000 yields one day, 86400 s,
  // rather than 100 hours.
  const InitCase cases[] = {
      {nullptr, true, 0, false},   {"3", true, 0, false},      {"3.", true, 0, false},
      {"3.0000", true, 0, false},  {"x.0130", false, 5400, true}, {"3.0130", false, 5400, true},
      {"5.30", false, 1800, true}, {"2.1", false, 60, true},     {"3.0x30", false, 1800, true},
      {"1.10000", false, 86400, true},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(no AR)");
    std::vector<std::string> args = {"plain"};
    if (c.value) args.push_back(std::string("/AR=") + c.value);
    // The same object is initialised again for each case, so nothing from the previous arguments
    // may remain.
    ar.Init(args);
    EXPECT_EQ(ar.Disabled(), c.disabled);
    EXPECT_EQ(ar.WindowSeconds(), c.window);
    EXPECT_EQ(ar.RestartAllowed(), c.allowed);
    // "plain" is handed on in each case, so a size of 2 means that the AR option came along.
    const bool carriesAR = ar.NewCommandLine().size() == 2;
    EXPECT_EQ(carriesAR, !c.disabled) << "a disabled option is not handed on";
  }
  EXPECT_TRUE(g_waits.empty()) << "no history, no wait";
}

TEST_F(AutoRestartTest, FirstStartIsAllowedAndHandsOnItsTime) {
  ar.Init({"-team=1", "/AR=3.0130", "C:/data/my lesson.mnc", "/quiet", "--literal", "-x:y"});
  EXPECT_FALSE(ar.Disabled());
  EXPECT_TRUE(ar.RestartAllowed());
  EXPECT_FALSE(ar.LimitReached());
  EXPECT_EQ(ar.AllowedCount(), 3u);
  EXPECT_EQ(ar.NewOptionValue(), "3.0130." + std::to_string(kT0));
  // Options come back with a slash and an equals sign, so "-x:y" becomes "/x=y". The file path,
  // "/quiet" and "--literal" pass unchanged.
  const std::vector<std::string> expected = {"/team=1", "/AR=3.0130." + std::to_string(kT0),
                                             "C:/data/my lesson.mnc", "/quiet", "--literal", "/x=y"};
  EXPECT_EQ(ar.NewCommandLine(), expected);
  EXPECT_TRUE(g_waits.empty());
}

TEST_F(AutoRestartTest, SecondStartWithinTheWindowIsStillAllowed) {
  g_now = kT0 + 600;
  ar.Init({"/ar=3.0130." + std::to_string(kT0)});
  EXPECT_TRUE(ar.RestartAllowed());
  EXPECT_FALSE(ar.LimitReached());
  // The first start is stored as an absolute time and the next as its distance from the one
  // before, here 600 seconds.
  EXPECT_EQ(ar.NewOptionValue(), "3.0130." + std::to_string(kT0) + ".600");
  EXPECT_EQ(ar.NewCommandLine(), std::vector<std::string>{"/ar=" + ar.NewOptionValue()}) << "the name as written";
  EXPECT_EQ(g_waits, std::vector<uint32_t>{AutoRestart::kHistoryWaitMs});
}

TEST_F(AutoRestartTest, ThirdStartWithinTheWindowIsRefusedAndKeepsTheLastTwoStarts) {
  const int64_t d1 = 1200;
  // The starts lie at 0, 1200 and 3000 seconds. This third one falls within the 5400-second
  // window, so a count of 3 already refuses it.
  g_now = kT0 + d1 + 1800;  // 50 minutes after the first start
  ar.Init({"/AR=3.0130." + std::to_string(kT0) + "." + std::to_string(d1)});
  EXPECT_FALSE(ar.RestartAllowed());
  EXPECT_TRUE(ar.LimitReached());
  // The oldest start is dropped: the second becomes the absolute time and 1800 is the distance to
  // the present one.
  EXPECT_EQ(ar.Starts(), (std::vector<int64_t>{kT0 + d1, 1800}));
  EXPECT_EQ(ar.NewOptionValue(), "3.0130." + std::to_string(kT0 + d1) + ".1800");
  EXPECT_EQ(g_waits, std::vector<uint32_t>{AutoRestart::kHistoryWaitMs}) << "waits also when refused";
  EXPECT_FALSE(ar.StartNewInstance());
}

TEST_F(AutoRestartTest, ThirdStartAfterTheWindowIsAllowed) {
  const int64_t d1 = 1200;
  g_now = kT0 + 7200;
  ar.Init({"/AR=3.0130." + std::to_string(kT0) + "." + std::to_string(d1), "/AR=ignored.0"});
  EXPECT_TRUE(ar.Disabled()) << "the last AR counts";
  ar.Init({"/AR=ignored.0", "/AR=3.0130." + std::to_string(kT0) + "." + std::to_string(d1)});
  EXPECT_TRUE(ar.RestartAllowed());
  // The limit depends on the number of starts, the permission on their span: 7200 seconds exceed
  // the window of 5400, so the third start is allowed.
  EXPECT_TRUE(ar.LimitReached());
  EXPECT_EQ(ar.Starts(), (std::vector<int64_t>{kT0 + d1, 7200 - d1}));
  EXPECT_EQ(ar.NewCommandLine(), std::vector<std::string>{"/AR=" + ar.NewOptionValue()}) << "written once";
}

namespace {
const char* const kChild = QZLIB_RESTART_CHILD;
}

TEST_F(AutoRestartTest, StartsTheProgramWithAnArgumentVectorAndTheOriginalZone) {
  const auto out = folder_ / "child.txt";
  ASSERT_TRUE(SetProgramPath(kChild));
  // In a child process: the restart gives the process its zone back.
  EXPECT_EXIT(
      {
        GameClock::SetUpTimeZone();
        setenv("VEL_RESTART_CHILD_OUT", out.c_str(), 1);
        ar.Init({"/AR=3.0130", "/name=a b", "with blanks; $(no shell) *", "quote\"d"});
        const bool started = ar.StartNewInstance();
        const bool ended = started && plat::WaitProcess(ar.StartedPid(), 20000).exitCode == 0;
        std::_Exit(ended && !ar.Armed() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(testsupport::EndStrayProcess(out.string() + ".pid")) << "the new instance did not end";
  const std::vector<std::string> lines = ReadLines(out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "cwd=" + std::filesystem::current_path().string());
  // RUS0 is the zone set by SetUpTimeZone; the new instance must not inherit it.
  EXPECT_NE(lines[1], "TZ=RUS0");
  EXPECT_EQ(lines[2], "arg=/AR=3.0130." + std::to_string(kT0));
  EXPECT_EQ(lines[3], "arg=/name=a b");
  // The blanks, semicolon, dollar sign and star arrive as one unchanged argument, which a shell
  // would have split or expanded.
  EXPECT_EQ(lines[4], "arg=with blanks; $(no shell) *");
  EXPECT_EQ(lines[5], "arg=quote\"d");
}

TEST_F(AutoRestartTest, NotArmedOrNotAllowedStartsNothing) {
  ASSERT_TRUE(SetProgramPath(kChild));
  ar.Init({"/AR=3.0130"});
  // The option would allow a restart here, so only the missing SetArmed(true) holds it back. The
  // second half reverses this: armed, but without an option.
  ar.Restart();
  EXPECT_EQ(ar.StartedPid(), -1) << "not armed";
  ar.Init({"plain"});
  ar.SetArmed(true);
  ar.Restart();
  EXPECT_EQ(ar.StartedPid(), -1) << "no AR option";
}

TEST_F(AutoRestartTest, TheFatalStopStartsTheNewInstance) {
  const auto out = folder_ / "child.txt";
  SetErrorFolder(folder_.string());
  ASSERT_TRUE(SetProgramPath(kChild));
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        setenv("VEL_RESTART_CHILD_OUT", out.c_str(), 1);
        AutoRestart& process = AutoRestart::Instance();
        process.Init({"/AR=2.0010", "x y"});
        process.AddReleaseHook([] { std::fprintf(stderr, "model released\n"); });
        process.SetArmed(true);
        AutoRestart::ConnectToFatalStop();
        SystemFailure("stop");
      },
      ::testing::ExitedWithCode(1), "model released");
  // Here the stopping process does not wait for the new instance, so the file may appear only
  // after EXPECT_EXIT has returned.
  ASSERT_TRUE(WaitForFile(out));
  // The new instance outlives the stopped program: the test sees it end.
  EXPECT_TRUE(testsupport::EndStrayProcess(out.string() + ".pid")) << "the new instance did not end";
  const std::vector<std::string> lines = ReadLines(out);
  ASSERT_EQ(lines.size(), 4u);
  // The shared instance does not use the fixture's false clock, so only the part before the start
  // time can be compared.
  EXPECT_EQ(lines[2].rfind("arg=/AR=2.0010.", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "arg=x y");
}
