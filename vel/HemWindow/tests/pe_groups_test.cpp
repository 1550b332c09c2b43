// The train categories dialog's rules: the tree's rows, the order of the
// forecast rows, the line width, the line sample, the indicators written,
// the category file written whole, and the scheme name.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HemWindow/PEGroups.h"
#include "HemWindow/PEGroupsDlg.h"
#include "HemWindow/SaveNameShema.h"
#include "platform/codepage.h"
#include "wl/treewindow.h"
#include <functional>
#include "platform/registry.h"
#include "wl/dialog.h"
#include "wl/testing.h"
#include "hem_support.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"

namespace {

// Checks the category editing rules at two levels: plain functions called on small hand-built
// tables, then the scheme-name and categories dialogs run modally. The dialog fixtures load the
// sample categories into tables_, which the dialogs are given. A modal hook does the user's part
// from inside Execute, finding controls by number, while a message box hook records the text and
// supplies the answer. Hooks have to be in place before Execute is called. Results are then read
// from tables_, the registry and files in the test's folder.
TrainCategoryRow Row(int16_t low, int16_t high, uint32_t parent, const char* name, int32_t flags, uint16_t value = 0) {
  TrainCategoryRow r;
  r.low = low;
  r.high = high;
  r.parentKey = parent;
  r.name = name;
  r.flags = flags;
  r.value = value;
  return r;
}
// The first number goes in the upper 16 bits and the last in the lower, so Key(1, 999) is
// 0x000103E7. The casts to uint16_t stop a negative number from spreading its sign over the other
// half.
uint32_t Key(int16_t low, int16_t high) { return (uint32_t(uint16_t(low)) << 16) | uint16_t(high); }

class PEGroupsTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
};

// With false as the second argument a row shows its range and name without a priority. The fourth
// row names the parent 4000-4100, which no row has, so four rows give three nodes.
TEST_F(PEGroupsTest, PEGroupsTreeNestsRowsUnderTheirParentAndLeavesOrphansOut) {
  TrainCategoryTable t;
  t.rows = {Row(0, 0, 0, "Пассажирские", kCategoryHasSubs | kCategoryDisplayRow),
            Row(1, 999, 0, "дальние", kCategoryHasSubs | kCategoryDisplayRow),
            Row(1, 150, Key(1, 999), "скорые", kCategoryDisplayRow),
            Row(2001, 2999, Key(4000, 4100), "без родителя", kCategoryDisplayRow)};
  const std::vector<PEGroupsNode> nodes = PEGroupsTreeRows(t, false);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(qz::Value(nodes[0].text), "Пассажирские");
  EXPECT_EQ(qz::Value(nodes[1].text), "1-999 дальние");
  EXPECT_EQ(qz::Value(nodes[2].text), "1-150 скорые");
  EXPECT_EQ(nodes[2].depth, 1);
  EXPECT_EQ(nodes[2].index, 2);
}

// The larger value comes first: 50, then 20, then 10. Among the three rows of 20 the first number
// decides (1001 before 2001), then the last (1500 before 1999).
TEST_F(PEGroupsTest, PEGroupsForecastRowsOfEqualPriorityOrderByFirstThenLastNumber) {
  TrainCategoryTable t;
  t.rows = {Row(2001, 2999, 0, "b", kCategoryForecastRow, 20), Row(1001, 1999, 0, "a", kCategoryForecastRow, 20),
            Row(1001, 1500, 0, "c", kCategoryForecastRow, 20), Row(3001, 3999, 0, "d", kCategoryForecastRow, 50),
            Row(0, 0, 0, "", kCategoryForecastRow, 10)};
  t.Sort();
  const std::vector<PEGroupsNode> nodes = PEGroupsTreeRows(t, true);
  std::vector<std::string> texts;
  for (const PEGroupsNode& n : nodes) texts.push_back(n.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"50: 3001-3999 d", "20: 1001-1500 c", "20: 1001-1999 a", "20: 2001-2999 b", "10"}));
  // Key(7, 7) is in no row. Both argument orders are checked, since a sort needs the result to
  // change sign when they are swapped.
  EXPECT_LT(TwPrdComparator(t, Key(7, 7), Key(1001, 1999)), 0) << "a row not found goes first";
  EXPECT_GT(TwPrdComparator(t, Key(1001, 1999), Key(7, 7)), 0);
}

