// The outer time limit of the runs' programs (scripts/time-limit): a command
// that ends keeps its status; one that hangs says where and leaves nothing
// behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

std::string TimeLimitTool() { return (fs::path(testsupport::VirtualDisplayTool()).parent_path() / "time-limit").string(); }

// Running, not ended and not a zombie waiting to be collected.
bool Running(const std::string& pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + pid + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(TimeLimit, ACommandThatEndsInTimeGivesItsStatusAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const plat::CapturedRun run = testsupport::RunTool({TimeLimitTool(), "60", "sh", "-c", "echo out; exit 5"});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 5) << run.err;
  EXPECT_EQ(run.out, "out\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  for (const char* bad : {"x", "-1", "1234567"}) {
    const plat::CapturedRun refused = testsupport::RunTool({TimeLimitTool(), bad, "true"});
    EXPECT_EQ(refused.end.exitCode, 2) << bad;
    EXPECT_NE(refused.err.find("usage:"), std::string::npos) << bad;
  }
}

// A wrapper whose child ignores the stop: after the limit the child's
// threads are written out (it is named vel), the wrapper and the child are
// stopped, the one that ignores TERM by KILL, and the status is timeout's.
TEST(TimeLimit, AHangingCommandsVelIsShownAndEveryDescendantStopped) {
  testsupport::TempFolder dir;
  const fs::path vel = dir.path() / "vel";
  fs::copy_file("/bin/sleep", vel);
  fs::permissions(vel, fs::perms::owner_all);
  const fs::path pidFile = dir.path() / "pids";
  const std::string script = "sh -c 'trap \"\" TERM; echo $$ >>\"$1\"; while :; do sleep 1; done' x \"$1\" & \"$2\" 300 & "
                             "echo $! >>\"$1\"; wait";
  const auto start = std::chrono::steady_clock::now();
  const plat::CapturedRun run =
      testsupport::RunTool({TimeLimitTool(), "2", "sh", "-c", script, "x", pidFile.string(), vel.string()});
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 124) << run.err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_NE(run.err.find("time-limit: the command did not end within 2 s"), std::string::npos) << run.err;
  if (testsupport::OnPath("gdb")) {
    EXPECT_NE(run.err.find("time-limit: the threads of vel (pid "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("#0 "), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find("(no gdb for its threads' stacks)"), std::string::npos) << run.err;
  }
  std::istringstream pids(testsupport::ReadFile(pidFile));
  std::string pid;
  int count = 0;
  while (pids >> pid) {
    ++count;
    EXPECT_FALSE(Running(pid)) << "pid " << pid << " still runs";
  }
  EXPECT_EQ(count, 2) << testsupport::ReadFile(pidFile);
}

}  // namespace
