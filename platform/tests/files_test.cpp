/*
 * Checks the file helpers against real files in scratch folders: path spelling, plain-name checks,
 * atomic writing, lookup without regard to case, and the folders of the user's configuration and
 * of the program. Failures are expected as a false or empty result, and for reading and writing
 * also as an errno value.
 */
#include "platform/files.h"

#include "platform/codepage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

using namespace plat_test;
namespace fs = std::filesystem;

TEST(Files, NormalizePathTakesWindowsSeparators) {
  // Runs of mixed separators shrink to one slash, even the leading pair of a server path. A
  // trailing separator and ".." stay as they are, so nothing is resolved here.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"Data\\Lessons\\Урок1.les", "Data/Lessons/Урок1.les"},
      {"\\\\server\\share", "/server/share"},
      {"a\\\\b//c\\/d", "a/b/c/d"},
      {"..\\sample\\", "../sample/"},
      {"/already/fine", "/already/fine"},
      {"C:\\Vel", "C:/Vel"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::NormalizePath(c.in).string(), c.out) << c.in;
}

TEST(Files, IsPlainNameRefusesEverythingButOneName) {
  struct Case {
    // A std::string and not a char pointer, so the case with an embedded null arrives with all 3
    // bytes.
    std::string name;
    bool plain;
  } cases[] = {
      {"Станция.dat", true}, {"a..b", true}, {".hidden", true}, {"...", true}, {"name with blanks", true},
      {"", false}, {".", false}, {"..", false}, {"a/b", false}, {"/abs", false}, {"a\\b", false},
      {"..\\x", false}, {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::IsPlainName(c.name), c.plain) << c.name;
}

TEST(Files, WriteFileAtomicReplacesWithExactModeAndLeavesNoTemporary) {
  ScratchFolder dir;
  const auto file = dir / "system.err";
  ASSERT_TRUE(plat::WriteFileAtomic(file, "old", 0600));
  // The length is explicit because the text holds a null: 7 bytes up to the newline, 1 null, 6
  // letters and 0xFF make 15.
  const std::string bytes("line 1\n\0binary\xFF", 15);
  ::umask(022);
  ASSERT_TRUE(plat::WriteFileAtomic(file, bytes, 0640));
  std::string read;
  ASSERT_TRUE(plat::ReadWholeFile(file, read));
  EXPECT_EQ(read, bytes);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The target must be the single entry; a leftover temporary would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  errno = 0;
  EXPECT_FALSE(plat::WriteFileAtomic(dir / "no-such-folder" / "x", "y"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(plat::ReadWholeFile(dir / "missing", read));
  EXPECT_EQ(errno, ENOENT);
}

TEST(Files, FindFileNoCaseMatchesCyrillicNames) {
  ScratchFolder dir;
  const std::string onDisk = reinterpret_cast<const char*>(u8"Станция Ёлкино.DAT");
  std::ofstream(dir / onDisk) << "1";
  std::ofstream(dir / "exact.txt") << "1";
  std::ofstream(dir / "EXACT.txt") << "1";
  // Written without a narrow literal: these letters have no 1251 form.
  const std::string japanese = reinterpret_cast<const char*>(u8"日本.txt");
  const std::string japaneseUpper = reinterpret_cast<const char*>(u8"日本.TXT");
  std::ofstream(dir / japanese) << "1";

  auto found = plat::FindFileNoCase(dir.path(), plat::ToUtf8("станция ёЛКИНО.dat"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename().string(), onDisk);
  // With both spellings on disk, the exact one wins. "Exact.TXT" equals neither, and the result is
  // then "EXACT.txt", which sorts first by bytes.
  EXPECT_EQ(plat::FindFileNoCase(dir.path(), "EXACT.txt")->filename(), "EXACT.txt");
  EXPECT_EQ(plat::FindFileNoCase(dir.path(), "exact.txt")->filename(), "exact.txt");
  EXPECT_EQ(plat::FindFileNoCase(dir.path(), "Exact.TXT")->filename(), "EXACT.txt");  // same one every time
  EXPECT_TRUE(plat::FindFileNoCase(dir.path(), japanese));
  // A name without a 1251 form must not match through the '?' of the conversion.
  EXPECT_FALSE(plat::FindFileNoCase(dir.path(), japaneseUpper));
  EXPECT_FALSE(plat::FindFileNoCase(dir.path(), "??.txt"));
  EXPECT_FALSE(plat::FindFileNoCase(dir.path(), "missing.dat"));
  // This path leads to a folder that exists, yet it is refused: the lookup takes one name inside
  // the folder, not a path.
  EXPECT_FALSE(plat::FindFileNoCase(dir.path(), "../" + dir.path().filename().string()));
  EXPECT_FALSE(plat::FindFileNoCase(dir / "no-such-folder", "x"));
}


TEST(Files, UserConfigFolderFollowsTheEnvironmentAndIsCreated) {
  testsupport::ScopedEnv vel("VEL_CONFIG_DIR"), xdg("XDG_CONFIG_HOME"), home("HOME");
  ScratchFolder dir;
  ::setenv("VEL_CONFIG_DIR", (dir / "cfg" / "vel").c_str(), 1);
  // VEL_CONFIG_DIR is taken as the whole path, and both missing levels are created. The later
  // steps add "vel" to XDG_CONFIG_HOME and ".config/vel" to HOME, each after unsetting the
  // variable used before.
  EXPECT_EQ(plat::UserConfigFolder(), dir / "cfg" / "vel");
  EXPECT_TRUE(fs::is_directory(dir / "cfg" / "vel"));
  ::unsetenv("VEL_CONFIG_DIR");
  ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(plat::UserConfigFolder(), dir / "xdg" / "vel");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "xdg" / "vel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (dir / "home").c_str(), 1);
  EXPECT_EQ(plat::UserConfigFolder(), dir / "home" / ".config" / "vel");
}

TEST(Files, ProgramFolderIsWhereThisBinaryIs) {
  // Folder and base name must join to a path that exists, because the display tests start this
  // binary again through it.
  EXPECT_TRUE(fs::exists(plat::ProgramFolder() / plat::ProgramBaseName()));
  EXPECT_EQ(plat::ProgramBaseName(), "platform_tests");
}
