// The coloured list: what an item draws in its states, which items keep a
// tooltip tool, and a list without a tooltip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Trn_window/DrawListBox.h"

namespace {

// Items whose data is not 0 are bold and red.
class ColouredList : public CDrawListBox {
 public:
  using CDrawListBox::CDrawListBox;
  void GetItemStyle(int index, TItemStyle& style) override {
    // Noted on each call, so a test can tell an item that was skipped from one drawn in the
    // default style.
    asked.push_back(index);
    if (GetItemData(index) != 0) {
      style.weight = wl::FW_BOLD;
      style.textColor = wl::Rgb(255, 0, 0);
    }
  }
  std::vector<int> asked;
};

// The fill colour before drawing; a pixel that still has it was not painted.
constexpr wl::TColor kPaper = wl::Rgb(10, 200, 30);

class DrawList : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Attr.W = 400;
    window.Attr.H = 300;
    list = new ColouredList(&window, 10, 0, 0, 300, 200);  // the window deletes it
    ASSERT_TRUE(window.Create());
    // The tests rely on these positions: 0 is short, 1 is too wide for a 150 pixel rectangle, 2
    // has two hundred characters and 3 is empty.
    list->AddString("коротко");
    list->AddString(std::string(60, 'w').c_str());
    list->AddString(std::string(200, 'x').c_str());
    list->AddString("");
  }
  // Draws item `index` into a fresh picture filled with kPaper; the
  // picture's colour at (x, y) afterwards.
  wl::TColor DrawnAt(int index, const wl::TRect& rect, unsigned state, int x, int y) {
    wl::TMemoryDC dc(rect.right + 10, rect.bottom + 10, kPaper);
    list->DrawItemState(dc, index, rect, state);
    return dc.GetPixel(x, y);
  }

  wl::TWindow window{nullptr, "coloured list"};
  ColouredList* list = nullptr;
};

TEST_F(DrawList, AnItemOfTwoHundredCharactersIsNotDrawnAtAll) {
  const wl::TRect rect(0, 0, 100, 16);
  EXPECT_EQ(DrawnAt(2, rect, 0, 50, 8), kPaper) << "its rectangle keeps what was there";
  EXPECT_TRUE(list->asked.empty()) << "its style is not even asked";
  // The control case: the short item does paint its rectangle. Pixel (95, 8) is near the right
  // edge, away from the start of the text, so it shows background.
  EXPECT_NE(DrawnAt(0, rect, 0, 95, 8), kPaper);
  EXPECT_EQ(list->asked, std::vector<int>{0});
  EXPECT_EQ(DrawnAt(9, rect, 0, 50, 8), kPaper) << "no such item";
}

TEST_F(DrawList, TheBackgroundFollowsTheStateAndTheFocusedItemIsFramedInRed) {
  const wl::TRect rect(0, 0, 100, 16);
  struct Case {
    unsigned state;
    wl::TColor background;
  } const cases[] = {
      {0, wl::GetSysColor(wl::COLOR_WINDOW)},
      {CDrawListBox::ODS_DISABLED, wl::GetSysColor(wl::COLOR_BTNFACE)},
      {CDrawListBox::ODS_SELECTED | CDrawListBox::ODS_FOCUS, wl::GetSysColor(wl::COLOR_HIGHLIGHT)},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawnAt(0, rect, c.state, 95, 8), c.background) << c.state;
  // Pixel (0, 15) is the bottom left corner of the 100 by 16 rectangle, where the frame runs;
  // without focus it must not be red.
  EXPECT_EQ(DrawnAt(0, rect, CDrawListBox::ODS_FOCUS, 0, 15), wl::Rgb(255, 0, 0));
  EXPECT_NE(DrawnAt(0, rect, 0, 0, 15), wl::Rgb(255, 0, 0));
}