// The empty text and text that is no number count as too small: message 12943 and the correction
// "1". Too large gives 12945 and "4". A refused width is reported as 0.
TEST_F(PEGroupsTest, PEGroupsWidthOutsideOneToFourIsRefusedAndCorrected) {
  const struct {
    const char* typed;
    bool ok;
    int width;
    uint32_t box;
    std::string corrected;
  } cases[] = {{"1", true, 1, 0, ""},  {"4", true, 4, 0, ""},      {"0", false, 0, 12943, "1"},
               {"", false, 0, 12943, "1"}, {"x", false, 0, 12943, "1"}, {"5", false, 0, 12945, "4"},
               {"-3", false, 0, 12943, "1"}, {"99", false, 0, 12945, "4"}};
  for (const auto& c : cases) {
    const PEGroupsWidth w = PEGroupsCheckWidth(c.typed);
    EXPECT_EQ(w.ok, c.ok) << c.typed;
    EXPECT_EQ(w.width, c.width) << c.typed;
    EXPECT_EQ(w.boxText, c.box) << c.typed;
    EXPECT_EQ(w.corrected ? std::string(w.corrected) : std::string(), c.corrected) << c.typed;
  }
}

// The arguments are the start, the end, the line width and a 32-bit pattern. One pixel in every
// width pixels acts, and each acting pixel takes the next pattern bit, lowest first.
TEST_F(PEGroupsTest, PEGroupsLineSampleDrawsNothingSolidOrDots) {
  bool none[16] = {}, all[16], alternate[16];
  for (int i = 0; i < 16; ++i) {
    all[i] = true;
    alternate[i] = i % 2 == 0;
  }
  EXPECT_TRUE(PEGroupsLineSample(0, 40, 1, PEGroupsPattern(none)).empty());
  const std::vector<PEGroupsDash> solid = PEGroupsLineSample(0, 40, 2, PEGroupsPattern(all));
  ASSERT_EQ(solid.size(), 1u);
  EXPECT_FALSE(solid[0].dot);
  EXPECT_EQ(solid[0].x1, 0);
  EXPECT_EQ(solid[0].x2, 38);  // the last acting pixel
  // Sixteen switches fill 32 bits by repeating: the even positions set give 0x5555 in each half.
  EXPECT_EQ(PEGroupsPattern(alternate), 0x55555555u);
  // Pixels 0, 2, 4, 6 and 8 are lit with a gap after each, so no run is longer than one pixel and
  // each becomes a dot with x1 equal to x2.
  const std::vector<PEGroupsDash> dots = PEGroupsLineSample(0, 10, 1, PEGroupsPattern(alternate));
  ASSERT_EQ(dots.size(), 5u);
  for (size_t i = 0; i < dots.size(); ++i) {
    EXPECT_TRUE(dots[i].dot) << i;
    EXPECT_EQ(dots[i].x1, int32_t(2 * i)) << i;
    EXPECT_EQ(dots[i].x2, int32_t(2 * i)) << i;
  }
  // Width 3: every third pixel acts; a pattern 1100... gives dashes of two
  // acting pixels.
  const std::vector<PEGroupsDash> wide = PEGroupsLineSample(0, 24, 3, 0x33333333u);
  // The acting pixels are 0, 3, 6 and so on to 21. Bits 0 and 1 light 0 and 3, bits 2 and 3 skip 6
  // and 9, bits 4 and 5 light 12 and 15, bits 6 and 7 skip 18 and 21.
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].x1, 0);
  EXPECT_EQ(wide[0].x2, 3);
  EXPECT_EQ(wide[1].x1, 12);
  EXPECT_EQ(wide[1].x2, 15);
}

TEST_F(PEGroupsTest, PEGroupsAnIndicatorShownWithAnEmptyTextIsSavedUnmarked) {
  TrainCategoryTable t;
  t.rows = {Row(1, 2, 0, "a", kCategoryIndicatorRow | kCategoryCounted), Row(3, 4, 0, "b", kCategoryIndicatorRow | kCategoryCounted)};
  t.rows[1].shortName = "ПАСС";
  PEGroupsPrepareIndicators(t);
  EXPECT_FALSE(t.rows[0].flags & kCategoryCounted);
  EXPECT_TRUE(t.rows[1].flags & kCategoryCounted);
}

TEST_F(PEGroupsTest, PEGroupsCategoryFileIsWrittenWholeOrNotAtAll) {
  TrainCategoryTables tables;
  TrainCategoryFile reader;
  ASSERT_TRUE(reader.ReadAll(VEL_SAMPLE_CATEGORIES, tables));
  const std::string path = (folder_.path() / "cat.txt").string();
  ASSERT_TRUE(SaveCategoriesTo(tables, path));
  TrainCategoryTables back;
  TrainCategoryFile again;
  ASSERT_TRUE(again.ReadAll(path, back));
  EXPECT_EQ(back.display.rows.size(), tables.display.rows.size());
  EXPECT_EQ(back.forecast.rows.size(), tables.forecast.rows.size());
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // A temporary file that cannot be made: the old file stays as it was.
  std::ifstream in(path, std::ios::binary);
  std::stringstream before;
  before << in.rdbuf();
  // A directory with an entry in it stands where the temporary file belongs. It cannot be opened
  // as a file, and a plain remove does not delete a directory that is not empty.
  std::filesystem::create_directories(path + ".tmp/in-the-way");
  tables.display.rows.resize(1);
  EXPECT_FALSE(SaveCategoriesTo(tables, path));
  std::ifstream after(path, std::ios::binary);
  std::stringstream now;
  now << after.rdbuf();
  EXPECT_EQ(now.str(), before.str());
  EXPECT_FALSE(SaveCategoriesTo(tables, (folder_.path() / "no" / "cat.txt").string()));
  EXPECT_FALSE(SaveCategoriesTo(tables, ""));
}

