#pragma once
// A fresh folder per test for the error files, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/support.h"

class ErrorFolderTest : public ::testing::Test {
 protected:
  std::string Read(const char* name) const { return testsupport::ReadFile(folder_ / name); }
  int CountDumps() const {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(folder_))
      if (e.path().extension() == ".dmp") ++n;
    return n;
  }

  testsupport::TempFolder temp_{"qzlib"};
  const std::filesystem::path& folder_ = temp_.path();
};

inline size_t CountOf(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + needle.size())) ++n;
  return n;
}
