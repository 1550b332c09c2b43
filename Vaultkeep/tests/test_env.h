#pragma once
// What the storage tests share: a temporary folder with its own class
// registry (VEL_CONFIG_DIR) in which the real regsvr has registered
// libBlockview.so and libVaultkeep.so, a storage root named in the registry,
// and the boxes the storage showed.
#include "Vaultkeep/message_box.h"
#include "error_log.h"
#include "storage_paths.h"

#include "com/Vaultkeep.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vaultkeep_test {

namespace fs = std::filesystem;

// A GUID from its text; the test fails when the text is no GUID.
inline GUID G(const char* text) {
  GUID g{};
  EXPECT_TRUE(vaultkeep::ParseGuidText(text, g));
  return g;
}

// A file's bytes; empty when it cannot be read.
inline std::string Read(const fs::path& p) { return testsupport::ReadFile(p); }

// Registers a component library with the real regsvr; its exit status.
inline int RunRegsvr(const std::string& library) {
  const plat::CapturedRun run = testsupport::RunTool({VEL_REGSVR_PATH, library});
  if (run.startError != 0 || run.end.state != plat::ProcessEnd::State::Exited) return -1;
  return run.end.exitCode;
}

struct Box {
  std::string text, caption;
  unsigned flags;
};
inline std::vector<Box>& Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}
inline int RecordBox(const char* text, const char* caption, unsigned flags) {
  Boxes().push_back({text, caption, flags});
  return 1;
}

// Writes bytes to a file, creating its folders.
inline void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// 8-bit (1251) path text of a path on disk.
inline std::string Narrow(const fs::path& p) { return plat::FromUtf8(p.string()); }

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_ / "root";
    fs::create_directories(root_);
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ASSERT_EQ(RunRegsvr(VEL_BLOCKVIEW_PATH), 0);
    ASSERT_EQ(RunRegsvr(VEL_VAULTKEEP_PATH), 0);
    SetRoot(Narrow(root_) + "/");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    Boxes().clear();
    vaultkeep::SetMessageBoxHook(RecordBox);
    vaultkeep::ClearStorageErrors();
  }
  void TearDown() override {
    vaultkeep::ClearStorageErrors();
    vaultkeep::SetMessageBoxHook(nullptr);
    CoUninitialize();
    ::unsetenv("VEL_CONFIG_DIR");
  }

  static void SetRoot(const std::string& root) {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, vaultkeep::kPathsKey, key), plat::RegOk);
    ASSERT_EQ(key.SetString(vaultkeep::kRootValue, root), plat::RegOk);
  }

  // A description file "[GUID] Identifier=..." with a name.
  void Describe(const fs::path& file, const std::string& guid, const std::string& name = "") {
    std::string text = "[GUID]\r\nIdentifier=" + guid + "\r\n";
    if (!name.empty()) text += "[Описание]\r\nНазвание=" + name + "\r\n";
    Put(file, text);
  }

  testsupport::TempFolder dir_{"vel-vault"};
  fs::path root_;
};

}  // namespace vaultkeep_test
