// The wagon table: its rows (codes 700..799 left out), blank zeros, and the
// values typed into a tab kept when the tab changes under an open editor.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Trn_window/VagenTable.h"
#include "testsupport/support.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Each test runs against a temporary configuration folder. The folder is declared before the
// variable that names it, so it is destroyed after that variable.
class VagenTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.Set(folder_.path().string());
    LoadLanguage(25);
  }
  void TearDown() override { wt::SetModalHook(nullptr); }
  // Execute blocks until the dialog closes, so the test's actions run from the modal hook, which
  // then presses OK. The hook refers to locals of this call and is of no use once Run has
  // returned.
  int Run(VagenTable& table, std::function<void(wl::TWindow&)> act) {
    bool done = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (done || !w.IsWindow()) return;
      // Set before the actions run, so that a hook call made during them does not start them
      // again.
      done = true;
      act(w);
      wt::Click(w, wl::IDOK);
    });
    return table.Execute();
  }
  static wl::TListWindowEx& List(wl::TWindow& w) { return *dynamic_cast<wl::TListWindowEx*>(wt::FindControl(w, 101)); }
  static void SwitchTab(wl::TWindow& w, int tab) {
    auto* tabs = dynamic_cast<wl::TTabControl*>(wt::FindControl(w, 104));
    ASSERT_NE(tabs, nullptr);
    // The tab is selected first and the change message sent after it, so the handler already finds
    // the new selection.
    tabs->SetSel(tab);
    w.SendMessage(wl::WM_COMMAND, wl::MakeWParam(104, wl::TCN_SELCHANGE), static_cast<wl::LPARAM>(tabs->GetHandle()));
  }
  testsupport::TempFolder folder_{"vel-vagen"};
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
};

TEST_F(VagenTableTest, VagenTableListsStationsOutside700To799) {
  // The first case leaves no row at all. The second keeps 699 and 800, the neighbours of the
  // excluded range, and keeps the given order: 12340 stays ahead of 800.
  const struct {
    std::vector<VagenTableStation> stations;
    std::vector<int32_t> codes;
  } cases[] = {
      {{{700, "a"}, {750, "b"}, {799, "c"}}, {}},
      {{{699, "a"}, {700, "b"}, {12340, "Березино"}, {800, "d"}}, {699, 12340, 800}},
  };
  for (const auto& c : cases) {
    VagenTable table(nullptr, c.stations);
    // Values no open table can give, so the checks fail if the hook never ran.
    int rows = -1, columns = -1;
    std::string header6;
    Run(table, [&](wl::TWindow& w) {
      rows = List(w).GetItemCount();
      columns = List(w).GetColumnCount();
      header6 = List(w).GetColumnHeader(6);
    });
    EXPECT_EQ(rows, static_cast<int>(c.codes.size()));
    EXPECT_EQ(columns, 8);
    EXPECT_EQ(header6, "66");
    ASSERT_EQ(table.Table().size(), c.codes.size());
    // Column 0 of a row holds the station's code.
    for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(table.Table()[i][0], c.codes[i]);
  }
}

TEST_F(VagenTableTest, VagenTableKeepsAValueTypedWhenTheTabSwitchesWithTheEditorOpen) {
  VagenTable table(nullptr, {{12340, "Березино"}, {12350, "Озёрная"}});
  std::string blank, back, otherTab;
  Run(table, [&](wl::TWindow& w) {
    wl::TListWindowEx& list = List(w);
    blank = list.GetItemText(1, 3);
    list.StartCellEdit(1, 3);
    list.CellEditor().SetText("42");
    // The edit is not ended first: the switch itself must store 42 under the tab being left, not
    // under the one being opened.
    SwitchTab(w, 2);
    otherTab = list.GetItemText(1, 3);
    SwitchTab(w, 0);
    back = list.GetItemText(1, 3);
  });
  EXPECT_EQ(blank, "");
  EXPECT_EQ(otherTab, "");  // zero shows blank
  EXPECT_EQ(back, "42");
  EXPECT_EQ(table.Table()[1][3], 42);
  // A tab takes six values of the row, so column 3 of tab 2 is index 6 * 2 + 3 = 15, apart from
  // index 3, where the typed 42 went.
  EXPECT_EQ(table.Table()[1][6 * 2 + 3], 0);
}

}  // namespace
