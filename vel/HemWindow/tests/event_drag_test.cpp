// Dragging an event with the band in point-edit mode: the press on the
// marked thread picks the event, the band keeps it between its neighbours
// and tells where it would go, the release moves it through the graph
// window's event edit; a drag left in its minute is a click at the anchor,
// an event this workstation may not move is refused with the pack's text.
// Also the probe tip's name of a station of the forecast's list.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>

#include "HemWindow/HemRubber.h"
#include "Net/HemNetState.h"
#include "Prd/ForecastServices.h"
#include "Se/StationNames.h"
#include "graph_frame.h"
#include "qzlib/Packed.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/capture.h"
#include "wl/infotip.h"
#include "wl/testing.h"

namespace {

wl::LPARAM At(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

constexpr int32_t kA = 12340, kB = 12350;
constexpr time_t kNine = 9 * 3600;

class HemEventDragTest : public HemGraphColumnTest {
 protected:
  void SetUp() override {
    HemGraphColumnTest::SetUp();
    HemNetState::Instance().Clear();
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    options_ = HEM_global().options;
    options2_ = HEM_global().options2;
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    HemNetState::Instance().Clear();
    HEM_global().options = options_;
    HEM_global().options2 = options2_;
    HemGraphColumnTest::TearDown();
  }
  // A train of `fact` executed and `predicted` forecast events.
  uint16_t AddPath(std::vector<HemEvent> events, int32_t fact) {
    HemThread t;
    t.Init(fact, int32_t(events.size()) - fact, events.data());
    t.ident.numberTrain = 2;
    const int32_t i = HEM_global().vReal.Append(t);
    THemGraph* graph = layout_->Graph();
    graph->QueueChangedThreads();
    wl::testing::Pump();
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  static HemEvent Span(uint32_t cat, time_t m, int32_t from, int32_t to) {
    HemEvent e = Event(cat, m, from, to);
    e.Waynum = 100;
    return e;
  }
  // x of a moment at the graph's scale.
  int32_t X(time_t t) const { return layout_->Graph()->TimeToX(t); }
  // Point-edit mode, the thread marked and pressed at its event `index`:
  // the band that opens.
  THemRubber* PressOn(uint16_t id, int32_t index, unsigned keys = 0) {
    THemGraph* graph = layout_->Graph();
    const std::optional<wl::TPoint> p = graph->EventPointById(id, index);
    if (!p) return nullptr;
    HEM_global().options |= kHemModeStations;
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(*p));
    if (HEM_global().markedThreadId != id) return nullptr;
    graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON | keys, At(*p));
    THemRubber* band = graph->Rubber();
    if (band) band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON | keys, At(*p));
    return band;
  }
  void Release(THemRubber* band, wl::TPoint p, unsigned keys = 0) {
    band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON | keys, At(p));
    band->SendMessage(wl::WM_LBUTTONUP, keys, At(p));
    wl::testing::Pump();
  }
  uint32_t options_ = 0, options2_ = 0;
};

