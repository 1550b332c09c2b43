#pragma once
// Shared by the shell's tests: a private folder per test for settings and
// composition files, written as the program's 1251 bytes.
#include <gtest/gtest.h>

#include <string>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ShellSettings.h"
#include "testsupport/support.h"

namespace shelltest {

// A fresh folder of the test's own, which is also the error folder.
class TempFolder {
 public:
  TempFolder() { SetErrorFolder(folder_.path().string()); }
  // Writes the bytes as they stand (narrow literals are 1251 already).
  std::string Write(const std::string& name, const std::string& bytes) const { return folder_.Write(name, bytes); }
  std::string Path() const { return folder_.path().string() + "/"; }

 private:
  testsupport::TempFolder folder_{"velshell"};
};

// Makes a settings file of the given bytes the main settings file.
inline void UseSettings(const TempFolder& folder, const std::string& bytes) {
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", bytes).c_str()));
  ReadShellSettings();  // as the start-up does once the file is known
}

}  // namespace shelltest
