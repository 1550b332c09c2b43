// The rubber band over the graph window: with the main menu's scale
// command checked a press opens the band with the capture, the rectangle
// dragged zooms to its rows, and unchecking the command closes the band
// without zooming; the window keeps no band once it has closed.
#include <gtest/gtest.h>

#include "HemWindow/HemRubber.h"
#include "HemWindow/HemWindows.h"
#include "HemWindow/TrainGraphCommands.h"
#include "graph_frame.h"
#include "vel/CommandIds.h"
#include "vel/CommandRows.h"
#include "wl/capture.h"
#include "wl/mdi.h"
#include "wl/testing.h"

namespace {

wl::LPARAM At(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

class HemRubberBandTest : public HemGraphColumnTest {
 protected:
  void TearDown() override {
    if (TrainGraphScaleChecked()) Scale();
    HemGraphColumnTest::TearDown();
  }
  // The scale command through its row of the main menu's table.
  void Scale() {
    CommandRows rows;
    AddTrainGraphCommands(rows);
    wl::TMDIClient client;
    ShellFacts facts;
    for (const CommandRow& r : rows)
      if (r.first <= kCmScale && kCmScale <= r.last && r.run) r.run(CommandCall{client, kCmScale, facts});
  }
};

TEST_F(HemRubberBandTest, ABandDrawnWithTheScaleCheckedZoomsToItsRowsAndIsLetGo) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  ASSERT_GE(g.stationRows.size(), 3u);
  // The rectangle lies in the span row.
  const HemStationRow station = g.stationRows[1];
  ASSERT_NE(station.SecondESR, 0);
  ASSERT_GT(station.height, 2);
  // Without the scale command a press opens no band.
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At({100, station.y + 1}));
  graph->SendMessage(wl::WM_LBUTTONUP, 0, At({100, station.y + 1}));
  EXPECT_EQ(graph->Rubber(), nullptr);

  Scale();
  ASSERT_TRUE(TrainGraphScaleChecked());
  const wl::TPoint from{100, station.y + 1}, to{300, station.y + station.height - 1};
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(from));
  THemRubber* band = graph->Rubber();
  ASSERT_NE(band, nullptr) << "the press opens the band";
  EXPECT_TRUE(band->IsWindow());
  EXPECT_TRUE(wl::HasMouseCapture(*band)) << "the band holds the capture";
  EXPECT_TRUE(band->Anchored());
  EXPECT_TRUE(graph->CursorConfinement()) << "the press confines the pointer";
  // The moves go to the band; a point outside the window is held inside it.
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(from));
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(to));
  EXPECT_EQ(band->AnchorPoint().x, from.x);
  EXPECT_EQ(band->EndPoint().y, to.y);
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At({5000, to.y}));
  EXPECT_LT(band->EndPoint().x, graph->GetClientRect().right);
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(to));
  band->SendMessage(wl::WM_LBUTTONUP, 0, At(to));
  EXPECT_EQ(graph->Rubber(), nullptr) << "the window lets the band go";
  EXPECT_FALSE(graph->CursorConfinement()) << "a zoom, with no release for the window, frees the pointer too";
  EXPECT_FALSE(wl::HasMouseCapture(*band));
  EXPECT_TRUE(g.options & kHemModeSpecialView) << "the rectangle in the span row zooms";
  // The span with its two stations.
  for (size_t i = 0; i < g.stationRows.size(); ++i) EXPECT_EQ(g.stationRows[i].y >= 0, i <= 2) << "row " << i;
  wl::testing::Pump();  // the closed band is deleted

  // Zoomed, a press opens no band until the zoom is left.
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(from));
  graph->SendMessage(wl::WM_LBUTTONUP, 0, At(from));
  EXPECT_EQ(graph->Rubber(), nullptr);
  Scale();
  EXPECT_FALSE(g.options & kHemModeSpecialView);
}

TEST_F(HemRubberBandTest, UncheckingTheScaleWhileTheBandIsOpenClosesItWithoutZooming) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  const HemStationRow station = g.stationRows[1];
  Scale();
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At({100, station.y + 1}));
  THemRubber* band = graph->Rubber();
  ASSERT_NE(band, nullptr);
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At({100, station.y + 1}));
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At({300, station.y + station.height - 1}));
  Scale();
  EXPECT_FALSE(TrainGraphScaleChecked());
  EXPECT_EQ(graph->Rubber(), nullptr) << "the band closed";
  EXPECT_FALSE(wl::HasMouseCapture(*band));
  EXPECT_FALSE(g.options & kHemModeSpecialView) << "no zoom";
  for (const HemStationRow& r : g.stationRows) EXPECT_GE(r.y, 0);
  wl::testing::Pump();
  // A band closed by WM_CLOSE is let go as well.
  Scale();
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At({100, station.y + 1}));
  ASSERT_NE(graph->Rubber(), nullptr);
  graph->Rubber()->SendMessage(wl::WM_CLOSE);
  EXPECT_EQ(graph->Rubber(), nullptr);
  wl::testing::Pump();
}

}  // namespace