// The band drags the picked event: the release moves it (and nothing else
// of its stay), the window it is kept in is its neighbours' less a minute
// each without Control, and up to them with it.
TEST_F(HemEventDragTest, AnEventIsDraggedBetweenItsNeighboursAndMovedOnRelease) {
  struct Case {
    const char* what;
    unsigned keys;
    time_t to;        // where the pointer is let go
    time_t expected;  // the event's moment after the release
  } cases[] = {
      // Its stay's start 5 minutes later, no event before it.
      {"five minutes earlier", 0, kNine + 2700, kNine + 2700},
      // 50 s to either neighbour: without Control it cannot move at all.
      {"past the start, no Control", 0, kNine + 3600, kNine + 3000},
      {"past the start, Control", wl::MK_CONTROL, kNine + 3600, kNine + 3050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool tight = c.to > kNine + 3000;
    const uint16_t id =
        tight ? AddPath({Span(ha_MOVE, kNine + 2950, kB, kA), Event(ha_STOP, kNine + 3000, kA),
                         Event(ha_START, kNine + 3050, kA), Span(ha_MOVE, kNine + 3100, kA, kB)},
                        4)
              : AddPath({Event(ha_STOP, kNine + 3000, kA), Event(ha_START, kNine + 3300, kA),
                         Span(ha_MOVE, kNine + 3400, kA, kB)},
                        3);
    const int32_t index = tight ? 1 : 0;
    ASSERT_NE(id, 0);
    THemRubber* band = PressOn(id, index, c.keys);
    ASSERT_NE(band, nullptr) << "a press in point-edit mode on the marked thread opens the band";
    EXPECT_TRUE(band->DraggingMode());
    EXPECT_EQ(band->DraggedThread(), id);
    ASSERT_EQ(band->DraggedIndex(), index) << "the press picked the event";
    EXPECT_TRUE(wl::HasMouseCapture(*band));
    EXPECT_EQ(band->GetCursorId(), kHemDragCursor);
    if (tight) {
      EXPECT_EQ(band->Earliest(), c.keys ? kNine + 2950 : kNine + 3000);
      EXPECT_EQ(band->Latest(), c.keys ? kNine + 3050 : kNine + 3000);
    } else {
      EXPECT_EQ(band->Latest(), kNine + 3240) << "a minute short of its start";
    }
    // The band keeps the pointer to the event's station row.
    ASSERT_TRUE(band->Clip());
    const wl::TPoint centre = *layout_->Graph()->EventPointById(id, index);
    EXPECT_LE(band->Clip()->top, centre.y);
    EXPECT_GT(band->Clip()->bottom, centre.y);
    Release(band, {X(c.to), centre.y + 200}, c.keys);
    EXPECT_EQ(layout_->Graph()->Rubber(), nullptr) << "the release closes the band";
    const std::vector<HemEvent> e = EventsOf(id);
    ASSERT_GT(e.size(), size_t(index));
    const int64_t moment = qz::Value(e[size_t(index)].Moment);
    EXPECT_NEAR(double(moment), double(c.expected), 30.0) << "a pixel is 30 s";
    EXPECT_EQ(qz::Value(e[size_t(index)].ESR), kA) << "it stays at its station";
    if (tight && c.keys) EXPECT_LE(moment, int64_t(kNine + 3050)) << "never past its neighbour";
    HEM_global().vReal.RemoveAt(HEM_global().vReal.IndexOf(id));
    HEM_global().SelectThread(0);
  }
}

// A drag that ends in the event's own minute changes nothing and reaches
// the graph window as a click at the anchor; the tip told where the event
// was while it moved.
TEST_F(HemEventDragTest, ADragWithinTheMinuteIsAClickAtTheAnchor) {
  const uint16_t id = AddPath({Event(ha_STOP, kNine + 3000, kA), Event(ha_START, kNine + 3300, kA),
                               Span(ha_MOVE, kNine + 3400, kA, kB)},
                              3);
  THemRubber* band = PressOn(id, 0);
  ASSERT_NE(band, nullptr);
  const wl::TPoint anchor = band->AnchorPoint();
  const std::vector<HemEvent> before = EventsOf(id);
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At({X(kNine + 2400), anchor.y}));
  EXPECT_FALSE(band->TipText().empty()) << "the tip describes the event where it would go";
  ASSERT_NE(band->Tip(), nullptr);
  // Back to a pixel (30 s) off its place, in the same minute (the minute
  // of a moment m being (m + 30) / 60).
  const time_t m = kNine + 3000;
  int32_t x = anchor.x;
  for (const int32_t dx : {1, -1, 2, -2}) {
    const time_t t = layout_->Graph()->Geometry().XToTime(anchor.x + dx);
    if (t != m && (t + 30) / 60 == (m + 30) / 60) {
      x = anchor.x + dx;
      break;
    }
  }
  ASSERT_NE(x, anchor.x) << "no pixel beside the event in its minute";
  Release(band, {x, anchor.y});
  const std::vector<HemEvent> after = EventsOf(id);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(qz::Value(after[i].Moment), qz::Value(before[i].Moment)) << "event " << i;
  EXPECT_EQ(layout_->Graph()->DownPoint().x, anchor.x) << "the click is at the anchor";
  EXPECT_EQ(layout_->Graph()->MouseState(), 0);
}

