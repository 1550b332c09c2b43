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
#include "Hem/HemReport.h"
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

// Moments are counted in seconds, and 36000 / 3600 = 10. T + 7200 is therefore 12:00 and T - 600
// is 9:50. SetUp puts the game clock at the same T, so a warning that starts at T - 60 has already
// begun when it is entered.
constexpr int32_t T = 36000;  // 10:00
// The two stations that bound the haul. Their order matters: records name A first, and a graph row
// entered as B, A makes the orientation test turn them.
constexpr int32_t A = 12340, B = 12350;

// Gives each test a loaded sample model, an empty warnings table and a known clock. The static
// helpers only build or read values. A record changes the table when a test passes it to
// ApplyWarning or to a function that makes a mark.
class WarningMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    GameClock::Instance().Set(T, 0);
    // The next due moment is global and TearDown does not touch it, so it is reset here to keep an
    // earlier test's value from leaking in.
    SetNextWarningMoment(kNoDueWarning);
    // The marks' comments are compared with ResourceText, so the language has to be loaded before
    // the test body runs.
    LoadLanguage(25);
  }
  // Undoes the global state that outlives the fixture object. The current path is moved away
  // before dir_ is destroyed, because Windows will not remove a folder that is a process's current
  // one.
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
    // The pair of PeDBA and train number is what a train warning is matched against, so the
    // defaults 0x1234 and 2 reappear in the train warnings of the tests below.
    HemThread t;
    t.Init(static_cast<int32_t>(events.size()), 0, events.data());
    t.PeDBA = unit;
    t.ident.numberTrain = 2;
    return t;
  }
  // The fields change meaning with the place. On a span, ESR and Park hold its two stations,
  // Waynum the position and Spanway the way: (A, B, 500, 2) is position 500 on way 2. At a
  // station, ESR is the station and Spanway is 0, as in (B, 1, 3, 0).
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
  // The zone is fixed at 105600 to 106900, so two calls with the same way and times describe the
  // same place. All three speeds get one value, and a speed of 0 makes the record a window instead
  // of a speed warning.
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
  // Returns a copy, so editing it leaves the table alone until the copy goes through ApplyWarning.
  // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value;
  // the test goes on after a missing Id.
  static WarningRecord MarkOf(uint16_t id) {
    WarningRecord r{};
    EXPECT_GE(FindWarningById(r, id), 0) << id;
    return r;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"warning-marks"};
};

// A stop is the event at the given index plus the one after it. The limit of 60 s is inclusive.
// The last two rows last 600 s, so length cannot be what refuses them: one has a different second
// station, the other a different kind of stop.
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
    // The third event gives the stop something behind it. Without it the mark is refused even for
    // a stop of 600 s, as the end of this test shows.
    std::vector<HemEvent> events = {Event(c.first, T, A, B, 700, 2), Event(c.second, T + c.length, A, c.secondPark, 700, 2),
                                    Event(ha_SPANSTOP_INFO, 0, 0, 0, 0, 0)};
    const HemThread t = Thread(events);
    // The number of text blocks is taken before the call so that a refused mark can be shown to
    // leave none behind.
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
    // A mark is a point, not a stretch: a stop of 60 s gives T + 30, its end is kNoDueWarning and
    // its second distance is -1.
    EXPECT_EQ(qz::Value(r.TimeStart), T + c.length / 2) << "the middle of the stop";
    EXPECT_EQ(qz::Value(r.TimeEnd), kNoDueWarning);
    EXPECT_EQ(qz::Value(r.DistanceFrom), 700);
    EXPECT_EQ(qz::Value(r.DistanceTo), -1);
    EXPECT_EQ(r.Way, 2);
    const std::string text = WarningCommentText(r);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a check of the prefix. The 2 after the time is both the train number and the way in this
    // data.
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

// The run lasts from T to T + 900 on way 2. A window from 9:50 to 10:10 overlaps it, and one from
// 8:00 to 9:00 ended an hour earlier. The last two rows differ in their way alone, which shows
// that a warning on the other way does not count.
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
    // The table is emptied for each row, otherwise a warning or mark from the row before could
    // decide the result of this one.
    ClearWarningsTable();
    // Way 0 in a row means that no warning is entered at all.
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
    // The mark stands in the middle of the run: 900 / 2 = 450 s after its start.
    EXPECT_EQ(qz::Value(r.TimeStart), T + 450);
    EXPECT_EQ(qz::Value(r.EsrOne), A);
    EXPECT_EQ(qz::Value(r.EsrTwo), B);
    EXPECT_EQ(qz::Value(r.DistanceFrom), (HemStationDistance(A, B) - 500) / 2);
    const std::string text = WarningCommentText(r);
    EXPECT_NE(text.find(std::string(ResourceText(kTextKindTrain).narrow) + "№ 2 2 "), std::string::npos) << text;
  }
  // No unit's thread, or a run that ends on a span: no mark.
  std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_STOP, T + 900, B, 1, 3, 0)};
  // The two events are the same as in the accepted rows, so the unit number alone is what refuses
  // the mark here.
  EXPECT_EQ(MarkSlowRunOnSpan(Thread(events, 0x7C000001), events[0], events[1]), 0);
  // A second ha_MOVE still between A and B: the run has not reached a station, in contrast to the
  // ha_STOP at B above.
  const HemEvent onSpan = Event(ha_MOVE, T + 900, A, B, 900, 2);
  EXPECT_EQ(MarkSlowRunOnSpan(Thread(events), events[0], onSpan), 0);
}

// A change and a cancellation go through ApplyWarning in the same mode; the contents of the record
// tell them apart. The first call moves the mark and keeps it, the second makes the table drop it.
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
  // This works on the local copy. The entry stays in the table until the ApplyWarning call that
  // follows.
  CancelWarning(ended);
  ASSERT_TRUE(ApplyWarning(ended, kWarningChangeOrCancel));
  // The Id is looked up directly and not through MarkOf, which would count the missing record as a
  // failure.
  WarningRecord gone{};
  EXPECT_LT(FindWarningById(gone, id), 0);
  // The count is back at its value from before the mark was made, so the table released the mark's
  // text together with the entry.
  EXPECT_EQ(WarningTextBlocksHeld(), texts);
}

