// The train-category settings: the category file path in the registry, its
// change with the reload check, and the priority-train schemes.
#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "HemWindow/CategorySchemes.h"
#include "category_registry.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

namespace wt = wl::testing;

// Checks how category file paths and priority schemes are stored in the registry, and which
// questions are put to the user on the way. Message boxes are caught by a hook that records them
// in boxes_ and returns answer_, so a test picks the reply before the call and afterwards checks
// the number and texts of the boxes. Registry keys have to be made first, because the code under
// test treats a missing key differently from a key without a value.
class CategorySchemeTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    wt::SetMessageBoxHook([this](const wt::BoxRecord& box) {
      boxes_.push_back(box);
      return answer_;
    });
  }
  void TearDown() override {
    wt::SetMessageBoxHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  static std::string Sample(const char* name) { return std::string(VEL_SAMPLE_DIR) + "/" + name; }
  static plat::RegKey Key(const std::string& path) { return CategoryRegistryKey(path); }
  static std::string Value(const std::string& path) { return CategoryRegistryFile(path); }
  static std::string SchemeKey(const std::string& name) { return CategorySchemeKey(name); }

  std::vector<wt::BoxRecord> boxes_;
  int answer_ = wl::IDYES;
};

// A missing key and a missing value both read as an empty path. A stored value of 300 characters
// comes back cut to its first 260.
TEST_F(CategorySchemeTest, CategorySchemePathIsShownOnlyWhenSet) {
  EXPECT_EQ(CategoryPathSetting(), "") << "no key";
  Key(kCategoryPathsKey);
  EXPECT_EQ(CategoryPathSetting(), "") << "no value";
  Key(kCategoryPathsKey).SetString(kCategoryFileValue, std::string(300, 'x'));
  EXPECT_EQ(CategoryPathSetting(), std::string(260, 'x')) << "at most 260 bytes";
}

TEST_F(CategorySchemeTest, CategorySchemeExistingNameAsksAndNoSavesNothing) {
  Key(SchemeKey("Лето")).SetString(kCategoryFileValue, "old.txt");
  answer_ = wl::IDNO;
  // The two trailing blanks must not make a new name: the call still finds the existing scheme and
  // asks about it. The answer no makes the call return false and leaves old.txt in place.
  EXPECT_FALSE(SavePriorityScheme(wl::kNoHandle, "Лето  ", Sample("categories.txt")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(qz::Value(boxes_[0].text), plat::ToUtf8(ResourceText(kTextSchemeNameTaken).narrow));
  EXPECT_EQ(boxes_[0].caption, plat::ToUtf8(ResourceText(kTextPrioritySchemesCaption).narrow));
  EXPECT_EQ(Value(SchemeKey("Лето")), "old.txt");

  answer_ = wl::IDYES;
  EXPECT_TRUE(SavePriorityScheme(wl::kNoHandle, "Лето", Sample("categories.txt")));
  EXPECT_EQ(Value(SchemeKey("Лето")), Sample("categories.txt"));
}

TEST_F(CategorySchemeTest, CategorySchemeNewNameWithoutSubkeyWritesNothingAndSucceeds) {
  // Only the parent key is made, so what is missing is the scheme's own sub-key. The call still
  // reports success although nothing is stored.
  Key(kPriorityTrainsKey);
  EXPECT_TRUE(SavePriorityScheme(wl::kNoHandle, "Зима", Sample("categories.txt")));
  EXPECT_TRUE(boxes_.empty()) << "a new name asks nothing";
  EXPECT_EQ(Value(SchemeKey("Зима")), "<no key>") << "the installation makes the sub-keys";
}

TEST_F(CategorySchemeTest, CategorySchemeRefusesUnusableNamesAndPaths) {
  // Both keys exist beforehand. Otherwise a save under these names would write nothing for want of
  // a sub-key, and the test could not tell that from a refusal.
  Key(SchemeKey("a"));
  Key(SchemeKey("a\\b"));
  struct Case {
    const char* name;
    std::string path;
  };
  // The first five cases fail by name: empty, blanks alone, or holding a path separator. The last
  // two have a usable name but a path in a folder that does not exist, and a path that is itself a
  // folder.
  const std::vector<Case> cases = {
      {"", Sample("categories.txt")},
      {"   \t", Sample("categories.txt")},
      {"a\\b", Sample("categories.txt")},
      {"..\\Themes", Sample("categories.txt")},
      {"a/b", Sample("categories.txt")},
      {"a", (folder_.path() / "no-such-folder" / "c.txt").string()},
      {"a", folder_.path().string()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SavePriorityScheme(wl::kNoHandle, c.name, c.path)) << "'" << c.name << "' " << c.path;
  }
  // "<no value>" rather than "<no key>" proves that the prepared keys are still there and that no
  // refused call wrote to them.
  EXPECT_EQ(Value(SchemeKey("a")), "<no value>");
  EXPECT_EQ(Value(SchemeKey("a\\b")), "<no value>");
  // A file that does not exist yet but can be made is a usable path; the
  // check leaves no file behind.
  const std::string fresh = (folder_.path() / "fresh.txt").string();
  // The key exists already, so a question may be asked here; answer_ is still yes, which lets the
  // save go on.
  EXPECT_TRUE(SavePriorityScheme(wl::kNoHandle, "a", fresh));
  EXPECT_EQ(Value(SchemeKey("a")), fresh);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(CategorySchemeTest, CategorySchemeNewPathThatDoesNotLoadIsRolledBack) {
  Key(kCategoryPathsKey).SetString(kCategoryFileValue, Sample("categories.txt"));
  THemGlobal& g = HEM_global();
  // Loads a working set first, so that there is something to go back to when the new path fails.
  ASSERT_TRUE(g.LoadCategories(true));

  const std::string missing = (folder_.path() / "missing.txt").string();
  EXPECT_FALSE(AcceptCategoryPath(wl::kNoHandle, true, missing, g));
  // Two boxes are expected: the question before the change, then the report that the file did not
  // load. By then the registry must name the old file again.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(qz::Value(boxes_[0].text), plat::ToUtf8(ResourceText(kTextCategoryPathConfirm).narrow));
  EXPECT_EQ(qz::Value(boxes_[1].text), plat::ToUtf8(ResourceText(kTextCategoryPathNotLoaded).narrow));
  EXPECT_EQ(Value(kCategoryPathsKey), Sample("categories.txt"));
  EXPECT_FALSE(g.categories.display.Empty()) << "the old categories are loaded again";

  // Declined: nothing written, nothing reported.
  boxes_.clear();
  answer_ = wl::IDNO;
  // With the answer no, the single box is the question. The missing file is not tried, so no
  // failure is reported.
  EXPECT_FALSE(AcceptCategoryPath(wl::kNoHandle, true, missing, g));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Value(kCategoryPathsKey), Sample("categories.txt"));

  // Confirmed with a file that loads: kept.
  boxes_.clear();
  answer_ = wl::IDYES;
  const std::string copy = (folder_.path() / "copy.txt").string();
  // The same contents under another path, so the stored value shows whether the new path was kept.
  std::filesystem::copy_file(Sample("categories.txt"), copy);
  EXPECT_TRUE(AcceptCategoryPath(wl::kNoHandle, true, copy, g));
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Value(kCategoryPathsKey), copy);
}

}  // namespace
