// The time pane's fields: the events a typed time moves, the keys that go
// on to the graph window, a read-only pane, a thread changed under the
// typing, the event dialog of a double click, the pane opened by the
// thread's menu and the main menu's command, and the fields' colours.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Hem/HemDraw.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/EditTime.h"
#include "HemWindow/HemEventEdit.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemRowEdit.h"
#include "HemWindow/TimeLayout.h"
#include "HemWindow/TrainGraphCommands.h"
#include "Se/SeGlobal.h"
#include "graph_frame.h"
#include "hem_support.h"
#include "qzlib/Exchange.h"
#include "vel/CommandIds.h"
#include "vel/CommandRows.h"
#include "wl/dc.h"
#include "wl/mdi.h"
#include "wl/menu.h"
#include "wl/testing.h"

namespace {

// Checks, in three layers, how an edited time reaches the events of a thread. The first tests call
// HemMoveEditedEvents on plain vectors. The fixture tests put a train into the shared vReal list,
// take its row of the time pane and send keys or clicks to the fields, then read the events back
// from the list. The last layer starts at a right click in the graph and goes through the command
// table. The fixture tests share the state in HEM_global(), so a typed time counts only while
// editPaneThreadId names the thread and the row is not read-only.
constexpr time_t H9 = 9 * 3600;
// Moments here are seconds from midnight without a date, so 09:30 is H9 + Min(30) = 32400 + 1800 =
// 34200.
constexpr time_t Min(int m) { return time_t(m) * 60; }
constexpr int32_t A = 12340, B = 12350, C = 12360;

HemEvent Ev(uint32_t cat, time_t moment, int32_t esr) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = esr;
  return e;
}

// Formed at A at 09:00, a stay at B from 09:30 to 09:40, a pass at C at
// 10:00, the runs between.
std::vector<HemEvent> Train() {
  // The positions matter, because the cases below name events by index: 2 and 3 are the arrival
  // and departure at B, 0 the forming, 1 and 4 the runs and 5 the pass.
  return {Ev(ha_FORMED, H9, A),           Ev(ha_MOVE, H9 + Min(10), A), Ev(ha_STOP, H9 + Min(30), B),
          Ev(ha_START, H9 + Min(40), B),  Ev(ha_MOVE, H9 + Min(45), B), Ev(ha_THROUGH, H9 + Min(60), C)};
}

std::vector<time_t> Moments(const std::vector<HemEvent>& events) {
  std::vector<time_t> out;
  for (const HemEvent& e : events) out.push_back(e.Moment);
  return out;
}

