// Panes of the train-graph layout: the event-time column (which visit of a
// station its row shows; the column with its number label, rows, tip and
// double click; the graph's clicks that choose the thread and its event,
// or make a new thread at an empty place), the hours ruler (its labels, drag and date tip) and the
// shift banner below the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "Asoup_lang/AsoupStore.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemWindows.h"
#include "HemWindow/HemUndo.h"
#include "Simulate/ModelLock.h"
#include "Hem/VectThread.h"
#include "Dspr/SpanTable.h"
#include "qzlib/Exchange.h"
#include "HemWindow/SpecialInfoDialogs.h"
#include "graph_frame.h"
#include "hem_support.h"
#include "Se/SeGlobal.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/dialog.h"
#include "wl/infotip.h"
#include "wl/menu.h"
#include "wl/testing.h"
#include "wl/tooltip.h"
#include "qzlib/Packed.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
namespace fs = std::filesystem;

namespace {

class HemTimeRowsTest : public HemGameTest {};

constexpr int32_t A = 12340, B = 12350;

// The fill of rows for A and B from a thread's events: the (first, last)
// event index per row, -1 for an empty row.
TEST_F(HemTimeRowsTest, EachStationRowShowsTheChosenVisitsFirstAndLastEvent) {
  struct Case {
    const char* what;
    std::vector<HemEvent> events;
    std::optional<time_t> selected;
    std::pair<int32_t, int32_t> a, b;
    bool returns;
  } cases[] = {
      {"a stop at A, a pass at B",
       {Event(ha_STOP, 100, A), Event(ha_START, 160, A), Event(ha_MOVE, 200, A, B), Event(ha_THROUGH, 300, B)},
       std::nullopt, {0, 1}, {3, 3}, false},
      {"formed at A, disformed at B",
       {Event(ha_FORMED, 100, A), Event(ha_MOVE, 200, A, B), Event(ha_STOP, 300, B), Event(ha_DISFORM, 400, B)},
       std::nullopt, {0, 0}, {2, 3}, false},
      {"back at A with no selected event: the first visit stays",
       {Event(ha_THROUGH, 100, A), Event(ha_THROUGH, 300, B), Event(ha_STOP, 500, A), Event(ha_START, 560, A)},
       std::nullopt, {0, 0}, {1, 1}, true},
      {"back at A, the selected event after the return: the return",
       {Event(ha_THROUGH, 100, A), Event(ha_THROUGH, 300, B), Event(ha_STOP, 500, A), Event(ha_START, 560, A)},
       time_t(520), {2, 3}, {1, 1}, true},
      {"back at A, the selected event before the return: the first visit",
       {Event(ha_THROUGH, 100, A), Event(ha_THROUGH, 300, B), Event(ha_STOP, 500, A), Event(ha_START, 560, A)},
       time_t(200), {0, 0}, {1, 1}, true},
      {"a third visit after a taken return replaces it",
       {Event(ha_THROUGH, 100, A), Event(ha_THROUGH, 200, B), Event(ha_THROUGH, 300, A), Event(ha_THROUGH, 400, B),
        Event(ha_THROUGH, 500, A)},
       time_t(350), {4, 4}, {3, 3}, true},
      {"a return refused before the selection stops later returns",
       {Event(ha_THROUGH, 100, A), Event(ha_THROUGH, 200, B), Event(ha_THROUGH, 300, A), Event(ha_THROUGH, 400, B),
        Event(ha_THROUGH, 500, A)},
       time_t(150), {0, 0}, {1, 1}, true},
      {"a warning mark at A: the visit is left out",
       {Event(ha_STOP, 100, A), Event(ha_WARN_ON, 150, A), Event(ha_THROUGH, 300, B)}, std::nullopt, {-1, -1},
       {2, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HemTimeRow> rows = {{A, 0}, {B, 2}};
    uint32_t flags = 0;
    HemFillTimeRows(c.events, rows, flags, c.selected);
    auto shown = [](const HemTimeRow& r) {
      return r.filled ? std::pair<int32_t, int32_t>(r.first, r.last) : std::pair<int32_t, int32_t>(-1, -1);
    };
    EXPECT_EQ(shown(rows[0]), c.a);
    EXPECT_EQ(shown(rows[1]), c.b);
    EXPECT_EQ((flags & kHemThreadReturns) != 0, c.returns);
  }
  EXPECT_NE(SeriousErr().find("Ошибка: Event.cat=ha_WARN_ON"), std::string::npos) << SeriousErr();
}

using HemEditColumnTest = HemGraphColumnTest;

TEST_F(HemEditColumnTest, ShownForEditingTheColumnGivesTheEditedThreadsTimesAtItsStationsLine) {
  THemGlobal& g = HEM_global();
  EXPECT_EQ(layout_->Rects().column.Width(), 0) << "hidden until the graph is edited";
  g.editPaneThreadId = AddTrain();
  layout_->ShowEditColumn(true);
  wl::testing::Pump();
  THemLayoutEdit* column = layout_->Column();
  ASSERT_GT(layout_->Rects().column.Width(), 0);
  HemEditNumber* label = column->NumberLabel();
  ASSERT_NE(label->Text(), nullptr);
  EXPECT_EQ(*label->Text(), "2");
  // The label takes the column's width and the graph's header height.
  const int32_t header = layout_->Rects().graph.top - layout_->Rects().column.top;
  EXPECT_EQ(label->GetClientRect().Width(), column->GetClientRect().Width());
  EXPECT_EQ(label->GetClientRect().Height(), header);

  ASSERT_EQ(column->Rows().size(), 2u) << "a row for each station line";
  const THemLayoutTime* a = column->Rows()[0];
  const THemLayoutTime* b = column->Rows()[1];
  EXPECT_EQ(a->Station(), A);
  EXPECT_TRUE(a->Filled());
  EXPECT_TRUE(a->IsWindowVisible());
  EXPECT_EQ(a->Text(), "09:30 - 09:40");
  EXPECT_FALSE(b->Filled()) << "the train has not reached B";
  EXPECT_FALSE(b->IsWindowVisible());
  // The row is centred on its station's line in the graph.
  const HemStationRow& line = g.stationRows[size_t(a->RowKey())];
  const wl::TRect placed = a->GetWindowRect();
  const wl::TPoint top = column->ScreenToClient({placed.left, placed.top});
  EXPECT_EQ(top.y, header + line.y + line.height / 2 - 7);

  // Leaving the edit hides the rows; a thread that is gone leaves no text.
  layout_->ShowEditColumn(false);
  EXPECT_FALSE(a->Filled());
  g.editPaneThreadId = 0;
  layout_->ShowEditColumn(true);
  EXPECT_EQ(label->Text(), nullptr);
  EXPECT_FALSE(column->Rows()[0]->Filled());
}

TEST_F(HemEditColumnTest, APickOnAReturningThreadShowsTheVisitAroundThePickAndMakesItsLineCurrent) {
  THemGlobal& g = HEM_global();
  // Through A at 09:00 and B at 09:10, back at A from 09:30 to 09:40.
  HemEvent events[6] = {Event(ha_THROUGH, 9 * 3600, A),        Event(ha_MOVE, 9 * 3600 + 60, A, B),
                        Event(ha_THROUGH, 9 * 3600 + 600, B),  Event(ha_MOVE, 9 * 3600 + 700, B, A),
                        Event(ha_STOP, 9 * 3600 + 1800, A),    Event(ha_START, 9 * 3600 + 2400, A)};
  HemThread t = Thread(events, 6, 2);
  const uint16_t id = g.vReal.At(g.vReal.Append(t))->ThId;
  g.editPaneThreadId = id;
  layout_->ShowEditColumn(true);
  THemLayoutEdit* column = layout_->Column();
  ASSERT_EQ(column->Rows().size(), 2u);
  const THemLayoutTime* a = column->Rows()[0];
  EXPECT_EQ(a->Text(), "09:00 - 09:00") << "with nothing picked, the first visit";
  EXPECT_TRUE(g.vReal.FindById(id)->flags_data & kHemThreadReturns);

  const HemStationRow& line = g.stationRows[size_t(a->RowKey())];
  struct Case {
    int32_t index;
    const char* shown;
  } cases[] = {{4, "09:30 - 09:40"}, {0, "09:00 - 09:00"}, {5, "09:30 - 09:40"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    g.currentStationRow = -1;
    column->SendMessage(kHemMsgPickedEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{id, c.index, 10, line.y + line.height / 2}));
    EXPECT_EQ(column->Pick().thread, id);
    EXPECT_EQ(column->Pick().index, c.index);
    EXPECT_EQ(a->Text(), c.shown);
    EXPECT_EQ(g.currentStationRow, a->RowKey());
  }
  // A pick with no event only remembers the thread.
  column->SendMessage(kHemMsgPickedEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{id, -1, 10, 10}));
  EXPECT_EQ(column->PickedEvent(), std::nullopt);
  EXPECT_EQ(a->Text(), "09:30 - 09:40");
}

TEST_F(HemEditColumnTest, TheLabelsTipDescribesTheEditedThreadOnlyWhileEditing) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  HemEditNumber* label = layout_->Column()->NumberLabel();
  struct Case {
    const char* what;
    bool editing;
    uint16_t thread;
    bool tip;
  } cases[] = {
      {"editing the train", true, id, true},
      {"not editing", false, id, false},
      {"no thread in the edit pane", true, 0, false},
      {"a thread that is gone", true, uint16_t(id + 100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.options = c.editing ? (g.options | kHemModeEdit) : (g.options & ~kHemModeEdit);
    g.editPaneThreadId = c.thread;
    const std::string tip = wl::RequestWindowTip(*label, {2, 2});
    EXPECT_EQ(!tip.empty(), c.tip) << tip;
    if (c.tip) {
      EXPECT_EQ(tip.rfind("2\r\n", 0), 0u) << tip;
    }
  }
}

TEST_F(HemEditColumnTest, ADoubleClickOnTheLabelDrawsTheGraphsQueuedThreads) {
  const uint16_t id = AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueThreadRedraw(id, false);
  ASSERT_EQ(graph->RedrawQueue().size(), 1u);
  layout_->Column()->NumberLabel()->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON, 2 | (2 << 16));
  EXPECT_TRUE(graph->RedrawQueue().empty());
  EXPECT_EQ(graph->DrawnThreadCount(), 1);
}

TEST_F(HemEditColumnTest, TheLabelKeepsItsOwnCopyOfTheText) {
  HemEditNumber* label = layout_->Column()->NumberLabel();
  EXPECT_EQ(label->Text(), nullptr);
  std::string text = "2001";
  label->SendMessage(wl::WM_SETTEXT, 0, reinterpret_cast<wl::LPARAM>(text.c_str()));
  text.assign("xxxx");
  ASSERT_NE(label->Text(), nullptr);
  EXPECT_EQ(*label->Text(), "2001");
  label->SendMessage(wl::WM_SETTEXT, 0, 0);
  EXPECT_EQ(label->Text(), nullptr);
}

// Mouse messages at a point of the graph window.
wl::LPARAM At(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

// A point on the drawn segment between events `from` and `from + 1` of a
// thread, a quarter of the way from the first.
std::optional<wl::TPoint> OnSegment(THemGraph& graph, uint16_t id, int16_t from) {
  THemGlobal& g = HEM_global();
  const HemThread* t = g.vReal.FindById(id);
  if (!t) return std::nullopt;
  for (const HemImageElement& e : HemBuildThreadImage(g, graph.Geometry(), *t))
    if ((e.flags & HIE_SEGMENT) && e.word1 == from && e.word2 == from + 1)
      return wl::TPoint{e.p1.x + (e.p2.x - e.p1.x) / 4, e.p1.y + (e.p2.y - e.p1.y) / 4};
  return std::nullopt;
}

// The y of a station's line in the graph.
int32_t StationLineY(int32_t station) {
  for (const HemStationRow& r : HEM_global().stationRows)
    if (r.SecondESR == 0 && r.FirstESR == station) return r.y + r.height / 2;
  return -1;
}

TEST_F(HemEditColumnTest, AClickOnAThreadChoosesItAndItsEventAndTheColumnShowsItsTimes) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  wl::testing::Pump();
  ASSERT_EQ(graph->DrawnThreadCount(), 1);
  HemLayoutShowEditPane(true);
  g.options |= kHemModeEdit;
  wl::testing::Pump();
  THemLayoutEdit* column = layout_->Column();
  ASSERT_EQ(g.editPaneThreadId, 0);

  // The stay at A, nearer its first event.
  const std::optional<wl::TPoint> p = OnSegment(*graph, id, 0);
  ASSERT_TRUE(p);
  // With Shift held the thread under the pointer is not marked.
  graph->SendMessage(wl::WM_MOUSEMOVE, wl::MK_SHIFT, At(*p));
  EXPECT_EQ(g.markedThreadId, 0);
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(*p));
  EXPECT_EQ(g.markedThreadId, id);
  EXPECT_EQ(graph->ThreadAt({p->x, p->y + 40}), 0) << "away from the line nothing is hit";

  g.currentStationRow = -1;
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(*p));
  wl::testing::Pump();
  EXPECT_EQ(g.editPaneThreadId, id);
  EXPECT_EQ(graph->SelectedEvent(), 0);
  EXPECT_EQ(column->Pick().thread, id);
  EXPECT_EQ(column->Pick().index, 0);
  ASSERT_FALSE(column->Rows().empty());
  const THemLayoutTime* a = column->Rows()[0];
  EXPECT_EQ(a->Station(), A);
  EXPECT_TRUE(a->IsWindowVisible());
  EXPECT_EQ(a->Text(), "09:30 - 09:40");
  EXPECT_EQ(g.currentStationRow, a->RowKey()) << "the picked event's station becomes the current row";

