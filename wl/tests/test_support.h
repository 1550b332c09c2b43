#pragma once
// Shared by the layer's tests: one application object for the whole run
// (headless), the packs of the tests, and where screenshots go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace wt = wl::testing;

namespace wltest {

// A UTF-8 text written as u8"..." (narrow literals here are 1251 bytes).
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The packs written for the tests (an id in one language only, a bad
// format text, templates at known places).
inline std::string TestPacks() { return WL_TEST_PACKS; }
// The real packs are installed beside the test program (whatever folder an
// earlier test of the run set).
inline std::string RealPacks() { return plat::ProgramFolder().string(); }

inline std::string ScreenshotPath(const std::string& name) {
  std::filesystem::create_directories(WL_SCREENSHOT_DIR);
  return std::string(WL_SCREENSHOT_DIR) + "/" + name;
}

// Uses the given packs with a fresh dictionary, Russian first.
inline void UsePacks(const std::string& folder, const char* language = "русский") {
  SetLanguagePackFolder(folder);
  SetLanguageByName(language);
}

}  // namespace wltest