// Each neighbour is compared with the event already moved beside it, not with the typed time
// alone. With the arrival set back to 09:05 (-25), the run at 09:10 is too late and goes to 08:45;
// the forming at 09:00 would fit before 09:05 but not before 08:45, so it goes to 08:35. Forward
// it stops as soon as the order holds: a departure at 09:50 takes the run from 09:45 to 09:55, and
// the pass at 10:00 stays.
TEST(EditTimeMove, TheAnchorsTakeTheTimesAndTheEventsOutOfOrderFollowByTheChange) {
  const time_t m0 = H9, m1 = H9 + Min(10), m2 = H9 + Min(30), m3 = H9 + Min(40), m4 = H9 + Min(45), m5 = H9 + Min(60);
  struct Case {
    const char* what;
    // Indexes of the two anchors, the arrival and the departure of a stay. Equal indexes mean a
    // single anchor, and then t1 is its time: the forming case passes 0 as t2 and still expects a
    // change.
    int32_t first, second;
    time_t t1, t2;
    // The expected return value: false both for a refused call and for times equal to the present
    // ones.
    bool changed;
    std::vector<time_t> want;
  } cases[] = {
      {"an arrival within the stay", 2, 3, H9 + Min(35), m3, true, {m0, m1, H9 + Min(35), m3, m4, m5}},
      {"an arrival later than the next events moves them by its change", 2, 3, H9 + Min(50), m3, true,
       {m0, m1, H9 + Min(50), m3 + Min(20), m4 + Min(20), m5 + Min(20)}},
      {"a later departure takes the run that now comes too early", 2, 3, m2, H9 + Min(50), true,
       {m0, m1, m2, H9 + Min(50), m4 + Min(10), m5}},
      {"a departure before the arrival waits for it", 2, 3, m2, H9 + Min(20), true, {m0, m1, m2, m2, m4, m5}},
      {"an earlier arrival takes the events before it back", 2, 3, H9 + Min(5), m3, true,
       {m0 - Min(25), m1 - Min(25), H9 + Min(5), m3, m4, m5}},
      {"the forming moves alone when nothing comes before it", 0, 0, H9 - Min(30), 0, true,
       {H9 - Min(30), m1, m2, m3, m4, m5}},
      {"the same times change nothing", 2, 3, m2, m3, false, {m0, m1, m2, m3, m4, m5}},
      {"a pass is no anchor", 5, 5, m5 + Min(3), m5 + Min(3), false, {m0, m1, m2, m3, m4, m5}},
      {"a run is no anchor", 1, 1, m1 + Min(3), m1 + Min(3), false, {m0, m1, m2, m3, m4, m5}},
      {"indexes out of the thread", 4, 9, m2, m3, false, {m0, m1, m2, m3, m4, m5}},
      {"the second before the first", 3, 2, m2, m3, false, {m0, m1, m2, m3, m4, m5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The function edits the array in place, so each case needs a fresh train.
    std::vector<HemEvent> events = Train();
    EXPECT_EQ(HemMoveEditedEvents(events.data(), int32_t(events.size()), c.first, c.second, c.t1, c.t2), c.changed);
    // All the moments are compared, also where false is expected, so a refused call must not leave
    // a half-moved thread.
    EXPECT_EQ(Moments(events), c.want);
  }
}

TEST(EditTimeMove, ALaterVisitOfTheSameStationKeepsItsTimes) {
  // A shuttle: a stay at B, a turn at C and a second stay at B.
  std::vector<HemEvent> events = {Ev(ha_STOP, H9, B),           Ev(ha_START, H9 + Min(10), B),
                                  Ev(ha_THROUGH, H9 + Min(20), C), Ev(ha_STOP, H9 + Min(30), B),
                                  Ev(ha_START, H9 + Min(40), B)};
  // Both anchors move by two minutes and the new departure, 09:12, is still before the pass at
  // 09:20, so nothing follows. Matching by station instead of by index would also shift the second
  // stay at B.
  ASSERT_TRUE(HemMoveEditedEvents(events.data(), 5, 0, 1, H9 + Min(2), H9 + Min(12)));
  EXPECT_EQ(Moments(events), (std::vector<time_t>{H9 + Min(2), H9 + Min(12), H9 + Min(20), H9 + Min(30), H9 + Min(40)}));
}

// Records the keys the time fields hand on to the graph window.
class KeyRecorder : public wl::TWindow {
 public:
  KeyRecorder() : wl::TWindow(nullptr, "keys") {}
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override {
    // Only the key code is kept, in order of arrival; the message then goes on to the base class
    // as usual.
    if (msg == wl::WM_KEYDOWN) keys.push_back(unsigned(wParam));
    return wl::TWindow::WindowProc(msg, wParam, lParam);
  }
  std::vector<unsigned> keys;
};

class EditTimeTest : public HemGraphColumnTest {
 protected:
  void TearDown() override {
    // The hook may hold references to locals of a test body, so it is removed here, where it also
    // happens after an ASSERT has left the test early, and before the base class takes its windows
    // down.
    wl::testing::SetModalHook(nullptr);
    HemGraphColumnTest::TearDown();
  }
  // A key of the keyboard on the field (a digit or a letter with its
  // character, or a key without one).
  static void Press(TEditTime& field, unsigned vk, const std::string& typed = {}) {
    // The key goes through the message queue and is pumped at once, so its effect on the field and
    // the thread can be checked as soon as Press returns.
    wl::testing::QueueKey(field, vk, typed);
    wl::testing::Pump();
  }
  static void Focus(TEditTime& field) {
    field.SetFocus();
    wl::testing::Pump();
  }
};

TEST_F(EditTimeTest, EveryDigitTypedMovesTheThreadAtOnceAndTheDepartureFollowsALaterArrival) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  // Copied before the first key, as the reference for the undo copy and for the shifts checked
  // below.
  const std::vector<HemEvent> before = EventsOf(id);
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->Text(), "09:30 - 09:40");
  TEditTime& minutes = *row->FirstLayout()->MinutesEdit();
  Focus(minutes);

  // The first digit replaces the whole "30", so the field reads as 09:05 for the moment. The
  // departure at 09:40 is still later than that and stays.
  Press(minutes, '5', "5");
  EXPECT_EQ(minutes.GetText(), "5");
  std::vector<HemEvent> now = EventsOf(id);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0].Moment, H9 + Min(5)) << "the first digit moves the arrival";
  EXPECT_EQ(now[1].Moment, H9 + Min(40));
  EXPECT_TRUE(g.options & kHemModeEditOpen);
  ASSERT_TRUE(g.backupCopy);
  EXPECT_EQ(g.backupCopy->events, before) << "the thread as it was is kept for the undo";

  // 09:50 is past the departure, which must follow by 20 minutes, from 09:40 to 10:00. Counting
  // from the intermediate 09:05 would give a change of 45 minutes and a departure at 10:25, so the
  // shift has to be taken from the times before the typing.
  Press(minutes, '0', "0");
  EXPECT_EQ(minutes.GetText(), "50");
  now = EventsOf(id);
  EXPECT_EQ(now[0].Moment, H9 + Min(50));
  EXPECT_EQ(now[1].Moment, H9 + Min(60)) << "the departure moves by the arrival's change from 09:30, not from 09:05";
  EXPECT_EQ(now[2].Moment, before[2].Moment + Min(20));
  EXPECT_EQ(row->Text(), "09:50 - 10:00") << "the second entry shows the moved departure";
  EXPECT_TRUE(row->Flags() & THemLayoutTime::kChangedByEdit);
  EXPECT_EQ(layout_->Graph()->EventPointById(id, 0)->x, layout_->Graph()->TimeToX(H9 + Min(50)))
      << "the graph draws the moved thread";

  // Leaving the row applies nothing more: the thread already has the times.
  layout_->Graph()->SetFocus();
  wl::testing::Pump();
  EXPECT_EQ(EventsOf(id), now);
}