  // Released on the same event, the pick names nothing to join to and the
  // picking ends; the thread stays chosen.
  graph->SendMessage(wl::WM_LBUTTONUP, 0, At(*p));
  wl::testing::Pump();
  EXPECT_EQ(column->Pick().thread, 0);
  EXPECT_EQ(g.editPaneThreadId, id);
  EXPECT_EQ(graph->MouseState(), 0);

  // A press away from the thread lets it go (and, no thread being chosen
  // then, gives the column the point for a new one).
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At({p->x, p->y + 40}));
  EXPECT_EQ(g.markedThreadId, 0);
  graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At({p->x, p->y + 40}));
  graph->SendMessage(wl::WM_LBUTTONUP, 0, At({p->x, p->y + 40}));
  wl::testing::Pump();
  EXPECT_EQ(g.editPaneThreadId, 0);
  EXPECT_NE(g.newThread1, id);
}

// The same stay at A in one of the three graphs: which the pointer marks by
// the kinds shown.
TEST_F(HemEditColumnTest, ThePointerMarksAThreadOfTheGraphsShownAndLeading) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  HemEvent events[2] = {Event(ha_STOP, 9 * 3600 + 1800, A), Event(ha_START, 9 * 3600 + 2400, A)};
  struct Case {
    const char* what;
    Vect_thread* vector;
    uint32_t threadFlags;
    uint32_t shown;
    bool marked;
  } cases[] = {
      {"executed, shown", &g.vReal, 0, GID_SHOW | GID_MASTER, true},
      {"executed, not shown", &g.vReal, 0, NORM_SHOW | NORM_MASTER, false},
      {"ASOUP beside the executed graph", &g.vASOUP, TF_ASOUP, GID_SHOW | kShowAsoup, true},
      {"ASOUP not shown", &g.vASOUP, TF_ASOUP, GID_SHOW | GID_MASTER, false},
      {"ASOUP bound to a train, hidden", &g.vASOUP, TF_ASOUP | TF_ASOUP_BINDED, GID_SHOW | kShowAsoup, false},
      {"normative forecast, normative graph leading", &g.vNorm, TF_PREDICT, NORM_SHOW | NORM_MASTER, true},
      {"normative, executed graph leading alone", &g.vNorm, TF_PREDICT, GID_SHOW | GID_MASTER, false},
      {"normative, executed and normative shown", &g.vNorm, TF_PREDICT, GID_SHOW | NORM_SHOW, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.Clear(true);
    g.vNorm.Clear(true);
    g.vASOUP.Clear(true);
    g.markedThreadId = 0;
    g.options2 = c.shown;
    HemThread t = Thread(events, 2, 2);
    t.flags_data = c.threadFlags;
    const int32_t i = c.vector->Append(t);
    ASSERT_GE(i, 0);
    const uint16_t id = c.vector->At(i)->ThId;
    graph->SendMessage(kHemMsgColorsChanged);
    // The stay's line, a quarter from its start.
    const HemImage image = HemBuildThreadImage(g, graph->Geometry(), *c.vector->At(i));
    ASSERT_FALSE(image.empty());
    const wl::TPoint p{image[0].p1.x + (image[0].p2.x - image[0].p1.x) / 4, image[0].p1.y};
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(p));
    EXPECT_EQ(g.markedThreadId, c.marked ? id : 0);
  }
}

TEST_F(HemEditColumnTest, APressOnAnEmptyPlaceWhileEditingMakesATwoEventThreadAtTheStation) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  // Two seconds a pixel from 09:50:00.
  ASSERT_TRUE(graph->Zoom(30));
  graph->SetTimeOrigin(9 * 3600 + 3000);
  const int32_t y = StationLineY(B);
  ASSERT_GE(y, 0);
  struct Case {
    const char* what;
    bool editing;
    int32_t x;
    time_t time;  // 0: no thread made
  } cases[] = {
      {"not editing", false, 20, 0},
      {"40 s past the minute", true, 20, 9 * 3600 + 3040},
      {"30 s past the minute is taken at 24", true, 15, 9 * 3600 + 3024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.editing != bool(g.options & kHemModeEdit)) {
      HemLayoutShowEditPane(c.editing);
      g.options ^= kHemModeEdit;
    }
    g.editPaneThreadId = 0;
    const int32_t before = g.vReal.Count();
    graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At({c.x, y}));
    graph->SendMessage(wl::WM_LBUTTONUP, 0, At({c.x, y}));
    wl::testing::Pump();
    if (!c.time) {
      EXPECT_EQ(g.vReal.Count(), before);
      EXPECT_EQ(g.newThread1, 0);
      continue;
    }
    ASSERT_EQ(g.vReal.Count(), before + 1);
    const int32_t index = g.vReal.IndexOf(g.newThread1);
    ASSERT_GE(index, 0);
    const std::span<HemEvent> events = g.vReal.Events(index);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Cat, uint32_t(ha_FORMED));
    EXPECT_EQ(events[1].Cat, uint32_t(ha_DISFORM));
    EXPECT_EQ(events[0].ESR, B);
    EXPECT_EQ(events[1].ESR, B);
    EXPECT_EQ(events[0].Moment, c.time - 5);
    EXPECT_EQ(events[1].Moment, c.time);
    EXPECT_EQ(layout_->Column()->Pick().thread, g.newThread1);
    EXPECT_EQ(g.lastChosenThread, g.newThread1);
    // A release that names nothing new ends the picking: the helper
    // thread goes.
    layout_->Column()->SendMessage(kHemMsgJoinPick, 0,
                                   reinterpret_cast<wl::LPARAM>(new HemPickRecord{layout_->Column()->Pick()}));
    EXPECT_EQ(g.vReal.Count(), before);
    EXPECT_EQ(g.newThread1, 0);
  }
}