TEST_F(WarningMarkTest, WarningMarkThreadsPassRecordIsItsUnitsTrainWarningOnlyWhileWarned) {
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  // In a train warning the two distance words are not places: they hold the unit and the train
  // number. Here 0x1234 and 2 match what Thread sets by default.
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
  // This fixture does not connect the table to the graph, so the flag is set by hand. The warning
  // was in the table for the failed call above as well; the flag is the one thing that changes.
  t.flags_data |= TF_WARNED;
  ASSERT_TRUE(ThreadPassRecord(t, 1, r));
  // ApplyWarning writes the new Id into the record it is given, which is why train.Id can be
  // compared here.
  EXPECT_EQ(r.Id, train.Id);
  EXPECT_FALSE(ThreadPassRecord(t, 2, r)) << "no warning of type 2";
}

// The row runs from B to A while the records run from A to B, so a span record has to be turned to
// fit the row.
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
  // False means that the record had to be turned, true that it already stood in the row's order or
  // had nothing to turn. It is not a sign of failure.
  EXPECT_FALSE(OrientWarningByGraph(mark));
  EXPECT_EQ(qz::Value(mark.EsrOne), B);
  EXPECT_EQ(qz::Value(mark.EsrTwo), A);
  // Turning measures the position from the other station. On a span of length 2000, 300 from A
  // becomes 1700 from B. If the span is not longer than the position, the position stays as it
  // was, so it cannot become zero or negative.
  EXPECT_EQ(qz::Value(mark.DistanceFrom), d > 300 ? d - 300 : 300);
  EXPECT_TRUE(OrientWarningByGraph(mark)) << "in the row's order already";
  WarningRecord speed = Span(2, 40, T, T + 600);
  EXPECT_FALSE(OrientWarningByGraph(speed));
  EXPECT_EQ(qz::Value(speed.DistanceFrom), 105600) << "only a mark's position is measured again";
  // A record of a single station has no second end to swap, so it counts as being in order.
  WarningRecord station = FreshWarningRecord();
  station.EsrOne = A;
  EXPECT_TRUE(OrientWarningByGraph(station));
}

// The table as the graph's store: the graph draws, saves and restores the
// table's warnings.
class WarningMarkGraphTest : public WarningMarkTest {
 protected:
  // The base fixture loads the model first, then the table is connected to the graph. The row is
  // entered as A, B, the same order as in the records from Span, so those records need no turning.
  void SetUp() override {
    WarningMarkTest::SetUp();
    InstallWarningsOnGraph();
    THemGlobal& g = HEM_global();
    // Warnings entered while this is false get no mark and no link to a unit's thread, so the
    // tests that expect either depend on it.
    g.graphOn = true;
    HemStationRow row;
    row.FirstESR = A;
    row.SecondESR = B;
    row.Data = 3000;
    g.stationRows.push_back(row);
  }
  // The warning store is detached before the threads go and before the base fixture clears the
  // table. The threads sit in a global collection, where the next test's search by unit would find
  // any that were left.
  void TearDown() override {
    HemSetWarningStore({});
    THemGlobal& g = HEM_global();
    while (g.vReal.Count() > 0) g.vReal.RemoveAt(0);
    g.restoredWarnings.clear();
    g.graphOn = false;
    WarningMarkTest::TearDown();
  }
  // A mark's thread carries a pseudo unit number, the base plus the warning's Id, so it is found
  // with the same search as a real unit. The result is negative when the warning has no mark.
  static int32_t MarkIndex(uint16_t id) { return HEM_global().vReal.IndexOfPe(kHemWarningPseudoBase + int32_t{id}); }
};

// One warning is followed through entry, a moved end and cancellation. The graph knows it in two
// ways, as a thread in vReal and as a record fetched by number, and both have to disappear at the
// end.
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
  // The index is asked for again after the change instead of being kept, so the check does not
  // depend on the thread still having its old place in the collection.
  const HemThread* t = HEM_global().vReal.At(MarkIndex(speed.Id));
  // Event 1 holds the end of the warning, so the thread must have at least two events before it is
  // read.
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
  // The thread has to be in vReal before the warning is applied, because the link is made during
  // that call and looks for the unit's thread there.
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
  WarningRecord pass{};
  ASSERT_TRUE(ThreadPassRecord(*HEM_global().vReal.At(index), 1, pass));
  // The pass record names the table's entry by its Id, so it can serve as the record to cancel.
  CancelWarning(pass);
  ASSERT_TRUE(ApplyWarning(pass, kWarningChangeOrCancel));
  EXPECT_FALSE(HEM_global().vReal.At(index)->flags_data & TF_WARNED);
  EXPECT_EQ(WarningsTableCount(), 0u);
}

TEST_F(WarningMarkGraphTest, WarningsFileOfTheGraphIsTheTablesAndItsRestoreEntersThroughTheDoor) {
  WarningRecord speed = Span(2, 40, T - 60, kNoDueWarning);
  SetWarningComment(speed, "Ремонт пути");
  ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
  // The graph's file holds the table's warnings section.
  const std::string file = HEM_global().SaveGraph();
  // The first 24 bytes (28 - 4) of the table's own file are cut off before the search. Everything
  // after them must stand in the graph's file byte for byte and in one piece.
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
  // A restored warning keeps its record as raw bytes, so the record is copied in bytewise.
  std::memcpy(train.bytes, &t, sizeof t);
  // A copy is handed over, because applying empties the graph's list and the same entries are
  // needed again for the second restore.
  HEM_global().restoredWarnings = stored;
  HEM_global().restoredWarnings.push_back(train);
  const size_t texts = WarningTextBlocksHeld();
  // Two entries go in and the table still holds one: the speed warning is already there, and the
  // train warning is passed over.
  HemApplyRestoredWarnings(0);
  EXPECT_TRUE(HEM_global().restoredWarnings.empty());
  EXPECT_EQ(WarningsTableCount(), 1u);
  EXPECT_EQ(WarningTextBlocksHeld(), texts) << "the refused duplicate's text is released";
  // Restored into an empty table, it comes back under a new Id with its text.
  ClearWarningsTable();
  // The table and its texts were cleared just above, so the comment checked below can only come
  // from the stored entry itself.
  HEM_global().restoredWarnings = stored;
  HemApplyRestoredWarnings(0);
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry back{};
  ASSERT_TRUE(WarningsTableAt(0, back));
  // A restore enters the warning as a new one. The Id saved with it is not taken over, so nothing
  // may keep using the old number after a restore.
  EXPECT_NE(back.record.Id, speed.Id);
  EXPECT_EQ(WarningCommentText(back.record), "Ремонт пути");
  EXPECT_GE(MarkIndex(back.record.Id), 0);
}