TEST_F(EditTimeTest, TheOtherRowsShowTheMovedTimesOnceTheTypedRowIsLeft) {
  // A stay at A from 09:30 to 09:40 and one at B from 09:50 to 10:00.
  HemEvent events[5] = {Event(ha_STOP, H9 + Min(30), A), Event(ha_START, H9 + Min(40), A),
                        Event(ha_MOVE, H9 + Min(41), A, B), Event(ha_STOP, H9 + Min(50), B),
                        Event(ha_START, H9 + Min(60), B)};
  const int32_t index = HEM_global().vReal.Append(Thread(events, 5, 4));
  ASSERT_GE(index, 0);
  // The id is read from the stored entry, since it is the list's thread that the pane and the
  // graph look up.
  const uint16_t id = HEM_global().vReal.At(index)->ThId;
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  ASSERT_GE(layout_->Column()->Rows().size(), 2u);
  THemLayoutTime* rowB = layout_->Column()->Rows()[1];
  ASSERT_EQ(rowB->Text(), "09:50 - 10:00");
  TEditTime& minutes = *row->FirstLayout()->MinutesEdit();
  Focus(minutes);
  Press(minutes, '5', "5");
  Press(minutes, '0', "0");
  // The typed 09:50 shifts A's departure by 20 minutes to 10:00. The run at 09:41 and the arrival
  // at 09:50 are then too early, so they move by the same 20 minutes, the arrival to 10:10.
  EXPECT_EQ(EventsOf(id)[3].Moment, H9 + Min(70)) << "B's arrival follows A's departure";
  layout_->Graph()->SetFocus();
  wl::testing::Pump();
  // The rows are fetched from the column again, and their number checked again, so the test does
  // not depend on the column keeping its row objects when the focus leaves.
  ASSERT_GE(layout_->Column()->Rows().size(), 2u);
  EXPECT_EQ(layout_->Column()->Rows()[0]->Text(), "09:50 - 10:00");
  EXPECT_EQ(layout_->Column()->Rows()[1]->Text(), "10:10 - 10:20");
  // Once the row is left its mark of an edit is gone, though the new times stay.
  EXPECT_FALSE(layout_->Column()->Rows()[0]->Flags() & THemLayoutTime::kChangedByEdit);
}

