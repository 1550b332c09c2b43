// The train-graph window on a graph of the test's own: the panes it builds
// for one or two sheets, the paging keys, the tabs, the redraw queue and the
// current-time cursor, and the periodic table that moves the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemLoading.h"
#include "Hem/HemWarnings.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemPeriodicWork.h"
#include "HemWindow/HemWindows.h"
#include "Net/PeerExchange.h"
#include "graph_frame.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "frame/Placement.h"
#include "Hem/HemColors.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "wl/dc.h"
#include "wl/mdi.h"
#include "wl/printout.h"
#include "wl/tooltip.h"

namespace {

constexpr unsigned kVkNext = 0x22;
constexpr wl::LPARAM kExtended = 1 << 24;

// Its registry is the test's own: the window stores its splitter share there,
// and tests of other processes must not see it.
class HemWindowTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    InstallWindowStateSaving();
    LoadLanguage(25);
    plat::RegDeleteTree(plat::RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\HEM\\HemWindow");
    GameClock::Instance().Set(10 * 3600, 0);
  }
  void TearDown() override {
    frame_.reset();
    HemRegistryGameTest::TearDown();
  }
  // The graph of `list` ([ГИД] "лист") in a frame of 800 x 400.
  THemLayoutGraph* Open(const std::string& list, const std::string& more = "") {
    UseSettings("[ГИД]\r\nлист=" + list + "\r\n" + more);
    THemLayoutGraph* layout = OpenGraphFrame(frame_);
    EXPECT_NE(layout, nullptr);
    wl::testing::Pump();
    return layout;
  }
  // A thread that stands ten minutes at the first station of the axis.
  uint16_t AddThread(time_t from) {
    HemEvent events[2] = {Event(ha_STOP, from, 12340), Event(ha_START, from + 600, 12340)};
    HemThread t = Thread(events, 2, 2);
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.Append(t);
    return i < 0 ? 0 : v.At(i)->ThId;
  }
  std::unique_ptr<wl::TWindow> frame_;
};

TEST_F(HemWindowTest, OneSheetHasNoTabsAndPageKeysPageTheStationRows) {
  // Two sheets, the second hidden by the tab order.
  THemLayoutGraph* layout = Open("12340-12350*;12360..12370", "LRUлист=0:1\r\n");
  THemGlobal& g = HEM_global();
  ASSERT_EQ(g.sheets.VisibleCount(), 1);
  EXPECT_EQ(layout->Tabs(), nullptr);
  EXPECT_EQ(layout->Rects().names.top, 0);
  EXPECT_EQ(layout->Rects().names.Width(), 160) << "20 percent without a stored share";
  EXPECT_EQ(g.graphWindow, layout->Graph());
  EXPECT_EQ(g.layoutWindow, layout);
  ASSERT_GE(g.stationRows.size(), 4u);
  EXPECT_GE(g.stationRows[0].y, 0);
  layout->SendMessage(wl::WM_KEYDOWN, kVkNext, kExtended | 1);
  EXPECT_EQ(g.stationRows[0].y, -1) << "the next group of rows is shown";
  EXPECT_GE(g.stationRows[3].y, 0);
}

TEST_F(HemWindowTest, ClickingTheHighlightedTabKeepsTheHighlight) {
  THemLayoutGraph* layout = Open("12340-12350;12360-12370");
  THemTabControl* tabs = layout->Tabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(layout->Rects().names.top, layout->Rects().tabs.bottom);
  EXPECT_TRUE(tabs->IsHighlighted(0));
  const int32_t sheet = HEM_global().sheets.CurrentSheet();
  tabs->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, 5 | (5 << 16));
  EXPECT_TRUE(tabs->IsHighlighted(0));
  EXPECT_EQ(HEM_global().sheets.CurrentSheet(), sheet);
  // The second tab takes the highlight from the first.
  int32_t x = 0;
  while (tabs->TabAtX(x) == 0) ++x;
  tabs->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, x | (5 << 16));
  EXPECT_TRUE(tabs->IsHighlighted(1));
  EXPECT_FALSE(tabs->IsHighlighted(0));
  EXPECT_NE(HEM_global().sheets.CurrentSheet(), sheet);
  // Zoomed by the rubber band, clicks do nothing.
  HEM_global().options |= kHemModeSpecialView;
  tabs->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, 5 | (5 << 16));
  EXPECT_TRUE(tabs->IsHighlighted(1));
}

// The stored share, none when nothing was stored.
std::optional<uint32_t> StoredSplit() {
  plat::RegKey key;
  uint32_t value = 0;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\HEM\\HemWindow", key) != plat::RegOk ||
      key.GetDword("SplitPercent", value) != plat::RegOk)
    return std::nullopt;
  return value;
}