// A release on a fact event of another thread has the thread operations
// join the two picked events on a workstation against field equipment; a
// simulating workstation, or a pick beyond the facts, joins nothing.
TEST_F(HemEditColumnTest, AReleaseOnAnotherThreadsFactEventJoinsThePicksOnlyAgainstFieldEquipment) {
  const uint16_t a = AddTrain(), b = AddTrain();
  THemLayoutEdit* column = layout_->Column();
  ASSERT_NE(column, nullptr);
  const Exchange mode = ExchangeMode();
  const bool sink = SeGlobal().ModelCommandSink();
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  struct Case {
    const char* what;
    Exchange mode;
    bool sink;
    int32_t index;
    bool joins;
  } const cases[] = {
      {"in a local simulation", Exchange::Local, true, 1, false},
      {"beyond the second thread's facts", Exchange::Field, false, 3, false},
      {"against field equipment", Exchange::Field, false, 1, true},  // last: it joins them
  };
  for (const Case& c : cases) {
    SetExchangeMode(c.mode);
    SeGlobal().SetModelCommandSink(c.sink);
    wl::testing::BoxLog().clear();
    const int32_t before = HEM_global().vReal.Count();
    const bool both = HEM_global().vReal.FindById(a) && HEM_global().vReal.FindById(b);
    column->SendMessage(kHemMsgPickedEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{a, 0, -1, -1}));
    EXPECT_EQ(column->SendMessage(kHemMsgJoinPick, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{b, c.index, -1, -1})),
              1)
        << c.what;
    // The combination either joined the two threads or told why not.
    const bool acted = !wl::testing::BoxLog().empty() || HEM_global().vReal.Count() != before ||
                       !(HEM_global().vReal.FindById(a) && HEM_global().vReal.FindById(b));
    EXPECT_TRUE(both) << c.what;
    EXPECT_EQ(acted, c.joins) << c.what;
  }
  wl::testing::SetMessageBoxHook(nullptr);
  SetExchangeMode(mode);
  SeGlobal().SetModelCommandSink(sink);
}

TEST_F(HemEditColumnTest, TheRulerLabelsEachHourAtTheGraphsTimeOfThatHour) {
  THemGraph* graph = layout_->Graph();
  HoursWindow* ruler = layout_->Ruler();
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->LeftTime(), graph->Origin()) << "the graph tells the ruler its left edge";
  EXPECT_EQ(layout_->Rects().topRuler.top, layout_->Rects().banner.bottom);
  EXPECT_GT(layout_->Rects().topRuler.Height(), 0);
  // Left edge at 22:30 of a day: the labels start at 22 and go round midnight.
  graph->SetTimeOrigin(3 * 86400 + 22 * 3600 + 1800);
  const int32_t right = graph->GetClientRect().Width();
  const std::vector<HoursWindow::Label> labels = ruler->Labels(right, [](const std::string&) { return 10; });
  ASSERT_GE(labels.size(), 3u);
  const char* hours[] = {"22", "23", "0"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(qz::Value(labels[i].text), hours[i]);
    EXPECT_EQ(labels[i].x, graph->TimeToX(3 * 86400 + (22 + time_t(i)) * 3600) - 5);
  }
  EXPECT_LT(labels.front().x, 0) << "the hour before the left edge";
  EXPECT_LE(labels.back().x, right);
  // The ruler below the graph follows the same edge; it has no height.
  HoursWindow* bottom = layout_->BottomRuler();
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->LeftTime(), graph->Origin());
  EXPECT_EQ(layout_->Rects().bottomRuler.top, layout_->Rects().lowBanner.top);
  EXPECT_EQ(layout_->Rects().bottomRuler.Height(), 0);
}

TEST_F(HemEditColumnTest, DraggingTheRulerMovesTheGraphAgainstTheDrag) {
  struct Case {
    const char* what;
    bool press;
    int32_t from, to;
    int32_t movedPixels;  // the origin moves by the time of this many pixels
  } cases[] = {
      {"from 300 to 200: later times", true, 300, 200, 100},
      {"from 200 to 300: earlier times", true, 200, 300, -100},
      {"pressed and released in one place", true, 250, 250, 0},
      {"released with no press", false, 300, 200, 0},
      {"past the left edge: stops at the edge", true, 100, -400, 100},
  };
  THemGraph* graph = layout_->Graph();
  HoursWindow* ruler = layout_->Ruler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph->SetTimeOrigin(5 * 3600);
    const time_t origin = graph->Origin();
    auto at = [](int32_t x) { return wl::LPARAM((x & 0xFFFF) | (3 << 16)); };
    if (c.press) ruler->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at(c.from));
    ruler->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, at((c.from + c.to) / 2));
    EXPECT_EQ(ruler->Dragging(), c.press);
    ruler->SendMessage(wl::WM_LBUTTONUP, 0, at(c.to));
    EXPECT_FALSE(ruler->Dragging());
    EXPECT_EQ(graph->Origin() - origin, time_t(c.movedPixels) * 60 / graph->ScalePixels());
    EXPECT_EQ(ruler->LeftTime(), graph->Origin());
  }
}

TEST_F(HemEditColumnTest, TheRulersTipGivesTheDateUnderTheCursor) {
  THemGraph* graph = layout_->Graph();
  HoursWindow* ruler = layout_->Ruler();
  // 19 December 2026, 23:00 at the left edge; midnight an hour later.
  const time_t left = 1797638400 + 23 * 3600;
  graph->SetTimeOrigin(left);
  const int32_t midnight = graph->TimeToX(left + 3600);
  EXPECT_EQ(wl::RequestWindowTip(*ruler, {midnight - 2, 2}), "19.12.2026");
  EXPECT_EQ(wl::RequestWindowTip(*ruler, {midnight - 1, 2}), "19.12.2026") << "the same date, the same text";
  EXPECT_EQ(wl::RequestWindowTip(*ruler, {midnight + 2, 2}), "20.12.2026");
}

class HemShiftBannerTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
};

TEST_F(HemShiftBannerTest, TheBannerNamesTheShiftsFromTheGraphsLeftEdge) {
  struct Case {
    int32_t hour, start, sheetHours;
    const char* text;
  } cases[] = {
      {7, 8, 12, "7-8 ДНЦ Иванов, 8-19 ДНЦ Петров"},
      {8, 8, 12, "Смены: 8-20"},
      {20, 8, 12, "Смены: 20-8"},
      {20, 20, 12, "Смены: 20-8"},  // the setting counts mod 12
      {21, 8, 12, "21-8 ДНЦ Иванов, 8-9 ДНЦ Петров"},
      {0, 7, 12, "0-7 ДНЦ Иванов, 7-12 ДНЦ Петров"},
      {7, 8, 24, "Смены: 7-8 8-20 20-7"},
      {8, 8, 24, "Смены: 8-20 20-8"},
      {20, 8, 24, "Смены: 20-8 8-20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HemShiftBannerText(c.hour, c.start, c.sheetHours, "ДНЦ", "Иванов", "Петров"), qz::Value(c.text))
        << c.hour << " " << c.start << " " << c.sheetHours;
}

TEST_F(HemEditColumnTest, TheShiftBannerStandsBelowTheGraphAndFollowsItsLeftEdge) {
  HemLowBanner* banner = layout_->LowBanner();
  ASSERT_NE(banner, nullptr);
  const HemLayoutRects& r = layout_->Rects();
  EXPECT_EQ(r.lowBanner.bottom, 400);
  EXPECT_EQ(r.lowBanner.Height(), banner->Height());
  EXPECT_GT(banner->Height(), 0);
  EXPECT_LE(r.graph.bottom, r.lowBanner.top);
  layout_->Graph()->SetTimeOrigin(7 * 3600 + 1800);
  EXPECT_EQ(banner->Text(), "7-8 ДНЦ , 8-19 ДНЦ ") << "no dispatchers' names without the duty component";
}

}  // namespace

namespace {

// The area between two events' image points, normalised, where an
// operation's questions are placed; nothing for a missing point.
TEST_F(HemEditColumnTest, TheAreaOfTwoEventsIsTheRectangleBetweenTheirPoints) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  wl::testing::Pump();
  const std::optional<wl::TPoint> p = graph->EventPointById(id, 0), q = graph->EventPointById(id, 1);
  ASSERT_TRUE(p && q);
  const wl::TRect r = HemEventPairArea(g, id, 1, id, 0);
  EXPECT_EQ(r.left, std::min(p->x, q->x));
  EXPECT_EQ(r.right, std::max(p->x, q->x));
  EXPECT_EQ(r.top, std::min(p->y, q->y));
  EXPECT_EQ(r.bottom, std::max(p->y, q->y));
  const wl::TRect none = HemEventPairArea(g, id, 1, id, 77);
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(none.Height(), 0);
}

// The event cursors of the graph window: placed by 1293 (once per event),
// removed by 1292; an event outside the window brings the time around it
// into view; a new current row while the thread is edited moves the cursor
// to the thread's event at that station.
TEST_F(HemEditColumnTest, EventCursorsArePlacedOnceRemovedTogetherAndFollowTheCurrentRow) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  wl::testing::Pump();
  auto show = [&](uint16_t thread, int32_t index) {
    graph->SendMessage(kHemMsgShowEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{thread, index, -1, -1}));
  };
  using Cursors = std::vector<std::pair<uint16_t, int32_t>>;
  ASSERT_TRUE(graph->EventPointById(id, 1));
  show(id, 1);
  show(id, 1);
  show(id, 7);       // no such event
  show(id + 50, 0);  // no such thread
  EXPECT_EQ(graph->EventCursors(), (Cursors{{id, 1}}));
  show(id, 0);
  EXPECT_EQ(graph->EventCursors(), (Cursors{{id, 1}, {id, 0}}));
  graph->SendMessage(kHemMsgRemoveCursors, 0, 0);
  EXPECT_TRUE(graph->EventCursors().empty());

  // Far out of view, the event comes to the middle of the time shown.
  const int32_t width = graph->GetClientRect().Width();
  graph->SetTimeOrigin(graph->Origin() + 6 * 3600);
  wl::testing::Pump();
  show(id, 0);
  wl::testing::Pump();
  EXPECT_NEAR(graph->TimeToX(9 * 3600 + 1800), width / 2, 2);

  // While the thread is edited, a new current row of A puts the cursor on
  // the thread's first event at A.
  graph->SendMessage(kHemMsgRemoveCursors, 0, 0);
  g.editPaneThreadId = id;
  HemLayoutShowEditPane(true);
  g.options |= kHemModeEdit;
  wl::testing::Pump();
  ASSERT_FALSE(layout_->Column()->Rows().empty());
  const int32_t rowOfA = layout_->Column()->Rows()[0]->RowKey();
  g.currentStationRow = -1;
  graph->SendMessage(kHemMsgCurrentRow, 0, rowOfA);
  wl::testing::Pump();
  EXPECT_EQ(g.currentStationRow, rowOfA);
  EXPECT_EQ(graph->EventCursors(), (Cursors{{id, 0}}));
  // A negative row changes nothing.
  graph->SendMessage(kHemMsgCurrentRow, 0, wl::LPARAM(-1));
  wl::testing::Pump();
  EXPECT_EQ(g.currentStationRow, rowOfA);
  EXPECT_EQ(graph->EventCursors(), (Cursors{{id, 0}}));
}

}  // namespace

