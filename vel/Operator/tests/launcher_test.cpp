#include "Operator/ExternalArmLauncher.h"

#include <gtest/gtest.h>

#include "qzlib/error.h"

TEST(ExternalArmLauncher, TheFatalStopRunsTheOneTimeStart) {
  EXPECT_EXIT(
      {
        SetErrorFolder(testing::TempDir());
        InstallCrashHandlers();
        ExternalArmLauncher::ConnectToFatalStop();
        fatal_hooks::SetRestart([] {
          std::fprintf(stderr, ExternalArmLauncher::Instance().Attempted() ? "attempted\n" : "not attempted\n");
        });
        SystemFailure("stop");
      },
      testing::ExitedWithCode(1), "\nattempted");
  auto& l = ExternalArmLauncher::Instance();
  l.launch_external_workstation();
  l.launch_external_workstation();
  EXPECT_TRUE(l.Attempted());
  EXPECT_FALSE(l.Started());
}