// A mark of a stop takes the same road as a speed warning, through the table to a thread in vReal,
// but its time is held in event 0 and there is no separate end to move.
TEST_F(WarningMarkGraphTest, WarningMarkOfASignalStopIsAContextMarkOfTheGraph) {
  std::vector<HemEvent> events = {Event(ha_SPANSEMASTOP, T, A, B, 700, 2), Event(ha_SPANSTOP_END, T + 120, A, B, 700, 2),
                                  Event(ha_SPANSTOP_INFO, 0, 0, 0, 0, 0)};
  // The unit's thread is a temporary that never enters vReal, so the thread found there afterwards
  // is the mark's own.
  const uint16_t id = MarkSignalStopOnSpan(Thread(events), 0);
  ASSERT_NE(id, 0) << WarningLastError();
  const int32_t index = MarkIndex(id);
  ASSERT_GE(index, 0);
  HemThread* mark = HEM_global().vReal.At(index);
  EXPECT_TRUE(mark->IsContextInfoMark());
  // The stop lasts 120 s, and its middle is T + 60.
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
  // Both view bits are cleared first, so a bit that is set later must have come from ApplyWarning.
  g.options2 &= ~uint32_t(kShowWarnings | kShowPossessions);
  WarningRecord first = Span(2, 40, T, T + 600);
  ASSERT_TRUE(ApplyWarning(first, kWarningNew));
  EXPECT_EQ(g.options2 & (kShowWarnings | kShowPossessions), 0u) << "no graph window";
  wl::TWindow window(nullptr, "graph");
  g.graphWindow = &window;
  // The bits are not cleared between the rows, so the order matters. The row that expects 0 has to
  // come first, and the last one expects both bits although the row before it has already set
  // kShowWarnings.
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
    // Each warning gets ten minutes of its own with ten minutes free behind it: 10:20 to 10:30,
    // 10:40 to 10:50, 11:00 to 11:10. None of them meets the one before or the first warning from
    // 10:00 to 10:10.
    start += 1200;
    r.Flags = c.flags;
    ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << c.what << " " << WarningLastError();
    EXPECT_EQ(g.options2 & (kShowWarnings | kShowPossessions), c.shown) << c.what;
  }
  // The pointer is global and the window a local of this test, so it is reset before the window is
  // destroyed.
  g.graphWindow = nullptr;
}

// What makes a record void depends on its kind: a missing text for a mark, a speed of -1 for a
// unit's warning, and an end not later than the start for a span. The last two rows have valid
// times and a speed or zone, yet are void by their type.
TEST_F(WarningMarkTest, WarningIsVoidByKindPlaceTimesAndText) {
  WarningRecord markWithText = FreshWarningRecord();
  markWithText.Type = 4;
  markWithText.EsrOne = A;
  markWithText.TimeStart = T;
  SetWarningComment(markWithText, "Пометка");
  WarningRecord markWithoutText = markWithText;
  // The copy shares its text block with the original. Setting the reference to 0 detaches the copy
  // without releasing the block, which the original still needs.
  SetWarningCommentBlock(markWithoutText, 0);
  WarningRecord unit = FreshWarningRecord();
  unit.Type = 1;
  unit.DistanceFrom = 0x1234;
  unit.Vpas = 25;
  WarningRecord unitCancelled = unit;
  unitCancelled.Vpas = -1;
  const WarningRecord span = Span(2, 40, T, T + 600);
  // Start and end are equal, the edge of the rule: a span warning must end strictly after it
  // starts.
  const WarningRecord spanEndedAtStart = Span(2, 40, T, T);
  const WarningRecord spanEndedBefore = Span(2, 40, T, T - 1);
  WarningRecord rowMark = Span(0, 0, T, T + 600);
  rowMark.Type = 2;
  WarningRecord unknown = Span(2, 40, T, T + 600);
  unknown.Type = 0;
  const struct {
    const char* what;
    const WarningRecord& record;
    bool isVoid;
  } cases[] = {
      {"a mark with its text", markWithText, false},
      {"a mark without text", markWithoutText, true},
      {"a unit's warning in force", unit, false},
      {"a unit's warning cancelled by its speed", unitCancelled, true},
      {"a span warning ending after its start", span, false},
      {"a span warning ending at its start", spanEndedAtStart, true},
      {"a span warning ending before its start", spanEndedBefore, true},
      {"a row mark", rowMark, true},
      {"a record of no kind", unknown, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WarningIsVoid(c.record), c.isVoid);
    EXPECT_EQ(WarningIsVoid(MakeWarningEntry(c.record)), c.isVoid) << "the entry answers as its record";
  }
  // One record still refers to the text block, so it is released exactly once.
  FreeHeapBuffer(markWithText);
}