namespace {

// A pick dragged from a thread to an empty place of a station line: a
// thread made there is the second end (shown with its cursor); the picking
// ends and both helper threads go, the picked thread unchanged.
TEST_F(HemEditColumnTest, AReleaseOnAnEmptyPlaceMakesASecondEndThatGoesWhenThePickingEnds) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  HemLayoutShowEditPane(true);
  g.options |= kHemModeEdit;
  wl::testing::Pump();
  THemLayoutEdit* column = layout_->Column();
  const std::span<HemEvent> was = g.vReal.Events(g.vReal.IndexOf(id));
  const std::vector<HemEvent> before(was.begin(), was.end());
  const int32_t y = StationLineY(B);
  ASSERT_GE(y, 0);
  struct Case {
    const char* what;
    int32_t y;
  } cases[] = {{"on B's line", y}, {"below every row", 5000}};
  // On a simulating workstation, where the picked event and the new end
  // are not joined by the thread operations (against field equipment they
  // would be: see the test of a release on another thread).
  const Exchange mode = ExchangeMode();
  const bool sink = SeGlobal().ModelCommandSink();
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    column->SendMessage(kHemMsgPickedEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{id, 0, -1, -1}));
    ASSERT_EQ(column->Pick().thread, id);
    const int32_t count = g.vReal.Count();
    EXPECT_EQ(column->SendMessage(kHemMsgJoinPick, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{0, -1, 20, c.y})),
              1);
    wl::testing::Pump();
    EXPECT_EQ(g.vReal.Count(), count);
    EXPECT_EQ(g.newThread2, 0);
    EXPECT_TRUE(graph->EventCursors().empty());
    const std::span<HemEvent> now = g.vReal.Events(g.vReal.IndexOf(id));
    EXPECT_EQ(std::vector<HemEvent>(now.begin(), now.end()), before);
  }
  wl::testing::SetMessageBoxHook(nullptr);
  SetExchangeMode(mode);
  SeGlobal().SetModelCommandSink(sink);
}


// The right button: a click in one place opens the marked thread's pop-up
// menu; the menu hook's choice comes back to the graph as its command.
class HemGraphMenuTest : public HemEditColumnTest {
 protected:
  void TearDown() override {
    wl::testing::SetPopupMenuHook(nullptr);
    HemEditColumnTest::TearDown();
  }
  // Train 2 drawn, the pointer over its stay; the point.
  wl::TPoint OverTrain(uint16_t& id) {
    id = AddTrain();
    THemGraph* graph = layout_->Graph();
    graph->QueueChangedThreads();
    wl::testing::Pump();
    const std::optional<wl::TPoint> p = OnSegment(*graph, id, 0);
    EXPECT_TRUE(p);
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(*p));
    EXPECT_EQ(HEM_global().markedThreadId, id);
    return *p;
  }
  // A right press at `press` and release at `release`; the items the menu
  // showed (none when no menu opened), `choose` taken as the choice.
  std::optional<std::vector<wl::TMenuItem>> RightClick(wl::TPoint press, wl::TPoint release, unsigned choose) {
    std::optional<std::vector<wl::TMenuItem>> shown;
    wl::testing::SetPopupMenuHook([&](const std::vector<wl::TMenuItem>& items) {
      shown = items;
      return choose;
    });
    THemGraph* graph = layout_->Graph();
    graph->SendMessage(wl::WM_RBUTTONDOWN, wl::MK_RBUTTON, At(press));
    graph->SendMessage(wl::WM_RBUTTONUP, 0, At(release));
    wl::testing::Pump();
    wl::testing::SetPopupMenuHook(nullptr);
    return shown;
  }
  static const wl::TMenuItem* Item(const std::vector<wl::TMenuItem>& items, unsigned id) {
    for (const wl::TMenuItem& it : items)
      if (!it.separator && it.id == id) return &it;
    return nullptr;
  }
};

// An item anywhere in a menu's items and sub-menus.
const wl::TMenuItem* Anywhere(const std::vector<wl::TMenuItem>& items, unsigned id) {
  for (const wl::TMenuItem& it : items) {
    if (!it.separator && !it.IsPopup() && it.id == id) return &it;
    if (const wl::TMenuItem* inner = Anywhere(it.popup, id)) return inner;
  }
  return nullptr;
}
const wl::TMenuItem* PopupNamed(const std::vector<wl::TMenuItem>& items, uint32_t text) {
  for (const wl::TMenuItem& it : items)
    if (it.IsPopup() && wl::TMenu::ItemText(it) == ResourceText(text).narrow) return &it;
  return nullptr;
}

// The category sub-menu holds the table's top-level rows without
// sub-categories (a nameless one under the text for it); the choice sets
// the thread's category. A train without a number has it greyed and loses
// the train's warnings; without a table there is none. The split by number
// is offered but not to a pupil, the centre's query not while the centre's
// link is off.
TEST_F(HemGraphMenuTest, AThreadsMenuOffersTheTablesCategoriesTheSplitAndTheCentresQueryWhereTheyApply) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  std::strcpy(g.vReal.FindById(id)->ident.index, "1234-567-8901");
  std::vector<TrainCategoryRow>& rows = g.categories.names.rows;
  rows.assign(5, TrainCategoryRow{});
  rows[0].name = "Пассажирские";
  rows[2].name = "Грузовые";
  rows[2].low = 1001;
  rows[2].high = 3999;
  rows[2].flags = kCategoryHasSubs;
  rows[3].name = "Сборные";
  rows[3].low = 1001;
  rows[3].high = 1999;
  rows[3].parentKey = rows[2].Key();
  rows[4].name = "Хозяйственные";
  const unsigned bit = THemGraph::kCategoryCommandBit;

  const auto shown = RightClick(p, p, bit | 4);
  ASSERT_TRUE(shown);
  const wl::TMenuItem* category = PopupNamed(*shown, kTextPopupCategory);
  ASSERT_NE(category, nullptr);
  EXPECT_FALSE(category->grayed);
  std::vector<std::pair<unsigned, std::string>> offered;
  for (const wl::TMenuItem& it : category->popup) offered.emplace_back(it.id, wl::TMenu::ItemText(it));
  const std::vector<std::pair<unsigned, std::string>> expected = {
      {bit | 0, "Пассажирские"}, {bit | 1, ResourceText(kTextCategoryNoName).narrow}, {bit | 4, "Хозяйственные"}};
  EXPECT_EQ(offered, expected);
  EXPECT_EQ(g.vReal.FindById(id)->uCategory, 4u) << "the choice is the thread's category";
  EXPECT_NE(Anywhere(*shown, kCmGraphSplitByNumber), nullptr);
  EXPECT_EQ(Anywhere(*shown, kCmGraphInfoCentreRequest), nullptr) << "the centre's link is off";
  EXPECT_NE(PopupNamed(*shown, kTextPopupTrainWarnings), nullptr);
  // Shown again, the thread's category is checked.
  const auto again = RightClick(p, p, 0);
  ASSERT_TRUE(again);
  ASSERT_NE(Anywhere(*again, bit | 4), nullptr);
  EXPECT_TRUE(Anywhere(*again, bit | 4)->checked);
  EXPECT_FALSE(Anywhere(*again, bit | 0)->checked);

  // A pupil's menu has no split; a train without a number has the
  // categories greyed and no train warnings.
  SetExchangeMode(Exchange::Pupil);
  g.vReal.FindById(id)->ident.numberTrain = 0;
  const auto pupil = RightClick(p, p, 0);
  SetExchangeMode(Exchange::Field);
  ASSERT_TRUE(pupil);
  EXPECT_EQ(Anywhere(*pupil, kCmGraphSplitByNumber), nullptr);
  ASSERT_NE(PopupNamed(*pupil, kTextPopupCategory), nullptr);
  EXPECT_TRUE(PopupNamed(*pupil, kTextPopupCategory)->grayed);
  EXPECT_EQ(PopupNamed(*pupil, kTextPopupTrainWarnings), nullptr);

  rows.clear();
  const auto none = RightClick(p, p, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(PopupNamed(*none, kTextPopupCategory), nullptr);
}

