#pragma once
// Shared by the frame's tests: a fresh folder per test holding the main
// settings file, the registry hives (VEL_CONFIG_DIR) and the error log, the
// real language packs, and where screenshots go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ShellSettings.h"
#include "testsupport/support.h"
#include "wl/lang.h"

namespace ft {

// A UTF-8 text written as u8"..." (narrow literals here are 1251 bytes).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "cfg");
    ::setenv("VEL_CONFIG_DIR", (folder_ / "cfg").c_str(), 1);
    SetErrorFolder(folder_.path().string());
    GameClock::SetUpTimeZone();
  }

  // Writes and uses a main settings file (1251 bytes).
  void UseSettings(const std::string& bytes) {
    std::string path = Write("vel.ini", bytes);
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
    ReadShellSettings();  // as the start-up does once the file is known
  }
  std::string Write(const std::string& name, const std::string& bytes) { return folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  bool Exists(const std::string& name) const { return folder_.Exists(name); }
  static void UseRussian() {
    SetLanguagePackFolder(LanguagePackFolder());
    SetLanguageByName("русский");
  }

  testsupport::TempFolder folder_{"velframe"};
};

inline std::string ScreenshotPath(const std::string& name) {
  std::filesystem::create_directories(FRAME_SCREENSHOT_DIR);
  return std::string(FRAME_SCREENSHOT_DIR) + "/" + name;
}

}  // namespace ft