// A predicted event moves with the forecast after it, and the forecast
// keeps it as the dispatcher planned it; with a peer link that does not
// give this workstation the station, the drag is refused with the
// forecast's text, and an executed event with the link's.
TEST_F(HemEventDragTest, APredictedEventMovesWithTheForecastAfterItUnlessThisWorkstationMayNot) {
  THemGlobal& g = HEM_global();
  g.options2 |= VISIBLE_PREDICT;
  const auto path = [&] {
    return AddPath({Event(ha_STOP, kNine + 2700, kA), Event(ha_START, kNine + 3000, kA),
                    Span(ha_MOVE, kNine + 3100, kA, kB), Event(ha_STOP, kNine + 3600, kB),
                    Event(ha_START, kNine + 3900, kB)},
                   3);
  };
  {
    SCOPED_TRACE("no peers");
    const uint16_t id = path();
    THemRubber* band = PressOn(id, 3);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->DraggedIndex(), 3);
    const wl::TPoint centre = band->AnchorPoint();
    Release(band, {X(kNine + 3300), centre.y});
    const std::vector<HemEvent> e = EventsOf(id);
    ASSERT_EQ(e.size(), 5u);
    const int64_t moved = int64_t(qz::Value(e[3].Moment)) - int64_t(kNine + 3600);
    EXPECT_NEAR(double(moved), -300.0, 30.0);
    EXPECT_EQ(int64_t(qz::Value(e[4].Moment)), int64_t(kNine + 3900) + moved) << "the forecast after it moves along";
    EXPECT_TRUE(qz::Value(e[3].Ops) & kTeFixedPrediction) << "kept by the next forecast";
    EXPECT_FALSE(qz::Value(e[4].Ops) & kTeFixedPrediction);
    EXPECT_TRUE(wl::testing::BoxLog().empty());
    g.vReal.RemoveAt(g.vReal.IndexOf(id));
    g.SelectThread(0);
  }
  struct Case {
    const char* what;
    int32_t index;
    uint32_t text;
  } refused[] = {
      {"a predicted event at a station not controlled here", 3, kTextHemForecastNotMovable},
      {"an executed event at a station not edited here", 0, kTextHemNotEditableHere},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    HemNetState::Instance().Clear();
    HemNetState::Instance().Peers.push_back(HemNetPeer{});
    const uint16_t id = path();
    const std::vector<HemEvent> before = EventsOf(id);
    wl::testing::BoxLog().clear();
    THemRubber* band = PressOn(id, c.index);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->DraggedIndex(), -1);
    EXPECT_FALSE(band->Clip());
    ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
    EXPECT_EQ(wl::testing::BoxLog()[0].text, WideToUtf8(ResourceText(c.text).wide));
    EXPECT_EQ(wl::testing::BoxLog()[0].caption, WideToUtf8(ResourceText(kTextHemLinkRepeatCaption).wide));
    const wl::TPoint p = band->AnchorPoint();
    Release(band, {X(kNine + 3300), p.y});
    const std::vector<HemEvent> after = EventsOf(id);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(qz::Value(after[i].Moment), qz::Value(before[i].Moment));
    g.vReal.RemoveAt(g.vReal.IndexOf(id));
    g.SelectThread(0);
  }
  // The link's peer goes with the test: a later test's graph has none.
  HemNetState::Instance().Clear();
}