// The split by number at the train's last fact event: a start leaves the
// old thread without the unit and gives the new one the unit and the rest;
// a thread that ends on a span is not split.
TEST_F(HemGraphMenuTest, TheSplitByNumberGivesTheUnitToANewThreadFromTheTrainsStart) {
  THemGlobal& g = HEM_global();
  constexpr time_t kNine = 9 * 3600;
  HemEvent stay[2] = {Event(ha_STOP, kNine + 1800, 12340), Event(ha_START, kNine + 2400, 12340)};
  HemThread train = Thread(stay, 2, 2);
  train.PeDBA = 7;
  const int32_t at = g.vReal.Append(train);
  ASSERT_GE(at, 0);
  const uint16_t id = g.vReal.At(at)->ThId;
  HemEvent away[3] = {Event(ha_STOP, kNine + 1800, 12340), Event(ha_START, kNine + 2400, 12340),
                      Event(ha_MOVE, kNine + 2500, 12340, 12350)};
  HemThread moving = Thread(away, 3, 4);
  moving.PeDBA = 8;
  const int32_t at2 = g.vReal.Append(moving);
  ASSERT_GE(at2, 0);
  const uint16_t movingId = g.vReal.At(at2)->ThId;
  const int32_t before = g.vReal.Count();
  THemGraph* graph = layout_->Graph();

  g.markedThreadId = movingId;
  graph->SendMessage(wl::WM_COMMAND, kCmGraphSplitByNumber, 0);
  EXPECT_EQ(g.vReal.Count(), before) << "a thread on a span is not split";

  g.markedThreadId = id;
  graph->SendMessage(wl::WM_COMMAND, kCmGraphSplitByNumber, 0);
  ASSERT_EQ(g.vReal.Count(), before + 1);
  EXPECT_EQ(g.vReal.FindById(id)->PeDBA, 0) << "the old thread gave its unit away";
  int32_t units = 0;
  for (int32_t i = 0; i < g.vReal.Count(); ++i)
    if (g.vReal.At(i)->PeDBA == 7) {
      ++units;
      EXPECT_NE(g.vReal.At(i)->ThId, id);
      ASSERT_GE(g.vReal.At(i)->fact, 2);
      EXPECT_EQ(g.vReal.At(i)->ArrayBody[g.vReal.At(i)->fact - 1].Cat, uint32_t(ha_START));
    }
  EXPECT_EQ(units, 1);
}

TEST_F(HemGraphMenuTest, AThreadsMenuTogglesItsScheduleMarkAndTheClickClosingItIsNotTheGraphs) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);

  const auto first = RightClick(p, p, kCmGraphShowSchedule);
  ASSERT_TRUE(first);
  for (unsigned cmd : {kCmGraphStartThreadEdit, kCmGraphShowSchedule, kCmGraphClearAll}) {
    const wl::TMenuItem* it = Item(*first, cmd);
    ASSERT_NE(it, nullptr) << cmd;
    EXPECT_FALSE(it->grayed) << cmd;
  }
  EXPECT_FALSE(Item(*first, kCmGraphShowSchedule)->checked);
  EXPECT_TRUE(g.vReal.FindById(id)->flags_data & TF_DISPRASP);

  // Shown again it is checked; closed without a choice, the next press
  // does not choose the thread for editing.
  const auto second = RightClick(p, p, 0);
  ASSERT_TRUE(second);
  EXPECT_TRUE(Item(*second, kCmGraphShowSchedule)->checked);
  layout_->Graph()->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(p));
  layout_->Graph()->SendMessage(wl::WM_LBUTTONUP, 0, At(p));
  EXPECT_EQ(g.editPaneThreadId, 0);

  EXPECT_TRUE(RightClick(p, p, kCmGraphShowSchedule));
  EXPECT_FALSE(g.vReal.FindById(id)->flags_data & TF_DISPRASP);
}

TEST_F(HemGraphMenuTest, AReleaseFartherThanADoubleClickOrAThreadWithoutMenuOpensNothing) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  EXPECT_FALSE(RightClick(p, {p.x + 5, p.y}, kCmGraphShowSchedule));
  EXPECT_FALSE(RightClick(p, {p.x, p.y - 5}, kCmGraphShowSchedule));
  EXPECT_TRUE(RightClick(p, {p.x + 4, p.y + 4}, 0)) << "within the double-click rectangle";
  EXPECT_FALSE(g.vReal.FindById(id)->flags_data & TF_DISPRASP);
  // A mark (no unit) has no commands yet, so no menu.
  g.vReal.FindById(id)->PeDBA = -1;
  EXPECT_FALSE(RightClick(p, p, kCmGraphShowSchedule));
}

TEST_F(HemGraphMenuTest, StartingThreadEditingTakesTheThreadAsAClickAtTheMenusPoint) {
  THemGlobal& g = HEM_global();
  HemLayoutShowEditPane(true);
  g.options |= kHemModeEdit;
  wl::testing::Pump();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  const auto shown = RightClick(p, p, 0);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Item(*shown, kCmGraphStartThreadEdit)->grayed) << "the editing pane is already shown";

  g.options &= ~kHemModeEdit;
  ASSERT_TRUE(RightClick(p, p, kCmGraphStartThreadEdit));
  EXPECT_EQ(g.editPaneThreadId, id);
  EXPECT_EQ(layout_->Graph()->MouseState(), 0);
}

// The thread's ASOUP command is enabled only while the run's store holds
// messages of its train index and the opener is named; it hands the
// opener the graph, the 13-character index and the train number.
TEST_F(HemGraphMenuTest, TheThreadsAsoupCommandOpensTheTrainsInformationWhenTheStoreKnowsIt) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  HemThread* t = g.vReal.FindById(id);
  std::memcpy(t->ident.index, "1234 010 5678", 13);
  t->ident.index[13] = 'x';  // only 13 characters are the index
  struct Opened {
    wl::TWindow* parent;
    std::string index;
    int32_t number;
  };
  std::vector<Opened> opened;
  SetHemAsoupWindowOpener([&](wl::TWindow* parent, const std::string& index, int32_t number) {
    opened.push_back({parent, index, number});
  });
  AsoupStore().entries.clear();
  auto store = [](const char* index) {
    auto m = std::make_shared<AsoupMessage>();
    m->code = "1042";
    m->valid = true;
    m->trainIndex = index;
    m->trainNumber = 2;
    m->trainKeys.push_back(m->OwnKey());
    AsoupStoreMerge(AsoupStore(), {36000, m});
  };
  struct Case {
    const char* what;
    const char* stored;  // a message's index, or none
    int32_t number;
    bool enabled;
  } cases[] = {
      {"no messages", nullptr, 2, false},
      {"messages of another train", "4321 011 8765", 2, false},
      {"messages of the train", "1234 010 5678", 2, true},
      {"a thread without a train number", "1234 010 5678", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AsoupStore().entries.clear();
    if (c.stored) store(c.stored);
    t->ident.numberTrain = c.number;
    opened.clear();
    const auto shown = RightClick(p, p, kCmGraphAsoupTrainInfo);
    ASSERT_TRUE(shown);
    const wl::TMenuItem* item = Item(*shown, kCmGraphAsoupTrainInfo);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->grayed, !c.enabled);
    ASSERT_EQ(opened.size(), c.enabled ? 1u : 0u);
    if (c.enabled) {
      EXPECT_EQ(opened[0].parent, layout_->Graph());
      EXPECT_EQ(opened[0].index, "1234 010 5678");
      EXPECT_EQ(opened[0].number, 2);
    }
  }
  // Without an opener the command stays disabled.
  SetHemAsoupWindowOpener(nullptr);
  const auto shown = RightClick(p, p, kCmGraphAsoupTrainInfo);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Item(*shown, kCmGraphAsoupTrainInfo)->grayed);
  EXPECT_TRUE(opened.empty());
  AsoupStore().entries.clear();
}

// The thread's menu opens the identification dialog on the thread; OK
// stores what was typed into it.
TEST_F(HemGraphMenuTest, TheThreadsIdentificationOpensTheDialogOnIt) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  bool opened = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (opened || !w.IsWindow()) return;
    opened = true;
    for (const auto& [control, text] : {std::pair{775, "2003"}, {777, "1111"}, {101, "222"}, {102, "3333"}})
      if (auto* e = dynamic_cast<wl::TEdit*>(wl::testing::FindControl(w, control))) e->SetText(text);
    EXPECT_TRUE(wl::testing::Click(w, 901));
  });
  const auto shown = RightClick(p, p, kCmObjectIdentify);
  wl::testing::SetModalHook(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(Item(*shown, kCmObjectIdentify)->grayed);
  EXPECT_TRUE(opened);
  EXPECT_EQ(g.vReal.FindById(id)->ident.numberTrain, 2003);
  EXPECT_STREQ(g.vReal.FindById(id)->ident.index, "1111 222 3333");
}

TEST_F(HemGraphMenuTest, ClearingTheGraphRemovesEveryRealAndAsoupThread) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  HemEvent asoup[2] = {Event(ha_STOP, 9 * 3600, A), Event(ha_START, 9 * 3600 + 60, A)};
  ASSERT_GE(g.vASOUP.Append(Thread(asoup, 2, 7)), 0);
  AddTrain();
  ASSERT_TRUE(RightClick(p, p, kCmGraphClearAll));
  EXPECT_EQ(g.vReal.Count(), 0);
  EXPECT_EQ(g.vASOUP.Count(), 0);
  EXPECT_EQ(g.markedThreadId, 0);
  EXPECT_EQ(layout_->Graph()->DrawnThreadCount(), 0);
  // With nothing marked the item is gone from the graph's reach: the empty
  // place's menu has no such item.
  const auto after = RightClick(p, p, 0);
  ASSERT_TRUE(after);
  EXPECT_EQ(Item(*after, kCmGraphClearAll), nullptr);
}


// The main window's MDI client: the commands it is given, and an enabler
// that greys one of them.
class RecordingClient : public wl::TMDIClient {
 public:
  std::vector<unsigned> commands;
  unsigned greyed = 0;
  wl::LRESULT EvCommand(unsigned id, wl::THandle, unsigned) override {
    commands.push_back(id);
    return 0;
  }
  void EvCommandEnable(wl::TCommandEnabler& ce) override {
    if (ce.GetId() == greyed) ce.Enable(false);
  }
};

