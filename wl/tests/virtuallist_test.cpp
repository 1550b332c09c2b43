// The owner-data list view: it holds a count, asks for the texts of the
// cells it shows only, and keeps its rows on view when rows are added.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "test_support.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

using namespace wl;

TEST(VirtualListTest, OnlyTheRowsOnViewAreAskedForAndAddedRowsLeaveTheViewAlone) {
  TWindow window{nullptr, "virtual"};
  window.Attr.W = 400;
  window.Attr.H = 300;
  auto* list = new TVirtualListView(&window, 10, 0, 0, 380, 280);  // the window deletes it
  std::set<int> asked;
  list->SetTextSource([&](int row, int column) {
    asked.insert(row);
    return "row " + std::to_string(row) + ":" + std::to_string(column);
  });
  ASSERT_TRUE(window.Create());
  window.Show(SW_SHOW);
  EXPECT_EQ(list->InsertColumn(0, "Time", 60), 0);
  EXPECT_EQ(list->InsertColumn(1, "In/Out", 60, TVirtualListView::Align::Centre), 1);
  EXPECT_EQ(list->GetColumnCount(), 2);
  list->SetItemCount(200000);
  wt::Pump();
  ASSERT_TRUE(wl::testing::SaveScreenshot(window, "virtual_list.png"));
  EXPECT_EQ(list->GetItemCount(), 200000);
  EXPECT_EQ(list->GetTopIndex(), 0);
  const int page = list->CountPerPage();
  ASSERT_GT(page, 0);
  ASSERT_FALSE(asked.empty());
  EXPECT_LE(*asked.rbegin(), page + 2) << "a row far below the view was asked for";

  EXPECT_EQ(list->GetItemText(7, 1), "row 7:1");
  EXPECT_EQ(list->GetItemText(200000, 0), "");
  EXPECT_EQ(list->GetItemText(0, 2), "");

  // Scrolled to the middle, added rows leave the view where it was; the
  // last row can be brought into view.
  ASSERT_TRUE(list->EnsureVisible(100000));
  wt::Pump();
  const int top = list->GetTopIndex();
  EXPECT_GT(top, 100000 - page - 1);
  list->SetItemCount(200010);
  wt::Pump();
  EXPECT_EQ(list->GetTopIndex(), top);
  ASSERT_TRUE(list->EnsureVisible(200009));
  wt::Pump();
  EXPECT_GE(list->GetTopIndex() + page, 200009);
  EXPECT_FALSE(list->EnsureVisible(200010));
  list->DeleteAllItems();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(list->GetTopIndex(), -1);
}

}  // namespace