// In an 800-pixel layout the names pane starts at 160 pixels (20 percent),
// the splitter right of it. A drag ends with the pane at a whole percentage
// of the layout's width; the share of the width beside the splitter is
// stored, 200 for one outside 50..950.
TEST_F(HemWindowTest, DraggingTheSplitterGivesTheNamesPaneItsNewShare) {
  struct Case {
    const char* what;
    int32_t to;  // the mouse's x in the layout at the release
    int32_t names;
    uint32_t stored;
  } cases[] = {
      {"eighty pixels to the right", 240, 240, 301},
      {"released where it was pressed", 160, 160, 201},
      {"past the right edge: stops at the edge less its width", 2000, 792, 200},
      {"to the left edge: a pane of no width", -50, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::RegDeleteTree(plat::RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\HEM\\HemWindow");
    THemLayoutGraph* layout = Open("12340-12350");
    THemSplitter* splitter = layout->Splitter();
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(layout->Names()->GetClientRect().Width(), 160);
    ASSERT_EQ(layout->Rects().splitter.left, 160);
    // The mouse at x of the layout, in the splitter's coordinates where it
    // stands now (it follows the drag).
    auto at = [&](int32_t x) {
      const int32_t client = x - layout->ScreenToClient(splitter->ClientToScreen({0, 0})).x;
      return wl::LPARAM((client & 0xFFFF) | (10 << 16));
    };
    splitter->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at(162));
    splitter->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at((160 + c.to) / 2));
    EXPECT_TRUE(splitter->Dragging());
    splitter->SendMessage(wl::WM_LBUTTONUP, 0, at(c.to));
    EXPECT_FALSE(splitter->Dragging());
    EXPECT_EQ(layout->Names()->GetClientRect().Width(), c.names);
    EXPECT_EQ(layout->Rects().splitter.left, c.names);
    EXPECT_EQ(StoredSplit(), std::optional<uint32_t>(c.stored));
    // The share holds when the layout is resized (as its size handling
    // lays it out again).
    layout->MoveWindow({0, 0, 400, 400});
    layout->Relayout();
    EXPECT_EQ(layout->Names()->GetClientRect().Width(), c.names / 2);
  }
}

TEST_F(HemWindowTest, ASplitterReleaseWithoutAPressChangesNothing) {
  THemLayoutGraph* layout = Open("12340-12350");
  layout->Splitter()->SendMessage(wl::WM_MOUSEMOVE, 0, 100 | (10 << 16));
  layout->Splitter()->SendMessage(wl::WM_LBUTTONUP, 0, 100 | (10 << 16));
  EXPECT_EQ(layout->Names()->GetClientRect().Width(), 160);
  EXPECT_EQ(layout->Rects().splitter.left, 160);
  EXPECT_EQ(StoredSplit(), std::nullopt);
}

// While dragging, one inverted bar of the splitter's width follows the
// mouse over the layout, the pointer kept inside the layout less the
// splitter's width; the release takes the bar away and frees the pointer.
TEST_F(HemWindowTest, HemSplitterShowsOneInvertedBarWhileDraggingAndFreesThePointer) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemSplitter* splitter = layout->Splitter();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->GetCursorId(), wl::TWindow::kSizeWECursor);
  const wl::TPoint origin = layout->ClientToScreen({0, 0});
  auto at = [&](int32_t x) {
    const int32_t client = x - layout->ScreenToClient(splitter->ClientToScreen({0, 0})).x;
    return wl::LPARAM((client & 0xFFFF) | (10 << 16));
  };
  const wl::TRect before = splitter->GetWindowRect();
  splitter->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at(162));
  EXPECT_TRUE(wl::InvertedScreenRects(*layout).empty()) << "no bar before the mouse moves";
  EXPECT_EQ(splitter->Confinement(), wl::TRect(origin.x, origin.y, origin.x + 795, origin.y + 400));
  splitter->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at(190));
  splitter->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at(200));
  const std::vector<wl::TRect> bars = wl::InvertedScreenRects(*layout);
  ASSERT_EQ(bars.size(), 1u) << "the old bar is erased before the new one is drawn";
  EXPECT_EQ(bars[0], wl::TRect(origin.x + 200, before.top, origin.x + 205, before.bottom));
  EXPECT_TRUE(splitter->Drawn());
  EXPECT_EQ(splitter->Rect(), before) << "the splitter itself stays while the bar moves";
  // Past the right edge the bar stops at the edge less the width.
  splitter->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at(5000));
  EXPECT_EQ(splitter->Track().left, origin.x + 795);
  splitter->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at(200));
  splitter->SendMessage(wl::WM_LBUTTONUP, 0, at(200));
  EXPECT_TRUE(wl::InvertedScreenRects(*layout).empty());
  EXPECT_FALSE(splitter->Drawn());
  EXPECT_TRUE(splitter->Confinement().IsEmpty());
  EXPECT_EQ(layout->Names()->GetClientRect().Width(), 200);
  // A drag that loses the mouse ends there too, the bar erased.
  splitter->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at(202));
  splitter->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at(240));
  splitter->SendMessage(wl::WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(splitter->Dragging());
  EXPECT_TRUE(wl::InvertedScreenRects(*layout).empty());
  EXPECT_TRUE(splitter->Confinement().IsEmpty());
}

TEST_F(HemWindowTest, HemSplitterSetPaneWidthGivesTheSplitterItsPixelsAndLaysTheLayoutOut) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemSplitter* splitter = layout->Splitter();
  const int32_t graphLeft = layout->Rects().graph.left;
  splitter->HemLayoutSetPaneWidth(7);
  EXPECT_EQ(splitter->Width(), 7);
  EXPECT_EQ(layout->Rects().splitter, wl::TRect(160, 0, 167, layout->Rects().splitter.bottom));
  EXPECT_EQ(splitter->GetClientRect().Width(), 7);
  EXPECT_EQ(layout->Rects().graph.left, graphLeft + 2);
  // A press and release in place keeps the pane's width as a share.
  auto here = wl::LPARAM(1 | (10 << 16));
  splitter->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, here);
  splitter->SendMessage(wl::WM_LBUTTONUP, 0, here);
  EXPECT_EQ(layout->Names()->GetClientRect().Width(), 160);
  EXPECT_EQ(layout->SplitPermille(), 200);
}

