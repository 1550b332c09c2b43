#pragma once
// Shared by the layer's tests: one application object for the whole run
// (headless), the packs of the tests, and where screenshots go.
#include <gtest/gtest.h>

#include <cstdlib>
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

// Screenshots go to the folder VEL_TEST_SCREENSHOTS names, for review, or
// else into the test program's own temporary folder, which goes with it:
// the tests write nothing into the build folder.
inline std::string ScreenshotPath(const std::string& name) {
  const char* review = std::getenv("VEL_TEST_SCREENSHOTS");
  const char* temporary = std::getenv("TMPDIR");
  const std::filesystem::path folder = review && *review ? std::filesystem::path(review)
                                       : std::filesystem::path(temporary && *temporary ? temporary : "/tmp") / "screenshots";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// Uses the given packs with a fresh dictionary, Russian first.
inline void UsePacks(const std::string& folder, const char* language = "русский") {
  SetLanguagePackFolder(folder);
  SetLanguageByName(language);
}

}  // namespace wltest
