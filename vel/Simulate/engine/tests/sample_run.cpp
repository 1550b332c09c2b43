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
  std::istringstream lines(testsupport::ReadFile(dir / "sample" / "system.dbg"));
  std::string line;
  long long worked = -1;
  int fromH = -1, fromM = -1, fromS = -1, toH = -1, toM = -1, toS = -1;
  while (std::getline(lines, line))
    std::sscanf(line.c_str(), "Смоделировано секунд: %lld, с 02.09.2024 %d:%d:%d по 02.09.2024 %d:%d:%d", &worked,
                &fromH, &fromM, &fromS, &toH, &toM, &toS);
  // The first step works the clock's second and the one before it; every
  // later tick works the current second again or the ones the clock moved.
  EXPECT_GE(worked, 3);
  const int from = fromH * 3600 + fromM * 60 + fromS, to = toH * 3600 + toM * 60 + toS;
  EXPECT_GE(from, 8 * 3600 - 1);
  EXPECT_LT(from, to);
  EXPECT_LT(to, 8 * 3600 + 120);
}

}  // namespace