TEST_F(HemWindowTest, TheRedrawQueueHoldsEachThreadOnceAndASizeChangeEmptiesIt) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGraph* graph = layout->Graph();
  const uint16_t a = AddThread(10 * 3600 - 1800), b = AddThread(10 * 3600 - 1200);
  graph->QueueThreadRedraw(a, false);
  graph->QueueThreadRedraw(b, false);
  graph->QueueThreadRedraw(a, false);
  EXPECT_EQ(graph->RedrawQueue(), (std::vector<uint16_t>{b, a}));
  wl::testing::Pump();
  EXPECT_TRUE(graph->RedrawQueue().empty());
  EXPECT_EQ(graph->DrawnThreadCount(), 2);

  graph->QueueThreadRedraw(a, false);
  graph->SendMessage(wl::WM_SIZE, 0, 600 | (200 << 16));  // a new height
  EXPECT_TRUE(graph->RedrawQueue().empty());
  EXPECT_EQ(HEM_global().rowAreaHeight, 200) << "the rows are placed for the new height";
  graph->QueueThreadRedraw(a, false);
  graph->SendMessage(wl::WM_SIZE, 0, 700 | (200 << 16));  // only wider
  EXPECT_EQ(graph->RedrawQueue(), std::vector<uint16_t>{a});
  EXPECT_EQ(graph->DrawnThreadCount(), 2);
}

TEST_F(HemWindowTest, APendingRedrawOfKindTwoBuildsTheThreadsAnewAtTheNextPainting) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGraph* graph = layout->Graph();
  EXPECT_EQ(graph->PendingRedraw(), 0);
  AddThread(10 * 3600 - 1800);
  EXPECT_EQ(graph->DrawnThreadCount(), 0) << "a thread nobody queued is not drawn yet";
  graph->RequestRedraw(2);
  graph->RequestRedraw(1);
  EXPECT_EQ(graph->PendingRedraw(), 2) << "a kind already pending stays";
  ASSERT_TRUE(wl::testing::SaveScreenshot(*graph, ::testing::TempDir() + "/pending-redraw.png"));
  EXPECT_EQ(graph->PendingRedraw(), 0);
  EXPECT_EQ(graph->DrawnThreadCount(), 1) << "the painting built the pictures anew";
}

TEST_F(HemWindowTest, ACurrentRowMessageWithANegativeRowDoesNothing) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGlobal& g = HEM_global();
  g.currentStationRow = 0;
  layout->Graph()->SendMessage(kHemMsgCurrentRow, 0, wl::LPARAM(-1));
  EXPECT_EQ(g.currentStationRow, 0);
  layout->Graph()->SendMessage(kHemMsgCurrentRow, 0, 2);
  EXPECT_EQ(g.currentStationRow, 2);
}

TEST_F(HemWindowTest, ThePeriodicWorkMovesTheCursorWithTheClockAndDrawsNewThreads) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGraph* graph = layout->Graph();
  GameClock& clock = GameClock::Instance();
  HEM_PeriodicWork();
  const int32_t x0 = graph->TimeCursor().x;
  EXPECT_EQ(x0, graph->TimeToX(clock.CurrentGameTime()));
  // The current moment stands ten minutes (at least 32 pixels) before the
  // right edge, also after the window got a new size.
  const int32_t margin = std::max(32, 10 * graph->ScalePixels());
  EXPECT_EQ(x0, graph->GetClientRect().Width() - margin);
  EXPECT_EQ(graph->TimeCursor().phase, 1);
  AddThread(clock.CurrentGameTime() - 900);
  clock.Set(clock.CurrentGameTime() + 60, 0);
  HEM_PeriodicWork();
  wl::testing::Pump();
  EXPECT_EQ(graph->TimeCursor().x, graph->TimeToX(clock.CurrentGameTime()));
  EXPECT_GT(graph->TimeCursor().x, x0);
  EXPECT_EQ(graph->TimeCursor().phase, 2);
  EXPECT_EQ(graph->DrawnThreadCount(), 1) << "the thread came through the queue";
}

// A time received from the server makes the clock jump: connected as the
// start-up connects it, the graph draws its cursor at the new moment and,
// when that lies outside the window, scrolls to it. A jump inside the view
// keeps the view; a view the user scrolled away from the cursor stays.
TEST_F(HemWindowTest, AReceivedTimeBringsTheCurrentMomentIntoView) {
  THemGraph* graph = Open("12340-12350")->Graph();
  ConnectTrainGraphToTimeSync();
  GameClock& clock = GameClock::Instance();
  struct Case {
    const char* what;
    int32_t jump;         // seconds
    time_t scrolled;      // by the user before the jump
    bool follows;         // the view moves to the current moment
  } cases[] = {
      {"three hours on", 3 * 3600, 0, true},
      {"eight hours back", -8 * 3600, 0, true},
      {"half an hour back, inside the view", -1800, 0, false},
      {"the user looks a day back", 3 * 3600, -24 * 3600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph->SetTimeOrigin(graph->NowOrigin());
    HEM_PeriodicWork();
    ASSERT_TRUE(graph->TimeCursorInView());
    if (c.scrolled) graph->ScrollBy(c.scrolled);
    wl::testing::Pump();
    const time_t origin = graph->Origin();
    TimeSyncApply(static_cast<uint32_t>(clock.CurrentGameTime() + c.jump), 0);
    wl::testing::Pump();
    EXPECT_EQ(graph->Origin(), c.follows ? graph->NowOrigin() : origin);
    EXPECT_EQ(graph->TimeCursorInView(), !c.scrolled);
    if (!c.scrolled) {
      EXPECT_EQ(graph->TimeCursor().x, graph->TimeToX(clock.CurrentGameTime())) << "drawn again";
    }
  }
  SetTimeCursorView({});
}

TEST_F(HemWindowTest, ASpeedWarningAtAStationIsDrawnOverItsRowWhileWarningsAreShown) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGraph* graph = layout->Graph();
  THemGlobal& g = HEM_global();
  g.options2 |= kShowWarnings;
  const time_t now = GameClock::Instance().CurrentGameTime();
  HemWarningRecord w;
  w.number = 3;
  w.kind = 1;
  w.firstPlace = 12340;
  w.speedPassenger = w.speedFreight = w.speedMultiple = 25;
  w.start = int32_t(now - 1800);
  w.end = int32_t(now + 600);
  // As the restore of a graph file hands its warnings on: the mark comes
  // through the intake, and the graph's periodic work draws it.
  KeepWarningRecord(w);
  HemApplyRestoredWarnings(0);
  const int32_t i = g.vReal.IndexOfPe(kHemWarningPseudoBase + w.number);
  ASSERT_GE(i, 0);
  const uint16_t id = g.vReal.At(i)->ThId;
  HEM_PeriodicWork();
  wl::testing::Pump();
  EXPECT_EQ(graph->DrawnThreadCount(), 1);
  // The frame's lower line runs 2 pixels below the station's row.
  const auto row = std::find_if(g.stationRows.begin(), g.stationRows.end(),
                                [](const HemStationRow& r) { return r.FirstESR == 12340 && r.SecondESR == 0; });
  ASSERT_NE(row, g.stationRows.end());
  const wl::TPoint onFrame{graph->TimeToX(w.start) + 20, row->y + row->height + 2};
  EXPECT_EQ(graph->ThreadAt(onFrame), id);

  g.options2 &= ~uint32_t(kShowWarnings);
  graph->QueueThreadRedraw(id, false);
  wl::testing::Pump();
  EXPECT_EQ(graph->DrawnThreadCount(), 0);
  EXPECT_EQ(graph->ThreadAt(onFrame), 0);
}

