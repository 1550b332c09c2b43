// The tree control: items by level with data and two images, the user's
// clicks and the program's calls, and what the parent is told of them.
#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "wl/treewindow.h"

namespace {

using namespace wl;

// A window that keeps every tree notice it hears.
class Sink : public TWindow {
 public:
  Sink() : TWindow(nullptr, "дерево") {
    Attr.W = 300;
    Attr.H = 400;
  }
  struct Heard {
    WPARAM wParam;
    NMTREEVIEW record;
  };
  std::vector<Heard> heard;
  std::vector<Heard> input;  // clicks and keys
  LRESULT takeKeys = 0;
  std::vector<Heard> Of(int code) const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.record.hdr.code == code) out.push_back(h);
    return out;
  }
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY && lParam) {
      const auto* n = reinterpret_cast<const NMTREEVIEW*>(lParam);
      if (n->hdr.code == TVN_SELCHANGED || n->hdr.code == TVN_ITEMEXPANDED) heard.push_back({wParam, *n});
      if (n->hdr.code == NM_CLICK || n->hdr.code == TVN_KEYDOWN) {
        input.push_back({wParam, *n});
        return n->hdr.code == TVN_KEYDOWN ? takeKeys : 0;
      }
    }
    return TWindow::WindowProc(msg, wParam, lParam);
  }
};

constexpr int kTreeId = 111;

// Two groups (data -1, images 0 and 1) of two and one children (data their
// codes, images 2 and 3).
struct Groups {
  Sink window;
  TImageList images{16, 16, 0, 4};
  TTreeWindow* tree;
  HTREEITEM first = 0, second = 0, a = 0, b = 0, c = 0;
  Groups() {
    tree = new TTreeWindow(&window, kTreeId, 0, 0, 280, 380);  // the window deletes it
    EXPECT_TRUE(window.Create());
    window.Show(SW_SHOW);
    for (const char* f : {"ru_glyph.png", "lv_glyph.png", "ru_strip.png", "ru_glyph.png"})
      images.AddFile(wltest::TestPacks() + "/" + f);
    tree->SetImageList(&images);
    first = tree->InsertItem(TVI_ROOT, wltest::U8(u8"Первая"), -1, 0, 0);
    a = tree->InsertItem(first, "101", 101, 2, 3);
    b = tree->InsertItem(first, "102", 102, 2, 3);
    second = tree->InsertItem(TVI_ROOT, wltest::U8(u8"Вторая"), -1, 0, 0);
    c = tree->InsertItem(second, "501", 501, 2, 3);
    wt::Pump();
  }
};

TEST(TreeWindowTest, ItemsKeepTheirLevelsDataAndImages) {
  Groups g;
  EXPECT_EQ(g.tree->GetCount(), 5);
  EXPECT_EQ(g.tree->GetRoot(), g.first);
  EXPECT_EQ(g.tree->GetNextSibling(g.first), g.second);
  EXPECT_EQ(g.tree->GetNextSibling(g.second), 0u);
  EXPECT_EQ(g.tree->GetChild(g.first), g.a);
  EXPECT_EQ(g.tree->GetNextSibling(g.a), g.b);
  EXPECT_EQ(g.tree->GetParentItem(g.c), g.second);
  EXPECT_EQ(g.tree->GetParentItem(g.first), 0u);
  EXPECT_EQ(g.tree->GetItemText(g.second), wltest::U8(u8"Вторая"));
  EXPECT_EQ(g.tree->GetItemData(g.first), -1);
  EXPECT_EQ(g.tree->GetItemData(g.c), 501);
  TVITEM item;
  item.hItem = g.b;
  ASSERT_TRUE(g.tree->GetItem(item));
  EXPECT_EQ(item.iImage, 2);
  EXPECT_EQ(item.iSelectedImage, 3);
  EXPECT_EQ(item.lParam, 102);
  EXPECT_EQ(g.images.GetImageCount(), 4);
  EXPECT_FALSE(g.images.IsEmptyImage(2));
  // A missing picture is an empty image that still takes its index.
  EXPECT_EQ(g.images.AddFile(wltest::TestPacks() + "/none.png"), 4);
  EXPECT_TRUE(g.images.IsEmptyImage(4));
  // An item of no tree, or deleted with its group, answers nothing.
  EXPECT_EQ(g.tree->InsertItem(9999, "x"), 0u);
  ASSERT_TRUE(g.tree->DeleteItem(g.first));
  EXPECT_EQ(g.tree->GetCount(), 2);
  item.hItem = g.a;
  EXPECT_FALSE(g.tree->GetItem(item));
  EXPECT_FALSE(g.tree->SetItemData(g.b, 7));
  EXPECT_EQ(g.tree->GetRoot(), g.second);
  // Handles are never given twice.
  const HTREEITEM again = g.tree->InsertItem(TVI_ROOT, wltest::U8(u8"Третья"));
  EXPECT_NE(again, g.first);
  EXPECT_NE(again, g.a);
  g.tree->DeleteAllItems();
  EXPECT_EQ(g.tree->GetCount(), 0);
  EXPECT_EQ(g.tree->GetRoot(), 0u);
}

