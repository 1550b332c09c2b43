// Two panes beside a bar that the mouse drags: the bar stays within the
// splitter, the panes follow it and the splitter's size, and only a press
// on the bar starts a drag.
#include <gtest/gtest.h>

#include "test_support.h"
#include "wl/panesplitter.h"
#include "wl/window.h"

namespace {

using namespace wl;

class PaneSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Attr.W = 400;
    host.Attr.H = 200;
    splitter = new TPaneSplitter(&host, 7, TRect(0, 0, 305, 100));  // the host deletes its children
    first = new TWindow(splitter, "first");
    second = new TWindow(splitter, "second");
    first->Attr.Style = second->Attr.Style = WS_CHILD | WS_VISIBLE;
    ASSERT_TRUE(host.Create());
    host.Show(SW_SHOW);
    wt::Pump();
    splitter->SetPanes(first, second);
  }
  // A pane's place in the splitter's client area.
  TRect PlaceOf(TWindow& pane) {
    const TRect r = pane.GetWindowRect();
    const TPoint at = splitter->ScreenToClient(TPoint(r.left, r.top));
    return TRect(at.x, at.y, at.x + r.Width(), at.y + r.Height());
  }
  static LPARAM At(int x, int y) { return LPARAM(uint16_t(x)) | (LPARAM(uint16_t(y)) << 16); }

  TWindow host{nullptr, "host"};
  TPaneSplitter* splitter = nullptr;
  TWindow* first = nullptr;
  TWindow* second = nullptr;
};

TEST_F(PaneSplitterTest, ThePanesFollowTheBarWithinTheSplitter) {
  EXPECT_EQ(splitter->SplitterPosition(), 150) << "half of what the bar leaves";
  struct Case {
    int asked, position;
  } const cases[] = {{100, 100}, {0, 0}, {-20, 0}, {300, 300}, {301, 300}, {5000, 300}};
  for (const Case& c : cases) {
    splitter->MoveSplitter(c.asked);
    EXPECT_EQ(splitter->SplitterPosition(), c.position) << c.asked;
    EXPECT_EQ(PlaceOf(*first), TRect(0, 0, c.position, 100)) << c.asked;
    EXPECT_EQ(PlaceOf(*second), TRect(std::min(c.position + TPaneSplitter::kBarWidth, 305), 0, 305, 100)) << c.asked;
  }
  // A narrower splitter brings a bar beyond its edge back in.
  splitter->MoveWindow(TRect(0, 0, 205, 80));
  wt::Pump();
  EXPECT_EQ(splitter->SplitterPosition(), 200);
  EXPECT_EQ(PlaceOf(*first), TRect(0, 0, 200, 80));
  EXPECT_EQ(PlaceOf(*second).Width(), 0);
}

TEST_F(PaneSplitterTest, OnlyAPressOnTheBarDragsIt) {
  splitter->MoveSplitter(100);
  // Beside the bar: nothing moves.
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(90, 50));
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(40, 50));
  splitter->SendMessage(WM_LBUTTONUP, 0, At(40, 50));
  EXPECT_EQ(splitter->SplitterPosition(), 100);
  // Taken 2 pixels into the bar, it keeps that grip.
  splitter->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(102, 50));
  splitter->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(152, 50));
  EXPECT_EQ(splitter->SplitterPosition(), 150);
  EXPECT_EQ(PlaceOf(*first).Width(), 150);
  splitter->SendMessage(WM_LBUTTONUP, 0, At(502, 50));
  EXPECT_EQ(splitter->SplitterPosition(), 300) << "dropped beyond the edge: at the edge";
  splitter->SendMessage(WM_MOUSEMOVE, 0, At(20, 50));
  EXPECT_EQ(splitter->SplitterPosition(), 300) << "the drag has ended";
}

}  // namespace
