// Scroll bars of a window: shown while their page is smaller than their
// range, left out of the client area, moved by the user into WM_HSCROLL and
// WM_VSCROLL with the new position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <memory>
#include <vector>

#include "test_support.h"
#include "wl/scrollbar.h"

namespace {

using namespace wl;

class Scrolled : public TWindow {
 public:
  Scrolled() : TWindow(nullptr, "scrolled") {
    Attr.Style |= WS_HSCROLL | WS_VSCROLL;
    Attr.W = 300;
    Attr.H = 200;
  }
  std::vector<std::pair<uint32_t, int>> heard;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
      if (LoWord(wParam) == SB_THUMBPOSITION) heard.push_back({msg, HiWord(wParam)});
      return 0;
    }
    return TWindow::WindowProc(msg, wParam, lParam);
  }
};

TEST(ScrollBars, ShownBarsLeaveTheClientAreaAndReportTheirMoves) {
  auto w = std::make_unique<Scrolled>();
  ASSERT_TRUE(w->Create());
  const TRect whole = w->GetClientRect();
  const int e = ScrollBarExtent();
  struct Case {
    unsigned hPage, vPage;
    int width, height;
  } cases[] = {
      {100, 100, whole.Width(), whole.Height()},  // ranges of 50: both pages hold them
      {20, 100, whole.Width(), whole.Height() - e},
      {20, 10, whole.Width() - e, whole.Height() - e},
      {50, 49, whole.Width() - e, whole.Height()},  // a page equal to the range hides the bar
  };
  for (const Case& c : cases) {
    SetScrollInfo(*w, SB_HORZ, {0, 49, c.hPage, 0});
    SetScrollInfo(*w, SB_VERT, {0, 49, c.vPage, 0});
    EXPECT_EQ(w->GetClientRect(), TRect(0, 0, c.width, c.height)) << c.hPage << " " << c.vPage;
  }
  EXPECT_EQ(GetScrollInfo(*w, SB_VERT).page, 49u);

  // A position set by the program is not reported back; one the user moves
  // the bar to is.
  SetScrollInfo(*w, SB_VERT, {0, 49, 10, 5});
  EXPECT_TRUE(w->heard.empty());
  QScrollBar* bar = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == "scrolled")
      for (QScrollBar* b : top->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) bar = b;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 49 - 10 + 1);
  bar->setValue(12);
  ASSERT_EQ(w->heard.size(), 1u);
  EXPECT_EQ(w->heard[0], (std::pair<uint32_t, int>{WM_VSCROLL, 12}));
}

}  // namespace