TEST_F(HemGraphMenuTest, AnEmptyPlaceWithoutSpansOffersItsMarkAndTheMainMenusGraphModesWhoseCommandsGoToTheMainWindow) {
  wl::TApplication app("vel");
  auto* client = new RecordingClient;
  client->greyed = kCmEditThreads;
  wl::TMDIFrame main("main", 0u, *client);
  ASSERT_TRUE(main.Create());
  main.SetMenu(wl::TMenu::Load(LanguageModule(), kMainMenuId));
  app.SetMainWindow(&main);
  wl::TMenuItem* modes = main.GetMenu()->FindPopup(ResourceText(kTextPopupGraphModes).narrow);
  ASSERT_NE(modes, nullptr);
  ASSERT_FALSE(modes->popup.empty());
  const unsigned last = modes->popup.back().id;

  const wl::TPoint empty{300, 20};
  ASSERT_EQ(layout_->Graph()->ThreadAt(empty), 0);
  const auto shown = RightClick(empty, empty, last);
  app.SetMainWindow(nullptr);
  ASSERT_TRUE(shown);
  // The mark at the place (no speed warning: the game has no spans), a
  // separator, then the modes.
  ASSERT_FALSE(SpanTableLoaded());
  constexpr size_t kOwn = 2;
  ASSERT_EQ(shown->size(), modes->popup.size() + kOwn);
  EXPECT_EQ((*shown)[0].id, kCmGraphMarkPut);
  EXPECT_TRUE((*shown)[1].separator);
  EXPECT_EQ(Item(*shown, kCmGraphWarningAtPoint), nullptr);
  for (size_t i = 0; i < modes->popup.size(); ++i) EXPECT_EQ((*shown)[i + kOwn].id, modes->popup[i].id) << i;
  ASSERT_NE(Item(*shown, kCmEditThreads), nullptr);
  EXPECT_TRUE(Item(*shown, kCmEditThreads)->grayed) << "the client's enabler decides";
  EXPECT_FALSE(Item(*shown, last)->grayed);
  EXPECT_EQ(client->commands, std::vector<unsigned>{last});
}


TEST_F(HemGraphMenuTest, ANormativeThreadsForecastTogglesAndClearingItRemovesTheTrainsForecastThreads) {
  THemGlobal& g = HEM_global();
  g.options2 |= NORM_SHOW | NORM_MASTER;  // normative threads drawn without a forecast too
  g.options |= PREDICT;
  HemEvent events[3] = {Event(ha_STOP, 9 * 3600 + 1800, A), Event(ha_START, 9 * 3600 + 2400, A),
                        Event(ha_MOVE, 9 * 3600 + 2500, A, B)};
  HemThread norm = Thread(events, 3, 2);
  norm.PeDBA = 5;
  const int32_t ni = g.vNorm.Append(norm);
  ASSERT_GE(ni, 0);
  const uint16_t normId = g.vNorm.At(ni)->ThId;
  // Forecast threads of train 2 and of train 4.
  for (int32_t number : {2, 4}) {
    HemEvent later[2] = {Event(ha_STOP, 11 * 3600, A), Event(ha_START, 11 * 3600 + 60, A)};
    HemThread f = Thread(later, 2, number);
    f.flags_data |= TF_PREDICT;
    ASSERT_GE(g.vReal.Append(f), 0);
  }
  THemGraph* graph = layout_->Graph();
  graph->SendMessage(kHemMsgColorsChanged, 0, 0);
  wl::testing::Pump();
  std::optional<wl::TPoint> p;
  for (const HemImageElement& e : HemBuildThreadImage(g, graph->Geometry(), *g.vNorm.At(ni)))
    if ((e.flags & HIE_SEGMENT) && e.word1 == 0 && e.word2 == 1) p = wl::TPoint{(3 * e.p1.x + e.p2.x) / 4, e.p1.y};
  ASSERT_TRUE(p);
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(*p));
  ASSERT_EQ(g.markedThreadId, normId);

  const auto first = RightClick(*p, *p, kCmGraphNormForecast);
  ASSERT_TRUE(first);
  ASSERT_NE(Item(*first, kCmGraphNormForecast), nullptr);
  EXPECT_FALSE(Item(*first, kCmGraphNormForecast)->grayed);
  EXPECT_FALSE(Item(*first, kCmGraphNormForecast)->checked);
  EXPECT_TRUE(g.vNorm.At(ni)->flags_data & TF_PREDICT);
  EXPECT_EQ(g.vReal.Count(), 2) << "setting it removes nothing";

  const auto second = RightClick(*p, *p, kCmGraphNormForecast);
  ASSERT_TRUE(second);
  EXPECT_TRUE(Item(*second, kCmGraphNormForecast)->checked);
  EXPECT_FALSE(g.vNorm.At(ni)->flags_data & TF_PREDICT);
  ASSERT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(g.vReal.At(0)->TrainNumber(), 4);

  // A number no forecast follows, or no forecast shown: greyed.
  for (const auto& [number, options] : {std::pair<int32_t, uint32_t>{1000, PREDICT}, std::pair<int32_t, uint32_t>{6500, 0u}}) {
    g.vNorm.At(ni)->ident.numberTrain = number;
    g.options = (g.options & ~PREDICT) | options;
    const auto shown = RightClick(*p, *p, kCmGraphNormForecast);
    ASSERT_TRUE(shown) << number;
    EXPECT_TRUE(Item(*shown, kCmGraphNormForecast)->grayed) << number;
    EXPECT_FALSE(g.vNorm.At(ni)->flags_data & TF_PREDICT) << number;
  }
}

// The thread's menu offers a delay report on a numbered train; chosen, the
// delay dialog opens on the stop under the click and its report is stored
// on the thread, which then offers its list and the text of the report.
TEST_F(HemGraphMenuTest, AThreadsMenuPlacesADelayReportOnTheStopUnderTheClick) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  const auto before = RightClick(p, p, 0);
  ASSERT_TRUE(before);
  ASSERT_NE(Item(*before, kCmSpecInfoDelay), nullptr);
  EXPECT_FALSE(Item(*before, kCmSpecInfoDelay)->grayed);
  ASSERT_NE(Item(*before, kCmSpecInfoList), nullptr);
  EXPECT_TRUE(Item(*before, kCmSpecInfoList)->grayed);
  bool opened = false;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    auto* minutes = w.IsWindow() ? dynamic_cast<wl::TEdit*>(wl::testing::FindControl(w, 106)) : nullptr;
    if (opened || !minutes) return;
    opened = true;
    minutes->SetText("");
    EXPECT_TRUE(wl::testing::TypeText(w, 106, "1"));
    EXPECT_TRUE(wl::testing::Click(w, kSpecInfoOk));
  });
  RightClick(p, p, kCmSpecInfoDelay);
  wl::testing::SetModalHook(nullptr);
  EXPECT_TRUE(opened);
  ASSERT_EQ(g.specInfo[id].size(), 1u);
  const SpecialInfoItem f = SpecialInfoFields(g.specInfo[id][0]);
  EXPECT_EQ(qz::Value(f.kind), kSpecInfoDelay);
  EXPECT_EQ(qz::Value(f.station), 12340);
  EXPECT_EQ(qz::Value(f.valueB), 1);
  const auto after = RightClick(p, p, 0);
  ASSERT_TRUE(after);
  EXPECT_FALSE(Item(*after, kCmSpecInfoList)->grayed);
  EXPECT_FALSE(Item(*after, kCmSpecInfoEditDelay)->grayed);
}


// An item at any depth of a shown menu.
const wl::TMenuItem* DeepItem(const std::vector<wl::TMenuItem>& items, unsigned id) {
  for (const wl::TMenuItem& it : items) {
    if (!it.separator && !it.IsPopup() && it.id == id) return &it;
    if (const wl::TMenuItem* inner = DeepItem(it.popup, id)) return inner;
  }
  return nullptr;
}

// Category commands (0..255) set the marked executed thread's category,
// without bit 0x80; with nothing marked they are the main window's.
TEST_F(HemGraphMenuTest, CategoryCommandsSetTheMarkedThreadsCategoryOrGoToTheMainWindow) {
  wl::TApplication app("vel");
  auto* client = new RecordingClient;
  wl::TMDIFrame main("main", 0u, *client);
  ASSERT_TRUE(main.Create());
  app.SetMainWindow(&main);
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  OverTrain(id);
  THemGraph* graph = layout_->Graph();
  graph->SendMessage(wl::WM_COMMAND, 0x85, 0);
  EXPECT_EQ(g.vReal.FindById(id)->uCategory, 5u);
  wl::TCommandEnabler checked(0x85), other(0x86);
  graph->EvCommandEnable(checked);
  graph->EvCommandEnable(other);
  EXPECT_EQ(checked.Check(), wl::TCommandEnabler::Checked);
  EXPECT_EQ(other.Check(), wl::TCommandEnabler::Unchecked);
  EXPECT_TRUE(client->commands.empty());

  g.markedThreadId = 0;
  graph->SendMessage(wl::WM_COMMAND, 7, 0);
  EXPECT_EQ(g.vReal.FindById(id)->uCategory, 5u);
  EXPECT_EQ(client->commands, std::vector<unsigned>{7});
  // The forecast station list is the window's own also with nothing marked.
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  graph->SendMessage(wl::WM_COMMAND, kCmGraphForecastList, 0);
  wl::testing::SetMessageBoxHook(nullptr);
  EXPECT_EQ(client->commands, std::vector<unsigned>{7}) << "the forecast list stays in the window";
  app.SetMainWindow(nullptr);
}

