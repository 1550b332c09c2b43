// The graph's marks of a stop at a signal and of a slow run on a span, the
// re-application and cancellation of a thread's warning records and the
// orientation of a record by the graph's rows, on the sample haul.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningMarks.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Dspr/WarningsOnGraph.h"
#include "Dspr/WarningsFile.h"
#include "Hem/HemLoading.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Se/SeGlobal.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "vel/CommandIds.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/window.h"

namespace {

constexpr int32_t T = 36000;  // 10:00
constexpr int32_t A = 12340, B = 12350;

class WarningMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    GameClock::Instance().Set(T, 0);
    SetNextWarningMoment(kNoDueWarning);
    LoadLanguage(25);
  }
  void TearDown() override {
    ClearWarningsTable();
    HEM_global().stationRows.clear();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // A unit's thread of train 2 over `events`.
  static HemThread Thread(std::vector<HemEvent>& events, int32_t unit = 0x1234) {
    HemThread t;
    t.Init(static_cast<int32_t>(events.size()), 0, events.data());
    t.PeDBA = unit;
    t.ident.numberTrain = 2;
    return t;
  }
  static HemEvent Event(uint32_t cat, int32_t moment, int32_t esr, int32_t park, int32_t position, uint8_t way) {
    HemEvent e;
    e.Cat = cat;
    e.Moment = moment;
    e.ESR = esr;
    e.Park = park;
    e.Waynum = position;
    e.Spanway = way;
    return e;
  }
  static WarningRecord Span(int32_t way, int32_t speed, int32_t start, int32_t end) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = A;
    r.EsrTwo = B;
    r.Way = way;
    r.DistanceFrom = 105600;
    r.DistanceTo = 106900;
    r.Vpas = r.Vgr = r.Vels = speed;
    r.TimeStart = start;
    r.TimeEnd = end;
    return r;
  }
  static WarningRecord MarkOf(uint16_t id) {
    WarningRecord r{};
    EXPECT_GE(FindWarningById(r, id), 0) << id;
    return r;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"warning-marks"};
};

TEST_F(WarningMarkTest, WarningMarkOfASignalStopNeedsAMinuteAtOneStationPair) {
  const struct {
    const char* what;
    uint32_t first, second;
    int32_t length;
    int32_t secondPark;
    bool marked;
  } cases[] = {
      {"59 s", ha_SPANSEMASTOP, ha_SPANSTOP_END, 59, B, false},
      {"60 s", ha_SPANSEMASTOP, ha_SPANSTOP_END, 60, B, true},
      {"different station pairs", ha_SPANSEMASTOP, ha_SPANSTOP_END, 600, 12360, false},
      {"a stop not at a signal", ha_SPANSTOP, ha_SPANSTOP_END, 600, B, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HemEvent> events = {Event(c.first, T, A, B, 700, 2), Event(c.second, T + c.length, A, c.secondPark, 700, 2),
                                    Event(ha_SPANSTOP_INFO, 0, 0, 0, 0, 0)};
    const HemThread t = Thread(events);
    const size_t texts = WarningTextBlocksHeld();
    const uint16_t id = MarkSignalStopOnSpan(t, 0);
    if (!c.marked) {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(WarningTextBlocksHeld(), texts);
      continue;
    }
    ASSERT_NE(id, 0) << WarningLastError();
    const WarningRecord r = MarkOf(id);
    EXPECT_EQ(r.Type, 4);
    EXPECT_EQ(qz::Value(r.Org), kMarkSignalStop);
    EXPECT_EQ(qz::Value(r.Flags), 0x8100);
    EXPECT_EQ(qz::Value(r.TimeStart), T + c.length / 2) << "the middle of the stop";
    EXPECT_EQ(qz::Value(r.TimeEnd), kNoDueWarning);
    EXPECT_EQ(qz::Value(r.DistanceFrom), 700);
    EXPECT_EQ(qz::Value(r.DistanceTo), -1);
    EXPECT_EQ(r.Way, 2);
    const std::string text = WarningCommentText(r);
    EXPECT_EQ(text.rfind("10:00 2 ", 0), 0u) << text;
    EXPECT_NE(text.find(ResourceText(13453).narrow), std::string::npos) << text;
    // The same stop once more: a duplicate mark, refused without a text.
    const size_t held = WarningTextBlocksHeld();
    EXPECT_EQ(MarkSignalStopOnSpan(t, 0), 0);
    EXPECT_EQ(WarningLastError(), kWarningDuplicate);
    EXPECT_EQ(WarningTextBlocksHeld(), held);
  }
  // Too near the thread's end: no third event behind the stop.
  std::vector<HemEvent> two = {Event(ha_SPANSEMASTOP, T, A, B, 900, 2), Event(ha_SPANSTOP_END, T + 600, A, B, 900, 2)};
  EXPECT_EQ(MarkSignalStopOnSpan(Thread(two), 0), 0);
}

TEST_F(WarningMarkTest, WarningMarkOfASlowRunTellsWhetherAWindowOrAWarningOfItsWayHeld) {
  const struct {
    const char* what;
    int32_t way, speed, start, end;
    int32_t org;
  } cases[] = {
      {"nothing in force", 0, 0, 0, 0, kMarkSpanStopNoWarning},
      {"a window meanwhile, no speed warning", 2, 0, T - 600, T + 600, kMarkSpanStopUnderWarning},
      {"a window before the run", 2, 0, T - 7200, T - 3600, kMarkSpanStopNoWarning},
      {"a speed warning on the way", 2, 40, T - 600, T + 3600, kMarkSpanStopUnderWarning},
      {"a speed warning on the other way", 1, 40, T - 600, T + 3600, kMarkSpanStopNoWarning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearWarningsTable();
    if (c.way != 0) {
      WarningRecord w = Span(c.way, c.speed, c.start, c.end);
      ASSERT_TRUE(ApplyWarning(w, kWarningNew)) << WarningLastError();
    }
    std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_STOP, T + 900, B, 1, 3, 0)};
    const HemThread t = Thread(events);
    const uint16_t id = MarkSlowRunOnSpan(t, events[0], events[1]);
    ASSERT_NE(id, 0) << WarningLastError();
    const WarningRecord r = MarkOf(id);
    EXPECT_EQ(qz::Value(r.Org), c.org);
    EXPECT_EQ(qz::Value(r.TimeStart), T + 450);
    EXPECT_EQ(qz::Value(r.EsrOne), A);
    EXPECT_EQ(qz::Value(r.EsrTwo), B);
    EXPECT_EQ(qz::Value(r.DistanceFrom), (HemStationDistance(A, B) - 500) / 2);
    const std::string text = WarningCommentText(r);
    EXPECT_NE(text.find(std::string(ResourceText(kTextKindTrain).narrow) + "№ 2 2 "), std::string::npos) << text;
  }
  // No unit's thread, or a run that ends on a span: no mark.
  std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_STOP, T + 900, B, 1, 3, 0)};
  EXPECT_EQ(MarkSlowRunOnSpan(Thread(events, 0x7C000001), events[0], events[1]), 0);
  const HemEvent onSpan = Event(ha_MOVE, T + 900, A, B, 900, 2);
  EXPECT_EQ(MarkSlowRunOnSpan(Thread(events), events[0], onSpan), 0);
}

