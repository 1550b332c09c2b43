// Switches on the sample polygon: the position lost and regained with its
// alarm and the event-protocol record, the lamps of the switch, the
// position kept while none is there, namesakes, the markup check, the
// speed over switches and the painting of the switch's icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/text_utils.h"
#include "recorded_events.h"
#include "sample_fixture.h"
#include "wl/dc.h"
#include "wl/window.h"
#include "qzlib/Packed.h"

namespace {

using ::testing::HasSubstr;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }
void* Key(const o_base& e) { return reinterpret_cast<void*>(static_cast<uintptr_t>(e.Address())); }

class SwitchTest : public SampleFixture {
 protected:
  void SetUp() override {
    // A table left by an earlier test in this process would keep the
    // sample's icon file from loading again.
    IconSetTable().clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    SimTimings::Instance().Fill();
    ASSERT_EQ(EventPro::Instance().Open((dir_ / "system.pro").string(), "QZ SystemPro", 86400), 0);
  }
  void TearDown() override {
    GameClock::Instance().RemoveAlarm(Key(Switch1()));
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    EventPro::Instance().Close();
    SampleFixture::TearDown();
  }
  static o_switch Switch1() { return o_switch(o_base(Named("1", 1), true)); }
  static uint8_t& Live(const o_base& e) { return ModelMemory::Instance().Live()[static_cast<size_t>(e.HARD_POS)]; }
  static uint8_t& Processed(const o_base& e) {
    return ModelMemory::Instance().Processed()[static_cast<size_t>(e.HARD_POS)];
  }
  // The state change as the redraw pass makes it: the state view holds
  // the old byte while the element reacts to the new live byte.
  static int Change(o_switch& sw, uint8_t to) {
    const uint8_t from = Processed(sw);
    Live(sw) = to;
    const int r = sw.StateChanged(from, to);
    Processed(sw) = Live(sw);
    return r;
  }
  // The switch records of the event protocol (kind 1, code 1).
  static std::vector<EventBody> SwitchEvents() {
    EventPro& protocol = EventPro::Instance();
    protocol.Flush();
    protocol.SeekTime(0);
    std::vector<EventBody> all;
    int32_t time = 0;
    EventBody body{};
    while (protocol.Next(time, body))
      if (body.kind == kEventStateChange && body.code == 1) all.push_back(body);
    return all;
  }
  static void LetGameTimePass(int32_t seconds) {
    GameClock& clock = GameClock::Instance();
    clock.Set(clock.Now() + seconds, 1);
    clock.Tick(false);
  }
};

TEST_F(SwitchTest, LostPositionKeepsTheLastOneAndSetsTheAlarm) {
  o_switch sw = Switch1();
  ASSERT_EQ(sw.Class(), SeClass::o_switch);
  Processed(sw) = Live(sw) = 0x01;
  const size_t alarms = GameClock::Instance().AlarmCount();
  EXPECT_EQ(Change(sw, 0x00), 0x04);
  EXPECT_EQ(Live(sw), 0x04) << "the minus position is kept in bits 2 and 3";
  EXPECT_EQ(sw.Position(), 1);
  EXPECT_EQ(GameClock::Instance().AlarmCount(), alarms + 1);

  // Back to plus before the alarm falls due: the alarm goes, no record.
  EXPECT_EQ(Change(sw, 0x02), 0x02);
  EXPECT_EQ(Live(sw), 0x02);
  EXPECT_EQ(GameClock::Instance().AlarmCount(), alarms);
  EXPECT_TRUE(SwitchEvents().empty());
}

TEST_F(SwitchTest, DuringTheLoadingPassALostPositionSetsNoAlarm) {
  o_switch sw = Switch1();
  Processed(sw) = Live(sw) = 0x02;
  const size_t alarms = GameClock::Instance().AlarmCount();
  SetLoadingInProgress(true);
  EXPECT_EQ(Change(sw, 0x00), 0x08);
  SetLoadingInProgress(false);
  EXPECT_EQ(GameClock::Instance().AlarmCount(), alarms);
}

