// The ratio categories dialog and the category profile dialog, run modally
// over a category file and a registry of the test's own.
#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/TrainCategories.h"
#include "HemWindow/CategorySchemes.h"
#include "HemWindow/PriorCategories.h"
#include "HemWindow/RatioCategoriesDialog.h"
#include "category_registry.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Runs the two category dialogs against a small category file whose path is stored in the test
// registry. SetUp writes the file, registers it and then loads it into HEM_global(), in that
// order, since loading finds the file through the registry. A modal hook, set before each run,
// works the dialog's controls, while the message box hook records each box in boxes_ and replies
// with answer_. Afterwards the tests look at the places a change can reach: the rows in memory,
// the file and the registry.
constexpr uint32_t kPassenger = (1u << 16) | 998;
constexpr uint32_t kFreight = (1001u << 16) | 3999;
// A key holds the first number in the upper 16 bits and the last in the lower. The sub-category
// and its parent both start at 1001, so only the lower half tells them apart.
constexpr uint32_t kFreightSub = (1001u << 16) | 1999;

// The sample's categories with a counted sub-category under the freight
// trains, whose parent is not counted (the literals are the program's 1251
// texts).
std::string CategoryFile() {
  // The braces in the Показатели section put 1001-1999 under the row before them, 1001-3999. The
  // third field there is the counted mark: 1 for the passenger trains and the sub-category, 0 for
  // the freight trains.
  return std::string(
      "(*Информация\r\nВерсия= 4.000\r\n*)\r\n"
      "(*Имена\r\n   1, 998,\"Пассажирские\"\r\n1001,3999,\"Грузовые\"\r\n1001,1999,\"Сборные\"\r\n*)\r\n"
      "(*Отображение\r\n   1, 998,0x000000FF,0x00000000,  2,1111111111111111\r\n"
      "1001,3999,0x00000000,0x00000000,  1,1111111111111111\r\n*)\r\n"
      "(*Показатели\r\n   1, 998,1,\"Пасс\"\r\n1001,3999,0,\"Груз\"\r\n{\r\n\t1001,1999,1,\"Сб\"\r\n}\r\n*)\r\n"
      "(*Прогноз\r\n   1, 998,0x0001,0x000000FF,  2,1111111111111111\r\n"
      "1001,3999,0x0002,0x00000000,  1,1111111111111111\r\n*)\r\n");
}

class CategoryDialogsTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    // The hook is set before the loading, so that a complaint from it lands in boxes_ and fails
    // the check below, which then prints its text.
    wt::SetMessageBoxHook([this](const wt::BoxRecord& box) {
      boxes_.push_back(box);
      return answer_;
    });
    file_ = folder_.Write("categories.txt", CategoryFile());
    Key(kCategoryPathsKey).SetString(kCategoryFileValue, file_);
    ASSERT_TRUE(HEM_global().LoadCategories(true));
    ASSERT_TRUE(boxes_.empty()) << boxes_[0].text;
    ASSERT_EQ(HEM_global().categories.indicators.rows.size(), 3u);
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  static plat::RegKey Key(const std::string& path) { return CategoryRegistryKey(path); }
  static std::string Value(const std::string& path) { return CategoryRegistryFile(path); }
  static std::string ProfileKey(const std::string& name) { return CategorySchemeKey(name); }
  // Returns -1 for a key that has no row. All its bits are set, so a check that the mark is absent
  // fails for a missing row too.
  static int32_t FlagsOf(const TrainCategoryTable& t, uint32_t key) {
    const int32_t i = t.Find(key);
    return i < 0 ? -1 : t.rows[size_t(i)].flags;
  }
  static wl::TListView& List(wl::TWindow& w) {
    auto* l = dynamic_cast<wl::TListView*>(wt::FindControl(w, 101));
    EXPECT_NE(l, nullptr);
    return *l;
  }
  // The flags of the indicator rows as the category file holds them now.
  TrainCategoryTable FileIndicators() {
    TrainCategoryFile reader;
    TrainCategoryTables t;
    EXPECT_TRUE(reader.ReadAll(file_, t));
    return t.indicators;
  }

  std::string file_;
  std::vector<wt::BoxRecord> boxes_;
  int answer_ = wl::IDYES;
};

