// The sheet tabs editor over the graph window of the test's own: moves and
// checks on the tab order, OK storing "LRUлист" and rebuilding the tabs,
// Cancel putting the order back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemSheets.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemWindows.h"
#include "HemWindow/TabsEditor.h"
#include "frame/Placement.h"
#include "graph_frame.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Runs the modal editor from a hook and compares three things that have to agree: the live order
// in HEM_global().sheets, the stored text, and the names on the graph's tab control. Each test
// hands Run a script that works the dialog's controls and ends it by clicking 1 (store) or 2
// (cancel), and checks the outcome after Run returns. The settings must be in place before the
// graph frame opens, because the two sheets come from them.
class TabsEditorTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    InstallWindowStateSaving();
    LoadLanguage(25);
    GameClock::Instance().Set(10 * 3600, 0);
    UseSettings("[ГИД]\r\nлист=12340-12350;12360-12370\r\n");
    layout_ = OpenGraphFrame(frame_);
    ASSERT_NE(layout_, nullptr);
    wt::Pump();
    ASSERT_EQ(HEM_global().sheets.Sheets().size(), 2u);
    ASSERT_NE(layout_->Tabs(), nullptr);
  }
  // The hook goes first because it refers to locals of a finished Run. The frame is then destroyed
  // while the base fixture's game data still stands.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    frame_.reset();
    HemRegistryGameTest::TearDown();
  }
  static wl::TListView& List(wl::TWindow& w) { return *dynamic_cast<wl::TListView*>(wt::FindControl(w, 101)); }
  // Clears every row before selecting, so the selection ends up as exactly the given rows, and an
  // empty vector leaves none. The pump lets pending messages be handled before a test reads the
  // button states.
  static void Select(wl::TWindow& w, std::vector<int> rows) {
    wl::TListView& l = List(w);
    for (int i = 0; i < l.GetItemCount(); ++i) l.SetItemSelected(i, false);
    for (int i : rows) l.SetItemSelected(i, true);
    wt::Pump();
  }
  static bool Enabled(wl::TWindow& w, int id) { return wt::FindControl(w, id)->IsWindowEnabled(); }
  // The hook may capture locals by reference because the modal call returns only after the dialog
  // has closed. Without the check on ran, a dialog that never opened would skip all expectations
  // in act and still pass. An ASSERT inside act leaves only the lambda, so the checks after Run
  // are still made.
  void Run(const std::function<void(wl::TWindow&)>& act) {
    bool ran = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      ran = true;
      act(w);
    });
    RunHemTabsEditorDlg(nullptr);
    EXPECT_TRUE(ran);
  }
  // A missing key reads as the empty default, which is how the cancel test sees that nothing was
  // written.
  static std::string Stored() {
    char text[600] = {};
    ProfileReadString("ГИД", "LRUлист", "", text, sizeof text);
    return text;
  }
  // Reads the tab control itself, not the sheet set, so it shows whether the tabs were really
  // rebuilt.
  std::vector<std::string> TabNames() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < layout_->Tabs()->Count(); ++i) names.push_back(layout_->Tabs()->TabName(i));
    return names;
  }
  std::unique_ptr<wl::TWindow> frame_;
  // A plain pointer the fixture never deletes; it is not to be used once frame_ has been reset.
  THemLayoutGraph* layout_ = nullptr;
};

TEST_F(TabsEditorTest, TabsEditorOkStoresTheMovedOrderAndRebuildsTheTabs) {
  const std::string first = HEM_global().sheets.SheetName(0), second = HEM_global().sheets.SheetName(1);
  Run([&](wl::TWindow& w) {
    wl::TListView& l = List(w);
    ASSERT_EQ(l.GetItemCount(), 2);
    EXPECT_TRUE(l.IsItemChecked(0));
    // The item data carries the sheet's number, not its row: once sheet 1 has moved up, row 0
    // holds data 1.
    EXPECT_EQ(l.GetItemData(1), 1);
    Select(w, {1});
    EXPECT_TRUE(Enabled(w, 102));
    EXPECT_FALSE(Enabled(w, 103)) << "the last row cannot move down";
    EXPECT_TRUE(wt::Click(w, 102));
    EXPECT_EQ(l.GetItemData(0), 1);
    // The selection travels with the moved sheet, so a further click would act on the same one.
    EXPECT_TRUE(l.IsItemSelected(0));
    EXPECT_TRUE(l.IsItemChecked(0));
    EXPECT_FALSE(Enabled(w, 102)) << "now the first row";
    EXPECT_TRUE(wt::Click(w, 1));
  });
  // Entries are sheet:shown in tab order, so sheet 1 ahead of sheet 0, both checked, gives
  // "1:1,0:1".
  EXPECT_EQ(Stored(), "1:1,0:1");
  EXPECT_EQ(TabNames(), (std::vector<std::string>{second, first}));
  EXPECT_EQ(layout_->Tabs()->Selected(), 0);
}