// While the last edit waits for a peer's answer the thread's edits are
// disabled (and their sub-menu gone), and a command sent anyway does nothing.
TEST_F(HemGraphMenuTest, EditsAreDisabledWhileTheUndoListIsNotCurrent) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  OverTrain(id);
  THemGraph* graph = layout_->Graph();
  const auto enabled = [&](unsigned cmd) {
    wl::TCommandEnabler ce(cmd);
    graph->EvCommandEnable(ce);
    return ce.Enabled();
  };
  EXPECT_TRUE(enabled(kCmGraphDeleteThread));
  EXPECT_TRUE(enabled(kCmGraphStartThreadEdit));
  EXPECT_TRUE(enabled(kCmGraphEditEvent));

  HemUndoRecord pending;
  pending.Init(kUndoDelete);
  pending.undoFlags = 0;
  HemUndo().records.push_back(pending);
  for (unsigned cmd : {kCmGraphDeleteThread, kCmGraphStartThreadEdit, kCmGraphEditEvent})
    EXPECT_FALSE(enabled(cmd)) << cmd;
  int boxes = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord&) {
    ++boxes;
    return wl::IDYES;
  });
  graph->SendMessage(wl::WM_COMMAND, kCmGraphDeleteThread, 0);
  wl::testing::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, 0);
  EXPECT_NE(g.vReal.FindById(id), nullptr);
  HemUndo().Clear();
}

// The thread's menu: the candidates' sub-menu greyed without candidates,
// the thread's edits only for a thread ending at a station; graph-only mode
// has the train's references alone; an ASOUP thread its own menu.
TEST_F(HemGraphMenuTest, EachKindOfThreadGetsItsMenu) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  const auto onSpan = RightClick(p, p, 0);
  ASSERT_TRUE(onSpan);
  EXPECT_EQ(DeepItem(*onSpan, kCmGraphDeleteThread), nullptr) << "the train's last event is on a span";
  ASSERT_NE(DeepItem(*onSpan, kCmGraphIncludeAccount), nullptr);
  const wl::TMenuItem* candidates = nullptr;
  for (const wl::TMenuItem& it : *onSpan)
    if (it.IsPopup() && wl::TMenu::ItemText(it) == ResourceText(kTextPopupCandidates).narrow) candidates = &it;
  ASSERT_NE(candidates, nullptr);
  EXPECT_TRUE(candidates->grayed);
  EXPECT_TRUE(candidates->popup.empty()) << "the pack's ten items go without candidates";

  {
    CNetFuncSync inside;
    HemThread* t = g.vReal.FindById(id);
    t->ArrayBody[t->fact - 1] = Event(ha_THROUGH, t->ArrayBody[t->fact - 1].Moment, B);
  }
  const auto atStation = RightClick(p, p, 0);
  ASSERT_TRUE(atStation);
  ASSERT_NE(DeepItem(*atStation, kCmGraphDeleteThread), nullptr);
  EXPECT_FALSE(DeepItem(*atStation, kCmGraphDeleteThread)->grayed);

  constexpr int32_t kGraphOnly = 0x2;
  g.programMode |= kGraphOnly;
  const auto graphOnly = RightClick(p, p, 0);
  g.programMode &= ~kGraphOnly;
  ASSERT_TRUE(graphOnly);
  std::vector<unsigned> ids;
  for (const wl::TMenuItem& it : *graphOnly) ids.push_back(it.id);
  EXPECT_EQ(ids, (std::vector<unsigned>{kCmGraphAsoupReference, kCmGraphTrainInfo}));

  HemEvent asoup[2] = {Event(ha_STOP, 9 * 3600 + 1800, A), Event(ha_START, 9 * 3600 + 2400, A)};
  ASSERT_GE(g.vASOUP.Append(Thread(asoup, 2, 7)), 0);
  g.markedThreadId = g.vASOUP.At(0)->ThId;
  const std::vector<wl::TMenuItem> items = layout_->Graph()->ContextMenu();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, kCmGraphAsoupReference);
}

// Including in accounting toggles: twice gives the thread back as it was;
// excluding is offered only for a number of an accounting category.
TEST_F(HemGraphMenuTest, IncludingInAccountingTwiceTakesTheThreadOutAgain) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  g.vReal.FindById(id)->PeDBA = 1;  // a train: a unit's thread with a number
  const uint32_t flags = g.vReal.FindById(id)->flags_data;
  ASSERT_TRUE(RightClick(p, p, kCmGraphIncludeAccount));
  EXPECT_EQ(g.vReal.FindById(id)->flags_data & (TF_ACCOUNT | TF_NOTACCOUNT), uint32_t(TF_ACCOUNT));
  const auto shown = RightClick(p, p, kCmGraphIncludeAccount);
  ASSERT_TRUE(shown);
  ASSERT_NE(DeepItem(*shown, kCmGraphIncludeAccount), nullptr);
  EXPECT_TRUE(DeepItem(*shown, kCmGraphIncludeAccount)->checked);
  EXPECT_TRUE(DeepItem(*shown, kCmGraphExcludeAccount)->grayed) << "train 2 is of no accounting category";
  EXPECT_EQ(g.vReal.FindById(id)->flags_data, flags);
  // Excluding, not enabled, changes nothing.
  layout_->Graph()->SendMessage(wl::WM_COMMAND, kCmGraphExcludeAccount, 0);
  EXPECT_EQ(g.vReal.FindById(id)->flags_data, flags);
}


// The ASOUP train reference opens the browser substitute with the address
// as one argument, the index's parts URL-encoded; a setting that is no
// format of three "%s" starts nothing and is logged.
TEST_F(HemGraphMenuTest, TheAsoupReferenceStartsTheBrowserWithTheAddressAsOneArgument) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  std::strcpy(g.vReal.FindById(id)->ident.index, "12&4-5 7-89/1");
  // "xdg-open" in a folder of the test's, first in PATH, writes what it got.
  const std::string out = (folder_.path() / "opened.txt").string();
  const std::string script = folder_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%d' \"$1\" $# > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  testsupport::ScopedEnv path("PATH", (folder_.path() / "bin").string() + ":" + std::getenv("PATH"));
  struct Case {
    const char* format;
    const char* opened;  // null: nothing starts
  } cases[] = {
      {"http://ref/?a=%s&b=%s&c=%s", "http://ref/?a=12%264&b=5%207&c=89%2F1|1"},
      {"100%%/%s%s%s", "100%/12%2645%20789%2F1|1"},
      {"http://ref/%s/%s", nullptr},
      {"http://ref/%s/%s/%s/%n", nullptr},
      {"http://ref/%s;rm -rf x;%s%s%d", nullptr},
  };
  for (const Case& c : cases) {
    fs::remove(out);
    UseSettings(std::string("[ГИД]\r\nлист=12340-12350\r\n[настройка]\r\nпоездная_справка_АСОУП=") + c.format + "\r\n");
    const auto shown = RightClick(p, p, kCmGraphAsoupReference);
    ASSERT_TRUE(shown) << c.format;
    ASSERT_NE(DeepItem(*shown, kCmGraphAsoupReference), nullptr);
    EXPECT_FALSE(DeepItem(*shown, kCmGraphAsoupReference)->grayed) << c.format;
    if (c.opened) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(out); }, testsupport::kWaitDeadline,
                                         std::string("the browser started for ") + c.format));
      EXPECT_EQ(folder_.Read("opened.txt"), c.opened);
    } else {
      EXPECT_FALSE(fs::exists(out)) << c.format;
      EXPECT_NE(SeriousErr().find("поездная_справка_АСОУП"), std::string::npos) << c.format;
    }
  }
  // Without a setting the item is disabled.
  UseSettings("[ГИД]\r\nлист=12340-12350\r\n");
  const auto none = RightClick(p, p, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(DeepItem(*none, kCmGraphAsoupReference)->grayed);
}


// A click on a span stop's end event and the menu's deletion: after the
// question (no by default) its start, end and info events go together.
TEST_F(HemGraphMenuTest, DeletingASpanStopAtItsEndEventRemovesItsThreeEvents) {
  THemGlobal& g = HEM_global();
  constexpr time_t kNine = 9 * 3600;
  HemEvent stop = Event(ha_SPANSTOP, kNine + 2700, A, B), end = Event(ha_SPANSTOP_END, kNine + 3000, A, B);
  stop.Waynum = end.Waynum = 1000;
  HemEvent events[7] = {Event(ha_STOP, kNine + 1800, A), Event(ha_START, kNine + 2400, A),
                        Event(ha_MOVE, kNine + 2500, A, B), stop, end, Event(ha_SPANSTOP_INFO, 0, 0),
                        Event(ha_THROUGH, kNine + 3300, B)};
  const int32_t index = g.vReal.Append(Thread(events, 7, 2));
  ASSERT_GE(index, 0);
  const uint16_t id = g.vReal.At(index)->ThId;
  THemGraph* graph = layout_->Graph();
  graph->QueueChangedThreads();
  wl::testing::Pump();
  const std::optional<wl::TPoint> p = graph->EventPointById(id, 4);
  ASSERT_TRUE(p) << "the end event is drawn";
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(*p));
  ASSERT_EQ(g.markedThreadId, id);

  int asked = 0;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    ++asked;
    EXPECT_TRUE(wl::testing::Click(w, asked == 1 ? wl::IDNO : wl::IDYES));
  });
  const auto first = RightClick(*p, *p, kCmGraphDeleteSpanStop);
  ASSERT_TRUE(first);
  ASSERT_NE(DeepItem(*first, kCmGraphDeleteSpanStop), nullptr);
  EXPECT_FALSE(DeepItem(*first, kCmGraphDeleteSpanStop)->grayed);
  EXPECT_EQ(g.vReal.FindById(id)->fact, 7) << "no: the stop stays";
  RightClick(*p, *p, kCmGraphDeleteSpanStop);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(asked, 2);
  const HemThread* t = g.vReal.FindById(id);
  std::vector<uint32_t> cats;
  for (int32_t i = 0; i < t->fact; ++i) cats.push_back(t->ArrayBody[i].Cat);
  EXPECT_EQ(cats, (std::vector<uint32_t>{ha_STOP, ha_START, ha_MOVE, ha_THROUGH}));
}