// A dispatcher's mark pressed and dragged along its station's row moves to
// the time under the release, and its warning record with it; a train's
// thread dragged the same way stays where it is.
TEST_F(HemWindowTest, ADispatchersMarkDraggedAlongItsRowMovesWithItsRecord) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGraph* graph = layout->Graph();
  THemGlobal& g = HEM_global();
  g.graphOn = true;
  const time_t now = GameClock::Instance().CurrentGameTime();
  const auto row = std::find_if(g.stationRows.begin(), g.stationRows.end(),
                                [](const HemStationRow& r) { return r.FirstESR == 12340 && r.SecondESR == 0; });
  ASSERT_NE(row, g.stationRows.end());
  auto at = [](wl::TPoint p) { return wl::LPARAM((p.x & 0xFFFF) | (p.y << 16)); };
  struct Case {
    const char* what;
    bool mark;
  } const cases[] = {{"a dispatcher's mark", true}, {"a train's thread", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.Clear(true);
    HemWarningRecord w;
    w.number = 5;
    w.kind = 4;
    w.organisation = 7102;
    w.firstPlace = 12340;
    w.start = int32_t(now - 3000);
    w.end = int32_t(now + 600);
    uint16_t id = 0;
    if (c.mark) {
      KeepWarningRecord(w);
      HemNoteStationWarning(w, 0);
      const int32_t i = g.vReal.IndexOfPe(kHemWarningPseudoBase + w.number);
      ASSERT_GE(i, 0);
      id = g.vReal.At(i)->ThId;
    } else {
      id = AddThread(w.start);
    }
    graph->QueueChangedThreads();
    wl::testing::Pump();
    const wl::TPoint from{graph->TimeToX(w.start) + (c.mark ? 0 : 3), row->y};
    ASSERT_EQ(graph->ThreadAt(from), id);
    const wl::TPoint to{from.x + 60, from.y};
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, at(from));
    graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at(from));
    // A drag of a second (a shorter press would edit the mark's text).
    graph->SetPressTime(graph->PressTime() - 1000);
    graph->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at({from.x + 30, from.y}));
    graph->SendMessage(wl::WM_LBUTTONUP, 0, at(to));
    wl::testing::Pump();
    const HemThread* t = g.vReal.FindById(id);
    ASSERT_NE(t, nullptr);
    if (!c.mark) {
      EXPECT_EQ(t->ArrayBody[0].Moment, w.start);
      EXPECT_FALSE(t->ArrayBody[0].Ops & kTeNewForExport);
      continue;
    }
    const time_t moved = graph->Geometry().XToTime(to.x);
    EXPECT_EQ(t->ArrayBody[0].Moment, moved);
    EXPECT_TRUE(t->ArrayBody[0].Ops & kTeNewForExport);
    HemWarningRecord record;
    ASSERT_TRUE(HemMarkWarning(g, *t, record));
    EXPECT_EQ(record.start, moved);
    EXPECT_EQ(record.end, w.end);
    EXPECT_EQ(graph->ThreadAt(to), id);
    EXPECT_NE(graph->ThreadAt(from), id);
    EXPECT_EQ(graph->MouseState(), 0);
  }
}

