#pragma once
// Helpers of the platform tests: a private scratch folder and child copies of
// the test binary running one of the modes of child_modes_test.cpp.
#include "platform/files.h"
#include "platform/process.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace plat_test {

// Exit codes of the child modes.
inline constexpr int kChildAcquired = 0;
inline constexpr int kChildBusy = 3;
inline constexpr int kChildError = 4;

// A private scratch folder, removed at the end.
class ScratchFolder : public testsupport::TempFolder {
 public:
  ScratchFolder() : TempFolder("plat-test") {}
};

inline std::vector<std::string> ChildArgv(const std::vector<std::string>& modeArgs) {
  std::vector<std::string> argv{(plat::ProgramFolder() / plat::ProgramBaseName()).string(), "--plat-child"};
  argv.insert(argv.end(), modeArgs.begin(), modeArgs.end());
  return argv;
}

// Runs a child mode to its end and gives its exit code (-1 when it could not
// be run or did not end within the time limit, after which it is killed).
inline int RunChild(const std::vector<std::string>& modeArgs) {
  plat::CapturedRun run = testsupport::RunTool(ChildArgv(modeArgs));
  return run.end.state == plat::ProcessEnd::State::Exited ? run.end.exitCode : -1;
}

}  // namespace plat_test
