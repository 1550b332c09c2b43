// The observers' entry: which changes are queued, how a redraw pass's
// changes collapse, the order and deferral of settling, the settings and
// the tracked stations, and the reset of a station entering observation.
#include <filesystem>

#include "Spy/SpyLog.h"
#include "spy_support.h"

namespace {

using EntryTest = SpyGameTest;

// The states are compared through a mask that depends on the type. For a switch 0x05 against 0x01
// differs in bit 2 alone and is dropped, while types 6 and 9 accept a change in that same bit.
// Types 0 and 11 are refused even for bit 0.
TEST(SpyChangeFilter, OnlyMeaningfulBitsOfEachTypeQueueAChange) {
  struct Case {
    int type;
    uint32_t newState, oldState;
    bool queued;
  } cases[] = {
      {2, 0x05, 0x01, false},  // a switch's bit 2 alone
      {2, 0x02, 0x01, true},   // its position bits
      {1, 0x02, 0x00, true},   // an approach going to 2
      {3, 0x02, 0x00, true},   // a section going to 2
      {4, 0x02, 0x00, false},  // other types need bit 0
      {4, 0x01, 0x00, true},   {7, 0x00, 0x01, true},  {6, 0x04, 0x00, true},
      {9, 0x04, 0x00, true},   {0, 0x01, 0x00, false}, {11, 0x01, 0x00, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpyChangeAccepted(c.type, c.newState, c.oldState), c.queued)
        << c.type << " " << c.newState << " " << c.oldState;
}

// A lower number is settled earlier. The state counts as well as the type: an approach going to 1
// gets 4 but going to 2 gets 8. Types 5 and 9 share 20.
TEST(SpyChangeFilter, PrioritiesPutSwitchesFirstAndSignalsLate) {
  struct Case {
    uint8_t type, nameClass;
    uint32_t newState;
    int priority;
  } cases[] = {{2, 0, 1, 2}, {3, 1, 1, 3}, {1, 0, 1, 4}, {3, 0, 0, 7}, {1, 1, 2, 8},
               {7, 0, 0, 10}, {8, 0, 0, 11}, {9, 0, 1, 20}, {5, 0, 1, 20}};
  for (const Case& c : cases) {
    SpyChange change;
    change.type = c.type;
    change.nameClass = c.nameClass;
    change.newState = c.newState;
    EXPECT_EQ(SpyChangePriority(change), c.priority) << int(c.type) << " " << c.newState;
  }
}

// The list holds station numbers used as indexes into the nine flags, 0 to 8. Station 0, numbers
// past the end, empty items and words are passed over without ending the list: in "2,,x,-1,4" both
// 2 and 4 are still switched off.
TEST(SpyChangeFilter, UntrackedListSwitchesOffTheListedStationsOnly) {
  struct Case {
    const char* value;
    std::vector<uint8_t> tracked;
  } cases[] = {
      {" 3,\t7 ", {1, 1, 1, 0, 1, 1, 1, 0, 1}},
      {"0,9,12", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"2,,x,-1,4", {1, 1, 0, 1, 0, 1, 1, 1, 1}},
      {"", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> tracked(9, 1);
    SpyApplyUntrackedList(c.value, tracked);
    EXPECT_EQ(tracked, c.tracked) << c.value;
  }
}

// Tracking is on from the start, but the list of tracked stations is empty until the first
// Process, and a change arriving before that is dropped, not kept for later. The same call sizes
// the status table. This is why the other tests call Process before Change.
TEST_F(EntryTest, NothingIsQueuedBeforeTheFirstProcessingCallReadsTheSettings) {
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  EXPECT_TRUE(SpyTrackingOn());
  EXPECT_TRUE(SpyTrackingListEmpty());
  Change(a, 3, 1, 0, 3);
  EXPECT_TRUE(SpyTable().queue.empty());
  Process();
  EXPECT_FALSE(SpyTrackingListEmpty());
  EXPECT_TRUE(SpyStationTracked(1));
  // The station answers both to its number 1 and to its code 12340.
  EXPECT_TRUE(SpyStationTracked(12340));
  EXPECT_TRUE(SpyIsWatched(a));
  EXPECT_EQ(SpyTable().status.size(), kIndices);
}

TEST_F(EntryTest, WithTrackingOffTheObserversStayAsleep) {
  UseSettings("[настройка]\r\nотслеживание=выкл\r\n");
  EXPECT_FALSE(SpyTrackingOn());
  Process();
  // With tracking off, Process returns without sizing the status table or filling the station
  // list.
  EXPECT_TRUE(SpyTable().status.empty());
  EXPECT_TRUE(SpyTrackingListEmpty());
}

TEST_F(EntryTest, TwoChangesOfOneObjectInARowLeaveTheLaterAndAnotherObjectBetweenKeepsBoth) {
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  const recstore::DbAddr b = Element("2П", 3, 1, 4);
  Process();
  Change(a, 3, 1, 0, 3);
  Change(a, 3, 2, 1, 3);
  ASSERT_EQ(SpyTable().queue.size(), 1u);
  // The later change replaces the waiting one whole: 0 to 1 followed by 1 to 2 leaves 1 to 2, not
  // 0 to 2.
  EXPECT_EQ(SpyTable().queue[0].newState, 2u);
  EXPECT_EQ(SpyTable().queue[0].oldState, 1u);
  Change(b, 3, 1, 0, 4);
  Change(a, 3, 1, 2, 3);
  // A new change is compared with the last entry of the queue alone. With b in between, the
  // earlier entry of a stays and the new one goes behind it, which keeps the order in which the
  // objects changed.
  ASSERT_EQ(SpyTable().queue.size(), 3u);
  EXPECT_EQ(SpyTable().queue[2].object, a);
  // Bit 6 (the redraw mark) never reaches the queue.
  Change(b, 3, 0x41, 0x40, 4);
  EXPECT_EQ(SpyTable().queue.back().newState, 1u);
}

TEST_F(EntryTest, SettledChangesWriteTheirStateAndTheSectionsStatus) {
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  const recstore::DbAddr b = Element("2П", 3, 1, 4);
  Process();
  ModelMemory& m = ModelMemory::Instance();
  Change(a, 3, 1, 0, 3);
  Change(b, 3, 0, 1, 4);
  GameClock::Instance().Set(kTen + 7, 0);
  Process();
  EXPECT_TRUE(SpyTable().queue.empty());
  EXPECT_EQ(m.StateView()[3], 1);
  EXPECT_EQ(m.StateView()[4], 0);
  EXPECT_EQ(SpyStatusAt(3)->status, kSpyLz);
  // The status is dated by the clock at settling, kTen + 7, and not by the moment at kTen when the
  // change was queued.
  EXPECT_EQ(SpyStatusAt(3)->since, kTen + 7);
  EXPECT_EQ(SpyStatusAt(4)->status, kSpySw);
  // A section occupied from a set route (2) is released from its route
  // entry three seconds later.
  Change(b, 3, 1, 2, 4);
  Process();
  ASSERT_EQ(SpyTable().routeReleases.size(), 1u);
  EXPECT_EQ(SpyTable().routeReleases[0].due, kTen + 10);
  // The clock still stands at kTen + 7, three seconds short, so this tick releases nothing. The
  // tick at exactly kTen + 10 does: the due second itself counts.
  SpyRouteEntryTick();
  EXPECT_EQ(SpyTable().routeReleases.size(), 1u);
  GameClock::Instance().Set(kTen + 10, 0);
  SpyRouteEntryTick();
  EXPECT_TRUE(SpyTable().routeReleases.empty());
}

TEST_F(EntryTest, AChangeAtAnInactiveStationIsSettledWithoutObserving) {
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  Process();
  SetStationActive(1, false);
  ASSERT_EQ(TakeStationActivityChange(false), 1);
  Change(a, 3, 1, 0, 3);
  Process();
  EXPECT_TRUE(SpyTable().queue.empty());
  // The state byte is written even so, which keeps the model memory in step with the field. The
  // status remains kSpySw, where an active station would have given kSpyLz.
  EXPECT_EQ(ModelMemory::Instance().StateView()[3], 1);
  EXPECT_EQ(SpyStatusAt(3)->status, kSpySw);
}

TEST_F(EntryTest, AnIndexOutsideTheMemoryIsLoggedAndTheObserversGoOn) {
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  const recstore::DbAddr b = Element("2П", 3, 1, 4);
  Process();
  // Index 70000 lies outside the state memory. Its change is logged and taken off the queue, and
  // the change of b queued behind it is settled in the same pass.
  Change(a, 3, 1, 0, 70000);
  Change(b, 3, 1, 0, 4);
  Process();
  EXPECT_TRUE(SpyTable().queue.empty());
  EXPECT_EQ(ModelMemory::Instance().StateView()[4], 1);
  EXPECT_NE(SeriousErr().find("вне памяти модели"), std::string::npos) << SeriousErr();
}

// The order in which a pass settles its changes shows in the observer log:
// each settled change of a watched object adds a row with "+" in its column.
TEST_F(EntryTest, ChangesAreSettledByPriorityAndAClosingSignalWaitsForAQuietPass) {
  UseSettings("[настройка]\r\nотслеживание=вкл\r\n");
  const recstore::DbAddr section = Element("1П", 3, 1, 3);
  const recstore::DbAddr signal = Element("Ч", 7, 2, 5, 1);
  const recstore::DbAddr lamp = Element("КМ", 9, 0, 6);
  const recstore::DbAddr sw = Element("1", 2, 4, 7);
  const auto cwd = std::filesystem::current_path();
  // The observer log is written to the current directory, so the test moves into its own folder
  // for both passes and goes back before reading the file.
  std::filesystem::current_path(folder_.path());
  Process();
  // The order of watching fixes the log's columns: index 3 becomes column 0, then 5, 6 and 7
  // become columns 1, 2 and 3.
  for (const int i : {3, 5, 6, 7}) SpyWatchObject(static_cast<uint32_t>(i));
  Change(signal, 7, 0, 1, 5);  // a train signal closing
  Change(lamp, 9, 1, 0, 6);
  Change(section, 3, 1, 0, 3);
  Change(sw, 2, 2, 1, 7);
  Process();
  std::filesystem::current_path(cwd);
  const std::string log = folder_.Read("_spy.dbg");
  // Columns: section, signal, lamp, switch; the state rows in order.
  std::vector<int> plusColumn;
  size_t at = 0;
  while ((at = log.find("\n", at)) != std::string::npos) {
    ++at;
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A state row is known by the colons at positions 3 and 6 of its time; headings and other
    // lines are passed over.
    if (line.size() < 10 || line[3] != ':' || line[6] != ':') continue;
    int column = -1, cell = 0;
    // The cells begin at position 10, and a bar ends one. In a row whose cells read "|+|" from
    // there, the plus falls into cell 1, the signal's column.
    for (size_t k = 10; k < line.size(); ++k) {
      if (line[k] == '+') column = cell;
      if (line[k] == '|') ++cell;
    }
    plusColumn.push_back(column);
  }
  // The switch comes first and the section second. The signal was queued first and, with priority
  // 10, would precede the lamp's 20; it comes last because its closing is put off while other
  // changes are being settled.
  EXPECT_EQ(plusColumn, (std::vector<int>{3, 0, 2, 1})) << log;
}

TEST_F(EntryTest, UntrackedStationsOfTheSettingsAreNotWatched) {
  UseSettings("[настройка]\r\nотслеживание=вкл\r\n[ИВЦ]\r\nотсл_выкл= 1\r\n");
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  Process();
  // A filled list shows that the settings were read, so the station is off by its entry and not
  // merely unread.
  EXPECT_FALSE(SpyTrackingListEmpty());
  EXPECT_FALSE(SpyStationTracked(1));
  EXPECT_FALSE(SpyIsWatched(a));
}

TEST_F(EntryTest, AStationEnteringObservationMarksItsUnexplainedOccupiedSectionsLz) {
  Element("1П", 3, 1, 3);
  Element("2П", 3, 1, 4);
  Element("3П", 3, 3, 5);  // not a plain section
  Element("4П", 3, 1, 6);
  Process();
  ModelMemory& m = ModelMemory::Instance();
  // The states are set directly in memory, past the queue, so the statuses do not follow and the
  // sections look occupied without a cause.
  for (const int i : {3, 4, 5}) m.StateView()[i] = 1;
  *SpyStatusAt(4) = {kSpyZn, kTen - 50, 0, 0};
  GameClock::Instance().Set(kTen + 1, 0);
  // Mode 8 marks a section kSpyLz when it is plain, occupied and still kSpySw. Index 4 keeps its
  // kSpyZn and older time, index 5 is not plain, and index 6 is free.
  SpyStationReset(1, 8);
  EXPECT_EQ(SpyStatusAt(3)->status, kSpyLz);
  EXPECT_EQ(SpyStatusAt(3)->since, kTen + 1);
  EXPECT_EQ(SpyStatusAt(4)->status, kSpyZn);
  EXPECT_EQ(SpyStatusAt(4)->since, kTen - 50);
  EXPECT_EQ(SpyStatusAt(5)->status, kSpySw);
  EXPECT_EQ(SpyStatusAt(6)->status, kSpySw);
  // Mode 7 goes the other way and returns the statuses to kSpySw, the kSpyZn of index 4 included.
  SpyStationReset(1, 7);
  for (const int i : {3, 4}) EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(i))->status, kSpySw);
  // A mode or station out of range is logged, not a stop.
  SpyStationReset(1, 9);
  SpyStationReset(300, 8);
  EXPECT_NE(SeriousErr().find("неизвестный режим 9"), std::string::npos);
  EXPECT_NE(SeriousErr().find("Слишком много станций"), std::string::npos);
}

}  // namespace

namespace {

// A tracking server of a peer serves the station: it leaves this
// workstation's observation and comes back when switched on; unknown codes
// change nothing.
TEST_F(EntryTest, APeersTrackingServerTakesAStationOutOfObservation) {
  const recstore::DbAddr a = Element("1П", 3, 1, 3);
  Process();
  ASSERT_TRUE(SpyIsWatched(a));
  SpySetStationTracked(12340, false);
  EXPECT_FALSE(SpyStationTracked(12340));
  // Watching follows the station's flag at once, with no Process in between.
  EXPECT_FALSE(SpyIsWatched(a));
  SpySetStationTracked(99999, true);
  EXPECT_FALSE(SpyStationTracked(12340));
  // Switching on the whole list also brings back a station that was taken out singly by its code.
  SpySetAllStationsTracked(true);
  EXPECT_TRUE(SpyStationTracked(12340));
  EXPECT_TRUE(SpyIsWatched(a));
  SpySetAllStationsTracked(false);
  EXPECT_FALSE(SpyStationTracked(1));
}

}  // namespace
