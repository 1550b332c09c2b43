#pragma once
// Shared by the shell's tests: a private folder per test for settings and
// composition files, written as the program's 1251 bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ShellSettings.h"

namespace shelltest {

class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("shell_") + (info ? info->test_suite_name() : "x") + "_" +
                       (info ? info->name() : "y") + "_" + std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    SetErrorFolder(path_.string());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Writes the bytes as they stand (narrow literals are 1251 already).
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Path() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Makes a settings file of the given bytes the main settings file.
inline void UseSettings(const TempFolder& folder, const std::string& bytes) {
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", bytes).c_str()));
  ReadShellSettings();  // as the start-up does once the file is known
}

}  // namespace shelltest