TEST_F(WarningMarkTest, WarningMarkEndedAtItsStartLeavesTheTableWithItsText) {
  std::vector<HemEvent> events = {Event(ha_SPANSEMASTOP, T, A, B, 700, 2), Event(ha_SPANSTOP_END, T + 120, A, B, 700, 2),
                                  Event(ha_SPANSTOP_INFO, 0, 0, 0, 0, 0)};
  const size_t texts = WarningTextBlocksHeld();
  const uint16_t id = MarkSignalStopOnSpan(Thread(events), 0);
  ASSERT_NE(id, 0);
  WarningRecord moved = MarkOf(id);
  moved.DistanceFrom = 800;
  ASSERT_TRUE(ApplyWarning(moved, kWarningChangeOrCancel));
  EXPECT_EQ(qz::Value(MarkOf(id).DistanceFrom), 800) << "a moved mark stays";
  WarningRecord ended = MarkOf(id);
  CancelWarning(ended);
  ASSERT_TRUE(ApplyWarning(ended, kWarningChangeOrCancel));
  WarningRecord gone{};
  EXPECT_LT(FindWarningById(gone, id), 0);
  EXPECT_EQ(WarningTextBlocksHeld(), texts);
}

TEST_F(WarningMarkTest, WarningMarkThreadsTrainWarningIsReappliedAndCancelledThroughItsThread) {
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.DistanceFrom = 0x1234;
  train.DistanceTo = 2;
  train.Vpas = train.Vgr = train.Vels = 25;
  std::strcpy(train.IndexPE, "2001");
  ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
  std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_MOVE, T + 60, A, B, 900, 2),
                                  Event(ha_STOP, T + 900, B, 1, 3, 0)};
  HemThread t = Thread(events);
  WarningRecord r{};
  EXPECT_FALSE(ThreadPassRecord(t, 1, r)) << "a thread without the warned flag";
  EXPECT_FALSE(CancelThreadWarning(t));
  t.flags_data |= TF_WARNED;
  ASSERT_TRUE(ThreadPassRecord(t, 1, r));
  EXPECT_EQ(r.Id, train.Id);
  ReapplyThreadWarnings(t);  // unchanged: nothing changes
  EXPECT_EQ(WarningsTableCount(), 1u);
  ASSERT_TRUE(CancelThreadWarning(t));
  EXPECT_EQ(WarningsTableCount(), 0u);
  EXPECT_FALSE(CancelThreadWarning(t));
}

