#pragma once
// Shared by the frame's tests: a fresh folder per test holding the main
// settings file, the registry hives (VEL_CONFIG_DIR) and the error log, the
// real language packs, and where screenshots go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ShellSettings.h"
#include "wl/lang.h"

namespace ft {

// A UTF-8 text written as u8"..." (narrow literals here are 1251 bytes).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("velframe_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "cfg");
    ::setenv("VEL_CONFIG_DIR", (folder_ / "cfg").c_str(), 1);
    SetErrorFolder(folder_.string());
    GameClock::SetUpTimeZone();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes and uses a main settings file (1251 bytes).
  void UseSettings(const std::string& bytes) {
    std::string path = Write("vel.ini", bytes);
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
    ReadShellSettings();  // as the start-up does once the file is known
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out << bytes;
    return (folder_ / name).string();
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
  static void UseRussian() {
    SetLanguagePackFolder(LanguagePackFolder());
    SetLanguageByName("русский");
  }

  std::filesystem::path folder_;
};

inline std::string ScreenshotPath(const std::string& name) {
  std::filesystem::create_directories(FRAME_SCREENSHOT_DIR);
  return std::string(FRAME_SCREENSHOT_DIR) + "/" + name;
}

}  // namespace ft