TEST_F(HemWindowTest, ArrowKeysScrollTheTimeUntilTheLastOneIsReleased) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemGraph* graph = layout->Graph();
  constexpr unsigned kVkLeft = 0x25, kVkRight = 0x27;
  const time_t origin = graph->Origin();
  layout->SendMessage(wl::WM_KEYDOWN, kVkLeft, kExtended | 2);  // two repeats of 5 minutes
  EXPECT_EQ(graph->Origin(), origin + 600);
  layout->SendMessage(wl::WM_KEYDOWN, kVkRight, kExtended | 1);
  EXPECT_EQ(graph->Origin(), origin + 300);
  // The view the user moved stays when the window is resized.
  graph->SendMessage(wl::WM_SIZE, 0, 500 | (300 << 16));
  EXPECT_EQ(graph->Origin(), origin + 300);
  // While a key is held the cursor does not scroll the view.
  GameClock::Instance().Set(int32_t(graph->Geometry().XToTime(496)), 0);
  HEM_PeriodicWork();
  EXPECT_EQ(graph->Origin(), origin + 300);
  layout->SendMessage(wl::WM_KEYUP, kVkLeft, kExtended);
  layout->SendMessage(wl::WM_KEYUP, kVkRight, kExtended);
  GameClock::Instance().Set(GameClock::Instance().CurrentGameTime() + 1, 0);
  HEM_PeriodicWork();
  EXPECT_NE(graph->Origin(), origin + 300) << "released, the view follows the current moment again";
}

TEST_F(HemWindowTest, ScalesOutsideTenToEighteenHundredPixelsAnHourAreRefused) {
  THemGraph* graph = Open("12340-12350")->Graph();
  struct Case {
    int32_t pixels, minutes;
    bool taken;
    int32_t perMinute;
  };
  const Case cases[] = {{60, 2, true, 30}, {30, 1, true, 30}, {31, 1, false, 30}, {1, 6, false, 30},
                        {1, 1, true, 1},   {5, 0, false, 1},  {4, 1, true, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(graph->SetScale(c.pixels, c.minutes), c.taken) << c.pixels << "/" << c.minutes;
    EXPECT_EQ(graph->ScalePixels(), c.perMinute) << c.pixels << "/" << c.minutes;
  }
}

TEST_F(HemWindowTest, TheGraphOpensAtTheScaleItsWindowStateKept) {
  UseSettings("[ГИД]\r\nлист=12340-12350\r\n");
  struct Case {
    int32_t remembered;
    bool taken;
  } cases[] = {
      {10, true},
      {0, false},    // none kept: four hours across the graph
      {100, false},  // refused: 6000 pixels an hour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered);
    frame_.reset();
    THemLayoutGraph* layout = OpenGraphFrame(frame_, c.remembered);
    ASSERT_NE(layout, nullptr);
    wl::testing::Pump();
    const int32_t width = layout->Graph()->GetClientRect().Width();
    ASSERT_GT(width, 480);
    const int32_t scale = c.taken ? c.remembered : width / 240;
    EXPECT_EQ(layout->Graph()->ScalePixels(), scale);
    // The current moment stands 10 minutes (at least 32 pixels) before the
    // right edge.
    EXPECT_NEAR(layout->Graph()->TimeToX(10 * 3600), width - std::max(32, 10 * scale), 1);
  }
}

TEST_F(HemWindowTest, TheSavedViewComesBackMovedOnByTheGameTimeSinceThen) {
  THemGraph* graph = Open("12340-12350")->Graph();
  graph->SetScale(6, 1);
  const time_t origin = graph->Origin();
  graph->SaveView();
  graph->SetScale(20, 1);
  graph->ScrollBy(-3600);
  GameClock::Instance().Set(GameClock::Instance().CurrentGameTime() + 600, 0);
  graph->RestoreSavedView();
  EXPECT_EQ(graph->ScalePixels(), 6);
  EXPECT_EQ(graph->Origin(), origin + 600);
}

TEST_F(HemWindowTest, AClickOnAStationNameMakesItsRowCurrent) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemNames* names = layout->Names();
  const std::vector<THemNames::NameItem>& items = names->Items();
  ASSERT_EQ(items.size(), 2u) << "Березино and Озёрная, the span has no name";
  EXPECT_LT(items[0].slot.placed, items[1].slot.placed);
  const int32_t row = items[1].row;
  names->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, wl::LPARAM(2 | (items[1].slot.placed << 16)));
  wl::testing::Pump();
  EXPECT_EQ(HEM_global().currentStationRow, row);
  EXPECT_EQ(names->RowAtY(items[0].slot.placed), items[0].row);
  EXPECT_EQ(names->RowAtY(-50), -1);
}

// The main window of a test: the commands posted to it.
struct MainClient : wl::TMDIClient {
  std::vector<unsigned> commands;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM w, wl::LPARAM l) override {
    if (msg == wl::WM_COMMAND) commands.push_back(wl::LoWord(uintptr_t(w)));
    return wl::TMDIClient::WindowProc(msg, w, l);
  }
};

// The workstation's stations: Озёрная is its second, Березино is none of
// its own unless asked.
void UseStations(bool withBerezino) {
  std::vector<StationRecord> stations(2);
  stations[0].EsrCode = withBerezino ? 12340 : 99990;
  stations[1].EsrCode = 12350;
  SeGlobal().Stations() = stations;
  ResetStationIdentityCaches();
}