// In probe mode a station of the forecast's list is named in the tip.
TEST_F(HemEventDragTest, TheProbeTipNamesAStationOfTheForecastList) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  StationNamesList::Instance().Clear();
  StationNamesList::Instance().ReadText("12340=Березино,100.0\r\n12350=Озёрная,112.5\r\n", kLanguageRussian);
  ForecastStationListReset(g);
  std::string name;
  for (const ForecastStationEntry& e : ForecastStationList())
    if (e.station == kA) name = e.name;
  int32_t y = -1;
  for (const HemStationRow& r : g.stationRows)
    if (r.SecondESR == 0 && r.FirstESR == kA) y = r.y + r.height / 2;
  ASSERT_GE(y, 0);
  g.options |= kHemModeShowForecast;
  const int32_t x = X(kNine + 3600 + 600);
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At({x, y}));
  ASSERT_NE(graph->InfoTip(), nullptr);
  const std::string text = graph->InfoTip()->Text();
  char head[256];
  std::snprintf(head, sizeof head, ResourceText(kTextHemProbeStationTip).narrow, name.c_str());
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  ForecastStationListFree();
  StationNamesList::Instance().Clear();
}

}  // namespace

namespace {

// The cursor follows what the pointer does: the arrow over the graph, the
// probe's and the point-edit mode's own, and while a press drags a thread
// the cursor of that drag.
TEST_F(HemEventDragTest, TheCursorShowsTheModeAndTheDrag) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  const uint16_t id = AddPath({Event(ha_STOP, kNine + 3000, kA), Event(ha_START, kNine + 3300, kA),
                               Span(ha_MOVE, kNine + 3400, kA, kB)},
                              3);
  const wl::TPoint on = *graph->EventPointById(id, 0);
  const wl::TPoint off{on.x, on.y + 60};
  struct Case {
    const char* what;
    uint32_t mode;
    bool press;
    unsigned cursor;
  } cases[] = {
      {"the graph", 0, false, 0},
      {"probe mode", kHemModeShowForecast, false, 5},
      {"point-edit mode", kHemModeStations, false, kHemDragCursor},
      {"a thread pressed and dragged", 0, true, 24001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.options = (options_ & ~uint32_t(kHemModeShowForecast | kHemModeStations)) | c.mode;
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(c.press ? on : off));
    if (c.press) {
      graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(on));
      graph->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At({on.x + 3, on.y}));
    }
    EXPECT_EQ(graph->GetCursorId(), c.cursor);
    if (c.press) graph->SendMessage(wl::WM_LBUTTONUP, 0, At({on.x + 3, on.y}));
    wl::testing::Pump();
    g.SelectThread(0);
  }
}

}  // namespace

namespace {

// A press off every thread in point-edit mode opens the band, which drags
// nothing: the edit pane's thread keeps its events.
TEST_F(HemEventDragTest, APressOffTheThreadDragsNoEvent) {
  THemGraph* graph = layout_->Graph();
  const uint16_t id = AddPath({Event(ha_STOP, kNine + 3000, kA), Event(ha_START, kNine + 3300, kA),
                               Span(ha_MOVE, kNine + 3400, kA, kB)},
                              3);
  THemRubber* band = PressOn(id, 0);
  ASSERT_NE(band, nullptr);
  const wl::TPoint on = band->AnchorPoint();
  Release(band, on);
  ASSERT_EQ(HEM_global().editPaneThreadId, id) << "the click chose the thread";
  const std::vector<HemEvent> before = EventsOf(id);
  const wl::TPoint off{X(kNine + 4500), on.y};
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(off));
  ASSERT_EQ(HEM_global().markedThreadId, 0);
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(off));
  band = graph->Rubber();
  ASSERT_NE(band, nullptr) << "the edit pane's thread is there: the band opens";
  band->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(off));
  EXPECT_EQ(band->DraggedIndex(), -1) << "no event under the press";
  Release(band, {X(kNine + 2000), on.y});
  const std::vector<HemEvent> after = EventsOf(id);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(qz::Value(after[i].Moment), qz::Value(before[i].Moment));
}

}  // namespace
