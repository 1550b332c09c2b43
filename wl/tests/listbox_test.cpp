// List boxes that draw their own items, and the small images of list views.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <tuple>
#include <vector>

#include "test_support.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/listview.h"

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

// The sideways extent: none until set, kept when the list is emptied, never
// negative; texts are measured in the list's font.
TEST(ListBoxTest, TheHorizontalExtentIsKeptAndTextsAreMeasured) {
  TWindow parent(nullptr, "list");
  parent.Attr.W = 100;
  parent.Attr.H = 80;
  auto* list = new TListBox(&parent, 101, 0, 0, 80, 60);  // the parent deletes it
  EXPECT_EQ(list->GetHorizontalExtent(), 0) << "no window yet";
  EXPECT_EQ(list->TextWidth("wide"), 0);
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(list->GetHorizontalExtent(), 0);
  EXPECT_GT(list->TextWidth("a much wider text"), list->TextWidth("wide"));
  EXPECT_EQ(list->TextWidth(nullptr), 0);
  list->SetHorizontalExtent(400);
  EXPECT_EQ(list->GetHorizontalExtent(), 400);
  list->AddString("one");
  list->ClearList();
  EXPECT_EQ(list->GetHorizontalExtent(), 400) << "emptying keeps the extent";
  list->SetHorizontalExtent(-3);
  EXPECT_EQ(list->GetHorizontalExtent(), 0);
}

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

// Whether a picture holds a pixel of colour `c`.
bool Holds(const std::string& png, TColor c) {
  TDib shot;
  EXPECT_TRUE(shot.LoadFile(png));
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x)
      if (shot.GetPixel(x, y) == c) return true;
  return false;
}

// Rows show the small image their index names; an index without an image,
// or an image whose file is missing, shows none.
TEST(ListViewTest, RowsShowTheSmallImagesTheirIndicesName) {
  const std::string red = wltest::ScreenshotPath("small_red.png"), blue = wltest::ScreenshotPath("small_blue.png");
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  ASSERT_TRUE(picture.save(QString::fromStdString(red)));
  picture.fill(QColor(0, 0, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString(blue)));
  struct Case {
    const char* name;
    std::vector<int> rowImages;
    bool red, blue;
  };
  const Case cases[] = {
      {"image 0 only", {0, 0}, true, false},
      {"both images", {1, 0}, true, true},
      {"an index past the images, and the missing file's", {7, 2}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWindow parent(nullptr, "rows");
    parent.Attr.W = 200;
    parent.Attr.H = 120;
    auto* rows = new TListView(&parent, 10, 0, 0, 200, 120);  // the parent deletes it
    ASSERT_TRUE(parent.Create());
    rows->InsertColumn(0, "a", 100);
    for (int image : c.rowImages) rows->InsertItem(-1, "row", image);
    // Set after the rows, as a page that fills its list first would.
    EXPECT_EQ(rows->SetSmallImages({red, blue, wltest::ScreenshotPath("no such picture.png")}), 2);
    const std::string shot = wltest::ScreenshotPath("small_images.png");
    ASSERT_TRUE(wt::SaveScreenshot(*rows, shot));
    EXPECT_EQ(Holds(shot, Rgb(255, 0, 0)), c.red);
    EXPECT_EQ(Holds(shot, Rgb(0, 0, 255)), c.blue);
  }
}

}  // namespace

namespace {

// A strip of images cut by width: a row shows its own piece, and the mask
// colour shows through (never drawn).
TEST(ListViewTest, AnImageStripIsCutIntoImagesWithTheMaskColourSeeThrough) {
  const std::string strip = wltest::ScreenshotPath("strip.png");
  QImage picture(42, 14, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 255));
  for (int y = 2; y < 12; ++y)
    for (int x = 2; x < 12; ++x) {
      picture.setPixelColor(14 + x, y, QColor(255, 0, 0));
      picture.setPixelColor(28 + x, y, QColor(0, 0, 255));
    }
  ASSERT_TRUE(picture.save(QString::fromStdString(strip)));
  struct Case {
    const char* name;
    int image;
    bool red, blue;
  } cases[] = {{"the first image: the mask only", 0, false, false},
               {"the second", 1, true, false},
               {"the third", 2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWindow parent(nullptr, "strip");
    parent.Attr.W = 200;
    parent.Attr.H = 120;
    auto* rows = new TListView(&parent, 10, 0, 0, 200, 120);  // the parent deletes it
    ASSERT_TRUE(parent.Create());
    rows->InsertColumn(0, "a", 100);
    rows->InsertItem(-1, "row", c.image);
    EXPECT_EQ(rows->SetImageStrip(strip, 14, 0xFF00FF), 3);
    const std::string shot = wltest::ScreenshotPath("strip_shot.png");
    ASSERT_TRUE(wt::SaveScreenshot(*rows, shot));
    EXPECT_EQ(Holds(shot, Rgb(255, 0, 0)), c.red);
    EXPECT_EQ(Holds(shot, Rgb(0, 0, 255)), c.blue);
    EXPECT_FALSE(Holds(shot, Rgb(255, 0, 255))) << "the mask colour is drawn";
  }
  TWindow parent(nullptr, "strip");
  auto* rows = new TListView(&parent, 10, 0, 0, 200, 120);
  ASSERT_TRUE(parent.Create());
  EXPECT_EQ(rows->SetImageStrip(wltest::ScreenshotPath("no such strip.png"), 14, 0xFF00FF), 0);
  EXPECT_EQ(rows->SetImageStrip(strip, 0, 0xFF00FF), 0);
}

// A cell of another column shows an image only once it is given one; the
// row's own image stays in column 0; a cell outside the list has none.
TEST(ListViewTest, ACellShowsTheImageItWasGiven) {
  const std::string strip = wltest::ScreenshotPath("cell_strip.png");
  QImage picture(28, 14, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 255));
  for (int y = 2; y < 12; ++y)
    for (int x = 2; x < 12; ++x) picture.setPixelColor(14 + x, y, QColor(0, 0, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString(strip)));
  TWindow parent(nullptr, "cells");
  parent.Attr.W = 200;
  parent.Attr.H = 120;
  auto* rows = new TListView(&parent, 10, 0, 0, 200, 120);
  ASSERT_TRUE(parent.Create());
  rows->InsertColumn(0, "a", 60);
  rows->InsertColumn(1, "b", 60);
  rows->InsertItem(-1, "row", 0);
  ASSERT_EQ(rows->SetImageStrip(strip, 14, 0xFF00FF), 2);
  const std::string shot = wltest::ScreenshotPath("cell_images.png");
  EXPECT_EQ(rows->GetSubItemImage(0, 1), -1);
  ASSERT_TRUE(wt::SaveScreenshot(*rows, shot));
  EXPECT_FALSE(Holds(shot, Rgb(0, 0, 255))) << "no image in column 1 before one is given";
  EXPECT_TRUE(rows->SetSubItemImage(0, 1, 1));
  EXPECT_EQ(rows->GetSubItemImage(0, 1), 1);
  EXPECT_EQ(rows->GetItemImage(0), 0);
  ASSERT_TRUE(wt::SaveScreenshot(*rows, shot));
  EXPECT_TRUE(Holds(shot, Rgb(0, 0, 255)));
  EXPECT_FALSE(rows->SetSubItemImage(0, 2, 1));
  EXPECT_FALSE(rows->SetSubItemImage(1, 1, 1));
  EXPECT_EQ(rows->GetSubItemImage(1, 1), -1);
}

}  // namespace