TEST_F(EditTimeTest, AReadOnlyPaneOrNoCurrentThreadLeavesTheThreadAlone) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  const std::vector<HemEvent> before = EventsOf(id);
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  TEditTime& minutes = *row->FirstLayout()->MinutesEdit();
  // The two conditions are tried apart: the first case has a current thread but a read-only row,
  // the second an editable row but thread id 0, which stands for none.
  struct Case {
    const char* what;
    uint8_t flags;
    uint16_t current;
  } cases[] = {{"read-only", THemLayoutTime::kReadOnly, id}, {"no current thread", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    row->SetFlags(c.flags);
    g.editPaneThreadId = c.current;
    Focus(minutes);
    Press(minutes, '5', "5");
    EXPECT_EQ(EventsOf(id), before);
    EXPECT_FALSE(g.backupCopy);
    EXPECT_FALSE(row->Flags() & THemLayoutTime::kChangedByEdit);
    // Applying directly must refuse as well, not only the path through the keys.
    EXPECT_FALSE(minutes.ApplyEditedTimes());
    // The focus leaves the field so that the next case enters it anew.
    layout_->Graph()->SetFocus();
    wl::testing::Pump();
  }
}

TEST_F(EditTimeTest, KeysOtherThanTheFieldsOwnGoToTheGraphWindow) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  const std::vector<HemEvent> before = EventsOf(id);
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  TEditTime& hours = *row->SecondLayout()->HoursEdit();
  KeyRecorder recorder;
  ASSERT_TRUE(recorder.Create());
  // Kept because each case puts the recorder or null in its place; the recorder is a local, so the
  // global must not point to it after the test.
  wl::TWindow* const graphWindow = g.graphWindow;
  constexpr unsigned kF5 = 0x74, kVkA = 'A', kVkSpace = 0x20;
  struct Case {
    const char* what;
    uint8_t flags;
    bool graph;  // a graph window is open
    unsigned vk;
    const char* typed;
    bool padKey;  // sent as a key of the pad (not extended)
    // The codes expected at the graph window, in order; an empty list means the key went no
    // further than the field.
    std::vector<unsigned> handedOn;
    const char* text;  // the field afterwards
  } cases[] = {
      {"a letter", 0, true, kVkA, "a", false, {kVkA}, "09"},
      {"the space bar", 0, true, kVkSpace, " ", false, {kVkSpace}, "09"},
      {"a function key", 0, true, kF5, "", false, {kF5}, "09"},
      {"a digit goes on and is typed", 0, true, '7', "7", false, {'7'}, "7"},
      {"an arrow of the navigation keys is the field's", 0, true, wl::VK_RIGHT, "", false, {}, "09"},
      {"a letter without a graph window is dropped", 0, false, kVkA, "a", false, {}, "09"},
      {"navigation keys only: a letter stays", THemLayoutTime::kNavigationKeysOnly, true, kVkA, "a", false, {}, "09"},
      {"navigation keys only: a digit is typed", THemLayoutTime::kNavigationKeysOnly, true, '7', "7", false, {}, "7"},
      {"navigation keys only: a pad arrow goes on", THemLayoutTime::kNavigationKeysOnly, true, wl::VK_LEFT, "",
       true, {wl::VK_LEFT}, "09"},
      {"navigation keys only: Page Down of the pad goes on", THemLayoutTime::kNavigationKeysOnly, true, wl::VK_NEXT,
       "", true, {wl::VK_NEXT}, "09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    row->SetFlags(c.flags | THemLayoutTime::kReadOnly);  // the keys alone, the thread stays
    g.graphWindow = c.graph ? &recorder : nullptr;
    recorder.keys.clear();
    // The text is set before the focus comes, so a digit typed afterwards replaces all of it: "7"
    // is expected, not "097".
    hours.SetText("09");
    Focus(hours);
    // The third argument carries a repeat count of 1 with the extended-key bit clear, which is how
    // an arrow of the numeric pad differs from the separate arrow keys. The message is sent
    // directly, so no pump is needed.
    if (c.padKey) hours.SendMessage(wl::WM_KEYDOWN, c.vk, 1);
    else Press(hours, c.vk, c.typed);
    EXPECT_EQ(recorder.keys, c.handedOn);
    EXPECT_EQ(hours.GetText(), c.text);
    g.graphWindow = graphWindow;
    layout_->Graph()->SetFocus();
    wl::testing::Pump();
  }
  EXPECT_EQ(EventsOf(id), before);
}