// Filling a tree tells nothing; selecting by the program opens the item's
// group quietly and tells the new selection, with the item left and the
// item's data; the user's click tells the same.
TEST(TreeWindowTest, SelectionIsToldWithTheItemsLeftAndTaken) {
  Groups g;
  EXPECT_TRUE(g.window.heard.empty());
  EXPECT_EQ(g.tree->GetSelection(), 0u);

  ASSERT_TRUE(g.tree->SelectItem(g.b));
  EXPECT_EQ(g.tree->GetSelection(), g.b);
  EXPECT_TRUE(g.tree->IsExpanded(g.first));
  EXPECT_TRUE(g.window.Of(TVN_ITEMEXPANDED).empty());
  auto sel = g.window.Of(TVN_SELCHANGED);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].wParam, static_cast<WPARAM>(kTreeId));
  EXPECT_EQ(sel[0].record.hdr.idFrom, static_cast<uintptr_t>(kTreeId));
  EXPECT_EQ(sel[0].record.hdr.hwndFrom, g.tree->GetHandle());
  EXPECT_EQ(sel[0].record.itemOld.hItem, 0u);
  EXPECT_EQ(sel[0].record.itemNew.hItem, g.b);
  EXPECT_EQ(sel[0].record.itemNew.lParam, 102);
  EXPECT_EQ(wt::ShownTreeImage(*g.tree, g.b), 3);
  EXPECT_EQ(wt::ShownTreeImage(*g.tree, g.a), 2);

  ASSERT_TRUE(wt::ClickTreeItem(*g.tree, g.a));
  EXPECT_EQ(g.tree->GetSelection(), g.a);
  sel = g.window.Of(TVN_SELCHANGED);
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[1].record.itemOld.hItem, g.b);
  EXPECT_EQ(sel[1].record.itemNew.hItem, g.a);
  EXPECT_EQ(sel[1].record.itemNew.lParam, 101);
  EXPECT_EQ(wt::ShownTreeImage(*g.tree, g.a), 3);
  EXPECT_EQ(wt::ShownTreeImage(*g.tree, g.b), 2);

  // Deleting the selected item leaves no selection behind.
  ASSERT_TRUE(g.tree->DeleteItem(g.a));
  EXPECT_NE(g.tree->GetSelection(), g.a);
  ASSERT_TRUE(g.tree->SelectItem(0));
  EXPECT_EQ(g.tree->GetSelection(), 0u);
}

// The user's double click on a group opens and closes it and tells each
// change with the group's images, so that the parent can change them; the
// program's Expand is not told.
TEST(TreeWindowTest, TheUsersExpandingIsToldAndTheProgramsIsNot) {
  Groups g;
  ASSERT_TRUE(g.tree->Expand(g.second, TVE_EXPAND));
  EXPECT_TRUE(g.tree->IsExpanded(g.second));
  ASSERT_TRUE(g.tree->Expand(g.second, TVE_TOGGLE));
  EXPECT_FALSE(g.tree->IsExpanded(g.second));
  EXPECT_FALSE(g.tree->Expand(g.c, TVE_EXPAND));  // no children
  EXPECT_TRUE(g.window.Of(TVN_ITEMEXPANDED).empty());

  ASSERT_TRUE(wt::DoubleClickTreeItem(*g.tree, g.first));
  wt::Pump();
  EXPECT_TRUE(g.tree->IsExpanded(g.first));
  ASSERT_TRUE(wt::DoubleClickTreeItem(*g.tree, g.first));
  wt::Pump();
  EXPECT_FALSE(g.tree->IsExpanded(g.first));
  const auto expand = g.window.Of(TVN_ITEMEXPANDED);
  ASSERT_EQ(expand.size(), 2u);
  EXPECT_EQ(expand[0].record.action, TVE_EXPAND);
  EXPECT_EQ(expand[1].record.action, TVE_COLLAPSE);
  for (const auto& h : expand) {
    EXPECT_EQ(h.record.itemNew.hItem, g.first);
    EXPECT_EQ(h.record.itemNew.lParam, -1);
    EXPECT_EQ(h.record.itemNew.iImage, 0);
  }

  // A changed image shows at once, in both states.
  ASSERT_TRUE(g.tree->SetItemImage(g.first, 1, 1));
  EXPECT_EQ(wt::ShownTreeImage(*g.tree, g.first), 1);
  // A child of a closed group is not shown, so it cannot be clicked.
  EXPECT_FALSE(wt::ClickTreeItem(*g.tree, g.a));
}

// A click tells the item under the mouse and whether its picture or its
// text was hit; a key tells the caret item, and the parent's answer decides
// whether the tree still acts on it.
TEST(TreeWindowTest, ClicksAndKeysAreToldWithTheirItem) {
  Groups g;
  ASSERT_TRUE(wt::ClickTreeItemPicture(*g.tree, g.a));
  ASSERT_TRUE(wt::ClickTreeItem(*g.tree, g.b));
  ASSERT_EQ(g.window.input.size(), 2u);
  EXPECT_EQ(g.window.input[0].record.hdr.code, NM_CLICK);
  EXPECT_EQ(g.window.input[0].wParam, static_cast<WPARAM>(kTreeId));
  EXPECT_EQ(g.window.input[0].record.itemNew.hItem, g.a);
  EXPECT_EQ(g.window.input[0].record.action, TVHT_ONITEMICON);
  EXPECT_EQ(g.window.input[1].record.itemNew.hItem, g.b);
  EXPECT_EQ(g.window.input[1].record.action, TVHT_ONITEMLABEL);

  g.window.input.clear();
  ASSERT_TRUE(g.tree->SelectItem(g.c));
  ASSERT_TRUE(wt::PressTreeKey(*g.tree, VK_SPACE));
  ASSERT_EQ(g.window.input.size(), 1u);
  EXPECT_EQ(g.window.input[0].record.hdr.code, TVN_KEYDOWN);
  EXPECT_EQ(g.window.input[0].record.action, VK_SPACE);
  EXPECT_EQ(g.window.input[0].record.itemNew.hItem, g.c);
  EXPECT_FALSE(wt::PressTreeKey(*g.tree, 0x41)) << "a key the tree does not tell";
}

}  // namespace
