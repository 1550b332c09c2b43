#pragma once
// Helpers of the platform tests: a private scratch folder and child copies of
// the test binary running one of the modes of child_modes_test.cpp.
#include "platform/files.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace plat_test {

// Exit codes of the child modes.
inline constexpr int kChildAcquired = 0;
inline constexpr int kChildBusy = 3;
inline constexpr int kChildError = 4;

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = (plat::TempFolder() / "plat-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::string> ChildArgv(const std::vector<std::string>& modeArgs) {
  std::vector<std::string> argv{(plat::ProgramFolder() / plat::ProgramBaseName()).string(), "--plat-child"};
  argv.insert(argv.end(), modeArgs.begin(), modeArgs.end());
  return argv;
}

// Runs a child mode to its end and gives its exit code (-1 when it could not
// be run or did not end within a minute).
inline int RunChild(const std::vector<std::string>& modeArgs) {
  plat::StartedProcess p = plat::StartProcess(ChildArgv(modeArgs));
  if (!p) return -1;
  plat::ProcessEnd end = plat::WaitProcess(p.pid, 60000);
  return end.state == plat::ProcessEnd::State::Exited ? end.exitCode : -1;
}

}  // namespace plat_test