TEST_F(EditTimeTest, ATimeTypedOverAThreadChangedElsewhereStopsWhenItsEventIsGone) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  TEditTime& minutes = *row->FirstLayout()->MinutesEdit();
  Focus(minutes);
  Press(minutes, '3', "3");
  ASSERT_EQ(EventsOf(id)[0].Moment, H9 + Min(3));
  // Another change of the thread moves the arrival the field stands for.
  std::optional<HemThreadCopy> other = HemCopyOfThread(g, id);
  ASSERT_TRUE(other);
  // The arrival keeps its index and kind and only its moment changes, from 09:03 to 09:12. The
  // index alone must therefore not be enough for the field to take it as its own event.
  other->events[0].Moment = H9 + Min(12);
  ASSERT_TRUE(HemPutThreadEvents(g, *other));
  Press(minutes, '5', "5");
  EXPECT_EQ(EventsOf(id), other->events) << "the event typed over is gone: nothing changes";
}

TEST_F(EditTimeTest, ADoubleClickOpensTheEventDialogOnTheFieldsEventWithTheThreadKept) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddTrain();
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  struct Opened {
    time_t moment;
    bool kept;
  };
  std::vector<Opened> opened;
  // Runs while the dialog is open, the only time at which the keep flag can be seen; the values
  // are stored here and checked after the dialog has closed.
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    auto* dialog = dynamic_cast<TEditEventDialog*>(&w);
    HemThread* t = g.vReal.FindById(id);
    if (dialog) opened.push_back({dialog->Event().Moment, t && (t->flags_data & TF_MUSNT_CHANGE)});
    // The dialog has no Cancel button: it is closed as Escape closes it.
    if (dialog) dialog->Destroy(wl::IDCANCEL);
  });
  row->SecondLayout()->MinutesEdit()->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON, 0);
  wl::testing::Pump();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].moment, H9 + Min(40)) << "the departure of the second entry";
  EXPECT_TRUE(opened[0].kept) << "the thread is kept from other changes while the dialog is open";

  // With no current thread a double click opens nothing.
  g.editPaneThreadId = 0;
  row->FirstLayout()->HoursEdit()->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON, 0);
  wl::testing::Pump();
  // The list is not cleared between the clicks, so the count of 1 is the first dialog's.
  EXPECT_EQ(opened.size(), 1u);
}

