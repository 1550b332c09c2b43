// The tables' list view: sort arrows, the kept column layout and the
// editor of numeric cells.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/listview.h"

namespace {

using namespace wl;

// A window holding a table of three rows and three columns ("1", "2", "3"
// in each row) and an edit beside it that can take the focus.
struct Table {
  TWindow window{nullptr, "table"};
  TListWindowEx* list;
  TEdit* other;
  explicit Table(const std::string& name = "\\Test", int columns = 2) {
    window.Attr.W = 400;
    window.Attr.H = 300;
    list = new TListWindowEx(&window, 10, 0, 0, 300, 200, name, columns);  // the window deletes them
    other = new TEdit(&window, 20, "", 0, 220, 100, 20);
    EXPECT_TRUE(window.Create());
    window.Show(SW_SHOW);
    for (const char* h : {"A", "B", "C"}) list->InsertColumn(-1, h, 60);
    for (int r = 0; r < 3; ++r) {
      list->InsertItem(-1, "1");
      list->SetItemText(r, 1, "2");
      list->SetItemText(r, 2, "3");
    }
    wt::Pump();
  }
};

// What an edited cell shows once the edit ends: another cell started
// writes back any number but 0, the editor losing the focus to another
// control writes back only numbers of 1 or more.
TEST(ListWindowExTest, AnEditedCellIsWrittenBackByTheWayTheEditEnds) {
  enum class End { AnotherCell, ClickOnAnotherCell, FocusElsewhere };
  struct Case {
    const char* typed;
    End end;
    const char* shown;
  };
  const Case cases[] = {
      {"0", End::AnotherCell, " "},       {"-3", End::AnotherCell, "-3"},
      {"-3", End::ClickOnAnotherCell, "-3"}, {"-3", End::FocusElsewhere, " "},
      {"12", End::FocusElsewhere, "12"},  {"abc", End::AnotherCell, " "},
      {"7x", End::ClickOnAnotherCell, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + std::to_string(static_cast<int>(c.end)));
    Table t;
    t.list->StartCellEdit(0, 1);
    ASSERT_EQ(t.list->EditedRow(), 0);
    EXPECT_EQ(t.list->CellEditor().GetTextUtf8(), "2");
    EXPECT_TRUE(t.list->CellEditor().IsWindowVisible());
    t.list->CellEditor().SetTextUtf8("");
    ASSERT_TRUE(wt::TypeText(t.window, TListWindowEx::kCellEditorId, c.typed));
    TRect cell;
    switch (c.end) {
      case End::AnotherCell:
        t.list->StartCellEdit(1, 2);
        EXPECT_EQ(t.list->EditedRow(), 1);
        break;
      case End::ClickOnAnotherCell:
        ASSERT_TRUE(t.list->GetCellRect(1, 2, cell));
        EXPECT_TRUE(t.list->EditCellAt(TPoint(cell.left + 5, cell.top + 3)));
        EXPECT_EQ(t.list->EditedRow(), 1);
        EXPECT_EQ(t.list->EditedColumn(), 2);
        break;
      case End::FocusElsewhere:
        t.other->SetFocus();
        wt::Pump();
        EXPECT_EQ(t.list->EditedRow(), -1);
        EXPECT_FALSE(t.list->CellEditor().IsWindowVisible());
        break;
    }
    EXPECT_EQ(t.list->GetItemText(0, 1), c.shown);
  }
}

// A point on a row's first column starts no edit; a point past the rows
// hits nothing.
TEST(ListWindowExTest, OnlyCellsPastTheFirstColumnAreEditedByAPoint) {
  Table t("\\Test", 2);
  TRect first, third;
  ASSERT_TRUE(t.list->GetCellRect(2, 0, first));
  ASSERT_TRUE(t.list->GetCellRect(2, 2, third));
  EXPECT_TRUE(t.list->EditCellAt(TPoint(first.left + 5, first.top + 3)));
  EXPECT_EQ(t.list->EditedRow(), -1);
  EXPECT_TRUE(t.list->EditCellAt(TPoint(third.left + 5, third.top + 3)));
  EXPECT_EQ(t.list->EditedRow(), 2);
  EXPECT_EQ(t.list->EditedColumn(), 2);
  EXPECT_FALSE(t.list->EditCellAt(TPoint(5, 190)));
  TRect row;
  ASSERT_TRUE(t.list->GetCellRect(2, -1, row));
  EXPECT_LE(row.left, first.left);
  EXPECT_GE(row.right, third.right);
  EXPECT_FALSE(t.list->GetCellRect(3, 0, row));
}

TEST(ListWindowExTest, TheSortArrowFollowsTheListsSortDirection) {
  Table t;
  t.list->SetSortImage(1, true);
  EXPECT_EQ(t.list->SortImageOf(1), 1);
  t.list->SetSortDescending(true);
  t.list->SetSortImage(2, true);
  EXPECT_EQ(t.list->SortImageOf(2), 0);
  t.list->ClearSortImages();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(t.list->SortImageOf(c), -1) << c;
}

// The layout is kept under the list's own key: the order of every header
// column and the widths of the first `columnCount` ones.
TEST(ListWindowExTest, TheLayoutIsKeptUnderTheListsNameForItsCountedColumns) {
  testsupport::ScopedConfigFolder config;
  {
    Table t("ASOUPinfo", 2);
    EXPECT_EQ(t.list->RegistryKey(), "SOFTWARE\\Ambrin\\VELASOUPinfo");
    ASSERT_TRUE(t.list->SetColumnOrder({2, 0, 1}));
    for (int c = 0; c < 3; ++c) t.list->SetColumnWidth(c, 70 + c);
    t.list->SaveColumns();
  }
  {
    Table t("ASOUPinfo", 2);
    t.list->LoadColumns();
    EXPECT_EQ(t.list->GetColumnOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(t.list->GetColumnWidth(0), 70);
    EXPECT_EQ(t.list->GetColumnWidth(1), 71);
    EXPECT_EQ(t.list->GetColumnWidth(2), 60) << "past the counted columns";
  }
  {
    Table t("Other", 2);
    t.list->LoadColumns();
    EXPECT_EQ(t.list->GetColumnOrder(), (std::vector<int>{0, 1, 2}));
  }
}

}  // namespace