TEST_F(CategoryDialogsTest, RatioCategoriesListsTopLevelRowsAndApplyWritesTheirFlagsOnly) {
  std::vector<std::pair<intptr_t, int>> shown;
  wt::SetModalHook([&](wl::TWindow& w) {
    wl::TListView& l = List(w);
    // The item data carries the row's key and the image is the mark, 1 for counted and 0 for not.
    // They are taken before the toggles, so they show the state the dialog opened with.
    for (int i = 0; i < l.GetItemCount(); ++i) shown.push_back({l.GetItemData(i), l.GetItemImage(i)});
    // The passenger trains stop being counted, the freight trains are.
    auto& d = dynamic_cast<TRatioCategoriesDlg&>(w);
    d.ToggleItem(0);
    d.ToggleItem(1);
    d.ToggleItem(5);  // no such item
    EXPECT_TRUE(wt::Click(w, kRatioCategoriesApplied));
  });
  EXPECT_EQ(RunRatioCategories(HEM_global(), nullptr), kRatioCategoriesApplied);
  EXPECT_EQ(shown, (std::vector<std::pair<intptr_t, int>>{{intptr_t(kPassenger), 1}, {intptr_t(kFreight), 0}}))
      << "the sub-category is not listed";
  const TrainCategoryTable& mem = HEM_global().categories.indicators;
  EXPECT_FALSE(FlagsOf(mem, kPassenger) & kCategoryCounted);
  EXPECT_TRUE(FlagsOf(mem, kFreight) & kCategoryCounted);
  EXPECT_TRUE(FlagsOf(mem, kFreightSub) & kCategoryCounted) << "a sub-category keeps its flag";
  const TrainCategoryTable file = FileIndicators();
  EXPECT_FALSE(FlagsOf(file, kPassenger) & kCategoryCounted);
  EXPECT_TRUE(FlagsOf(file, kFreight) & kCategoryCounted);
  EXPECT_TRUE(FlagsOf(file, kFreightSub) & kCategoryCounted);
}

TEST_F(CategoryDialogsTest, RatioCategoriesTogglesByDoubleClickImageClickAndASpaceOnOneItem) {
  struct Case {
    const char* what;
    unsigned notify;
    int x;
    unsigned key;
    std::vector<int> selected;
    bool toggled;
  } const cases[] = {
      {"a click at x 21", wl::LVN_CLICK, 21, 0, {0}, false},
      {"a click on the image", wl::LVN_CLICK, 20, 0, {0}, true},
      {"a double click past the image", wl::LVN_DBLCLK, 80, 0, {0}, true},
      {"space on one item", wl::LVN_KEYDOWN, -1, ' ', {0}, true},
      {"space on two items", wl::LVN_KEYDOWN, -1, ' ', {0, 1}, false},
      {"another key", wl::LVN_KEYDOWN, -1, 'A', {0}, false},
  };
  // Each case opens a new dialog and cancels it, so none starts from the marks another one left. A
  // single click at x 20 toggles and one at 21 does not, while a double click at 80 still does.
  for (const Case& c : cases) {
    int before = -1, after = -1;
    wt::SetModalHook([&](wl::TWindow& w) {
      wl::TListView& l = List(w);
      l.SetMultipleSelection(true);
      for (int i : c.selected) l.SetItemSelected(i, true);
      before = l.GetItemImage(0);
      if (c.notify == wl::LVN_KEYDOWN) {
        // The key goes through the message queue, so Pump has to run before the image is read
        // again.
        wt::QueueKey(l, c.key);
        wt::Pump();
      } else {
        EXPECT_TRUE(wt::ClickListAt(l, 0, c.x, c.notify == wl::LVN_DBLCLK)) << c.what;
      }
      after = l.GetItemImage(0);
      EXPECT_TRUE(wt::Click(w, kRatioCategoriesCancelled));
    });
    EXPECT_EQ(RunRatioCategories(HEM_global(), nullptr), kRatioCategoriesCancelled) << c.what;
    EXPECT_EQ(after != before, c.toggled) << c.what;
  }
  EXPECT_TRUE(FlagsOf(HEM_global().categories.indicators, kPassenger) & kCategoryCounted) << "Cancel keeps the flags";
  EXPECT_TRUE(FlagsOf(FileIndicators(), kPassenger) & kCategoryCounted);
}