TEST_F(WarningMarkTest, WarningMarkIsOrientedByTheGraphsSpanRow) {
  HemStationRow row;
  row.FirstESR = B;
  row.SecondESR = A;
  row.Data = 3000;
  HEM_global().stationRows.push_back(row);
  const int32_t d = HemStationDistance(A, B);
  WarningRecord mark = FreshWarningRecord();
  mark.Type = 4;
  mark.EsrOne = A;
  mark.EsrTwo = B;
  mark.DistanceFrom = 300;
  EXPECT_FALSE(OrientWarningByGraph(mark));
  EXPECT_EQ(qz::Value(mark.EsrOne), B);
  EXPECT_EQ(qz::Value(mark.EsrTwo), A);
  EXPECT_EQ(qz::Value(mark.DistanceFrom), d > 300 ? d - 300 : 300);
  EXPECT_TRUE(OrientWarningByGraph(mark)) << "in the row's order already";
  WarningRecord speed = Span(2, 40, T, T + 600);
  EXPECT_FALSE(OrientWarningByGraph(speed));
  EXPECT_EQ(qz::Value(speed.DistanceFrom), 105600) << "only a mark's position is measured again";
  WarningRecord station = FreshWarningRecord();
  station.EsrOne = A;
  EXPECT_TRUE(OrientWarningByGraph(station));
}

// The table as the graph's store: the graph draws, saves and restores the
// table's warnings.
class WarningMarkGraphTest : public WarningMarkTest {
 protected:
  void SetUp() override {
    WarningMarkTest::SetUp();
    InstallWarningsOnGraph();
    THemGlobal& g = HEM_global();
    g.graphOn = true;
    HemStationRow row;
    row.FirstESR = A;
    row.SecondESR = B;
    row.Data = 3000;
    g.stationRows.push_back(row);
  }
  void TearDown() override {
    HemSetWarningStore({});
    THemGlobal& g = HEM_global();
    while (g.vReal.Count() > 0) g.vReal.RemoveAt(0);
    g.restoredWarnings.clear();
    g.graphOn = false;
    WarningMarkTest::TearDown();
  }
  static int32_t MarkIndex(uint16_t id) { return HEM_global().vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{id}); }
};

TEST_F(WarningMarkGraphTest, WarningMarkOfASpeedWarningIsDrawnFromTheTableAndLeavesWithItsCancellation) {
  WarningRecord speed = Span(2, 40, T - 60, T + 3600);
  SetWarningComment(speed, "Ремонт пути");
  ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
  ASSERT_GE(MarkIndex(speed.Id), 0) << "the graph shows the table's warning";
  HemWarningRecord shown;
  ASSERT_TRUE(HemWarningByNumber(HEM_global(), speed.Id, shown));
  EXPECT_EQ(shown.speedPassenger, 40);
  EXPECT_EQ(shown.comment, "Ремонт пути");
  EXPECT_EQ(shown.firstPlace, A);
  WarningRecord later = MarkOf(speed.Id);
  later.TimeEnd = T + 7200;
  ASSERT_TRUE(ApplyWarning(later, kWarningChangeOrCancel));
  const HemThread* t = HEM_global().vReal.At(MarkIndex(speed.Id));
  ASSERT_GE(t->fact, 2);
  EXPECT_EQ(t->ArrayBody[1].Moment, T + 7200) << "the changed end moves the mark";
  WarningRecord cancelled = MarkOf(speed.Id);
  CancelWarning(cancelled);
  ASSERT_TRUE(ApplyWarning(cancelled, kWarningChangeOrCancel));
  EXPECT_LT(MarkIndex(speed.Id), 0);
  EXPECT_FALSE(HemWarningByNumber(HEM_global(), speed.Id, shown));
}

TEST_F(WarningMarkGraphTest, WarningMarkOfATrainWarningFlagsTheUnitsThreadsWhileItHolds) {
  std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_MOVE, T + 60, A, B, 900, 2),
                                  Event(ha_STOP, T + 900, B, 1, 3, 0)};
  const int32_t index = HEM_global().vReal.Add(Thread(events));
  ASSERT_GE(index, 0);
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.DistanceFrom = 0x1234;
  train.DistanceTo = 2;
  train.Vpas = train.Vgr = train.Vels = 25;
  std::strcpy(train.IndexPE, "2001");
  ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
  EXPECT_TRUE(HEM_global().vReal.At(index)->flags_data & TF_WARNED);
  ASSERT_TRUE(CancelThreadWarning(*HEM_global().vReal.At(index)));
  EXPECT_FALSE(HEM_global().vReal.At(index)->flags_data & TF_WARNED);
  EXPECT_EQ(WarningsTableCount(), 0u);
}