// SchemeNameUsable also edits its argument: blanks and tabs at the end are cut, and 300 characters
// become 250 and are still accepted. A backslash separates keys in a registry path, so such a name
// is refused, yet left as typed.
TEST_F(PEGroupsTest, SaveNameShemaRefusesAnEmptyNameAndOneWithABackslash) {
  const struct {
    std::string typed;
    bool usable;
    std::string name;
  } cases[] = {{"Зима", true, "Зима"},      {"Зима  \t", true, "Зима"}, {"   ", false, ""},
               {"", false, ""},           {"a\\b", false, "a\\b"},   {std::string(300, 'x'), true, std::string(250, 'x')}};
  for (const auto& c : cases) {
    std::string name = c.typed;
    EXPECT_EQ(SchemeNameUsable(name), c.usable) << c.typed;
    EXPECT_EQ(name, c.name) << c.typed;
  }
}

}  // namespace

namespace {

namespace wt = wl::testing;

// The scheme-name dialog over the test's own registry hives.
class SaveNameShemaTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    TrainCategoryFile reader;
    ASSERT_TRUE(reader.ReadAll(VEL_SAMPLE_CATEGORIES, tables_));
  }
  // The hooks refer to local variables of the test that set them, so they are taken away before
  // the base class tears down.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  // Types name and file and presses OK once; whether the dialog closed.
  int Save(const std::string& name, const std::string& file) {
    TSaveNameShema dialog(nullptr, tables_);
    bool done = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      // Acts just once, on the window that has control 104. done is set before the clicks, so that
      // a call of the hook made during them does nothing.
      if (done || !w.IsWindow() || !wt::FindControl(w, 104)) return;
      done = true;
      dynamic_cast<wl::TEdit*>(wt::FindControl(w, 102))->SetText(name.c_str());
      dynamic_cast<wl::TEdit*>(wt::FindControl(w, 101))->SetText(file.c_str());
      wt::Click(w, wl::IDOK);
      // A refused save leaves the dialog open. It is cancelled here, so Execute returns IDCANCEL
      // for a refusal and IDOK for a save.
      if (w.IsWindow()) wt::Click(w, wl::IDCANCEL);
    });
    return dialog.Execute();
  }
  static std::string SchemeFile(const std::string& name) {
    plat::RegKey key;
    std::string path;
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, "SoftWare\\Ambrin\\Vel\\Profiles\\PriorityTrains\\" + name, key) !=
        plat::RegOk)
      return "(none)";
    key.GetString("КатегорииПоездов", path);
    return path;
  }
  TrainCategoryTables tables_;
};

TEST_F(SaveNameShemaTest, SaveNameShemaAsksBeforeReplacingAndNoChangesNothing) {
  std::vector<std::string> asked;
  int answer = wl::IDNO;
  wt::SetMessageBoxHook([&](const wt::BoxRecord& box) {
    asked.push_back(box.text);
    return answer;
  });
  const std::string first = (folder_.path() / "winter.txt").string();
  const std::string second = (folder_.path() / "spring.txt").string();
  EXPECT_EQ(Save("Зима", first), wl::IDOK);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(SchemeFile("Зима"), first);
  EXPECT_TRUE(std::filesystem::exists(first));
  // The same name again: asked; No leaves the scheme and writes no file.
  EXPECT_EQ(Save("Зима ", second), wl::IDCANCEL);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(SchemeFile("Зима"), first);
  EXPECT_FALSE(std::filesystem::exists(second));
  answer = wl::IDYES;
  EXPECT_EQ(Save("Зима", second), wl::IDOK);
  EXPECT_EQ(SchemeFile("Зима"), second);
}

TEST_F(SaveNameShemaTest, SaveNameShemaRefusesANameThatWouldNameAnotherKey) {
  std::vector<std::string> shown;
  wt::SetMessageBoxHook([&](const wt::BoxRecord& box) {
    shown.push_back(box.text);
    return wl::IDOK;
  });
  const std::string file = (folder_.path() / "x.txt").string();
  for (const char* name : {"", "  ", "a\\b", "..\\Paths"}) {
    EXPECT_EQ(Save(name, file), wl::IDCANCEL) << name;
    EXPECT_FALSE(std::filesystem::exists(file)) << name;
  }
  EXPECT_EQ(shown.size(), 4u);
  // Creating the key a\b would also create its parent a, so a missing a shows that nothing was
  // written for that name.
  EXPECT_EQ(SchemeFile("a"), "(none)");
}

}  // namespace