// The marks of the graph kept in step with the table: moved, removed and
// linked to a unit's thread.
class WarningLinkTest : public WarningMarkGraphTest {
 protected:
  // Returns the first event of the category, or null. The pointer leads into the thread's own
  // array, so it must be fetched again after a call that may change or remove the thread. The
  // search stops at fact, the number of events in use.
  static const HemEvent* EventOf(const HemThread& t, uint32_t cat) {
    for (int32_t k = 0; k < t.fact; ++k)
      if (t.ArrayBody[k].Cat == cat) return &t.ArrayBody[k];
    return nullptr;
  }
  // Null means that the warning has no mark. The tests call this again after each change instead
  // of keeping the pointer.
  static HemThread* MarkThread(uint16_t id) {
    const int32_t index = MarkIndex(id);
    return index >= 0 ? HEM_global().vReal.At(index) : nullptr;
  }
  // In a train warning Way is not a track. Once the warning is linked it holds the ThId of the
  // thread it is bound to, and -1 stands for a warning not bound yet.
  static WarningRecord TrainWarning(int32_t unit, int32_t number, int32_t speed) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.DistanceFrom = unit;
    r.DistanceTo = number;
    r.Way = -1;  // as the train's warning dialog enters it: no thread yet
    r.Vpas = r.Vgr = r.Vels = speed;
    std::strcpy(r.IndexPE, "2001");
    return r;
  }
  // A thread of `unit` and train 2 in vReal; its ThId.
  static uint16_t AddUnitThread(int32_t unit) {
    std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_MOVE, T + 60, A, B, 900, 2),
                                    Event(ha_STOP, T + 900, B, 1, 3, 0)};
    // The ThId is returned and not this index, because an index can shift when threads are added
    // or removed, while FindById still finds the thread.
    const int32_t index = HEM_global().vReal.Add(Thread(events, unit));
    EXPECT_GE(index, 0);
    return index >= 0 ? HEM_global().vReal.At(index)->ThId : 0;
  }
  // The ThId must belong to a thread in vReal: the result of the search is used without a check
  // for null.
  static uint32_t FlagsOf(uint16_t thId) { return HEM_global().vReal.FindById(thId)->flags_data; }
};