TEST_F(SwitchTest, PositionRegainedAfterTheAlarmWritesTheSwitchEvent) {
  o_switch sw = Switch1();
  Processed(sw) = Live(sw) = 0x02;
  Change(sw, 0x00);
  EXPECT_EQ(Live(sw), 0x08);
  LetGameTimePass(SimTimings::Instance().switchAlarmDelay + 1);
  EXPECT_TRUE(SwitchEvents().empty()) << "the alarm itself writes nothing";
  Change(sw, 0x01);
  const std::vector<EventBody> got = SwitchEvents();
  ASSERT_EQ(got.size(), 1u);
  const EventBody event = got[0];
  EXPECT_EQ(int{event.station}, 1);
  EXPECT_EQ(uint32_t{event.flags}, 0u);
  EXPECT_EQ(int32_t{event.value}, 0);
  EXPECT_EQ(uint32_t{event.object}, sw.Address());
  // Changes that keep the switch positioned write nothing more.
  Change(sw, 0x02);
  EXPECT_EQ(SwitchEvents().size(), 1u);
}

TEST_F(SwitchTest, WhileSimulatingTheSwitchLampsFollowThePosition) {
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  o_switch sw = Switch1();
  const o_base lost(Named("!1", 1), true), plus(Named("+1", 1), true), minus(Named("-1", 1), true);
  Processed(sw) = Live(sw) = 0x02;
  Live(plus) = 1;
  Change(sw, 0x00);
  EXPECT_EQ(Live(lost), 1);
  EXPECT_EQ(Live(plus), 0);
  EXPECT_EQ(Live(minus), 0);
  Change(sw, 0x02);
  EXPECT_EQ(Live(lost), 0);
}

TEST_F(SwitchTest, PositionReadsTheLastPositionWhileThereIsNone) {
  o_switch sw = Switch1();
  const struct {
    uint8_t state;
    int position;
  } cases[] = {{0x02, 2}, {0x01, 1}, {0x08, 2}, {0x04, 1}, {0x00, 0}, {0x09, 1}, {0x0A, 2}, {0x82, 2}};
  for (const auto& c : cases) {
    Processed(sw) = c.state;
    EXPECT_EQ(sw.Position(), c.position) << static_cast<int>(c.state);
  }
}

TEST_F(SwitchTest, NamesakesInKeyOrder) {
  o_switch sw = Switch1();
  EXPECT_EQ(sw.FindNamesake(), 0u) << "the sample draws each switch once";
  // Two more places of switch 1 (they share its state index).
  std::vector<recstore::DbAddr> places;
  for (int x : {10, 12}) {
    o_switch place(1, x, 9);
    ASSERT_EQ(place.Address(), 0u);
    std::memcpy(place.OBJNAME, sw.OBJNAME, sizeof place.OBJNAME);
    place.STATE[0] = sw.STATE[0];
    place.STAT_COUNT = sw.STAT_COUNT;
    place.write();
    ASSERT_NE(place.Address(), 0u);
    EXPECT_EQ(int{place.HARD_POS}, int{sw.HARD_POS});
    places.push_back(place.Address());
  }
  const recstore::DbAddr first = sw.FindNamesake();
  EXPECT_TRUE(first == places[0] || first == places[1]);
  // From a namesake, another record of the name: never itself.
  const o_switch other{o_base(places[1])};
  EXPECT_NE(other.FindNamesake(), places[1]);
  EXPECT_NE(other.FindNamesake(), 0u);
}

TEST_F(SwitchTest, MarkupCheckClearsTheCellOrStops) {
  std::vector<uint8_t>& grid = StationTable()[0].Grid;
  const auto cellOf = [](const o_base& e) {
    return static_cast<size_t>(e.OBJ_Y) * StationTable()[0].Columns + static_cast<size_t>(e.OBJ_X);
  };
  // The loading checked the sample's switches: no cell icon under them.
  for (const char* name : {"1", "2", "3", "4"}) EXPECT_EQ(grid[cellOf(o_base(Named(name, 1), true))], 255) << name;

  o_switch sw = Switch1();
  grid[cellOf(sw)] = 'Y';
  sw.CheckMarkup();
  EXPECT_EQ(grid[cellOf(sw)], 255);
  grid[cellOf(sw)] = '-';  // the scheme was redrawn under the switch
  EXPECT_EXIT(sw.CheckMarkup(), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"Ошибка разметки: стрелка 1(1) в точке 6,4\nДля разметки использована икона номер 89,\n"
                           u8"а сейчас на мнемосхеме икона номер 45.")));
}

TEST_F(SwitchTest, AStripReadByAddressKeepsOnlyTrackElements) {
  const o_strip track(o_base(Named("IП", 1), true).Address());
  EXPECT_EQ(track.OBJTYPE, 3);
  EXPECT_EQ(track.FullName(), Named("IП", 1));
  const o_strip signal(o_base(Named("Ч", 1), true).Address());
  EXPECT_EQ(signal.OBJTYPE, 0);
  EXPECT_EQ(signal.OBJ_NATURE, 0);
  EXPECT_EQ(signal.FullName(), "") << "the name's first bytes are cleared";
}