TEST_F(WarningMarkGraphTest, WarningsFileOfTheGraphIsTheTablesAndItsRestoreEntersThroughTheDoor) {
  WarningRecord speed = Span(2, 40, T - 60, kNoDueWarning);
  SetWarningComment(speed, "Ремонт пути");
  ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
  // The graph's file holds the table's warnings section.
  const std::string file = HEM_global().SaveGraph();
  const std::string section = WarningsFileBytes().substr(28 - 4);
  EXPECT_NE(file.find(section), std::string::npos);
  // A restore of the same warning and of a train warning: the duplicate is
  // refused, the train warning is not restored, the graph keeps no copy.
  const std::vector<THemGlobal::RestoredWarning> stored = WarningsTableForFile();
  THemGlobal::RestoredWarning train{};
  WarningRecord t = FreshWarningRecord();
  t.Type = 1;
  t.DistanceFrom = 0x1234;
  t.Vpas = t.Vgr = t.Vels = 25;
  std::memcpy(train.bytes, &t, sizeof t);
  HEM_global().restoredWarnings = stored;
  HEM_global().restoredWarnings.push_back(train);
  const size_t texts = WarningTextBlocksHeld();
  HemApplyRestoredWarnings(0);
  EXPECT_TRUE(HEM_global().restoredWarnings.empty());
  EXPECT_EQ(WarningsTableCount(), 1u);
  EXPECT_EQ(WarningTextBlocksHeld(), texts) << "the refused duplicate's text is released";
  // Restored into an empty table, it comes back under a new Id with its text.
  ClearWarningsTable();
  HEM_global().restoredWarnings = stored;
  HemApplyRestoredWarnings(0);
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry back{};
  ASSERT_TRUE(WarningsTableAt(0, back));
  EXPECT_NE(back.record.Id, speed.Id);
  EXPECT_EQ(WarningCommentText(back.record), "Ремонт пути");
  EXPECT_GE(MarkIndex(back.record.Id), 0);
}

TEST_F(WarningMarkGraphTest, WarningMarkOfASignalStopIsAContextMarkOfTheGraph) {
  std::vector<HemEvent> events = {Event(ha_SPANSEMASTOP, T, A, B, 700, 2), Event(ha_SPANSTOP_END, T + 120, A, B, 700, 2),
                                  Event(ha_SPANSTOP_INFO, 0, 0, 0, 0, 0)};
  const uint16_t id = MarkSignalStopOnSpan(Thread(events), 0);
  ASSERT_NE(id, 0) << WarningLastError();
  const int32_t index = MarkIndex(id);
  ASSERT_GE(index, 0);
  HemThread* mark = HEM_global().vReal.At(index);
  EXPECT_TRUE(mark->IsContextInfoMark());
  EXPECT_EQ(mark->ArrayBody[0].Moment, T + 60);
  WarningRecord moved = MarkOf(id);
  moved.TimeStart = T + 90;
  ASSERT_TRUE(ApplyWarning(moved, kWarningChangeOrCancel));
  EXPECT_EQ(HEM_global().vReal.At(MarkIndex(id))->ArrayBody[0].Moment, T + 90) << "the mark's thread moves";
  WarningRecord ended = MarkOf(id);
  CancelWarning(ended);
  ASSERT_TRUE(ApplyWarning(ended, kWarningChangeOrCancel));
  EXPECT_LT(MarkIndex(id), 0);
}

TEST_F(WarningMarkGraphTest, ApplyWarningTurnsOnTheGraphsViewOfItsKindOnlyWithAWindow) {
  THemGlobal& g = HEM_global();
  g.options2 &= ~uint32_t(kShowWarnings | kShowPossessions);
  WarningRecord first = Span(2, 40, T, T + 600);
  ASSERT_TRUE(ApplyWarning(first, kWarningNew));
  EXPECT_EQ(g.options2 & (kShowWarnings | kShowPossessions), 0u) << "no graph window";
  wl::TWindow window(nullptr, "graph");
  g.graphWindow = &window;
  const struct {
    const char* what;
    int32_t way, speed, flags;
    uint32_t shown;
  } cases[] = {
      {"an automatic window outside mode 3", 1, 0, 0x80, 0},
      {"a speed warning", 2, 40, 0x100, kShowWarnings},
      {"a track-work window", 1, 0, 0x100, kShowWarnings | kShowPossessions},
  };
  int32_t start = T + 1200;
  for (const auto& c : cases) {
    WarningRecord r = Span(c.way, c.speed, start, start + 600);
    start += 1200;
    r.Flags = c.flags;
    ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << c.what << " " << WarningLastError();
    EXPECT_EQ(g.options2 & (kShowWarnings | kShowPossessions), c.shown) << c.what;
  }
  g.graphWindow = nullptr;
}

}  // namespace