// A right click on a name, or the names pane's command after any click on
// one, makes the row current and opens the window of its station; a
// station that is not the workstation's, or a height without a name, opens
// nothing.
TEST_F(HemWindowTest, ARightClickOnANameOpensItsStationsWindow) {
  THemLayoutGraph* layout = Open("12340-12350");
  UseStations(false);
  MainClient main;
  ASSERT_TRUE(main.Create());
  SeGlobal().SetMainWindow(&main);
  THemNames* names = layout->Names();
  const std::vector<THemNames::NameItem> items = names->Items();
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[1].station, 12350);
  const auto at = [](int32_t y) { return wl::LPARAM(2 | (y << 16)); };
  const unsigned ozernaya = kCmTrainGraphWindow + 2;

  names->SendMessage(wl::WM_RBUTTONDOWN, wl::MK_RBUTTON, at(items[1].slot.placed));
  names->SendMessage(wl::WM_RBUTTONUP, 0, at(items[1].slot.placed));
  wl::testing::Pump();
  EXPECT_EQ(main.commands, std::vector<unsigned>{ozernaya});
  EXPECT_EQ(HEM_global().currentStationRow, items[1].row);
  EXPECT_EQ(names->ClickedRow(), items[1].row);
  EXPECT_EQ(HEM_global().lastStationCode, 12350);

  // Березино is not this workstation's station.
  main.commands.clear();
  names->SendMessage(wl::WM_RBUTTONUP, 0, at(items[0].slot.placed));
  wl::testing::Pump();
  EXPECT_TRUE(main.commands.empty());
  EXPECT_EQ(HEM_global().currentStationRow, items[1].row) << "not made current either";
  EXPECT_EQ(names->ClickedRow(), items[0].row);
  EXPECT_EQ(HEM_global().lastStationCode, 12340);
  names->SendMessage(wl::WM_COMMAND, kCmNamesStationWindow, 0);
  wl::testing::Pump();
  EXPECT_TRUE(main.commands.empty());

  // A release below the names keeps the row clicked before; the command
  // opens that row's station.
  names->SendMessage(wl::WM_LBUTTONUP, 0, at(items[1].slot.placed));
  names->SendMessage(wl::WM_RBUTTONUP, 0, at(items[1].slot.placed + 100));
  wl::testing::Pump();
  EXPECT_TRUE(main.commands.empty());
  EXPECT_EQ(names->ClickedRow(), items[1].row);
  names->SendMessage(wl::WM_COMMAND, kCmNamesStationWindow, 0);
  wl::testing::Pump();
  EXPECT_EQ(main.commands, std::vector<unsigned>{ozernaya});
  SeGlobal().SetMainWindow(nullptr);
}

// With the control-panel extensions the graph's names panes open, as they
// go, the window of the station last clicked, or the first station's when
// none was; without them nothing is opened.
TEST_F(HemWindowTest, ClosingTheGraphOpensTheLastClickedStationsWindowWithThePanelExtensions) {
  UseStations(true);
  MainClient main;
  ASSERT_TRUE(main.Create());
  SeGlobal().SetMainWindow(&main);
  struct Case {
    bool extensions, click;
    unsigned command;
  } const cases[] = {{true, true, kCmTrainGraphWindow + 2}, {true, false, kCmStationWindowFirst}, {false, true, 0}};
  for (const Case& c : cases) {
    TheCompositionTables().PultExt.reset();
    if (c.extensions) TheCompositionTables().PultExt = std::string(4, '\0');
    THemLayoutGraph* layout = Open("12340-12350");
    THemNames* names = layout->Names();
    const std::vector<THemNames::NameItem> items = names->Items();
    ASSERT_EQ(items.size(), 2u);
    if (c.click) names->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, wl::LPARAM(2 | (items[1].slot.placed << 16)));
    wl::testing::Pump();
    main.commands.clear();
    frame_.reset();
    wl::testing::Pump();
    std::vector<unsigned> want;
    // Both panes, the left one and the right one of no width, ask.
    if (c.command) want = {c.command, c.command};
    EXPECT_EQ(main.commands, want) << c.extensions << c.click;
  }
  TheCompositionTables().PultExt.reset();
  SeGlobal().SetMainWindow(nullptr);
}

// Each name has its tip: the station's name and code; a height without a
// name has none.
TEST_F(HemWindowTest, EachNameHasItsTipWithTheStationsCode) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemNames* names = layout->Names();
  const std::vector<THemNames::NameItem> items = names->Items();
  ASSERT_EQ(items.size(), 2u);
  for (const THemNames::NameItem& it : items) {
    const std::string tip = wl::RequestWindowTip(*names, {2, it.slot.placed});
    EXPECT_NE(tip.find(it.name), std::string::npos) << tip;
    EXPECT_NE(tip.find(std::to_string(it.station)), std::string::npos) << tip;
  }
  EXPECT_NE(wl::RequestWindowTip(*names, {2, items[0].slot.placed}),
            wl::RequestWindowTip(*names, {2, items[1].slot.placed}));
  EXPECT_EQ(wl::RequestWindowTip(*names, {2, items[1].slot.placed + 100}), "");
}

