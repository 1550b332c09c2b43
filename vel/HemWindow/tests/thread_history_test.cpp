// The thread history: its timetable rows, the window over the train's
// threads with its 10 s rebuild driven by the timer's ticks, the second
// tab's coupled selections, and a second request for the same train.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemThreadDebug.h"
#include "Hem/VectThread.h"
#include "HemWindow/ThreadHistory.h"
#include "hem_support.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Builds threads from short event lists, opens the history window on one of them and compares its
// lists with times worked out from the events. The row calculation is tested alone first, with
// norms supplied by a lambda; the window tests then append threads to HEM_global().vReal and send
// the window its messages directly. Windows opened through the fixture are owned by open_ and are
// destroyed before the base fixture takes the game down.
constexpr int32_t A = 12340, B = 12350, C = 12360;
constexpr time_t H9 = 9 * 3600;

class ThreadHistoryWindowTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
  // A window still open is destroyed before its object is freed, and both happen while the game
  // data exists.
  void TearDown() override {
    for (auto& w : open_)
      if (w->IsWindow()) w->Destroy();
    open_.clear();
    HemGameTest::TearDown();
  }
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr, int32_t way = 1) {
    HemEvent e = Event(cat, moment, esr, 1);
    e.Waynum = way;
    return e;
  }
  static HemEvent Run(time_t moment, int32_t from, int32_t to) {
    HemEvent e = Event(ha_MOVE, moment, from, to);
    e.Waynum = 500;
    return e;
  }
  // Each thread gets train number 2, so only the index tells trains apart in these tests. Returns
  // 0 when the vector refuses the thread.
  uint16_t Add(std::vector<HemEvent> events, const char* index) {
    HemThread t = Thread(events.data(), int32_t(events.size()), 2);
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    const int32_t i = HEM_global().vReal.Append(t);
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  // A second request can return the window already held. Storing it again would give it two owners
  // and delete it twice, hence the comparison with the last one kept.
  TThreadHistory* Open(uint16_t id) {
    TThreadHistory* w = OpenThreadHistory(nullptr, HEM_global(), id);
    if (w && (open_.empty() || open_.back().get() != w)) open_.emplace_back(w);
    return w;
  }
  static wl::TListView& List(wl::TWindow& w, int id) { return *dynamic_cast<wl::TListView*>(wt::FindControl(w, id)); }
  static std::vector<std::string> Column(wl::TListView& l, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < l.GetItemCount(); ++i) out.push_back(l.GetItemText(i, column));
    return out;
  }
  std::vector<std::unique_ptr<TThreadHistory>> open_;
};

TEST(ThreadHistory, ThreadHistoryTimetableRowsReadInTimeOrderWithTheirNormsAndDeviations) {
  // Formed at A, passes B, stops and leaves C.
  std::vector<HemEvent> e(5);
  auto set = [&](int i, uint32_t cat, time_t t, int32_t esr) {
    e[size_t(i)].Cat = cat;
    e[size_t(i)].Moment = int32_t(t);
    e[size_t(i)].ESR = esr;
  };
  set(0, ha_FORMED, H9, A);
  set(1, ha_START, H9 + 60, A);
  set(2, ha_THROUGH, H9 + 1200, B);
  set(3, ha_STOP, H9 + 2400, C);
  set(4, ha_START, H9 + 2700, C);
  HemThread t;
  t.Init(int32_t(e.size()), 0, e.data());
  // Norms: A departure 75 minutes earlier than run, B none, C arrival 5
  // minutes later, C departure on time.
  const HemNormTimeLookup norm = [](int32_t, int32_t station, char op, time_t) -> time_t {
    if (station == A && op == '#') return H9 + 60 - 75 * 60;
    if (station == C && op == '"') return H9 + 2400 + 300;
    if (station == C && op == '#') return H9 + 2700;
    return -1;
  };
  const std::vector<HemHistoryRow> rows = HemHistoryTimetableRows(t, e.data(), norm, "DIS", "FRM");
  // Five events make three rows, one for each station, as the arrival and departure at C share a
  // row.
  ASSERT_EQ(rows.size(), 3u);
  // Columns 3 to 8 hold arrival and departure in pairs: norm, actual, deviation. The deviation is
  // actual minus norm: at A 09:01 - 07:46 = + 01:15, at C 09:40 - 09:45 = - 00:05. The departure
  // from C is on time and shows dashes, not a zero.
  const std::vector<std::string> a(rows[0].columns + 3, rows[0].columns + 9);
  EXPECT_EQ(a, (std::vector<std::string>{"---", "07:46", "FRM", "09:01", "---", "+ 01:15"}));
  const std::vector<std::string> b(rows[1].columns + 3, rows[1].columns + 9);
  EXPECT_EQ(b, (std::vector<std::string>{"---", "---", "---", "09:20", "---", "---"})) << "a passing: no arrival";
  const std::vector<std::string> c(rows[2].columns + 3, rows[2].columns + 9);
  EXPECT_EQ(c, (std::vector<std::string>{"09:45", "09:45", "09:40", "09:45", "- 00:05", "---"}));
}