TEST_F(TabsEditorTest, TabsEditorUncheckingEverySheetStoresThemHiddenAndLeavesNoTabs) {
  const int32_t shown = HEM_global().sheets.CurrentSheet();
  Run([&](wl::TWindow& w) {
    ASSERT_TRUE(wt::ClickListCheckBox(List(w), 0));
    ASSERT_TRUE(wt::ClickListCheckBox(List(w), 1));
    wt::Pump();
    EXPECT_EQ(HEM_global().sheets.VisibleCount(), 0) << "a check acts on the tab order at once";
    EXPECT_TRUE(wt::Click(w, 1));
  });
  EXPECT_EQ(Stored(), "0:0,1:0");
  EXPECT_TRUE(TabNames().empty());
  EXPECT_EQ(HEM_global().sheets.CurrentSheet(), shown);
}

TEST_F(TabsEditorTest, TabsEditorCancelAfterMovesAndChecksRestoresTheOrderExactly) {
  const std::vector<HemSheetTab> before = HEM_global().sheets.Tabs();
  const std::vector<std::string> tabs = TabNames();
  Run([&](wl::TWindow& w) {
    Select(w, {0});
    EXPECT_TRUE(wt::Click(w, 103));
    // After the move down, row 0 holds sheet 1, so this hides sheet 1 and the live order is sheet
    // 1 hidden, then sheet 0 shown.
    ASSERT_TRUE(wt::ClickListCheckBox(List(w), 0));
    wt::Pump();
    // Proves that the live order had changed, without which the comparison after Cancel would
    // prove nothing.
    EXPECT_NE(HEM_global().sheets.Tabs(), before);
    EXPECT_TRUE(wt::Click(w, 2));
  });
  EXPECT_EQ(HEM_global().sheets.Tabs(), before);
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(TabNames(), tabs);
}

TEST_F(TabsEditorTest, TabsEditorMovesNeedExactlyOneSelectedRowInsideTheList) {
  const std::vector<HemSheetTab> before = HEM_global().sheets.Tabs();
  Run([&](wl::TWindow& w) {
    // The handlers are called directly, past the disabled buttons, so their own checks are what is
    // tested.
    auto* d = dynamic_cast<CHemTabsEditorDlg*>(&w);
    ASSERT_NE(d, nullptr);
    struct Case {
      const char* what;
      std::vector<int> selected;
    } const cases[] = {{"no row", {}}, {"two rows", {0, 1}}};
    for (const Case& c : cases) {
      Select(w, c.selected);
      d->MoveUp();
      d->MoveDown();
      EXPECT_EQ(HEM_global().sheets.Tabs(), before) << c.what;
    }
    // The handlers keep to the bounds even where a button would not.
    Select(w, {0});
    d->MoveUp();
    EXPECT_EQ(HEM_global().sheets.Tabs(), before) << "the first row up";
    Select(w, {1});
    d->MoveDown();
    EXPECT_EQ(HEM_global().sheets.Tabs(), before) << "the last row down";
    EXPECT_TRUE(wt::Click(w, 2));
  });
}

// A tab order longer than a fixed buffer would hold is written whole and
// read back whole when the graph is loaded again.
TEST_F(TabsEditorTest, TabsEditorTextOfManySheetsIsReadBackWhole) {
  std::vector<HemSheetTab> tabs;
  std::vector<HemStationRow> rows;
  // The order is reversed and every sheet divisible by 3 is hidden, so a default order cannot pass
  // by chance. 149 and 148 are not divisible by 3, hence the start "149:1,148:1,".
  for (int32_t s = 149; s >= 0; --s) tabs.push_back({s, s % 3 != 0});
  for (int32_t s = 0; s < 150; ++s) {
    HemStationRow row;
    row.FirstESR = 10000 + s;
    row.flags = 0x20;
    rows.push_back(row);
  }
  const std::string text = HemTabOrderText(tabs);
  ASSERT_GT(text.size(), 500u);
  EXPECT_EQ(text.substr(0, 12), "149:1,148:1,");
  // Build receives only the rows, so the order can reach it only through the settings and must be
  // written first. The text runs to nearly 790 characters, more than the 600 bytes Stored reads,
  // so the check goes through the sheet set.
  ASSERT_TRUE(ProfileWriteString("ГИД", "LRUлист", text.c_str()));
  HemSheetSet sheets;
  sheets.Build(rows);
  EXPECT_EQ(sheets.Tabs(), tabs);
}

}  // namespace
