// The forecast section of the graph window's thread menus and its panel:
// the section only while the forecast is shown with its inputs, its item of
// the forecast to a station naming the station the panel's list offers;
// the panel at the mouse with the stations still ahead; its answer sets the
// forecast's stop and drops the forecast past it, or takes away a forecast
// thread that was never planned; a thread's forecast is switched off and
// on, a forecast thread taken away; the dispatcher's planned events are let
// go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemRunTimes.h"
#include "Prd/ForecastServices.h"
#include "Se/StationNames.h"
#include "graph_frame.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/menu.h"
#include "wl/smallctrldlg.h"
#include "wl/testing.h"

namespace {

constexpr int32_t kA = 12340, kB = 12350;
constexpr time_t kNine = 9 * 3600;

class HemForecastPanelTest : public HemGraphColumnTest {
 protected:
  void SetUp() override {
    HemGraphColumnTest::SetUp();
    THemGlobal& g = HEM_global();
    options_ = g.options;
    PvhPairRecord pair;
    pair.a = kA;
    pair.b = kB;
    for (auto& block : pair.blocks) block[PvhPairRecord::kRunning] = 300;
    g.runTimes = {pair};
    StationNamesList::Instance().Clear();
    StationNamesList::Instance().ReadText("12340=Березино,100.0\r\n12350=Озёрная,112.5\r\n", kLanguageRussian);
    ForecastStationListReset(g);
    g.options |= PREDICT;
  }
  void TearDown() override {
    ForecastStationListFree();
    StationNamesList::Instance().Clear();
    HEM_global().runTimes.clear();
    HEM_global().options = options_;
    HemGraphColumnTest::TearDown();
  }
  // A train from kB towards kA: its fact part at kB, the forecast's stop
  // and start at kA.
  uint16_t AddPath(uint32_t flags = 0, bool twoAtOneStation = false) {
    std::vector<HemEvent> e;
    int32_t fact = 0;
    if (twoAtOneStation) {
      e = {Event(ha_FORMED, kNine + 3000, kA), Event(ha_DISFORM, kNine + 3005, kA)};
      fact = 0;
    } else {
      HemEvent run = Event(ha_MOVE, kNine + 3400, kB, kA);
      e = {Event(ha_STOP, kNine + 3000, kB), Event(ha_START, kNine + 3300, kB), run, Event(ha_STOP, kNine + 3800, kA),
           Event(ha_START, kNine + 3900, kA)};
      fact = 3;
    }
    HemThread t;
    t.Init(fact, int32_t(e.size()) - fact, e.data());
    t.ident.numberTrain = 2;
    t.flags_data |= flags;
    const int32_t i = HEM_global().vReal.Append(t);
    layout_->Graph()->QueueChangedThreads();
    wl::testing::Pump();
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  std::vector<wl::TMenuItem> MenuOf(uint16_t id) {
    HEM_global().markedThreadId = id;
    return layout_->Graph()->ContextMenu();
  }
  static const wl::TMenuItem* Find(const std::vector<wl::TMenuItem>& items, unsigned id) {
    for (const wl::TMenuItem& i : items) {
      if (i.id == id && !i.IsPopup()) return &i;
      if (const wl::TMenuItem* inner = Find(i.popup, id)) return inner;
    }
    return nullptr;
  }
  void Command(unsigned id) { layout_->Graph()->SendMessage(wl::WM_COMMAND, id, 0); }
  uint32_t options_ = 0;
};

TEST_F(HemForecastPanelTest, TheSectionIsThereWhileTheForecastIsShownAndNamesTheStationAhead) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddPath();
  std::string name;
  for (const ForecastStationEntry& e : ForecastStationList())
    if (e.station == kA) name = e.name;
  ASSERT_FALSE(name.empty()) << "the forecast's list names the station; list of " << ForecastStationList().size();
  struct Case {
    const char* what;
    bool predict, inputs, section;
  } cases[] = {
      {"shown with inputs", true, true, true},
      {"not shown", false, true, false},
      {"no running times", true, false, false},
  };
  const std::vector<PvhPairRecord> inputs = g.runTimes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.options = c.predict ? g.options | PREDICT : g.options & ~uint32_t(PREDICT);
    g.runTimes = c.inputs ? inputs : std::vector<PvhPairRecord>{};
    const std::vector<wl::TMenuItem> items = MenuOf(id);
    ASSERT_FALSE(items.empty());
    const wl::TMenuItem* to = Find(items, kCmGraphForecastStop);
    EXPECT_EQ(to != nullptr, c.section);
    EXPECT_EQ(Find(items, kCmGraphForecastPanel) != nullptr, c.section);
    if (to) EXPECT_EQ(wl::TMenu::ItemText(*to), std::string(ResourceText(kTextHemForecastTo).narrow) + name);
  }
  // A forecast thread has the forecast's own menu.
  g.options |= PREDICT;
  g.runTimes = inputs;
  const uint16_t forecast = AddPath(TF_PREDICT);
  const std::vector<wl::TMenuItem> items = MenuOf(forecast);
  EXPECT_NE(Find(items, kCmGraphForecastOff), nullptr);
  EXPECT_EQ(Find(items, kCmGraphEditEvent), nullptr) << "no train edits on a forecast thread";
}