namespace {

// The categories dialog on the sample's categories, run modally.
class PEGroupsDlgTest : public SaveNameShemaTest {
 protected:
  // Selects the first row under group `group` (0-based) of the tree.
  static void SelectFirstRow(wl::TWindow& w, int group) {
    auto* tree = dynamic_cast<wl::TTreeWindow*>(wt::FindControl(w, 101));
    ASSERT_NE(tree, nullptr);
    wl::HTREEITEM node = tree->GetRoot();
    for (int i = 0; i < group; ++i) node = tree->GetNextSibling(node);
    ASSERT_NE(tree->GetChild(node), 0u);
    tree->SelectItem(tree->GetChild(node));
  }
  // Calls act once, on the window that has control 926, and returns what Execute gives. act has to
  // end with a click that closes the dialog, as 901 and 902 do here.
  int Run(TPEGroupsDlg& dialog, std::function<void(wl::TWindow&)> act) {
    bool done = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (done || !w.IsWindow() || !wt::FindControl(w, 926)) return;
      done = true;
      act(w);
    });
    return dialog.Execute();
  }
};

TEST_F(PEGroupsDlgTest, PEGroupsWidthZeroOrFiveIsRefusedWithItsBoxAndCorrected) {
  wt::SetMessageBoxHook([](const wt::BoxRecord&) { return wl::IDOK; });
  TPEGroupsDlg dialog(nullptr, tables_, 1);
  std::vector<std::pair<std::string, std::string>> seen;  // box text, edit after
  uint8_t widthKept = 0;
  Run(dialog, [&](wl::TWindow& w) {
    SelectFirstRow(w, 0);
    auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(w, 111));
    ASSERT_NE(edit, nullptr);
    for (const char* typed : {"0", "5", "3"}) {
      // The log is emptied each time, so a text found in it belongs to this value and an accepted
      // value leaves it empty.
      wt::BoxLog().clear();
      edit->SetText(typed);
      w.SendMessage(wl::WM_COMMAND, wl::MakeWParam(111, wl::EN_CHANGE), static_cast<wl::LPARAM>(edit->GetHandle()));
      seen.emplace_back(wt::BoxLog().empty() ? "" : wt::BoxLog().back().text, edit->GetText());
    }
    // Read while the dialog is still open: its working copy holds 3, while tables_ keeps 2 after
    // the cancel.
    widthKept = dialog.Edited().display.rows[0].width;
    wt::Click(w, 902);
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, plat::ToUtf8(ResourceText(12943).narrow));
  EXPECT_EQ(seen[0].second, "1");
  EXPECT_EQ(seen[1].first, plat::ToUtf8(ResourceText(12945).narrow));
  EXPECT_EQ(seen[1].second, "4");
  EXPECT_EQ(seen[2].first, "");
  EXPECT_EQ(widthKept, 3);
  EXPECT_EQ(tables_.display.rows[0].width, 2) << "a cancel hands nothing back";
}

TEST_F(PEGroupsDlgTest, PEGroupsConfirmHandsTheTablesBackAndWritesTheCategoryFile) {
  const std::string path = (folder_.path() / "current.txt").string();
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
  ASSERT_EQ(key.SetString("КатегорииПоездов", path), plat::RegOk);
  // An indicator that is marked but has no text is put in before the dialog opens; confirming has
  // to unmark it.
  tables_.indicators.rows[0].shortName.clear();
  tables_.indicators.rows[0].flags |= kCategoryCounted;
  TPEGroupsDlg dialog(nullptr, tables_, 3);
  const int result = Run(dialog, [&](wl::TWindow& w) {
    SelectFirstRow(w, 0);
    wt::Click(w, 201);  // the pattern's bit 1 cleared
    wt::Click(w, 901);
  });
  EXPECT_EQ(result, 901);
  EXPECT_FALSE(tables_.indicators.rows[0].flags & kCategoryCounted);
  // The pattern was all ones. Clearing bit 1 turns 0xFFFF into 0xFFFD, and the 16 bits are held
  // twice, so both halves change.
  EXPECT_EQ(tables_.display.rows[0].pattern, 0xFFFDFFFDu);
  TrainCategoryTables back;
  TrainCategoryFile reader;
  ASSERT_TRUE(reader.ReadAll(path, back));
  EXPECT_EQ(back.display.rows[0].pattern, 0xFFFDFFFDu);
}

}  // namespace