TEST_F(SwitchTest, ThrowCommandsAreQueuedForTheSwitchRecord) {
  const o_switch sw = Switch1();
  sw.QueueCommand(3, '"', 2);
  sw.QueueCommand(6, '\'', 1);
  const std::vector<RecordedTimedCommand>& queued = SeTestEvents().timedCommands;
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].command, 34);
  EXPECT_EQ(queued[1].command, 39);
  for (const RecordedTimedCommand& c : queued) EXPECT_EQ(c.address, sw.Address());
  EXPECT_EQ(int{queued[0].value}, 2);
  EXPECT_EQ(int{queued[1].value}, 1);
  EXPECT_EQ(queued[0].delay, 3);
  EXPECT_EQ(queued[1].delay, 6);
}

// The timings without layout hardware, as the loading pass fills them; the
// alarm of a lost position falls due after the switch alarm delay and not
// before.
TEST_F(SwitchTest, TheAlarmFallsDueAfterTheSwitchAlarmDelay) {
  const SimTimings& t = SimTimings::Instance();
  EXPECT_EQ(t.singleThrow, 3);
  EXPECT_EQ(t.namesakeThrow, 6);
  EXPECT_EQ(t.switchAlarmDelay, 10);
  o_switch sw = Switch1();
  Processed(sw) = Live(sw) = 0x02;
  Change(sw, 0x00);
  LetGameTimePass(t.switchAlarmDelay - 1);
  Change(sw, 0x02);
  EXPECT_TRUE(SwitchEvents().empty()) << "back in time";
  Change(sw, 0x00);
  LetGameTimePass(t.switchAlarmDelay);
  Change(sw, 0x02);
  EXPECT_EQ(SwitchEvents().size(), 1u) << "too late";
}

// The trail-through test asks the switch's state first: a switch with a
// position is never trailed; the fault's text decides for one without.
TEST_F(SwitchTest, TrailThroughNeedsALostPositionAndATrailingFault) {
  o_switch sw = Switch1();
  Processed(sw) = 0x02;
  EXPECT_FALSE(sw.CheckTrailThrough());
  // No fault subsystem in this build: the model knows no fault of the
  // switch, and its flag word says no position.
  Processed(sw) = 0x08;
  EXPECT_FALSE(sw.CheckTrailThrough());
  EXPECT_FALSE(sw.IsPositioned());
  const struct {
    const char* text;  // 1251
    bool trailed;
  } cases[] = {{"ВЗРЕЗ_В_МИНУС", true}, {"ВЗРЕЗ_В_ПЛЮС стрелки 1", true}, {"ВЗРЕЗ_В_", false},
               {"взрез_в_плюс", false}, {"", false},                        {"ОТКАЗ ВЗРЕЗ_В_ПЛЮС", false}};
  for (const auto& c : cases) EXPECT_EQ(IsTrailThroughText(c.text), c.trailed) << AnsiToUtf8(c.text);
  EXPECT_FALSE(IsTrailThroughText(nullptr));
}

// A throw of a switch whose layout element does not throw it itself keeps
// its delay, whatever its direction; other commands always do. Where the
// layout element throws the switch itself a throw has no delay, and the
// binding is given 2 for a throw to plus, 1 for one to minus.
TEST_F(SwitchTest, ThrowsKeepTheirDelayUnlessTheLayoutThrowsTheSwitchItself) {
  const o_switch sw = Switch1();
  const struct {
    char command;
    int32_t delayWithSelfThrowingLayout;
    int32_t binding;  // 0: none handed to the layout
  } cases[] = {{'"', 0, 2}, {'$', 0, 2}, {'&', 0, 2}, {'#', 0, 1}, {'%', 0, 1}, {'\'', 0, 1}, {'!', 5, 0}};
  for (bool selfThrowing : {false, true}) {
    SCOPED_TRACE(selfThrowing);
    RecordedEvents& record = SeTestEvents();
    record.timedCommands.clear();
    record.layoutValues.clear();
    record.selfThrowing.clear();
    if (selfThrowing) record.selfThrowing.push_back(sw.HARD_POS);
    for (const auto& c : cases) sw.QueueCommand(5, c.command, 0);
    ASSERT_EQ(record.timedCommands.size(), std::size(cases));
    std::vector<std::pair<int32_t, int32_t>> bindings;
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].command);
      EXPECT_EQ(record.timedCommands[i].command, cases[i].command);
      EXPECT_EQ(record.timedCommands[i].delay, selfThrowing ? cases[i].delayWithSelfThrowingLayout : 5);
      if (cases[i].binding != 0) bindings.emplace_back(int32_t{sw.HARD_POS}, cases[i].binding);
    }
    EXPECT_EQ(record.layoutValues, bindings) << "the bound elements get the direction whether or not they throw";
  }
}