// The panel's number (its edit, control 0) becomes the thread's stop
// length: the number with its sign, 0 for a text that is none; the list's
// station and the thread's events stay as they were.
TEST_F(HemForecastPanelTest, ThePanelsNumberBecomesTheThreadsStopLength) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddPath();
  g.markedThreadId = id;
  Command(kCmGraphForecastPanel);
  wl::TSmallCtrlDlg* pane = layout_->Graph()->ForecastPanel();
  ASSERT_NE(pane, nullptr);
  const int32_t events = g.vReal.FindById(id)->UsedEvents();
  const int32_t stop = qz::Value(g.vReal.FindById(id)->forecast.stopStation);
  const struct {
    const char* text;
    int32_t length;
  } cases[] = {{"+15", 15}, {"7", 7}, {"-5", -5}, {"", 0}, {"ab", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pane->ValueEdit()->SetText(c.text);
    EXPECT_EQ(layout_->Graph()->SendMessage(wl::kSmallCtrlAnswer, 1, 0), 1);
    const HemThread* t = g.vReal.FindById(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->forecastStopLength, c.length);
    EXPECT_EQ(t->UsedEvents(), events);
    EXPECT_EQ(qz::Value(t->forecast.stopStation), stop);
  }
  // Left without a choice the number is not taken.
  pane->ValueEdit()->SetText("9");
  EXPECT_EQ(layout_->Graph()->SendMessage(wl::kSmallCtrlAnswer, 0, 0), 1);
  EXPECT_EQ(g.vReal.FindById(id)->forecastStopLength, 0);
}

TEST_F(HemForecastPanelTest, ThePanelsStationBecomesTheStopAndTheForecastPastItIsDropped) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddPath();
  g.markedThreadId = id;
  Command(kCmGraphForecastPanel);
  wl::TSmallCtrlDlg* pane = layout_->Graph()->ForecastPanel();
  ASSERT_NE(pane, nullptr) << "the panel command shows the panel";
  EXPECT_EQ(layout_->Graph()->ForecastPanelThread(), id);
  EXPECT_EQ(pane->Mode(), 1);
  ASSERT_EQ(pane->List()->GetCount(), 1) << "the station ahead alone (the train left kB)";
  EXPECT_EQ(int32_t(pane->List()->GetItemData(0)), kA);
  pane->List()->SetSelIndex(0);
  EXPECT_EQ(layout_->Graph()->SendMessage(wl::kSmallCtrlAnswer, 1, 1), 1);
  const HemThread* t = g.vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qz::Value(t->forecast.stopStation), kA);
  EXPECT_EQ(t->UsedEvents(), 4) << "the start after the stop at kA is dropped";
  EXPECT_EQ(qz::Value(t->ArrayBody[3].ESR), kA);

  // A forecast thread made at one station and left without a choice goes.
  const uint16_t fresh = AddPath(TF_PREDICT, true);
  g.markedThreadId = fresh;
  Command(kCmGraphForecastPanel);
  EXPECT_EQ(layout_->Graph()->ForecastPanelThread(), fresh);
  EXPECT_EQ(layout_->Graph()->SendMessage(wl::kSmallCtrlAnswer, 0, 1), 1);
  EXPECT_EQ(g.vReal.FindById(fresh), nullptr);
  EXPECT_NE(g.vReal.FindById(id), nullptr) << "the other thread stays";
  // An answer of another control is not the panel's list.
  g.markedThreadId = id;
  Command(kCmGraphForecastPanel);
  EXPECT_EQ(layout_->Graph()->SendMessage(wl::kSmallCtrlAnswer, 1, 7), 0);
}

TEST_F(HemForecastPanelTest, TheForecastIsSwitchedOffAndOnAndAForecastThreadTakenAway) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddPath();
  g.markedThreadId = id;
  Command(kCmGraphForecastOff);
  const HemThread* t = g.vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qz::Value(t->forecast.stopStation), -1);
  EXPECT_EQ(qz::Value(t->predict), 0) << "its forecast is gone";
  EXPECT_TRUE(wl::TMenu::ItemText(*Find(MenuOf(id), kCmGraphForecastOff)).size() > 0);
  EXPECT_TRUE(Find(MenuOf(id), kCmGraphForecastOff)->checked) << "checked while off";
  Command(kCmGraphForecastOff);
  EXPECT_EQ(qz::Value(g.vReal.FindById(id)->forecast.stopStation), 0) << "on again";

  // A forecast thread goes and its normative thread is no longer forecast.
  HemEvent n[2] = {Event(ha_START, kNine + 3000, kA), Event(ha_STOP, kNine + 3600, kB)};
  HemThread norm = Thread(n, 2, 2);
  norm.flags_data |= TF_PREDICT | TF_NORM;
  const int32_t ni = g.vNorm.Append(norm);
  ASSERT_GE(ni, 0);
  const uint16_t normId = g.vNorm.At(ni)->ThId;
  const uint16_t forecast = AddPath(TF_PREDICT);
  g.markedThreadId = forecast;
  Command(kCmGraphForecastOff);
  EXPECT_EQ(g.vReal.FindById(forecast), nullptr);
  EXPECT_FALSE(g.vNorm.FindById(normId)->flags_data & TF_PREDICT);
}

TEST_F(HemForecastPanelTest, PlannedEventsAreLetGoFromTheFirstPredictedOn) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddPath();
  HemThread* t = g.vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  t->ArrayBody[3].Ops |= kTeFixedPrediction;
  g.markedThreadId = id;
  Command(kCmGraphReleasePlanned);
  t = g.vReal.FindById(id);
  EXPECT_FALSE(qz::Value(t->ArrayBody[3].Ops) & kTeFixedPrediction);
  // Nothing planned: the command is disabled and changes nothing.
  t->ArrayBody[4].Ops |= kTeFixedPrediction;
  Command(kCmGraphReleasePlanned);
  EXPECT_TRUE(qz::Value(g.vReal.FindById(id)->ArrayBody[4].Ops) & kTeFixedPrediction);
}

}  // namespace
