// The table of numbered error texts: its entries, lines and pieces, the
// unknown-error text, and the warning box with the installed table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "movement/ErrorTable.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

TEST(ErrorTable, EntriesOpenByTheirCodeAndKeepTheirLinesAsStored) {
  testsupport::TempFolder dir("vel-error-table");
  const std::string unknown = kUnknownErrorText;
  struct Case {
    const char* what;
    std::string file;
    int32_t code;
    std::string text;
  } cases[] = {
      {"blanks and tabs in the opening line", "comment\n{ 3\t7\n  line one\n\tline two\n}\n", 37,
       "  line one\n\tline two\n"},
      {"a blank before the brace keeps the line", "{37\na\n }\nb\n}\nafter\n", 37, "a\n }\nb\n"},
      {"entries of one code are joined", "{5\nfirst\n}\n{6\nother\n}\n{5\nsecond\n}\n", 5, "first\nsecond\n"},
      {"the digits after the brace are the code", "{370\nno\n}\n{37x\nyes\n}\n", 37, "yes\n"},
      {"an entry never closed runs to the end", "{2\nto the end\n", 2, "to the end\n"},
      {"a line feed and carriage return stay", "{9\r\ntext\r\n}\r\n", 9, "text\r\n"},
      {"no entry of the code", "{5\nfive\n}\n", 6, unknown},
      {"an entry without lines", "{5\n}\n", 5, unknown},
      // 79 characters make a piece; the next piece begins with the brace
      // and closes the entry.
      {"a long line is read in pieces", "{4\n" + std::string(79, 'x') + "}rest\nlater\n", 4, std::string(79, 'x')},
      {"pieces of a long line join", "{4\n" + std::string(200, 'y') + "\n}\n", 4, std::string(200, 'y') + "\n"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("qzm.err", c.file);
    EXPECT_EQ(ErrorTableText(path, c.code), c.text) << c.what;
  }
  EXPECT_EQ(ErrorTableText((dir.path() / "missing.err").string(), 37), unknown);
  EXPECT_EQ(unknown.substr(0, 6), "\n     ");
}

TEST(ErrorTable, TheWarningBoxIsTitledWithTheCodeAndShowsTheInstalledText) {
  // The program folder, as the start-up sets it: the build installs the
  // table beside the programs.
  const std::string previous = ProgramFilePath();
  ASSERT_TRUE(SetProgramPath(std::filesystem::read_symlink("/proc/self/exe").string().c_str()));
  wl::testing::BoxLog().clear();
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  EXPECT_EQ(ShowErrorCodeWarning(37), wl::IDOK);
  wl::testing::SetMessageBoxHook(nullptr);
  SetProgramPath(previous.c_str());
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  const wl::testing::BoxRecord& box = wl::testing::BoxLog()[0];
  EXPECT_EQ(box.caption, plat::ToUtf8("ОШИБКА 37"));
  EXPECT_NE(box.text.find(plat::ToUtf8("таблица")), std::string::npos) << box.text;
  EXPECT_EQ(box.type & wl::MB_ICONMASK, unsigned{wl::MB_ICONWARNING});
  EXPECT_NE(box.type & wl::MB_TOPMOST, 0u);
  EXPECT_NE(box.type & wl::MB_TASKMODAL, 0u);
}

}  // namespace
