// The list view's check boxes: a click on a row's box switches it, and the
// program reads and sets them; a list without them has none.
#include <gtest/gtest.h>

#include "test_support.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

using namespace wl;

TEST(ListCheckBoxTest, AClickOnARowsBoxSwitchesItAndOnlyThatRow) {
  TWindow window{nullptr, "checks"};
  window.Attr.W = 300;
  window.Attr.H = 200;
  auto* list = new TListView(&window, 10, 0, 0, 280, 180);  // the window deletes it
  ASSERT_TRUE(window.Create());
  window.Show(SW_SHOW);
  list->InsertColumn(0, "Станция", 200);
  list->InsertItem(-1, "без флажка");
  EXPECT_FALSE(list->SetItemChecked(0, true)) << "a list without check boxes has none";
  EXPECT_FALSE(wl::testing::ClickListCheckBox(*list, 0));
  list->SetCheckBoxes(true);
  for (const char* name : {"Березино", "Озёрная"}) list->InsertItem(-1, name);
  wt::Pump();
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(list->IsItemChecked(row)) << row;

  ASSERT_TRUE(wl::testing::ClickListCheckBox(*list, 1));
  wt::Pump();
  EXPECT_FALSE(list->IsItemChecked(0));
  EXPECT_TRUE(list->IsItemChecked(1));
  EXPECT_FALSE(list->IsItemChecked(2));
  ASSERT_TRUE(wl::testing::ClickListCheckBox(*list, 1));
  wt::Pump();
  EXPECT_FALSE(list->IsItemChecked(1)) << "a second click switches it back";

  EXPECT_TRUE(list->SetItemChecked(2, true));
  EXPECT_TRUE(list->IsItemChecked(2));
  EXPECT_FALSE(list->SetItemChecked(7, true));
  EXPECT_FALSE(list->IsItemChecked(7));
  list->SetCheckBoxes(false);
  EXPECT_FALSE(list->IsItemChecked(2));
}

}  // namespace