// Editing an event from the thread's menu: the station event under the
// press opens in the event editor, the thread kept from automatic changes
// meanwhile.
TEST_F(HemGraphMenuTest, EditingAnEventOpensTheEventEditorOnTheStationEventUnderThePress) {
  THemGlobal& g = HEM_global();
  uint16_t id = 0;
  const wl::TPoint p = OverTrain(id);
  int opened = 0;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    ++opened;
    EXPECT_TRUE(g.vReal.FindById(id)->flags_data & TF_MUSNT_CHANGE) << "kept while the editor is open";
    EXPECT_TRUE(wl::testing::Click(w, wl::IDOK));
  });
  RightClick(p, p, kCmGraphEditEvent);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(g.editPaneThreadId, id);

  wl::testing::SetModalHook(nullptr);
}

}  // namespace

// An ASOUP thread (number 7, at A before train 2's stay) dragged with the
// left button: let go on train 2 the train takes its identification, after
// asking when the train already has a number, length and weight; let go on
// an empty place no train takes it and the ASOUP thread's own executed
// thread is made instead.
TEST_F(HemGraphMenuTest, AnAsoupThreadDraggedOntoATrainGivesItItsIdentificationAndOntoAnEmptyPlaceBindsNothing) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  struct Case {
    const char* what;
    bool onTrain;
    bool knownTrain;  // train 2 with a length and weight
    int answer;       // to every question
    bool asked;       // the known train's question came
    int32_t number;   // train 2's number afterwards
    int32_t madeThreads;
  } cases[] = {
      {"onto train 2 with a number only", true, false, wl::IDNO, false, 7, 0},
      {"onto a known train 2, answered No", true, true, wl::IDNO, true, 2, 0},
      {"onto a known train 2, answered Yes", true, true, wl::IDYES, true, 7, 0},
      {"onto an empty place", false, false, wl::IDYES, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.Clear(true);
    g.vASOUP.Clear(true);
    g.markedThreadId = 0;
    g.SelectThread(0);
    g.options2 = GID_SHOW | GID_MASTER | kShowAsoup;
    const uint16_t train = AddTrain();
    ASSERT_NE(train, 0);
    if (c.knownTrain) {
      g.vReal.FindById(train)->ident.CondLen = 57;
      g.vReal.FindById(train)->ident.WeightBrutto = 4200;
    }
    HemEvent asoup[2] = {Event(ha_STOP, 9 * 3600 + 600, A), Event(ha_START, 9 * 3600 + 1200, A)};
    HemThread at = Thread(asoup, 2, 7);
    at.flags_data = TF_ASOUP;
    at.PeDBA = 0;
    const int32_t ai = g.vASOUP.Append(at);
    ASSERT_GE(ai, 0);
    const uint16_t asoupId = g.vASOUP.At(ai)->ThId;
    graph->SendMessage(kHemMsgColorsChanged);
    graph->QueueChangedThreads();
    wl::testing::Pump();
    const HemImage image = HemBuildThreadImage(g, graph->Geometry(), *g.vASOUP.FindById(asoupId));
    ASSERT_FALSE(image.empty());
    const wl::TPoint from{image[0].p1.x + (image[0].p2.x - image[0].p1.x) / 4, image[0].p1.y};
    const std::optional<wl::TPoint> onTrain = OnSegment(*graph, train, 0);
    ASSERT_TRUE(onTrain);
    const wl::TPoint to = c.onTrain ? *onTrain : wl::TPoint{onTrain->x, onTrain->y + 40};

    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(from));
    ASSERT_EQ(g.markedThreadId, asoupId);
    graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(from));
    ASSERT_EQ(g.editPaneThreadId, asoupId);
    graph->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(to));
    EXPECT_EQ(g.markedThreadId, c.onTrain ? train : 0) << "while dragged the pointer marks the executed train";
    // The ASOUP thread is bound to no train: the only question is the
    // known train's.
    int asked = 0;
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      ++asked;
      EXPECT_EQ(w.GetCaption(), ResourceText(kTextHemAsoupBindCaption).narrow);
      EXPECT_TRUE(wl::testing::Click(w, c.answer));
    });
    const int32_t before = g.vReal.Count();
    graph->SendMessage(wl::WM_LBUTTONUP, 0, At(to));
    wl::testing::Pump();
    wl::testing::SetModalHook(nullptr);
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    ASSERT_NE(g.vReal.FindById(train), nullptr);
    EXPECT_EQ(qz::Value(g.vReal.FindById(train)->ident.numberTrain), c.number);
    EXPECT_EQ(g.vReal.Count() - before, c.madeThreads);
    EXPECT_EQ(graph->MouseState(), 0);
  }
}

// The pointer held inside the window while the left button is: a press
// confines it to the client area less a pixel each side, in point-edit mode
// on a marked thread to the station row it was pressed in; moves and the
// release are taken at the clamped point, and the release or a command
// frees it.
TEST_F(HemGraphMenuTest, APressConfinesThePointerUntilTheReleaseOrACommand) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  uint16_t id = 0;
  const wl::TPoint onTrain = OverTrain(id);
  const wl::TRect client = graph->GetClientRect();
  int32_t rowTop = -1, rowBottom = -1;
  for (const HemStationRow& r : g.stationRows)
    if (r.SecondESR == 0 && r.FirstESR == A) {
      rowTop = r.y + 1;
      rowBottom = r.y + std::max(r.height, 1);
    }
  ASSERT_GE(rowTop, 0);
  const wl::TPoint away{onTrain.x, onTrain.y + 40};
  struct Case {
    const char* what;
    bool pointEdit;
    wl::TPoint press;
    bool freedByCommand;  // else by the release
    wl::TPoint far;       // a move far off
    wl::TPoint expect;    // where the window takes it
  } cases[] = {
      {"a press off every thread", false, away, false, {5000, -300}, {client.right - 2, 1}},
      {"the same, freed by a command", false, away, true, {-50, 5000}, {1, client.bottom - 2}},
      {"point-edit on the marked train", true, onTrain, false, {onTrain.x, 5000}, {onTrain.x, rowBottom}},
      {"point-edit, above the row", true, onTrain, false, {-5, 0}, {client.left, rowTop}},
  };
  const uint32_t options = g.options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pointEdit) g.options |= kHemModeStations;
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(c.press));
    ASSERT_EQ(g.markedThreadId, c.press.y == onTrain.y ? id : 0);
    graph->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, At(c.press));
    ASSERT_TRUE(graph->CursorConfinement());
    const wl::TPoint at = graph->Confined(c.far);
    EXPECT_EQ(at.x, c.expect.x);
    EXPECT_EQ(at.y, c.expect.y);
    if (c.freedByCommand) {
      graph->SendMessage(wl::WM_COMMAND, 0, 0);
      EXPECT_FALSE(graph->CursorConfinement()) << "a command frees the pointer";
    }
    graph->SendMessage(wl::WM_MOUSEMOVE, wl::MK_LBUTTON, At(c.far));
    graph->SendMessage(wl::WM_LBUTTONUP, 0, At(c.far));
    wl::testing::Pump();
    EXPECT_FALSE(graph->CursorConfinement()) << "the release frees the pointer";
    EXPECT_EQ(graph->Confined(c.far).x, c.far.x);
    g.options = options;
    g.SelectThread(0);
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At(away));
  }
}

// In probe mode the information tip follows the pointer with the time under
// it to the nearest minute; with no thread marked a point 25 to 35 s past a
// minute is taken at 24 s past it, so it shows that minute (30 s past would
// round up to the next); off every place the tip hides.
TEST_F(HemGraphMenuTest, TheProbesTipShowsThePointsMinuteAndTheEarlierOneFromTwentyFiveToThirtyFiveSeconds) {
  THemGlobal& g = HEM_global();
  THemGraph* graph = layout_->Graph();
  const int32_t y = StationLineY(B);
  ASSERT_GE(y, 0);
  // An x whose time lies `from`..`to` seconds past a minute, with that time.
  auto xAt = [&](int from, int to, time_t& t) {
    const wl::TRect client = graph->GetClientRect();
    for (int32_t x = client.left + 1; x < client.right - 1; ++x) {
      t = graph->Geometry().XToTime(x);
      const int s = int(((t % 60) + 60) % 60);
      if (s >= from && s <= to) return x;
    }
    return -1;
  };
  auto hhmm = [](time_t t) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", int((t / 3600) % 24), int((t / 60) % 60));
    return std::string(text);
  };
  const uint32_t options = g.options;
  g.options |= kHemModeShowForecast;
  g.markedThreadId = 0;
  struct Case {
    const char* what;
    int from, to;
    int minutesAdded;  // to the point's own minute
  } cases[] = {
      {"25 to 35 s past", 25, 35, 0},
      {"0 to 20 s past", 0, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    time_t t = 0;
    const int32_t x = xAt(c.from, c.to, t);
    ASSERT_GE(x, 0) << "no x of the graph at that time";
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, At({x, y}));
    ASSERT_EQ(g.markedThreadId, 0);
    ASSERT_NE(graph->InfoTip(), nullptr);
    EXPECT_TRUE(graph->InfoTip()->IsWindowVisible());
    EXPECT_EQ(graph->InfoTip()->Text(),
              ResourceText(kTextHemProbeTip).narrow + hhmm(t - ((t % 60) + 60) % 60 + 60 * c.minutesAdded));
  }
  graph->SendMessage(wl::WM_MOUSEMOVE, 0, At({10, 5000}));
  EXPECT_FALSE(graph->InfoTip()->IsWindowVisible()) << "off every place the tip hides";
  g.options = options;
}