TEST_F(CategoryDialogsTest, RatioCategoriesWithoutAKnownFileChangeTheRowsOnly) {
  const std::string before = folder_.Read("categories.txt");
  // The value is deleted after SetUp has loaded the rows, so there are rows to change but no known
  // file to write them to.
  Key(kCategoryPathsKey).DeleteValue(kCategoryFileValue);
  wt::SetModalHook([&](wl::TWindow& w) {
    dynamic_cast<TRatioCategoriesDlg&>(w).ToggleItem(0);
    EXPECT_TRUE(wt::Click(w, kRatioCategoriesApplied));
  });
  EXPECT_EQ(RunRatioCategories(HEM_global(), nullptr), kRatioCategoriesApplied);
  EXPECT_FALSE(FlagsOf(HEM_global().categories.indicators, kPassenger) & kCategoryCounted);
  EXPECT_EQ(folder_.Read("categories.txt"), before);
}

// ---- the profiles -------------------------------------------------------------

struct ProfileView {
  std::vector<std::string> items;
  std::string path;
  bool apply = false, remove = false;
};

// Takes down what the dialog shows at this moment: the entries, the path and whether buttons 901
// and 903 can be pressed. It needs a live window, so it is called from inside the hook.
ProfileView Look(wl::TWindow& w) {
  ProfileView v;
  auto* box = dynamic_cast<wl::TComboBox*>(wt::FindControl(w, 101));
  EXPECT_NE(box, nullptr);
  for (int i = 0; box && i < box->GetCount(); ++i) v.items.push_back(box->GetString(i));
  v.path = wt::TextOf(*wt::FindControl(w, 102));
  v.apply = wt::FindControl(w, 901)->IsWindowEnabled();
  v.remove = wt::FindControl(w, 903)->IsWindowEnabled();
  return v;
}

// ShowProfilePath is called directly after the index is set, so the path and the buttons follow
// the new item without relying on a notification from the combo box.
void Choose(wl::TWindow& w, int item) {
  auto* box = dynamic_cast<wl::TComboBox*>(wt::FindControl(w, 101));
  box->SetSelIndex(item);
  dynamic_cast<TPriorCategories&>(w).ShowProfilePath();
}