// A window has an extra event that a speed warning lacks. That event takes the factual end, T +
// 6600 or 11:50, while the ordinary end event keeps the planned T + 7200, 12:00.
TEST_F(WarningLinkTest, WarningMarkOfASpeedWarningAndAWindowCarriesItsTimes) {
  const struct {
    const char* what;
    int32_t way, speed, factualEnd;
    bool window;
    int32_t windowMoment;
  } cases[] = {
      {"a speed warning 10:00-12:00 at 40/40/40", 2, 40, 0, false, 0},
      {"a possession window ending in fact at 11:50", 1, 0, T + 6600, true, T + 6600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearWarningsTable();
    WarningRecord r = Span(c.way, c.speed, T, T + 7200);
    r.TimeFactEnd = c.factualEnd;
    ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
    const HemThread* t = MarkThread(r.Id);
    ASSERT_NE(t, nullptr);
    const HemEvent* on = EventOf(*t, ha_WARN_ON);
    const HemEvent* off = EventOf(*t, ha_WARN_OFF);
    const HemEvent* info = EventOf(*t, ha_WARN_INFO);
    ASSERT_TRUE(on && off && info);
    EXPECT_EQ(on->Moment, T);
    EXPECT_EQ(off->Moment, T + 7200);
    // The warning's number takes up the low 16 bits of this word, so the upper half is masked off
    // before comparing.
    EXPECT_EQ(uint32_t(info->Waynum) & 0xFFFF, uint32_t(qz::Value(r.Id))) << "the information names the warning";
    const HemEvent* window = EventOf(*t, ha_WIND_INFO);
    ASSERT_EQ(window != nullptr, c.window);
    if (window) EXPECT_EQ(window->Moment, c.windowMoment);
  }
}

// The two changes use the same call and mode. Which one removes the mark follows from the times: T
// + 9000 is after the start, T - 600 is before it.
TEST_F(WarningLinkTest, WarningMarkMovesWithItsWarningAndLeavesWhenItEndsBeforeItStarts) {
  WarningRecord r = Span(1, 0, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  ASSERT_NE(MarkThread(r.Id), nullptr);
  // The end moved on the road: the mark's end follows, to be reported
  // again, and its window takes the end while it has no factual end.
  WarningRecord later = MarkOf(r.Id);
  later.TimeEnd = T + 9000;
  ASSERT_TRUE(ApplyWarning(later, kWarningChangeOrCancel)) << WarningLastError();
  const HemThread* t = MarkThread(r.Id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(EventOf(*t, ha_WARN_OFF)->Moment, T + 9000);
  EXPECT_TRUE(EventOf(*t, ha_WARN_OFF)->Ops & 0x40);
  // This warning has no factual end, so the window follows the planned one. With a factual end
  // given, the window event holds that instead, as the test above shows.
  EXPECT_EQ(EventOf(*t, ha_WIND_INFO)->Moment, T + 9000);
  // An end before the start removes the mark.
  WarningRecord early = MarkOf(r.Id);
  early.TimeEnd = T - 600;
  ApplyWarning(early, kWarningChangeOrCancel);
  EXPECT_EQ(MarkThread(r.Id), nullptr);
}

// A changed zone moves the mark on its row as a new warning of that zone
// would stand, while the table keeps the zone located on the span (the
// words the model's speed checks read), not the row's projection.
TEST_F(WarningLinkTest, WarningMarkOfAChangedZoneMovesOnItsRowAndTheTableKeepsTheLocatedZone) {
  struct Placed {
    int32_t on, off, zoneFrom, zoneTo;
  };
  auto placed = [&](uint16_t id) {
    // A value of -1 means that the event or entry was not found. The later check that want.on is
    // not negative rules out a comparison of two failed searches.
    Placed p{-1, -1, -1, -1};
    if (const HemThread* t = MarkThread(id)) {
      if (const HemEvent* on = EventOf(*t, ha_WARN_ON)) p.on = on->Waynum;
      if (const HemEvent* off = EventOf(*t, ha_WARN_OFF)) p.off = off->Waynum;
    }
    WarningEntry e{};
    // The loop has no count of its own: WarningsTableAt returns false behind the last entry and
    // ends it.
    for (size_t i = 0; WarningsTableAt(i, e); ++i)
      if (qz::Value(e.record.Id) == id) {
        p.zoneFrom = qz::Value(e.ZoneFrom);
        p.zoneTo = qz::Value(e.ZoneTo);
      }
    return p;
  };
  auto moveZone = [](WarningRecord& r) {
    r.DistanceFrom = 106000;
    r.DistanceTo = 106500;
  };
  WarningRecord fresh = Span(2, 40, T, T + 7200);
  moveZone(fresh);
  ASSERT_TRUE(ApplyWarning(fresh, kWarningNew)) << WarningLastError();
  // A warning entered with the new zone from the start gives the expected values, so the test
  // needs no fixed row positions of its own.
  const Placed want = placed(fresh.Id);
  ASSERT_GE(want.on, 0);
  // The reference warning has to go first, because the second one is moved to the same way, times
  // and zone.
  ClearWarningsTable();

  WarningRecord r = Span(2, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  const Placed before = placed(r.Id);
  // If both zones fell on the same row position, the checks after the move would pass even when
  // nothing had moved.
  ASSERT_NE(before.on, want.on) << "the two zones stand apart on the row";
  WarningRecord moved = MarkOf(r.Id);
  moveZone(moved);
  ASSERT_TRUE(ApplyWarning(moved, kWarningChangeOrCancel)) << WarningLastError();
  const Placed after = placed(r.Id);
  EXPECT_EQ(after.on, want.on);
  EXPECT_EQ(after.off, want.off);
  EXPECT_EQ(after.zoneFrom, want.zoneFrom);
  EXPECT_EQ(after.zoneTo, want.zoneTo);
}

TEST_F(WarningLinkTest, WarningMarkMoveChecksTheMarkAndTheStationFormKeepsTimesThatNoLongerFit) {
  THemGlobal& g = HEM_global();
  WarningRecord r = Span(2, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  // The graph's own form of the record is built once and handed straight to MoveWarningMark below.
  // The table takes no part in these moves and keeps its times.
  const HemWarningRecord base = GraphRecordOf(MakeWarningEntry(MarkOf(r.Id)));
  // A start of 0 counts as not given and leaves the mark's start alone. The station form checks
  // the new times against the mark's present ones: T + 8000 to T + 9000 is a valid pair, but it
  // starts after the mark's end at T + 7200, so nothing moves. That form also flags the start
  // alone for export, while the span form flags both ends.
  const struct {
    const char* what;
    bool graphOn, stationForm, otherNumberInInfo;
    int32_t start, end;
    int32_t onMoment, offMoment;
    bool onExported, offExported;
    uint32_t positionShift = 0;  // added to the mark's own position
  } cases[] = {
      {"the graph off", false, false, false, T + 60, T + 7260, T, T + 7200, false, false},
      {"the information naming another warning", true, false, true, T + 60, T + 7260, T, T + 7200, false, false},
      {"the span form", true, false, false, T + 60, T + 7260, T + 60, T + 7260, true, true},
      {"the span form, no start given", true, false, false, 0, T + 7260, T, T + 7260, false, true},
      {"the station form", true, true, false, T + 60, T + 7260, T + 60, T + 7260, true, false},
      {"the station form, an end before the mark's start", true, true, false, T - 7200, T - 3600, T, T + 7200, false,
       false},
      {"the station form, a start after the mark's end", true, true, false, T + 8000, T + 9000, T, T + 7200, false,
       false},
      {"the station form, the mark at another position", true, true, false, T + 60, T + 7260, T, T + 7200, false,
       false, 1},
      {"the station form, the mark at another row place", true, true, false, T + 60, T + 7260, T, T + 7200, false,
       false, 0x10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HemThread* t = MarkThread(r.Id);
    ASSERT_NE(t, nullptr);
    // The mark as entered, no export bits.
    HemEvent* on = const_cast<HemEvent*>(EventOf(*t, ha_WARN_ON));
    HemEvent* off = const_cast<HemEvent*>(EventOf(*t, ha_WARN_OFF));
    ASSERT_TRUE(on && off);
    // All rows work on the same mark, so its times and export bits are put back before each of
    // them.
    on->Moment = T;
    off->Moment = T + 7200;
    on->Ops &= ~0x40;
    off->Ops &= ~0x40;
    const int32_t info = t->ArrayBody[2].Waynum;
    // The low half is replaced by the next number and the high half kept: 0x00020005 becomes
    // 0x00020006. The mask keeps a low half of 0xFFFF from carrying into the high half.
    if (c.otherNumberInInfo) t->ArrayBody[2].Waynum = int32_t((uint32_t(info) & 0xFFFF0000u) | ((uint32_t(info) + 1) & 0xFFFF));
    g.graphOn = c.graphOn;
    HemWarningRecord w = base;
    w.start = c.start;
    w.end = c.end;
    // The mark's start position: its place code above, its offset below.
    const uint32_t position = (uint32_t(on->Park) << 16 | (uint32_t(on->Waynum) & 0xFFFF)) + c.positionShift;
    g.MoveWarningMark(w, c.stationForm, position);
    g.graphOn = true;
    t = MarkThread(r.Id);
    ASSERT_NE(t, nullptr);
    // The word is put back whether or not the row changed it, so the next row finds the mark under
    // its right number.
    t->ArrayBody[2].Waynum = info;
    EXPECT_EQ(EventOf(*t, ha_WARN_ON)->Moment, c.onMoment);
    EXPECT_EQ(EventOf(*t, ha_WARN_OFF)->Moment, c.offMoment);
    EXPECT_EQ((EventOf(*t, ha_WARN_ON)->Ops & 0x40) != 0, c.onExported);
    EXPECT_EQ((EventOf(*t, ha_WARN_OFF)->Ops & 0x40) != 0, c.offExported);
  }
  // The station form removes a mark that no longer starts before it ends.
  HemWarningRecord ended = base;
  // An end equal to the start is already enough for removal.
  ended.end = ended.start;
  g.MoveWarningMark(ended, true, 0);
  EXPECT_EQ(MarkThread(r.Id), nullptr);
}

// Removal has to agree in three places: the mark's thread, the text block it owns, and the
// reference in the caller's record. A refusal must leave all three untouched.
TEST_F(WarningLinkTest, UnitWarningMarkLeavesOnlyForAContextMarkAndTakesItsText) {
  std::vector<HemEvent> events = {Event(ha_SPANSEMASTOP, T, A, B, 700, 2), Event(ha_SPANSTOP_END, T + 120, A, B, 700, 2),
                                  Event(ha_SPANSTOP_INFO, 0, 0, 0, 0, 0)};
  const uint16_t mark = MarkSignalStopOnSpan(Thread(events), 0);
  ASSERT_NE(mark, 0) << WarningLastError();
  WarningRecord speed = Span(2, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
  THemGlobal& g = HEM_global();
  // A speed warning's record, a mark of no thread and a mark whose thread
  // does not start with its place: nothing leaves, no text is released.
  WarningRecord speedRecord = MarkOf(speed.Id);
  WarningRecord noThread = MarkOf(mark);
  // No warning has this number, so the record is a proper mark in everything except that no thread
  // can be found for it.
  noThread.Id = static_cast<uint16_t>(mark + 100);
  HemThread* markThread = MarkThread(mark);
  ASSERT_NE(markThread, nullptr);
  // The category is kept so that the row that breaks the thread's first event can be undone before
  // the next checks.
  const uint32_t placeEvent = markThread->ArrayBody[0].Cat;
  const size_t texts = WarningTextBlocksHeld();
  const struct {
    const char* what;
    WarningRecord record;
    bool breakPlace;
  } refused[] = {
      {"a speed warning", speedRecord, false},
      {"a mark without a thread", noThread, false},
      {"a mark whose thread starts otherwise", MarkOf(mark), true},
  };
  // Each row is taken by value because the array is const and RemoveUnitWarningMark may change the
  // record it is given.
  for (auto c : refused) {
    SCOPED_TRACE(c.what);
    if (c.breakPlace) MarkThread(mark)->ArrayBody[0].Cat = ha_WARN_ON;
    const uint32_t block = WarningCommentBlock(c.record);
    EXPECT_FALSE(g.RemoveUnitWarningMark(c.record));
    MarkThread(mark)->ArrayBody[0].Cat = placeEvent;
    EXPECT_EQ(WarningCommentBlock(c.record), block);
    EXPECT_EQ(WarningTextBlocksHeld(), texts);
    EXPECT_NE(MarkThread(mark), nullptr);
    EXPECT_NE(MarkThread(speed.Id), nullptr);
  }
  // The mark ended at its start on the road: its thread and its text go,
  // and the table lets go of the entry.
  WarningRecord ended = MarkOf(mark);
  CancelWarning(ended);
  ASSERT_TRUE(ApplyWarning(ended, kWarningChangeOrCancel));
  EXPECT_EQ(MarkThread(mark), nullptr);
  // The caller's record loses its reference along with the block, so it cannot be used to reach or
  // release the text a second time.
  EXPECT_EQ(WarningCommentBlock(ended), 0u);
  EXPECT_EQ(WarningTextBlocksHeld(), texts - 1);
  WarningRecord gone{};
  EXPECT_LT(FindWarningById(gone, mark), 0);
  EXPECT_NE(MarkThread(speed.Id), nullptr);
  // The graph's own call on a mark with a new text: that text is released.
  const uint16_t second = MarkSignalStopOnSpan(Thread(events), 0);
  ASSERT_NE(second, 0) << WarningLastError();
  WarningRecord record = MarkOf(second);
  SetWarningComment(record, "Новый текст");
  // Counted after the new text is set, so the difference below measures what the removal alone
  // releases.
  const size_t withNew = WarningTextBlocksHeld();
  EXPECT_TRUE(g.RemoveUnitWarningMark(record));
  EXPECT_EQ(WarningCommentBlock(record), 0u);
  EXPECT_EQ(WarningTextBlocksHeld(), withNew - 1);
  EXPECT_EQ(MarkThread(second), nullptr);
}

// Two threads share the unit and train number and a third has another unit, which separates a
// match by unit from the choice of the first thread among equals.
TEST_F(WarningLinkTest, UnitWarningIsBoundToTheFirstThreadOfItsUnitAndFlagsItWhileItHolds) {
  const uint16_t first = AddUnitThread(0x1234);
  const uint16_t second = AddUnitThread(0x1234);
  const uint16_t other = AddUnitThread(0x4321);
  WarningRecord w = TrainWarning(0x1234, 2, 25);
  ASSERT_TRUE(ApplyWarning(w, kWarningNew)) << WarningLastError();
  // The link is written to the caller's record as well as to the table's entry, so a later change
  // made from either one is already bound.
  EXPECT_EQ(qz::Value(w.Way), int32_t{first}) << "the applied record names the thread";
  WarningEntry stored{};
  ASSERT_TRUE(WarningsTableAt(0, stored));
  EXPECT_EQ(qz::Value(stored.record.Way), int32_t{first}) << "the table's entry names it";
  EXPECT_TRUE(FlagsOf(first) & TF_WARNED);
  EXPECT_FALSE(FlagsOf(second) & TF_WARNED) << "only the first thread of the unit";
  EXPECT_FALSE(FlagsOf(other) & TF_WARNED);
  // The thread's pass record is that warning, for its kind and ThId only.
  WarningRecord r{};
  // The result is an index into the table, so 0 is a success here and -1 means that no record was
  // found.
  EXPECT_EQ(HemThread::GetPassInfo(*HEM_global().vReal.FindById(first), r, 1), 0) << "its table index";
  EXPECT_EQ(qz::Value(r.Id), qz::Value(w.Id));
  EXPECT_EQ(HemThread::GetPassInfo(*HEM_global().vReal.FindById(first), r, 2), -1) << "another kind";
  // The flag is set by hand so that the missing flag cannot be the reason for the refusal. What
  // remains is that the warning is bound to the other thread's ThId.
  HEM_global().vReal.FindById(second)->flags_data |= TF_WARNED;
  EXPECT_EQ(HemThread::GetPassInfo(*HEM_global().vReal.FindById(second), r, 1), -1) << "another ThId";
  // Cleared again, otherwise the check after the change below would find a flag that this test had
  // set itself.
  HEM_global().vReal.FindById(second)->flags_data &= ~uint32_t(TF_WARNED);
  // A change keeps the flag; the bound entry links no other thread.
  WarningRecord slower = MarkOf(w.Id);
  slower.Vpas = slower.Vgr = slower.Vels = 15;
  ASSERT_TRUE(ApplyWarning(slower, kWarningChangeOrCancel)) << WarningLastError();
  EXPECT_TRUE(FlagsOf(first) & TF_WARNED);
  EXPECT_FALSE(FlagsOf(second) & TF_WARNED);
  // Cancelled through the thread: the flag goes with the warning.
  ASSERT_TRUE(HEM_global().vReal.FindById(first)->CancelUnitWarning());
  EXPECT_FALSE(FlagsOf(first) & TF_WARNED);
  EXPECT_EQ(WarningsTableCount(), 0u);
  EXPECT_FALSE(HEM_global().vReal.FindById(first)->CancelUnitWarning()) << "nothing left to cancel";
}

// LinkUnitWarning is called directly on entries that are not in the table, so each row shows the
// link step alone. A type 1 warning sets TF_WARNED and a type 4 mark TF_ICONED. An entry bound to
// ThId 999 stays bound to it and is not moved to another thread of the unit.
TEST_F(WarningLinkTest, UnitWarningLinkNeedsTheGraphAndAThreadOfItsUnitNumberAndThId) {
  THemGlobal& g = HEM_global();
  const uint16_t first = AddUnitThread(0x1234);
  const uint16_t second = AddUnitThread(0x1234);
  const auto entry = [](int32_t unit, int32_t number, int32_t way, uint8_t type) {
    WarningRecord r = TrainWarning(unit, number, 25);
    r.Way = way;
    r.Type = type;
    return MakeWarningEntry(r);
  };
  const struct {
    const char* what;
    bool graphOn;
    WarningEntry entry;
    int32_t mode;
    uint32_t firstFlags, secondFlags;
    int32_t way;
  } cases[] = {
      {"the graph off", false, entry(0x1234, 2, -1, 1), 0, 0, 0, -1},
      {"no thread of the unit", true, entry(0x5555, 2, -1, 1), 0, 0, 0, -1},
      {"no thread of the number", true, entry(0x1234, 3, -1, 1), 0, 0, 0, -1},
      {"unbound: the first thread", true, entry(0x1234, 2, -1, 1), 0, TF_WARNED, 0, first},
      {"bound to the second thread", true, entry(0x1234, 2, second, 1), 0, 0, TF_WARNED, second},
      {"bound to a thread that is gone", true, entry(0x1234, 2, 999, 1), 0, 0, 0, 999},
      {"a mark of the unit", true, entry(0x1234, 2, -1, 4), 0, TF_ICONED, 0, first},
      {"a change of a mark without its text", true, entry(0x1234, 2, first, 4), 3, 0, 0, first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The two threads serve all the rows, so both flags are cleared before each one.
    g.vReal.FindById(first)->flags_data &= ~uint32_t(TF_WARNED | TF_ICONED);
    g.vReal.FindById(second)->flags_data &= ~uint32_t(TF_WARNED | TF_ICONED);
    // The row with a mode starts from a flag that is already set, because it has to show that a
    // mark without text takes the flag away.
    if (c.mode != 0) g.vReal.FindById(first)->flags_data |= TF_ICONED;
    g.graphOn = c.graphOn;
    // Linking writes the ThId into Way, so it works on a copy and leaves the const row as it was.
    WarningEntry e = c.entry;
    g.LinkUnitWarning(e, c.mode);
    g.graphOn = true;
    EXPECT_EQ(FlagsOf(first) & (TF_WARNED | TF_ICONED), c.firstFlags);
    EXPECT_EQ(FlagsOf(second) & (TF_WARNED | TF_ICONED), c.secondFlags);
    EXPECT_EQ(qz::Value(e.record.Way), c.way);
  }
}

// Warnings entered while the graph is off (the reload before the graph
// starts) get their marks and unit links once it is on; a second pass, and
// a warning entered with the graph on, add nothing twice.
TEST_F(WarningLinkTest, WarningsEnteredWhileTheGraphWasOffAreProjectedOnceItIsOn) {
  THemGlobal& g = HEM_global();
  const uint16_t unitThread = AddUnitThread(0x1234);
  g.graphOn = false;
  WarningRecord speed = Span(2, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
  WarningRecord train = TrainWarning(0x1234, 2, 25);
  ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
  EXPECT_EQ(MarkThread(speed.Id), nullptr) << "no mark while the graph is off";
  EXPECT_FALSE(FlagsOf(unitThread) & TF_WARNED);
  ProjectWarningsOnGraph();
  EXPECT_EQ(MarkThread(speed.Id), nullptr) << "nothing while the graph is off";
  g.graphOn = true;
  WarningRecord window = Span(1, 0, T, T + 3600);
  // This warning is entered with the graph on and has its mark at once. Its event count is kept to
  // show that the passes below do not add to it.
  ASSERT_TRUE(ApplyWarning(window, kWarningNew)) << WarningLastError();
  ASSERT_NE(MarkThread(window.Id), nullptr);
  const int32_t windowEvents = MarkThread(window.Id)->fact;
  // The first pass has to create the missing mark. The second finds everything in place and must
  // leave the counts the same.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ProjectWarningsOnGraph();
    const HemThread* t = MarkThread(speed.Id);
    ASSERT_NE(t, nullptr);
    // A speed warning has no window event, so three is the full number. A repeated projection
    // would show up here as more.
    EXPECT_EQ(t->fact, 3) << "on, off and information, once";
    ASSERT_NE(EventOf(*t, ha_WARN_ON), nullptr);
    EXPECT_EQ(EventOf(*t, ha_WARN_ON)->Moment, T);
    EXPECT_EQ(EventOf(*t, ha_WARN_OFF)->Moment, T + 7200);
    EXPECT_EQ(MarkThread(window.Id)->fact, windowEvents) << "a shown warning is left alone";
    EXPECT_TRUE(FlagsOf(unitThread) & TF_WARNED) << "the unit's warning is linked";
  }
  WarningRecord bound{};
  ASSERT_GE(FindWarningById(bound, train.Id), 0);
  EXPECT_EQ(qz::Value(bound.Way), int32_t{unitThread}) << "the table's entry names the thread";
}

// A new dispatcher's mark on a span linked to a unit (its unit link, the
// word at byte 27, not 0) names its own thread in the link's high half: the
// table's entry and the entered record take the new link, the mark is a
// child thread and carries the link in a second information event. A mark
// without a link stays as it was made.
TEST_F(WarningLinkTest, UnitLinkedSpanMarkNamesItsThreadInTheLink) {
  const struct {
    const char* what;
    int32_t link;
  } cases[] = {{"no unit link", 0}, {"a unit link", 0x0055}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearWarningsTable();
    WarningRecord r = FreshWarningRecord();
    r.Type = 4;
    r.EsrOne = A;
    r.EsrTwo = B;
    r.Way = 2;
    r.DistanceFrom = 700;
    r.TimeStart = T;
    r.TimeEnd = kWarningUntilCancelled;
    r.Org = 3;
    // In a mark of type 4 this word is not a speed but the link to a unit.
    r.Vpas = c.link;
    SetWarningComment(r, "Стоянка на перегоне");
    ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
    const HemThread* t = MarkThread(r.Id);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ArrayBody[0].Cat, ha_ICNTXT_SPN);
    // The mark's ThId goes into the upper 16 bits and the given link stays below: ThId 3 with link
    // 0x0055 gives 0x00030055. A link of 0 stays 0 and gets no ThId.
    const int32_t expected = c.link == 0 ? 0 : int32_t(uint32_t(t->ThId) << 16 | uint32_t(c.link));
    EXPECT_EQ(qz::Value(r.Vpas), expected) << "the entered record";
    EXPECT_EQ(qz::Value(MarkOf(r.Id).Vpas), expected) << "the table's entry";
    EXPECT_EQ((t->flags_data & TF_CHILD_THREAD) != 0, c.link != 0);
    // A plain mark has its place event and one information event; the link adds one more, which is
    // checked by index below.
    ASSERT_EQ(t->fact, c.link == 0 ? 2 : 3);
    if (c.link != 0) {
      EXPECT_EQ(t->ArrayBody[2].Cat, ha_ICNTXT_INFO);
      EXPECT_EQ(t->ArrayBody[2].Moment, expected) << "the information carries the link";
      EXPECT_EQ(t->ArrayBody[2].Waynum, 2) << "and the way";
    }
  }
}

// A mark's pass record is the table's whole record: its text reference,
// object name, unit index and cause come with it, so that a record sent to
// the peers or entered again keeps its text.
TEST_F(WarningLinkTest, MarkPassRecordIsTheTablesWholeRecord) {
  WarningRecord r = Span(2, 40, T, T + 7200);
  std::strcpy(r.ObjName, "ЧП2");
  std::strcpy(r.IndexPE, "2001");
  r.Cause = 1605;
  SetWarningComment(r, "Ремонт пути");
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  const HemThread* t = MarkThread(r.Id);
  ASSERT_NE(t, nullptr);
  WarningRecord pass{};
  // The returned 0 is the index of the table's single entry, not a flag for failure.
  ASSERT_EQ(HemThread::GetPassInfo(*t, pass, 0), 0);
  const WarningRecord stored = MarkOf(r.Id);
  EXPECT_NE(WarningCommentBlock(pass), 0u);
  // Both records refer to the same block and there is no second text, so the pass record must not
  // release it on its own.
  EXPECT_EQ(WarningCommentBlock(pass), WarningCommentBlock(stored));
  EXPECT_EQ(WarningCommentText(pass), "Ремонт пути");
  EXPECT_STREQ(pass.ObjName, stored.ObjName);
  EXPECT_STREQ(pass.IndexPE, "2001");
  EXPECT_EQ(qz::Value(pass.Cause), 1605);
  EXPECT_EQ(qz::Value(pass.EsrOne), A);
  EXPECT_EQ(qz::Value(pass.EsrTwo), B);
  // Entered again with a later end, the warning keeps its text.
  pass.TimeEnd = T + 9000;
  // The record comes back with the block that the entry already holds. The change must not release
  // that block as a replaced text, or the comment read below would be lost.
  ASSERT_TRUE(ApplyWarning(pass, kWarningChangeOrCancel)) << WarningLastError();
  EXPECT_EQ(qz::Value(MarkOf(r.Id).TimeEnd), T + 9000);
  EXPECT_EQ(WarningCommentText(MarkOf(r.Id)), "Ремонт пути");
}

// The unit goes over to the new thread, but the warning does not. It is bound to the old thread by
// ThId, so the split cancels it instead of passing it on.
TEST_F(WarningLinkTest, UnitWarningEndsWithTheOldThreadOfASplit) {
  THemGlobal& g = HEM_global();
  std::vector<HemEvent> events = {Event(ha_MOVE, T, A, B, 500, 2), Event(ha_THROUGH, T + 600, B, 1, 3, 0),
                                  Event(ha_MOVE, T + 900, B, A, 200, 1)};
  const int32_t index = g.vReal.Add(Thread(events));
  ASSERT_GE(index, 0);
  // The ThId is kept because the split adds a thread. The old thread is looked up by it
  // afterwards, whatever its index is then.
  const uint16_t old = g.vReal.At(index)->ThId;
  WarningRecord w = TrainWarning(0x1234, 2, 25);
  ASSERT_TRUE(ApplyWarning(w, kWarningNew)) << WarningLastError();
  ASSERT_TRUE(FlagsOf(old) & TF_WARNED);
  int32_t born = -1;
  // The thread is split at event 1, the passage of station B. The index of the new thread comes
  // back in born, which starts at -1 so that a split that sets nothing is noticed below.
  ASSERT_TRUE(HemSplitThreadAt(g.vReal, g.vReal.IndexOf(old), 1, born, T + 1000));
  EXPECT_EQ(WarningsTableCount(), 0u) << "the unit's warning is cancelled";
  EXPECT_FALSE(FlagsOf(old) & TF_WARNED);
  ASSERT_GE(born, 0);
  EXPECT_EQ(g.vReal.At(born)->PeDBA, 0x1234) << "the new thread has the unit";
  EXPECT_FALSE(g.vReal.At(born)->flags_data & TF_WARNED);
}

}  // namespace