TEST_F(ThreadHistoryWindowTest, ThreadHistoryShowsTheTrainsThreadsAndRebuildsOnTheTimersTick) {
  THemGlobal& g = HEM_global();
  const uint16_t first = Add({At(ha_FORMED, H9, A), At(ha_START, H9 + 60, A), Run(H9 + 600, A, B),
                              At(ha_THROUGH, H9 + 1200, B)},
                             "2001-010-3000");
  TThreadHistory* w = Open(first);
  ASSERT_NE(w, nullptr);
  wl::TListView& timetable = List(*w, 102);
  EXPECT_EQ(timetable.GetItemCount(), 2);
  EXPECT_EQ(Column(timetable, 5), (std::vector<std::string>{reinterpret_cast<const char*>(u8"сформ."), "---"}))
      << "formed at A; the passing at B has no arrival";
  EXPECT_EQ(Column(timetable, 6)[1], "09:20");
  EXPECT_EQ(w->TracedText().rfind("Thread history: train 2\n  ", 0), 0u) << w->TracedText();
  EXPECT_NE(w->TracedText().find(" --- 09:20 ---"), std::string::npos) << "the passing: no arrival";
  EXPECT_TRUE(timetable.IsWindowVisible());
  EXPECT_TRUE(wt::FindControl(*w, 909)->IsWindowEnabled()) << "the timetable has rows to print";
  EXPECT_FALSE(List(*w, 104).IsWindowVisible());

  // A second thread of the train within 12 hours comes with the next tick;
  // one of another train does not.
  Add({At(ha_STOP, H9 + 3000, C), At(ha_START, H9 + 3300, C)}, "2001-010-3000");
  // Same train number, other index: this thread has to be left out, so the index decides which
  // threads belong to the train.
  Add({At(ha_STOP, H9 + 3000, C)}, "9999-010-3000");
  EXPECT_EQ(timetable.GetItemCount(), 2) << "nothing before the tick";
  const int32_t before = w->Rebuilds();
  // The timer message is sent by hand, so the test need not wait for the interval, and the rebuild
  // is done when the call returns.
  w->SendMessage(wl::WM_TIMER, kThreadHistoryTimer, 0);
  EXPECT_EQ(w->Rebuilds(), before + 1);
  // A and B come from the first thread and C from the second; the other train's stop at C adds no
  // row.
  EXPECT_EQ(timetable.GetItemCount(), 3);

  // The threads gone: the lists stay as they were.
  while (g.vReal.Count() > 0) g.vReal.RemoveById(g.vReal.At(0)->ThId);
  // With the vector empty the tick finds nothing to show, and the rows must survive it.
  w->SendMessage(wl::WM_TIMER, kThreadHistoryTimer, 0);
  EXPECT_EQ(timetable.GetItemCount(), 3);
}

TEST_F(ThreadHistoryWindowTest, ThreadHistoryOfTheSameTrainReusesItsWindowAndTheSecondTabCouplesSelections) {
  const uint16_t id = Add({At(ha_FORMED, H9, A), At(ha_START, H9 + 60, A), Run(H9 + 600, A, B),
                           At(ha_THROUGH, H9 + 1200, B), Run(H9 + 1500, B, C), At(ha_STOP, H9 + 2400, C)},
                          "2001-010-3000");
  TThreadHistory* w = Open(id);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Open(id), w) << "the open window is switched, not a second one made";
  EXPECT_EQ(open_.size(), 1u);

  auto* tabs = dynamic_cast<wl::TTabControl*>(wt::FindControl(*w, 101));
  ASSERT_NE(tabs, nullptr);
  tabs->SetSel(1);
  // Called explicitly after SetSel so that the lists of the second tab replace the timetable.
  w->ShowTab();
  wl::TListView& stations = List(*w, 104);
  wl::TListView& spans = List(*w, 105);
  EXPECT_TRUE(stations.IsWindowVisible());
  EXPECT_FALSE(List(*w, 102).IsWindowVisible());
  ASSERT_EQ(stations.GetItemCount(), 3);
  ASSERT_EQ(spans.GetItemCount(), 2);
  // Running time goes from leaving one station to reaching or passing the next: 1200 - 60 = 1140
  // s, or 19 minutes, then 2400 - 1200 = 1200 s, or 20. The moments of the ha_MOVE events do not
  // enter into it.
  EXPECT_EQ(Column(spans, 2), (std::vector<std::string>{"19", "20"})) << "actual running minutes";

  // B selected: both spans that end there; then the second span: B and C.
  stations.SetSelectedIndex(1);
  // Delivers the list's selection notice itself, with the code in the high word and the control id
  // in the low word. B ends the first span and begins the second, so both get selected.
  w->SendMessage(wl::WM_COMMAND, (wl::LVN_SELCHANGE << 16) | 104, wl::LPARAM(stations.GetHandle()));
  EXPECT_TRUE(spans.IsItemSelected(0));
  EXPECT_TRUE(spans.IsItemSelected(1));
  spans.SetSelectedIndex(1);
  w->SendMessage(wl::WM_COMMAND, (wl::LVN_SELCHANGE << 16) | 105, wl::LPARAM(spans.GetHandle()));
  // The second span runs from B to C, so A must not be selected while the two ends are.
  EXPECT_FALSE(stations.IsItemSelected(0));
  EXPECT_TRUE(stations.IsItemSelected(1));
  EXPECT_TRUE(stations.IsItemSelected(2));
}

}  // namespace