// A name takes its station's state: the current one, one with its tracks
// shown, one with speed warnings (underlined too), or the plain colour.
TEST_F(HemWindowTest, NamesAreColouredByTheirStationsStateAndWarnedOnesUnderlined) {
  THemLayoutGraph* layout = Open("12340-12350");
  THemNames* names = layout->Names();
  THemGlobal& g = HEM_global();
  const HemColorFontTable& colors = HemColors();
  const uint32_t plain = colors.ColorOf("Название закрытой станции", 0) & 0xFFFFFF;
  const uint32_t current = colors.ColorOf("Название текущей станции", 0) & 0xFFFFFF;
  const uint32_t expanded = colors.ColorOf("Название раскрытой станции", 0) & 0xFFFFFF;
  const uint32_t warned = colors.ColorOf("Название станции с предупреждениями", 0) & 0xFFFFFF;
  ASSERT_EQ(std::set<uint32_t>({plain, current, expanded, warned}).size(), 4u) << "the test needs four colours";
  std::vector<THemNames::NameItem> items = names->Items();
  ASSERT_EQ(items.size(), 2u);
  const int32_t first = items[0].row, second = items[1].row;
  // The colours found on the band of each name, and whether its underline
  // row holds the warnings' colour.
  const auto paint = [&](int32_t i, uint32_t want) {
    names->Rebuild();
    const THemNames::NameItem it = names->Items()[size_t(i)];
    const wl::TRect client = names->GetClientRect();
    wl::TMemoryDC dc(client.Width(), client.Height());
    wl::TRect r = client;
    names->Paint(dc, true, r);
    int found = 0, under = 0;
    int32_t lowest = -1;
    for (int32_t y = it.slot.placed - it.slot.height; y <= it.slot.placed + it.slot.height; ++y)
      for (int32_t x = 0; x < client.Width(); ++x) {
        const uint32_t c = dc.GetPixel(x, y) & 0xFFFFFF;
        if (c == want) {
          ++found;
          lowest = std::max(lowest, y);
        }
      }
    for (int32_t x = 2; x < 12; ++x) under += (dc.GetPixel(x, lowest) & 0xFFFFFF) == warned;
    return std::pair<int, bool>(found, under == 10);
  };
  g.currentStationRow = second;
  EXPECT_GT(paint(1, current).first, 0);
  EXPECT_GT(paint(0, plain).first, 0);
  EXPECT_FALSE(paint(0, plain).second) << "no underline";
  g.stationRows[size_t(first)].flags |= 0x10;
  const auto [warnedPixels, underlined] = paint(0, warned);
  EXPECT_GT(warnedPixels, 0);
  EXPECT_TRUE(underlined);
  g.stationRows[size_t(first)].Data = 1;
  EXPECT_GT(paint(0, expanded).first, 0) << "the tracks shown come first";
  g.currentStationRow = first;
  EXPECT_GT(paint(0, current).first, 0) << "the current station comes before all";
}

class CommandRecorder : public wl::TWindow {
 public:
  CommandRecorder() : wl::TWindow(nullptr, "main") {}
  std::vector<unsigned> commands;
  wl::LRESULT EvCommand(unsigned id, wl::THandle, unsigned) override {
    commands.push_back(id);
    return 0;
  }
};

TEST_F(HemWindowTest, ClosingWhileThreadsAreEditedClosesTheEditingPaneFirst) {
  THemLayoutGraph* layout = Open("12340-12350");
  wl::TApplication app("vel");
  CommandRecorder main;
  ASSERT_TRUE(main.Create());
  app.SetMainWindow(&main);
  EXPECT_TRUE(layout->Graph()->CanClose());
  EXPECT_TRUE(main.commands.empty());
  HEM_global().options |= kHemModeEdit;
  EXPECT_TRUE(layout->Graph()->CanClose());
  EXPECT_EQ(main.commands, std::vector<unsigned>{kCmEditThreads});
  app.SetMainWindow(nullptr);
}

// The autosave interval is decided once: a value outside the allowed ones
// asks once, and an unattended run never asks.
class HemAutoSave : public HemGameTest {
 protected:
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SetUnattendedRun(false);
    HemGameTest::TearDown();
  }
};

TEST_F(HemAutoSave, AnInvalidValueAsksOnceAndTheAnswerNeverEndsTheRun) {
  UseSettings("[настройка]\r\nАвтосохранениеГИД=7\r\n");
  int asked = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    ++asked;
    EXPECT_NE(box.type & wl::MB_YESNO, 0u);
    return int(wl::IDYES);
  });
  EXPECT_EQ(HemAutoSaveSeconds(), 420);
  EXPECT_EQ(HemAutoSaveSeconds(), 420);
  EXPECT_EQ(asked, 1);
}

TEST_F(HemAutoSave, NoAnswerAndUnattendedRunsFallBackToFiveMinutes) {
  UseSettings("[настройка]\r\nАвтосохранениеГИД=7\r\n");
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return int(wl::IDNO); });
  EXPECT_EQ(HemAutoSaveSeconds(), 300);
  EXPECT_NE(SeriousErr().find("АвтосохранениеГИД = 7"), std::string::npos);
}

TEST_F(HemAutoSave, AnUnattendedRunIsNeverAsked) {
  UseSettings("[настройка]\r\nАвтосохранениеГИД=0\r\n");
  SetUnattendedRun(true);
  int asked = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord&) {
    ++asked;
    return int(wl::IDYES);
  });
  EXPECT_EQ(HemAutoSaveSeconds(), 300);
  EXPECT_EQ(asked, 0);
}

// Row 13 trims the history of the executed and the ASOUP graph at its
// phase, and only while the graph is on.
class HemWipeOldest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    InstallWindowStateSaving();
  }
  // One thread stopped three days before `now` and one an hour before.
  static void OldAndNew(Vect_thread& v, time_t now) {
    for (const time_t age : {3 * 86400, 3600}) {
      HemEvent e[1] = {Event(ha_STOP, now - age, 12340)};
      ASSERT_GE(v.Append(Thread(e, 1, int32_t(age / 3600))), 0);
    }
  }
};

TEST_F(HemWipeOldest, RowThirteenWipesBothGraphsAtItsPhaseWhileTheGraphIsOn) {
  constexpr time_t kStart = 1725264000 + 10 * 3600 + 50;  // 10:00:50
  THemGlobal& g = HEM_global();
  GameClock& clock = GameClock::Instance();
  OldAndNew(g.vReal, kStart);
  OldAndNew(g.vASOUP, kStart);
  g.graphOn = false;
  clock.Set(kStart, 0);
  HEM_PeriodicWork();  // every row is due in the first call
  EXPECT_EQ(g.vReal.Count(), 2) << "skipped while the graph is off";
  g.graphOn = true;
  clock.Set(kStart + 593, 0);  // 10:10:43
  HEM_PeriodicWork();
  EXPECT_EQ(g.vReal.Count(), 2) << "the row waits for its phase";
  clock.Set(kStart + 594, 0);  // 10:10:44
  HEM_PeriodicWork();
  ASSERT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(g.vReal.At(0)->ident.numberTrain, 1);
  ASSERT_EQ(g.vASOUP.Count(), 1);
  EXPECT_EQ(g.vASOUP.At(0)->ident.numberTrain, 1);
}

