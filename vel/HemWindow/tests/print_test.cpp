// The graph on a page: laid out for the page's proportions, drawn for the
// paper, and back as it was afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "graph_frame.h"
#include "wl/dc.h"
#include "wl/printer.h"
#include "wl/testing.h"

namespace {

using HemGraphPrintTest = HemGraphColumnTest;

std::string PagePath(const char* name) {
  std::filesystem::create_directories(VEL_SCREENSHOT_DIR);
  return std::string(VEL_SCREENSHOT_DIR) + "/" + name;
}

struct Ink {
  int background = 0;  // pixels of the screen's background
  int black = 0;
};
Ink InkOf(const std::string& path, wl::TColor background) {
  wl::TDib picture;
  Ink ink;
  if (!picture.LoadFile(path)) return ink;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const wl::TColor c = picture.GetPixel(x, y);
      ink.background += c == background;
      ink.black += c == wl::Rgb(0, 0, 0);
    }
  return ink;
}

std::vector<int32_t> RowHeights(const THemGlobal& g) {
  std::vector<int32_t> y;
  for (const HemStationRow& r : g.stationRows) y.push_back(r.y);
  return y;
}

// On the screen the graph stands on its grey background; on the page the
// paper shows between black grid lines and the train's thread (drawn white
// on the screen, black on paper).
TEST_F(HemGraphPrintTest, TheGraphOnAPageIsDrawnOnThePaperAndTheWindowComesBackAsItWas) {
  AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  wl::testing::Pump();
  ASSERT_EQ(graph->DrawnThreadCount(), 1);
  const wl::TColor grey = wl::Rgb(128, 128, 128);
  const std::string screen = PagePath("graph_screen.png");
  ASSERT_TRUE(wl::testing::SaveScreenshot(*graph, screen));
  EXPECT_GT(InkOf(screen, grey).background, 0);

  const time_t origin = graph->Origin();
  const int32_t scale = graph->ScalePixels();
  const wl::TSize size = graph->GetClientRect().Size();
  const std::string pagePath = PagePath("graph_page.png");
  std::filesystem::remove(pagePath);
  ASSERT_TRUE(wl::TPrinter::ToFile(pagePath)->PrintWindow(*graph, "График"));
  const Ink page = InkOf(pagePath, grey);
  EXPECT_EQ(page.background, 0);
  EXPECT_GT(page.black, 0);
  EXPECT_EQ(graph->Origin(), origin);
  EXPECT_EQ(graph->ScalePixels(), scale);
  EXPECT_EQ(graph->GetClientRect().Size(), size);
  EXPECT_EQ(graph->DrawnThreadCount(), 1);
}

// The whole layout is laid out again for the page and then back: its panes,
// the station rows and the view are as before.
TEST_F(HemGraphPrintTest, ThePrintedLayoutGetsItsPanesRowsAndViewBack) {
  AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  wl::testing::Pump();
  const time_t origin = graph->Origin();
  const wl::TSize size = layout_->GetClientRect().Size(), graphSize = graph->GetClientRect().Size();
  const std::vector<int32_t> rows = RowHeights(HEM_global());
  const std::string pagePath = PagePath("graph_layout_page.png");
  std::filesystem::remove(pagePath);
  ASSERT_TRUE(wl::TPrinter::ToFile(pagePath)->PrintWindow(*layout_, "График"));
  wl::testing::Pump();
  EXPECT_TRUE(std::filesystem::exists(pagePath));
  EXPECT_EQ(layout_->GetClientRect().Size(), size);
  EXPECT_EQ(graph->GetClientRect().Size(), graphSize);
  EXPECT_EQ(graph->Origin(), origin);
  EXPECT_EQ(RowHeights(HEM_global()), rows);
}

}  // namespace