// A strip without a master (3П stands beside no board) leaves the boards
// alone; IП keeps its hard board №1 in step when the model takes commands.
TEST_F(SwitchTest, AStripKeepsItsBoardInStep) {
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  const o_strip side{o_base(Named("3П", 1), true)};
  ASSERT_EQ(side.MasterAddress(), 0u);
  const o_base board(Named("№1", 1), true);
  o_strip main{o_base(Named("IП", 1), true)};
  main.PRO_12[0][0] = 41;  // "Занят путь" on entering state 1 and on leaving it
  main.write();
  BoardTextTable::Instance().Clear();
  NumberDisplayRecord shown;
  shown.Init(board.Address(), nullptr);
  shown.number = 2001;
  shown.text = "2001";
  ASSERT_TRUE(o_numbas::At(board.Address()).PaintNumber(shown, main.Address(), 0x55));

  Live(side) = 1;
  o_strip(side).StateChanged(0, 1);
  BoardTextEntry entry;
  EXPECT_TRUE(BoardTextFind(board.Address(), entry));

  Live(main) = 1;
  o_strip(main).StateChanged(0, 1);
  EXPECT_EQ(Live(board), 1) << "the board follows its section";
  EXPECT_TRUE(BoardTextFind(board.Address(), entry));
  Live(main) = 0;
  o_strip(main).StateChanged(1, 0);
  EXPECT_EQ(Live(board), 0);
  EXPECT_FALSE(BoardTextFind(board.Address(), entry)) << "an unlit board drops the strip's number";

  // Both changes of IП went to the event protocol as a painted element's
  // ("Занят путь", code 41, flags the new state).
  EventPro& protocol = EventPro::Instance();
  protocol.Flush();
  protocol.SeekTime(0);
  std::vector<uint32_t> flags;
  int32_t time = 0;
  EventBody body{};
  while (protocol.Next(time, body))
    if (body.kind == kEventStateChange && body.code == 41 && uint32_t{body.object} == main.Address())
      flags.push_back(qz::Value(body.flags));
  EXPECT_EQ(flags, (std::vector<uint32_t>{1u, 0u}));
}

class SwitchSpeed : public SampleFixture {};

TEST_F(SwitchSpeed, PassengerAndFreightNumbers) {
  // The passenger speed is set; a freight speed of 0 gives its default.
  UseSettings("[ТренажерНастройка]\r\nСкоростьНаСтрелкахПасс=60\r\nСкоростьНаСтрелкахГруз=0\r\n");
  const struct {
    int32_t train;
    int speed;
  } cases[] = {{1, 60}, {999, 60}, {6001, 60}, {6500, 60}, {6999, 60}, {0, 40}, {1000, 40}, {6000, 40}, {7000, 40}};
  for (const auto& c : cases) EXPECT_EQ(SwitchSpeedLimit(c.train), c.speed) << c.train;
}

TEST_F(SwitchTest, PaintDrawsTheIconOfThePaintedState) {
  o_switch sw = Switch1();
  wl::TMemoryDC dc(400, 80, wl::Rgb(1, 2, 3));
  // Without an open window of its station nothing is drawn.
  ModelMemory::Instance().Painted()[static_cast<size_t>(sw.HARD_POS)] = 0x02;
  sw.Paint(dc);
  EXPECT_EQ(dc.GetPixel(8 * sw.OBJ_X, 8 * sw.OBJ_Y + 3), wl::Rgb(1, 2, 3));

  wl::TWindow window(nullptr, "station");
  StationTable()[0].Window = &window;
  sw.Paint(dc);
  StationTable()[0].Window = nullptr;
  // Icon 'Y' (89): the straight track in colour 7 across rows 3 and 4, the
  // branch in colour 14 at the top right.
  const int x = 8 * sw.OBJ_X, y = 8 * sw.OBJ_Y;
  EXPECT_EQ(dc.GetPixel(x, y + 3), PaletteColor(7));
  EXPECT_EQ(dc.GetPixel(x + 7, y + 4), PaletteColor(7));
  EXPECT_EQ(dc.GetPixel(x + 7, y), PaletteColor(14));
  EXPECT_EQ(dc.GetPixel(x, y), wl::Rgb(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(x, y + 5), wl::Rgb(1, 2, 3));
}

}  // namespace