// The main window's client of the test: the main menu's commands run the
// rows of the train graph's command table with the workstation's facts, as
// the frame runs them.
class GraphRowsClient : public wl::TMDIClient {
 public:
  GraphRowsClient() { AddTrainGraphCommands(rows_); }
  ShellFacts facts;
  wl::LRESULT EvCommand(unsigned id, wl::THandle, unsigned) override {
    // An id without a row, or a row without a run function, is ignored. The row's enabled function
    // is not asked here; Enabled answers that separately.
    if (const CommandRow* row = RowOf(id); row && row->run) row->run(CommandCall{*this, id, facts});
    return 0;
  }
  bool Enabled(unsigned id) {
    const CommandRow* row = RowOf(id);
    // A row without an enabled function counts as enabled, an id without a row as disabled.
    return row && (!row->enabled || row->enabled(CommandCall{*this, id, facts}));
  }

 private:
  const CommandRow* RowOf(unsigned id) const {
    // A row covers a range of ids with both ends included, and the first row that matches is
    // taken.
    for (const CommandRow& r : rows_)
      if (r.first <= id && id <= r.last) return &r;
    return nullptr;
  }
  CommandRows rows_;
};

// The thread's menu item "Редактировать нитку" opens the thread editing
// through the main menu's command, which a simulating workstation refuses;
// where it is open the departure's minutes typed in the time pane move the
// thread and what follows it.
TEST_F(EditTimeTest, TheThreadsEditCommandOpensThePaneOnlyWithoutSimulationAndTheTypedDepartureMovesTheThread) {
  THemGlobal& g = HEM_global();
  wl::TApplication app("vel");
  auto* client = new GraphRowsClient;
  wl::TMDIFrame main("main", 0u, *client);
  ASSERT_TRUE(main.Create());
  app.SetMainWindow(&main);
  const Exchange mode = ExchangeMode();
  const uint16_t id = AddTrain();
  THemGraph* graph = layout_->Graph();
  // The graph has to take in the new thread before the mouse can find it at the point computed
  // below.
  graph->QueueChangedThreads();
  wl::testing::Pump();
  const std::vector<HemEvent> before = EventsOf(id);
  // A point of the stay at A, between the arrival and the departure.
  std::optional<wl::TPoint> stay;
  // The segment from event 0 to event 1 is the stay. Its middle is used so that the click is on
  // the line and away from both event points.
  for (const HemImageElement& e : HemBuildThreadImage(g, graph->Geometry(), *g.vReal.FindById(id)))
    if ((e.flags & HIE_SEGMENT) && e.word1 == 0 && e.word2 == 1) stay = wl::TPoint{(e.p1.x + e.p2.x) / 2, e.p1.y};
  ASSERT_TRUE(stay);
  // Packs x into the low and y into the high 16 bits, as mouse messages carry them: {300, 200}
  // becomes 200 * 65536 + 300. The casts to 16 bits keep a negative x from spilling into y.
  const auto at = [](wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); };
  struct Case {
    const char* what;
    Exchange exchange;
    bool simulator;
    // The refused case has to come first: the other one leaves the edit mode on and the thread
    // moved, and both are compared with the same copy of the events.
    bool opens;
  } cases[] = {{"a simulating workstation", Exchange::Local, true, false},
               {"a workstation against field equipment", Exchange::Field, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetExchangeMode(c.exchange);
    client->facts.simulator = c.simulator;
    EXPECT_EQ(client->Enabled(kCmEditThreads), c.opens) << "the main menu's item";
    // A right click on the stay and the menu's first item.
    std::optional<bool> itemEnabled;
    wl::testing::SetPopupMenuHook([&](const std::vector<wl::TMenuItem>& items) {
      for (const wl::TMenuItem& it : items)
        if (!it.separator && it.id == kCmGraphStartThreadEdit) itemEnabled = !it.grayed;
      // The item is chosen even when it is grayed, so the simulating case also checks that the
      // choice itself does not open the editing.
      return kCmGraphStartThreadEdit;
    });
    // The move marks the thread under the pointer, and the right click that follows works on the
    // marked thread.
    graph->SendMessage(wl::WM_MOUSEMOVE, 0, at(*stay));
    ASSERT_EQ(g.markedThreadId, id);
    graph->SendMessage(wl::WM_RBUTTONDOWN, wl::MK_RBUTTON, at(*stay));
    graph->SendMessage(wl::WM_RBUTTONUP, 0, at(*stay));
    wl::testing::Pump();
    wl::testing::SetPopupMenuHook(nullptr);
    // An item missing from the menu leaves the optional empty, which equals neither true nor false
    // and so fails in both cases.
    EXPECT_EQ(itemEnabled, std::optional<bool>(c.opens)) << "the thread's menu item";
    EXPECT_EQ((g.options & kHemModeEdit) != 0, c.opens);
    const std::vector<THemLayoutTime*>& rows = layout_->Column()->Rows();
    if (!c.opens) {
      // Any of these counts as nothing shown; the empty test comes first because the others read
      // rows[0].
      EXPECT_TRUE(rows.empty() || !rows[0]->Filled() || !rows[0]->IsWindowVisible()) << "no times shown";
      EXPECT_EQ(EventsOf(id), before);
      continue;
    }
    ASSERT_EQ(g.editPaneThreadId, id) << "the item takes the thread it was opened on";
    ASSERT_FALSE(rows.empty());
    THemLayoutTime& row = *rows[0];
    ASSERT_EQ(row.Text(), "09:30 - 09:40");
    TEditTime& minutes = *row.SecondLayout()->MinutesEdit();
    Focus(minutes);
    // The first digit makes the departure 09:04, before the arrival at 09:30. The second makes it
    // 09:45, and the run is expected 5 minutes later, which is the change from the original 09:40
    // and not from the time in between.
    Press(minutes, '4', "4");
    Press(minutes, '5', "5");
    const std::vector<HemEvent> now = EventsOf(id);
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(now[0].Moment, before[0].Moment) << "the arrival stays";
    EXPECT_EQ(now[1].Moment, H9 + Min(45)) << "the departure typed";
    EXPECT_EQ(now[2].Moment, before[2].Moment + Min(5)) << "the run after it follows";
    EXPECT_EQ(row.Text(), "09:30 - 09:45");
  }
  SetExchangeMode(mode);
  app.SetMainWindow(nullptr);
}

TEST_F(EditTimeTest, TheFieldsTakeThePanesColoursAtEachColourRequest) {
  const uint16_t id = AddTrain();
  THemLayoutTime* row = EditRowOfA(id);
  ASSERT_NE(row, nullptr);
  TTimeLayout& entry = *row->FirstLayout();
  struct Case {
    const char* what;
    bool focused;
    wl::TColor background;
  } cases[] = {{"shown", false, wl::Rgb(192, 192, 192)}, {"edited", true, wl::Rgb(255, 255, 255)}};
  // The unfocused case must run first, since nothing here takes the focus away again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.focused) Focus(*entry.HoursEdit());
    // One pixel is enough: nothing is drawn, only the colours set on the context are read back.
    wl::TMemoryDC dc(1, 1);
    const wl::TBrush* brush = entry.EvCtlColorEdit(dc, entry.HoursEdit()->GetHandle());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(dc.GetBkColor(), c.background);
    EXPECT_EQ(dc.GetTextColor(), wl::Rgb(0, 0, 0));
    EXPECT_EQ(brush->color, c.background) << "the edit's background brush";
    EXPECT_EQ(entry.Brush(), brush) << "kept until the next request";
  }
}

}  // namespace