TEST_F(DrawList, OnlyAClippedItemKeepsItsTooltipTool) {
  CListTooltip tip;
  tip.AddTool(CListTooltip::kWholeWindowTool, wl::TRect(0, 0, 300, 200), "");
  list->SetTooltip(&tip);
  // SetTooltip replaces the tool for the whole window with tools numbered by item.
  EXPECT_EQ(tip.GetTool(CListTooltip::kWholeWindowTool), nullptr);
  ASSERT_NE(tip.GetTool(0), nullptr);
  ASSERT_NE(tip.GetTool(1), nullptr);
  EXPECT_EQ(tip.GetTool(3), nullptr) << "an item without text gets no tool";
  EXPECT_EQ(tip.GetTool(1)->text, std::string(60, 'w'));

  const wl::TRect rect(0, 16, 150, 32);
  // Drawing is what settles the tools: both items go into the same 150 pixel width, the first fits
  // and has its tool emptied, the second is clipped and its tool takes the drawn rectangle.
  DrawnAt(0, rect, 0, 0, 0);
  DrawnAt(1, rect, 0, 0, 0);
  EXPECT_TRUE(tip.GetTool(0)->rect.IsEmpty()) << "a text that fits needs no tip";
  EXPECT_EQ(tip.GetTool(1)->rect, rect);
  EXPECT_FALSE(list->KeepTipBack(1));
  // The tip is held back for the item whose tool was emptied.
  EXPECT_TRUE(list->KeepTipBack(0));
  // The point lies inside (0, 16, 150, 32), the rectangle just given to item 1.
  EXPECT_EQ(tip.TextAt(wl::TPoint(10, 20)), std::string(60, 'w'));

  // Built again: the emptied tool stays empty, the other follows its item.
  list->SetTooltip(&tip);
  EXPECT_TRUE(tip.GetTool(0)->rect.IsEmpty());
  EXPECT_EQ(tip.GetTool(1)->rect, list->DrawnItemRect(1));
}

// Covers two cases in turn: no tooltip set at all, then one whose window has been destroyed while
// the list still refers to it.
TEST_F(DrawList, WithoutALiveTooltipNothingTouchesTools) {
  const wl::TRect rect(0, 0, 20, 16);
  EXPECT_NE(DrawnAt(1, rect, 0, 10, 8), kPaper);
  list->EvMouseMove(wl::TPoint(5, 5));
  list->EvVScroll();
  EXPECT_FALSE(list->KeepTipBack(1));

  CListTooltip tip;
  list->SetTooltip(&tip);
  // A marker rectangle unlike the one item 1 is drawn in, so an update by the drawing, scrolling
  // or SetTooltip below would show.
  tip.SetToolRect(1, wl::TRect(1, 2, 3, 4));
  tip.DestroyWindow();
  DrawnAt(1, rect, 0, 0, 0);
  list->EvVScroll();
  list->SetTooltip(&tip);
  EXPECT_EQ(tip.GetTool(1)->rect, wl::TRect(1, 2, 3, 4)) << "a tooltip whose window is gone is left alone";
  EXPECT_FALSE(tip.IsShown());
}

TEST_F(DrawList, AMoveOfTheMouseShowsADisabledTooltipOnce) {
  CListTooltip tip;
  list->SetTooltip(&tip);
  list->EvMouseMove(wl::TPoint(40, 40));
  EXPECT_TRUE(tip.IsWindowEnabled());
  EXPECT_TRUE(tip.IsActive());
  EXPECT_TRUE(tip.IsShown());
  // Disabled by hand, so that being enabled again proves that a later move was acted on.
  tip.EnableWindow(false);
  list->EvMouseMove(wl::TPoint(41, 41));
  EXPECT_FALSE(tip.IsWindowEnabled()) << "a move below 2 pixels is ignored";
  // Now 4 pixels from the first point and 3 from the ignored one, past the threshold whichever is
  // compared.
  list->EvMouseMove(wl::TPoint(44, 41));
  EXPECT_TRUE(tip.IsWindowEnabled());
}

}  // namespace
