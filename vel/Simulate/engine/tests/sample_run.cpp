// The real program simulating the sample polygon locally for a few
// seconds, unattended and offscreen: at its end its debug trace says how
// many game seconds its steps worked and which game second was the last.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

TEST(SampleRun, TheUnattendedRunTracesTheSecondsItSimulated) {
  testsupport::TempFolder temp{"simulation-run"};
  const fs::path& dir = temp.path();
  ASSERT_TRUE(testsupport::CopySample(dir / "sample"));
  testsupport::LinkProgram(VEL_PROGRAM, dir / "bin");
  plat::CaptureOptions options;
  options.workingFolder = dir / "sample";
  options.environment = testsupport::VelEnvironment(dir);
  const plat::CapturedRun run = testsupport::RunTool(
      {(dir / "bin" / "vel").string(), "/I=" + (dir / "sample" / "ambrin.ini").string(), "--run-seconds=3"}, options);
  ASSERT_EQ(run.end.exitCode, 0) << run.err;

  // The sample's game starts at 02.09.2024 08:00:00 and runs at real speed.
  constexpr int kStart = 1725264000;
  std::istringstream lines(testsupport::ReadFile(dir / "sample" / "system.dbg"));
  std::string line;
  long long worked = -1;
  int last = -1;
  while (std::getline(lines, line))
    std::sscanf(line.c_str(), "Смоделировано секунд: %lld, последняя секунда %d", &worked, &last);
  // The first step works the clock's second and the one before it; every
  // later tick works the current second again or the ones the clock moved.
  EXPECT_GE(worked, 3);
  EXPECT_GE(last, kStart);
  EXPECT_LT(last, kStart + 120);
}

}  // namespace