// Entry 0 stands for the file in use, not for a profile, so both buttons are off and the click on
// 901 returns false without closing the window.
TEST_F(CategoryDialogsTest, PriorCategoriesWithoutProfilesOffersTheCurrentFileOnly) {
  ProfileView v;
  wt::SetModalHook([&](wl::TWindow& w) {
    v = Look(w);
    EXPECT_FALSE(wt::Click(w, 901)) << "disabled";
    EXPECT_TRUE(w.IsWindow());
    EXPECT_TRUE(wt::Click(w, 902));
  });
  TPriorCategories d(nullptr, HEM_global());
  EXPECT_EQ(d.Execute(), wl::IDCANCEL);
  EXPECT_EQ(v.items, std::vector<std::string>{ResourceText(kTextCurrentCategoryFile).narrow});
  EXPECT_EQ(v.path, file_);
  EXPECT_FALSE(v.apply);
  EXPECT_FALSE(v.remove);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CategoryDialogsTest, PriorCategoriesMakesAProfileCurrentOnlyOnYes) {
  const std::string summer = folder_.Write("summer.txt", CategoryFile());
  Key(ProfileKey("Summer")).SetString(kCategoryFileValue, summer);
  // No comes first and leaves the registry value at file_, so the Yes round starts from the same
  // state.
  for (int answer : {wl::IDNO, wl::IDYES}) {
    answer_ = answer;
    boxes_.clear();
    ProfileView first, chosen;
    wt::SetModalHook([&](wl::TWindow& w) {
      first = Look(w);
      Choose(w, 1);
      chosen = Look(w);
      EXPECT_TRUE(wt::Click(w, 901));
    });
    TPriorCategories d(nullptr, HEM_global());
    // Execute returns IDCANCEL for both answers, so the outcome is read from the registry value.
    EXPECT_EQ(d.Execute(), wl::IDCANCEL);
    EXPECT_FALSE(first.apply) << "the first entry";
    EXPECT_EQ(chosen.path, summer);
    EXPECT_TRUE(chosen.apply);
    EXPECT_TRUE(chosen.remove);
    EXPECT_EQ(boxes_.size(), 1u) << "the question";
    EXPECT_EQ(Value(kCategoryPathsKey), answer == wl::IDYES ? summer : file_);
  }
  EXPECT_EQ(HEM_global().categories.indicators.rows.size(), 3u) << "the profile's file loaded";
}

// The profile names a file that was never written. answer_ is still IDYES, so the change goes
// ahead, the loading fails, and the registry value is back at file_ afterwards.
TEST_F(CategoryDialogsTest, PriorCategoriesKeepsThePreviousFileWhenTheProfilesFailsToLoad) {
  Key(ProfileKey("Broken")).SetString(kCategoryFileValue, (folder_.path() / "missing.txt").string());
  wt::SetModalHook([&](wl::TWindow& w) {
    Choose(w, 1);
    EXPECT_TRUE(wt::Click(w, 901));
  });
  TPriorCategories d(nullptr, HEM_global());
  EXPECT_EQ(d.Execute(), wl::IDCANCEL);
  EXPECT_EQ(Value(kCategoryPathsKey), file_);
  ASSERT_EQ(boxes_.size(), 2u) << "the question, then the message";
  EXPECT_EQ(boxes_[1].text, plat::ToUtf8(ResourceText(kTextCategoryPathNotLoaded).narrow));
  EXPECT_EQ(HEM_global().categories.indicators.rows.size(), 3u) << "the previous file reloaded";
}

TEST_F(CategoryDialogsTest, PriorCategoriesDeletesTheProfilesKeyAndLeavesItsFile) {
  const std::string winter = folder_.Write("winter.txt", CategoryFile());
  Key(ProfileKey("Winter")).SetString(kCategoryFileValue, winter);
  ProfileView after;
  wt::SetModalHook([&](wl::TWindow& w) {
    Choose(w, 1);
    EXPECT_TRUE(wt::Click(w, 903));
    // Looks again before the dialog closes, to see that the list has shrunk to entry 0 and that
    // the buttons have followed.
    after = Look(w);
    EXPECT_TRUE(wt::Click(w, 902));
  });
  TPriorCategories d(nullptr, HEM_global());
  EXPECT_EQ(d.Execute(), wl::IDCANCEL);
  EXPECT_EQ(after.items.size(), 1u);
  EXPECT_EQ(after.path, file_) << "item 0 chosen again";
  EXPECT_FALSE(after.apply);
  // The profile's key is gone as a whole, not just the value in it; "<no key>" is what Value gives
  // then.
  EXPECT_EQ(Value(ProfileKey("Winter")), "<no key>");
  EXPECT_TRUE(std::filesystem::exists(winter));
  EXPECT_EQ(Value(kCategoryPathsKey), file_);
}

}  // namespace
