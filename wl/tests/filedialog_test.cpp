// The file-open dialog: the filter text, choosing, the default extension,
// cancelling and names the program's code page cannot hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/codepage.h"
#include "testsupport/support.h"
#include "test_support.h"
#include "wl/filedialog.h"
#include "wl/msgbox.h"

namespace {

using namespace wl;
namespace fs = std::filesystem;

// The text is cut at each bar and the pieces are taken two by two. "A|*.a|B|" therefore gives one
// filter, because B has no patterns to pair with, and an empty text gives none.
TEST(FileFilterTest, SplitsDescriptionAndPatternPairs) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> filters;
  } cases[] = {
      {"Композиция (*.mnc)|*.mnc|Все файлы (*.*)|*.*|",
       {{"Композиция (*.mnc)", "*.mnc"}, {"Все файлы (*.*)", "*.*"}}},
      {"Файл настроек|*.ini;*.INI", {{"Файл настроек", "*.ini;*.INI"}}},  // no last bar
      {"A|*.a|B|", {{"A", "*.a"}}},                                       // a description without patterns
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<FileFilter> got = ParseFileFilter(c.text);
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), c.filters.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].description, c.filters[i].first) << c.text;
      EXPECT_EQ(got[i].patterns, c.filters[i].second) << c.text;
    }
  }
}

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    // One name is Cyrillic, one plain ASCII, and one holds a letter that code page 1251 lacks; the
    // tests need all three to exist because Open asks for existing files.
    for (const std::string& name : {wltest::U8(u8"Узел.mnc"), std::string("b.ini"), wltest::U8(u8"Rīga.mnc")})
      temp_.Write(name, "x");
  }
  void TearDown() override {
    // The hooks set in the tests refer to local variables, so they are withdrawn before the next
    // test.
    wt::SetFileDialogShownHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
  }
  // The folder as the program names it: 1251 with the final slash.
  std::string Folder1251() const { return plat::FromUtf8(folder_.string()) + "/"; }
  // Every test of opening uses this same request, so they differ only in what the hooks answer.
  // The default extension is given without a dot.
  std::string Open() {
    return OpenFileDialog(kNoHandle, Folder1251(), "mnc", "Композиция (*.mnc)|*.mnc|Все файлы (*.*)|*.*|",
                          OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER);
  }
  // Must stay declared before folder_, which binds to this object's path; members are initialized
  // in order of declaration.
  testsupport::TempFolder temp_{"wl-filedialog"};
  const fs::path& folder_ = temp_.path();
};

TEST_F(FileDialogTest, ATypedNameGetsTheDefaultExtensionAndComesBackIn1251) {
  std::vector<std::string> shownFilters;
  wt::SetFileDialogShownHook([&](const wt::FileDialogDriver& d) {
    shownFilters = d.nameFilters;
    // The name is typed without an extension. Adding "mnc" gives Узел.mnc, a file SetUp wrote, so
    // the demand for an existing file is met.
    d.choose(wltest::U8(u8"Узел"));
  });
  // Remembered to check OFN_NOCHANGEDIR: choosing a file in another folder must leave the
  // process's current folder alone.
  const fs::path before = fs::current_path();
  EXPECT_EQ(Open(), Folder1251() + "Узел.mnc");
  EXPECT_EQ(fs::current_path(), before);
  // The dialog shows the all-files pattern as "*" where the filter text says "*.*"; the other
  // description passes unchanged apart from its encoding.
  EXPECT_EQ(shownFilters,
            (std::vector<std::string>{wltest::U8(u8"Композиция (*.mnc)"), wltest::U8(u8"Все файлы (*)")}));
}

// The save dialog takes a name of no file yet, with the default extension,
// and writes nothing itself.
TEST_F(FileDialogTest, TheSaveDialogTakesANewName) {
  wt::SetFileDialogShownHook([](const wt::FileDialogDriver& d) { d.choose(wltest::U8(u8"Новый")); });
  EXPECT_EQ(SaveFileDialog(kNoHandle, Folder1251(), "mnc", "Композиция (*.mnc)|*.mnc|", OFN_NOCHANGEDIR | OFN_EXPLORER),
            Folder1251() + "Новый.mnc");
  EXPECT_FALSE(fs::exists(folder_ / wltest::U8(u8"Новый.mnc"))) << "the dialog writes nothing";
}

TEST_F(FileDialogTest, ACancelGivesNothing) {
  wt::SetFileDialogShownHook([](const wt::FileDialogDriver& d) { d.cancel(); });
  // A cancel is reported as an empty string, which no chosen path can equal.
  EXPECT_EQ(Open(), "");
}

TEST_F(FileDialogTest, ANameOutsideTheCodePageIsRefusedAndAskedAgain) {
  int shown = 0;
  wt::SetFileDialogShownHook([&](const wt::FileDialogDriver& d) {
    // The answer has to change on the second showing: repeating the refused name would only bring
    // the question back.
    if (++shown == 1)
      d.choose(wltest::U8(u8"Rīga.mnc"));  // "ī" has no 1251 form
    else
      d.choose("b.ini");
  });
  std::vector<std::string> boxes;
  wt::SetMessageBoxHook([&](const wt::BoxRecord& box) {
    boxes.push_back(box.text);
    return IDOK;
  });
  // The returned name keeps its own ".ini"; the default extension is not added to a name that
  // already has one.
  EXPECT_EQ(Open(), Folder1251() + "b.ini");
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(boxes.size(), 1u);
}

TEST_F(FileDialogTest, TheHookAnswersWithoutADialog) {
  wt::FileDialogRecord seen;
  // The hook receives the request as a record and its answer is returned as it stands, even though
  // /x/y.mnc lies outside the requested folder.
  wt::SetFileDialogHook([&](const wt::FileDialogRecord& r) -> std::optional<std::string> {
    seen = r;
    return std::string("/x/y.mnc");
  });
  EXPECT_EQ(Open(), "/x/y.mnc");
  // TearDown resets the other two hooks but not this one, so it is cleared here.
  wt::SetFileDialogHook(nullptr);
  EXPECT_EQ(seen.folder, Folder1251());
  EXPECT_EQ(seen.defaultExtension, "mnc");
  EXPECT_TRUE(seen.flags & OFN_FILEMUSTEXIST);
}

}  // namespace
