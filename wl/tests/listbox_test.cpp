// List boxes that draw their own items.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "test_support.h"
#include "wl/dc.h"
#include "wl/dialog.h"

namespace {

using namespace wl;

// Fills each item with a colour of its own state and notes what it drew.
class DrawnList : public TListBox {
 public:
  DrawnList(TWindow* parent, bool ownerDrawn) : TListBox(parent, 101, 0, 0, 80, 60) {
    if (ownerDrawn) Attr.Style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  }
  std::vector<std::tuple<int, bool>> drawn;
  void DrawItem(TDC& dc, int index, const TRect& rect, bool selected) override {
    drawn.emplace_back(index, selected);
    dc.FillRect(rect, TBrush(selected ? Rgb(0, 0, 255) : Rgb(255, 0, 0)));
  }
};

// An owner-drawn list paints every item through DrawItem with its selected
// state, over the item's rectangle; a plain list never calls it.
TEST(ListBoxTest, AnOwnerDrawnListPaintsItsItemsThroughDrawItem) {
  for (bool ownerDrawn : {true, false}) {
    SCOPED_TRACE(ownerDrawn);
    TWindow parent(nullptr, "list");
    parent.Attr.W = 100;
    parent.Attr.H = 80;
    auto* list = new DrawnList(&parent, ownerDrawn);  // the parent deletes it
    ASSERT_TRUE(parent.Create());
    list->AddString("one");
    list->AddString("two");
    list->SetSelIndex(1);
    const std::string png = wltest::ScreenshotPath(ownerDrawn ? "listbox_drawn.png" : "listbox_plain.png");
    ASSERT_TRUE(wt::SaveScreenshot(*list, png));
    if (!ownerDrawn) {
      EXPECT_TRUE(list->drawn.empty());
      continue;
    }
    EXPECT_NE(std::find(list->drawn.begin(), list->drawn.end(), std::tuple{0, false}), list->drawn.end());
    EXPECT_NE(std::find(list->drawn.begin(), list->drawn.end(), std::tuple{1, true}), list->drawn.end());
    EXPECT_EQ(std::find(list->drawn.begin(), list->drawn.end(), std::tuple{0, true}), list->drawn.end());
    TDib shot;
    ASSERT_TRUE(shot.LoadFile(png));
    bool red = false, blue = false;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) {
        red = red || shot.GetPixel(x, y) == Rgb(255, 0, 0);
        blue = blue || shot.GetPixel(x, y) == Rgb(0, 0, 255);
      }
    EXPECT_TRUE(red && blue);
  }
}

}  // namespace