TEST(HemPeriodicTable, TwentyEightRowsWithTheTaskQueueAsRowEleven) {
  const std::vector<HemPeriodicRow> rows = HemPeriodicTableRows();
  ASSERT_EQ(rows.size(), 28u);
  EXPECT_STREQ(rows[11].name, "TQueueQuery::renew");
  EXPECT_EQ(rows[11].period, 1);
  EXPECT_STREQ(rows[0].name, "PFunc_JustTimeAnimate");
  EXPECT_TRUE(rows[0].needsGraph);
  EXPECT_STREQ(rows[14].name, "PFunc_ArchiveHours");
  EXPECT_EQ(rows[14].period, 600);
  EXPECT_EQ(rows[14].countdown, 55);
  for (const HemPeriodicRow& r : rows) EXPECT_NE(r.routine, nullptr) << r.name;
}

// A page of the graph is laid out without the panes that serve only the
// screen, and the window is as before once the page is printed.
TEST_F(HemWindowTest, PrintoutOfTheGraphLeavesTheWindowAsItWas) {
  THemLayoutGraph* layout = Open("12340-12350;12360-12370");
  layout->ShowTrackColumn(true);
  wl::testing::Pump();
  const HemLayoutRects before = layout->Rects();
  const wl::TRect window = layout->GetWindowRect();
  const time_t origin = layout->Graph()->Origin();
  ASSERT_GT(before.tabs.Height(), 0) << "two sheets show their tabs";

  wl::TMemoryDC page(1, 1);
  layout->EnterPrintForm(page, wl::TSize(2970, 2100));
  EXPECT_EQ(layout->Rects().tabs.Height(), 0);
  EXPECT_EQ(layout->Rects().splitter.Width(), 0);
  EXPECT_EQ(layout->Rects().trackColumn.Width(), 0);
  EXPECT_GT(layout->Rects().graph.Width(), before.graph.Width());
  layout->Graph()->SetTimeOrigin(origin + 3600);  // a page may move the view
  layout->LeavePrintForm();
  EXPECT_EQ(layout->Graph()->Origin(), origin);
  EXPECT_EQ(layout->Rects().graph, before.graph);

  {
    wl::TPrintingScope printing;
    wl::TApxPrintout printout(nullptr, "graph", layout, wl::kPrintGraphWindow);
    wl::TMemoryDC dc(1169, 827);
    printout.SetPrintParams(&dc, wl::TSize(1169, 827), wl::TSize(100, 100));
    printout.BeginPrinting();
    wl::TRect area(0, 0, 1169, 827);
    printout.PrintPage(1, area);
    printout.EndPrinting();
  }
  EXPECT_FALSE(layout->InPrintForm());
  EXPECT_EQ(layout->GetWindowRect(), window);
  EXPECT_EQ(layout->Rects().tabs, before.tabs);
  EXPECT_EQ(layout->Rects().trackColumn, before.trackColumn);
  EXPECT_EQ(layout->Rects().graph, before.graph);
  EXPECT_EQ(layout->Graph()->Origin(), origin);
  EXPECT_EQ(wl::PrintDrawingCount(), 0);
}


// A zoom to a rectangle in the first span shows that span's two stations
// alone, over the rectangle's time and 5 minutes either side; leaving the
// zoom brings the sheet's rows and the view before it back.
TEST_F(HemWindowTest, AZoomToASpanShowsItsStationsAndLeavingItRestoresTheView) {
  THemLayoutGraph* layout = Open("12340-12350-12360");
  THemGlobal& g = HEM_global();
  ASSERT_GE(g.stationRows.size(), 5u);
  ASSERT_NE(g.stationRows[1].SecondESR, 0) << "the rows: A, span, B, span, C";
  THemGraph* graph = layout->Graph();
  const time_t origin = graph->Origin();
  const int32_t pixels = graph->ScalePixels();
  const HemStationRow span = g.stationRows[1];
  ASSERT_GT(span.height, 4);
  const wl::TRect r{100, span.y + 1, 300, span.y + span.height - 1};
  const time_t left = graph->Geometry().XToTime(r.left), right = graph->Geometry().XToTime(r.right);
  ASSERT_TRUE(graph->ZoomToRect(r));
  EXPECT_TRUE(g.options & kHemModeSpecialView);
  for (size_t i = 0; i < g.stationRows.size(); ++i) EXPECT_EQ(g.stationRows[i].y >= 0, i <= 2) << "row " << i;
  EXPECT_EQ(graph->Origin(), left - 300);
  // Whole pixels a minute: the window shows at least the rectangle's time
  // with its margins, at a larger scale than before.
  EXPECT_GE(graph->Geometry().XToTime(graph->GetClientRect().Width()), right + 300);
  EXPECT_GT(graph->ScalePixels(), pixels);
  EXPECT_FALSE(graph->ZoomToRect(r)) << "a zoomed graph is not zoomed again";

  HemGraphDropSpecialView();
  EXPECT_FALSE(g.options & kHemModeSpecialView);
  for (size_t i = 0; i < g.stationRows.size(); ++i) EXPECT_GE(g.stationRows[i].y, 0) << "row " << i;
  EXPECT_EQ(graph->Origin(), origin);
  EXPECT_EQ(graph->ScalePixels(), pixels);
}

}  // namespace
