// The units waiting at the polygon's entries, the section reservations,
// the start of a train at a signal that opens and the removal of a unit
// from the model, on the sample polygon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Net/ModelInterface.h"

#include <filesystem>
#include <string>
#include <vector>

#include "Se/Adjacency.h"
#include "Se/Signals.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/TQueueQuery.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "movement/InitialState.h"
#include "movement/MovementCycle.h"
#include "movement/SpeedProfile.h"
#include "movement/UnitStations.h"
#include "movement/Waiting.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "sample_route_fixture.h"
#include "track_fixture.h"
#include "unit_fixture.h"
#include "qzlib/Packed.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

using recstore::DbAddr;

std::string SampleLesson() {
  return (std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson" / "trains.txt").string();
}

std::vector<MovementEvent> EventsOf(DbAddr unit, int32_t type) {
  std::vector<MovementEvent> out;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    if (e.unit == static_cast<int32_t>(unit) && e.type == type) out.push_back(e);
  return out;
}

// ---- The sample lesson's through train at the entry signal Ч ----

class SignalStartTest : public SampleRouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleRouteFixture::SetUp());
    InitSimulationParameters(false, false);  // as the loading pass sets them
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    ClearWaitingLists();
  }
  void TearDown() override {
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    ClearWaitingLists();
    SampleRouteFixture::TearDown();
  }
  // The sample lesson's units; the through train 2 is the one watched.
  void ReadLesson() {
    ReadInitialMovementFile(SampleLesson());
    CPe train;
    ASSERT_TRUE(train.FindByNumber(2));
    address_ = train.address;
  }
  // A unit with a locomotive on `section` heading into `ahead`, its head
  // `head` metres before the joint, at `speed` (0 standing), as the
  // placement shows it; the unit watched.
  void Place(int32_t number, int kind, const char* section, const char* ahead, int32_t head, int32_t speed) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    pe.VBAD_PE = -1;
    pe.KODF_PE = pe.V_LIMIT = 60;
    pe.MASSA_PE = 1000;
    pe.LEN_PE = 300;
    pe.G_PE = pe.H_PE = At(A(section));
    pe.SG_PE = pe.SH_PE = At(A(ahead));
    pe.PG_PE = pe.PH_PE = AdjacencyNext(pe.SG_PE, pe.G_PE);
    pe.DISTANCEG_TO_JOINT = head;
    pe.DISTANCEH_TO_JOINT = head + 300;
    pe.FEATURES = kPeHasLocomotive;
    pe.T_BEG = speed != 0 ? SimSecond() : 0;
    pe.V_BEG = pe.V_END = speed;
    ASSERT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    recstore::GetCurrentRecord(&address_);
    AddMember(address_, MemberLocomotive(1001));
    CPe unit(address_);
    HeadSectionRefresh(&unit.Record(), 0);
    if (speed != 0) OnChangeSpeed(unit);
  }
  // A train placed like the lesson's, at 60 km/h on Ч3П 1000 m before Ч.
  void PlaceTrain() { Place(2, 0, "Ч3П", "4СП", 1000, 60); }
  CPe Train() const { return CPe(address_); }
  // Steps until `done` holds, at most `limit` seconds; false when it did not.
  template <typename F>
  static bool StepUntil(int limit, F&& done) {
    for (int i = 0; i < limit; ++i) {
      Step();
      if (done()) return true;
    }
    return false;
  }
  // The press of the route button as the station window sends it, with
  // switch 4 standing in plus (the sample's signal buttons set a route only
  // over standing switches).
  void PressRoute() {
    State(A("4")) = 2;
    Button(A("=Ч"), 1);
    ASSERT_EQ(State(A("Ч")), 1) << "the entry signal opens";
  }
  DbAddr address_ = 0;
};

// Train 2 runs from the haul to the closed signal Ч and stops before it.
// The route button sets the route onto IIП and opens Ч; the train starts
// after the pause of a start at a signal, runs over 4СП onto IIП, and the
// route is released behind it.
TEST_F(SignalStartTest, AStoppedTrainStartsWhenItsSignalOpens) {
  ASSERT_NO_FATAL_FAILURE(ReadLesson());
  ASSERT_TRUE(StepUntil(900, [&] { return !Train().IsMoving(); })) << "it reaches the signal";
  ASSERT_EQ(qz::Value(Train().G_PE), At(A("Ч3П")));
  ASSERT_EQ(qz::Value(Train().SG_PE), At(A("4СП")));
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_FALSE(Train().IsMoving()) << "it waits at the closed signal";

  ASSERT_NO_FATAL_FAILURE(PressRoute());
  const int32_t opened = SimSecond();
  const std::vector<MovementEvent> start = EventsOf(address_, 9);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].second, opened + SignalStartPause());
  EXPECT_EQ(SignalStartPause(), 6);
  ASSERT_TRUE(StepUntil(60, [&] { return Train().IsMoving(); })) << "it starts";
  EXPECT_EQ(SimSecond(), opened + 6);

  ASSERT_TRUE(StepUntil(600, [&] { return (State(A("4СП")) & 1) != 0; })) << "it enters 4СП";
  EXPECT_NE(State(A("Ч")), 1) << "the signal closes behind the head";
  ASSERT_TRUE(StepUntil(600, [&] { return (State(A("IIП")) & 1) != 0; })) << "it enters IIП";
  ASSERT_TRUE(StepUntil(600, [&] { return Claim(A("4СП")) == 0; })) << "the route releases behind it";
  EXPECT_EQ(State(A("4СП")) & 1, 0);
  EXPECT_EQ(Claim(A("4")), 0u);
  EXPECT_TRUE(Train().IsMoving());
}

// A shunting unit standing on IП before М3: the shunting route from М3 over
// 1СП opens М3, and the unit starts after the pause at no more than 40 km/h
// and runs into 1СП.
TEST_F(SignalStartTest, AShuntingUnitStartsWhenItsShuntingSignalOpens) {
  ASSERT_NO_FATAL_FAILURE(Place(51, 1, "IП", "1СП", 100, 0));
  State(A("1")) = 2;
  Button(A("=М3"), 1);
  ASSERT_EQ(State(A("М3")), 1) << "the shunting signal opens";
  const std::vector<MovementEvent> start = EventsOf(address_, 9);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].second, SimSecond() + SignalStartPause());
  EXPECT_EQ(qz::Value(Train().V_LIMIT), 40) << "the shunting speed";
  ASSERT_TRUE(StepUntil(60, [&] { return Train().IsMoving(); })) << "it starts";
  ASSERT_TRUE(StepUntil(600, [&] { return (State(A("1СП")) & 1) != 0; })) << "it runs into 1СП";
  EXPECT_LE(Train().SpeedNow(), 40);
}

// A train does not start at a shunting signal.
TEST_F(SignalStartTest, ATrainDoesNotStartAtAShuntingSignal) {
  ASSERT_NO_FATAL_FAILURE(Place(2001, 0, "IП", "1СП", 100, 0));
  State(A("1")) = 2;
  Button(A("=М3"), 1);
  ASSERT_EQ(State(A("М3")), 1);
  EXPECT_TRUE(EventsOf(address_, 9).empty());
  EXPECT_TRUE(EventsOf(address_, 6).empty());
}

// A train braking for the closed signal (down to the creeping speed at
// which it draws up to it) plans again at the very second the signal
// opens, and runs on through the signal without stopping.
TEST_F(SignalStartTest, ABrakingTrainRunsOnWhenItsSignalOpens) {
  ASSERT_NO_FATAL_FAILURE(PlaceTrain());
  ASSERT_TRUE(StepUntil(900, [&] {
    const CPe t = Train();
    return t.G_PE == At(A("Ч3П")) && t.SPEEDING_UP_ACC < 0 && t.SpeedNow() > 30;
  })) << "it brakes on the section before the signal";
  const std::vector<MovementEvent> planned = EventsOf(address_, 6);
  ASSERT_EQ(planned.size(), 1u);
  ASSERT_GT(planned[0].second, SimSecond() + 10) << "the end of its braking lies ahead";
  ASSERT_NO_FATAL_FAILURE(PressRoute());
  const std::vector<MovementEvent> replan = EventsOf(address_, 6);
  ASSERT_EQ(replan.size(), 1u);
  EXPECT_EQ(replan[0].second, SimSecond()) << "it plans again now";
  bool stopped = false;
  ASSERT_TRUE(StepUntil(600, [&] {
    stopped = stopped || !Train().IsMoving();
    return Train().G_PE == At(A("4СП"));
  })) << "it passes the signal";
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(EventsOf(address_, 9).empty()) << "a moving train is not started again";
}

// No unit approaches: the opening of a signal schedules nothing.
TEST_F(SignalStartTest, ASignalWithoutAnApproachingUnitStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(PressRoute());
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
}

// Two trains of the lesson due at the entry Ч1П'2 at the same moment wait
// outside the polygon, queued in the order of the lesson: only the first
// has an entry event and enters at its second; the second stays outside,
// first in the queue now, while the first's tail is on the entry section,
// and enters when that tail leaves it.
TEST_F(SignalStartTest, TrainsDueAtOneEntryWaitTheirTurn) {
  const std::string lesson =
      dir_.Write("trains.txt",
                 "p:2002,1234-001-0002,0,60,01.01.70-10:05:00,Ч1П'2,1\r\n{\r\n"
                 "*1001,ЧС7,пс,ТЧ1,ОКТ\r\n20000001,0,10,0,0,0,0,0,0,0,0,0,0,0,42,24\r\n}\r\n"
                 "p:2004,1234-001-0004,0,60,01.01.70-10:05:00,Ч1П'2,1\r\n{\r\n"
                 "*1002,ЧС7,пс,ТЧ1,ОКТ\r\n20000002,0,10,0,0,0,0,0,0,0,0,0,0,0,42,24\r\n}\r\n");
  ReadInitialMovementFile(lesson);
  CPe first, second;
  ASSERT_TRUE(first.FindByNumber(2002));
  ASSERT_TRUE(second.FindByNumber(2004));
  const WaitingRecord* a = FindWaitingRecord(first.address);
  const WaitingRecord* b = FindWaitingRecord(second.address);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->order, 0);
  EXPECT_EQ(qz::Value(b->order), 1);
  const int32_t due = a->second;
  EXPECT_EQ(due, 36300);
  ASSERT_EQ(EventsOf(first.address, 3).size(), 1u);
  EXPECT_EQ(EventsOf(first.address, 3)[0].second, due);
  EXPECT_TRUE(EventsOf(second.address, 3).empty());

  const DbAddr entry = At(A("Ч1П'2"));
  ASSERT_TRUE(StepUntil(600, [&] { return CPe(first.address).G_PE == entry; })) << "the first enters";
  EXPECT_EQ(SimSecond(), due);
  EXPECT_EQ(FindWaitingRecord(first.address), nullptr);
  EXPECT_EQ(State(A("Ч1П'2")) & 1, 1);
  bool waitedOutside = true;
  auto secondWaits = [&] {
    const WaitingRecord* w = FindWaitingRecord(second.address);
    waitedOutside = waitedOutside && CPe(second.address).G_PE == 0 && w != nullptr && w->order == 0;
  };
  ASSERT_TRUE(StepUntil(600, [&] {
    secondWaits();
    return CPe(first.address).H_PE == entry;
  })) << "the first's tail comes onto the entry section";
  ASSERT_TRUE(StepUntil(600, [&] {
    if (CPe(first.address).H_PE != entry) return true;
    secondWaits();
    return false;
  })) << "the first's tail leaves the entry section";
  EXPECT_TRUE(waitedOutside) << "the second waits outside, first in the queue";
  EXPECT_EQ(FindWaitingRecord(second.address), nullptr) << "the tail's leaving lets the second in";
  ASSERT_TRUE(StepUntil(60, [&] { return CPe(second.address).G_PE == entry; })) << "the second enters";
}

// ---- Waiting order, reservations, removal ----

class WaitingTest : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    ClearWaitingLists();
    const std::vector<wl::TWindow*> open = wl::TopLevelWindows();
    before_.assign(open.begin(), open.end());
  }
  void TearDown() override {
    // A reminder may have opened the operator's departure note: it goes
    // with the test.
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (std::find(before_.begin(), before_.end(), w) == before_.end()) w->Destroy();
    wl::testing::Pump();
    ClearWaitingLists();
    SampleUnitsFixture::TearDown();
  }
  std::vector<wl::TWindow*> before_;
  // A train outside the polygon due at the entry Ч1П'2 at `second`.
  DbAddr Outside(int32_t number, int kind, int32_t second) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    pe.VBAD_PE = -1;
    pe.KODF_PE = 60;
    pe.LEN_PE = 100;
    pe.SG_PE = A("Ч1П'2");
    pe.T_BEG = second;
    pe.TIMEG_PE = second;
    pe.V_BEG = pe.V_END = 60;
    pe.FEATURES = kPeHasLocomotive;
    return Create(pe);
  }
  static int32_t Order(DbAddr unit) {
    const WaitingRecord* r = FindWaitingRecord(unit);
    return r != nullptr ? r->order : -99;
  }
  // The second of the unit's entry event; 0 without one.
  static int32_t Entry(DbAddr unit) {
    const std::vector<MovementEvent> e = EventsOf(unit, 3);
    return e.empty() ? 0 : e[0].second;
  }
};

// Units queued at one entry (now 1000): their orders and entry events.
TEST_F(WaitingTest, UnitsQueueAtTheirEntryBySecondWithRecoveryTrainsFirst) {
  struct Unit {
    int kind;
    int32_t second;
  };
  struct Case {
    const char* name;
    std::vector<Unit> units;  // queued in this order, each scheduled
    bool promote;             // PromoteDueRecoveryTrains(now) afterwards
    std::vector<int32_t> orders;
    std::vector<int32_t> entries;
  };
  const std::vector<Case> cases = {
      {"two ordinary trains of one second keep their order", {{0, 1100}, {0, 1100}}, false, {0, 1}, {1100, 0}},
      {"a recovery train goes before an ordinary one of its second, which loses its entry",
       {{0, 1100}, {8, 1100}}, false, {1, 0}, {0, 1100}},
      {"an earlier second goes first", {{0, 1200}, {0, 1100}}, false, {1, 0}, {0, 1100}},
      {"a first unit whose second has passed enters at the next second", {{0, 900}}, false, {0}, {1001}},
      {"a due recovery train queued third becomes first", {{0, 900}, {0, 950}, {8, 990}}, true, {1, 2, 0}, {0, 0, 0}},
      {"a recovery train not due yet keeps its place", {{0, 900}, {8, 1500}}, true, {0, 1}, {1001, 0}},
  };
  int32_t number = 3001;
  for (const Case& c : cases) {
    ClearWaitingLists();
    MovementEventQueue::Instance().Clear();
    std::vector<DbAddr> units;
    for (const Unit& u : c.units) {
      units.push_back(Outside(number++, u.kind, u.second));
      EXPECT_FALSE(AddWaitingUnit(units.back(), true).has_value()) << c.name;
    }
    if (c.promote) PromoteDueRecoveryTrains(SimSecond());
    for (size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(Order(units[i]), c.orders[i]) << c.name << ", unit " << i;
      EXPECT_EQ(Entry(units[i]), c.entries[i]) << c.name << ", unit " << i;
      EXPECT_EQ(WaitingUnitAt(A("Ч1П'2"), c.orders[i]), units[i]) << c.name << ", unit " << i;
    }
  }
}

// Procedure 84: the approach order after a due recovery train moved up,
// as many whole records as the caller's bytes hold, and always the count.
TEST_F(WaitingTest, TheApproachOrderGoesOutInWholeRecords) {
  const DbAddr first = Outside(3101, 0, 900), recovery = Outside(3102, 8, 990);
  ASSERT_FALSE(AddWaitingUnit(first, true).has_value());
  ASSERT_FALSE(AddWaitingUnit(recovery, true).has_value());
  struct Case {
    int32_t capacity;
    size_t records;
  } cases[] = {{2 * 21, 2}, {2 * 21 - 1, 1}, {20, 0}, {0, 0}};
  for (const Case& c : cases) {
    std::vector<char> buffer(64, 'x');
    int32_t count = -1;
    ASSERT_EQ(rpcgetApproachTrains(c.capacity, buffer.data(), &count), 1);
    EXPECT_EQ(count, 2) << c.capacity;
    for (size_t i = 0; i < c.records; ++i) {
      WaitingRecord r{};
      std::memcpy(&r, buffer.data() + i * sizeof r, sizeof r);
      EXPECT_EQ(r.unit, static_cast<int32_t>(i == 0 ? first : recovery)) << c.capacity;
      EXPECT_EQ(r.order, i == 0 ? 1 : 0) << "the recovery train due at 990 leads";
    }
    EXPECT_EQ(buffer[c.records * sizeof(WaitingRecord)], 'x') << "nothing beyond the whole records";
  }
  int32_t count = 0;
  EXPECT_EQ(rpcgetApproachTrains(64, nullptr, &count), 0);
}

// Procedure 85: the rows of an operator's edited approach list, each
// the unit's record and its place, as the window sends them all back.
TEST_F(WaitingTest, AnEditedApproachListRequeuesTheUnitsItNames) {
  // The row the window makes of a waiting unit, then edited.
  auto Row = [](DbAddr unit, int32_t second, bool accepted) {
    ApproachListItem item{};
    const WaitingRecord* r = FindWaitingRecord(unit);
    EXPECT_NE(r, nullptr);
    const CPe view(unit);
    EXPECT_TRUE(view.Bound());
    item.unit = view.Record();
    item.approach = r != nullptr ? r->section : 0;
    item.order = r != nullptr ? r->order : -1;
    item.task = r != nullptr ? r->task : 0;
    item.second = second;
    item.accepted = accepted ? 1 : 0;
    item.address = static_cast<int32_t>(unit);
    return item;
  };
  auto Send = [](const std::vector<ApproachListItem>& rows) {
    return rpcsetApproachTrains(static_cast<int32_t>(rows.size() * sizeof(ApproachListItem)),
                                reinterpret_cast<const char*>(rows.data()));
  };
  struct Case {
    const char* name;
    int32_t secondA, secondB;  // the rows' new seconds
    bool acceptB;
    int32_t numberB;        // the number the row of B carries; 0 its own
    int32_t orderA, orderB;  // afterwards (-99 no record)
    int32_t startB;          // B's T_BEG afterwards
    bool taskB;              // B has an approach-note task
  } cases[] = {
      {"B moved before A", 1100, 1050, true, 0, 1, 0, 1050, false},
      {"unchanged rows", 1100, 1200, true, 0, 0, 1, 1200, false},
      {"B refused", 1100, 1200, false, 0, 0, 1, 1200, true},
      {"B's row of another number is left out", 1100, 1050, true, 9999, 0, 1, 1200, false},
  };
  for (const Case& c : cases) {
    ClearWaitingLists();
    MovementEventQueue::Instance().Clear();
    const DbAddr a = Outside(3201, 0, 1100), b = Outside(3202, 0, 1200);
    ASSERT_FALSE(AddWaitingUnit(a, true).has_value());
    ASSERT_FALSE(AddWaitingUnit(b, true).has_value());
    std::vector<ApproachListItem> rows{Row(a, c.secondA, true), Row(b, c.secondB, c.acceptB)};
    if (c.numberB != 0) rows[1].unit.NOMER_PE = c.numberB;
    ASSERT_EQ(Send(rows), 1) << c.name;
    EXPECT_EQ(Order(a), c.orderA) << c.name;
    EXPECT_EQ(Order(b), c.orderB) << c.name;
    const CPe pe(b);
    EXPECT_EQ(qz::Value(pe.T_BEG), c.startB) << c.name;
    EXPECT_EQ(qz::Value(pe.NOMER_PE), 3202) << c.name << ": the unit keeps its number";
    const WaitingRecord* rb = FindWaitingRecord(b);
    ASSERT_NE(rb, nullptr) << c.name;
    EXPECT_EQ(rb->task != 0, c.taskB) << c.name;
    const bool aFirst = c.orderA == 0;
    EXPECT_EQ(Entry(aFirst ? a : b), aFirst ? c.secondA : c.secondB) << c.name << ": the first enters at its second";
    EXPECT_EQ(Entry(aFirst ? b : a), 0) << c.name << ": the second waits";
  }
  // No rows, or fewer bytes than one row: nothing is done.
  const DbAddr a = Outside(3203, 0, 1100);
  ApproachListItem row{};
  row.address = static_cast<int32_t>(a);
  EXPECT_EQ(rpcsetApproachTrains(0, nullptr), 0);
  EXPECT_EQ(rpcsetApproachTrains(sizeof row - 1, reinterpret_cast<const char*>(&row)), 0);
  // A size of no whole number of rows, or more rows than units wait, is
  // refused and changes nothing.
  ClearWaitingLists();
  ASSERT_FALSE(AddWaitingUnit(a, true).has_value());
  const int32_t order = Order(a);
  std::vector<ApproachListItem> rows{Row(a, 1500, false), Row(a, 1500, false)};
  const char* bytes = reinterpret_cast<const char*>(rows.data());
  EXPECT_EQ(rpcsetApproachTrains(static_cast<int32_t>(sizeof row + 10), bytes), 0);
  EXPECT_EQ(rpcsetApproachTrains(static_cast<int32_t>(2 * sizeof row), bytes), 0);
  EXPECT_EQ(Order(a), order);
  EXPECT_EQ(qz::Value(CPe(a).T_BEG), 1100);
  EXPECT_EQ(rpcsetApproachTrains(static_cast<int32_t>(sizeof row), bytes), 1);
  EXPECT_EQ(qz::Value(CPe(a).T_BEG), 1500);
}

// What an edited list acts on, which the command road checks the caller's
// control of: the station each row's unit waits at, and the station of the
// section its row would move it to. Rows of no waiting unit name nothing,
// so such a list names station 0, which nobody controls.
TEST_F(WaitingTest, AnEditedApproachListActsOnTheStationsItsUnitsWaitAtAndGoTo) {
  const DbAddr a = Outside(3211, 0, 1100);
  ASSERT_FALSE(AddWaitingUnit(a, true).has_value());
  const DbAddr lake = o_base(std::string("IП") + '\x02', true).Address();
  ASSERT_NE(lake, 0u);
  auto RowTo = [](DbAddr approach, DbAddr unit) {
    ApproachListItem item{};
    item.address = static_cast<int32_t>(unit);
    item.approach = static_cast<int32_t>(approach);
    return item;
  };
  const struct {
    const char* name;
    std::vector<ApproachListItem> rows;
    std::vector<int32_t> stations;
  } cases[] = {
      {"its own approach", {RowTo(A("Ч1П'2"), a)}, {1}},
      {"no section named", {RowTo(0, a)}, {1}},
      {"moved to a section of Озёрная", {RowTo(lake, a)}, {1, 2}},
      {"a unit that does not wait", {RowTo(A("Ч1П'2"), A("Ч1П'2"))}, {0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StationsOfApproachRows(static_cast<int32_t>(c.rows.size() * sizeof(ApproachListItem)),
                                     reinterpret_cast<const char*>(c.rows.data())),
              c.stations)
        << c.name;
  }
  const ApproachListItem row = RowTo(A("Ч1П'2"), a);
  for (const int32_t size : {0, static_cast<int32_t>(sizeof row) - 1, static_cast<int32_t>(sizeof row) + 1})
    EXPECT_EQ(StationsOfApproachRows(size, reinterpret_cast<const char*>(&row)), std::vector<int32_t>{0}) << size;
}

// A unit has one record: adding it again answers the record it has. When
// the first unit enters, the next moves up and gets its entry event.
TEST_F(WaitingTest, TheNextUnitMovesUpWhenTheFirstEnters) {
  const DbAddr first = Outside(3001, 0, 1100), second = Outside(3002, 0, 1200);
  AddWaitingUnit(first, true);
  AddWaitingUnit(second, true);
  const std::optional<WaitingRecord> again = AddWaitingUnit(first, true);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->order, 0);
  EXPECT_EQ(again->section, static_cast<int32_t>(A("Ч1П'2")));

  // Before its second the first unit does not enter.
  CPe early(first);
  EXPECT_FALSE(TryEnterWaiting(early));
  EXPECT_EQ(NextUnitToEnter(A("Ч1П'2")), 0u);

  SimSecond() = 1150;
  CPe entering(first);
  const int32_t crossing = entering.TIMEH_PE - entering.TIMEG_PE;
  EXPECT_EQ(NextUnitToEnter(A("Ч1П'2")), first);
  const CPe entered(first);
  EXPECT_EQ(qz::Value(entered.TIMEG_PE), 1150);
  EXPECT_EQ(entered.TIMEH_PE - entered.TIMEG_PE, crossing);
  EXPECT_EQ(FindWaitingRecord(first), nullptr);
  EXPECT_EQ(Order(second), 0);
  EXPECT_EQ(Entry(second), 1200);
  EXPECT_FALSE(RemoveWaitingUnit(first)) << "it has no record left";
}

// A raised approach counter postpones the first unit of its section: its
// entry event moves to the new second; later units keep theirs (none).
TEST_F(WaitingTest, PostponingTheWaitersMovesOnlyTheFirstEntry) {
  const DbAddr first = Outside(3001, 0, 1100), second = Outside(3002, 0, 1200);
  AddWaitingUnit(first, true);
  AddWaitingUnit(second, true);
  PostponeSectionWaiters(A("Ч1П'2"), 1300);
  EXPECT_EQ(Entry(first), 1300);
  EXPECT_EQ(FindWaitingRecord(first)->second, 1300);
  EXPECT_EQ(Entry(second), 0);
  EXPECT_EQ(qz::Value(FindWaitingRecord(second)->second), 1200);
  PostponeSectionWaiters(A("Н1П"), 1400);
  EXPECT_EQ(Entry(first), 1300) << "another section's waiters only";
  PostponeSectionWaiters(0, 1250);
  EXPECT_EQ(Entry(first), 1300) << "never earlier";
  PostponeSectionWaiters(0, 1400);
  EXPECT_EQ(Entry(first), 1400) << "all sections";

  EXPECT_EQ(HoldFirstWaiting(*FindWaitingRecord(second)), 1);
  EXPECT_EQ(Entry(first), 1400) << "holding the second keeps the first's entry";
  EXPECT_EQ(HoldFirstWaiting(*FindWaitingRecord(first)), 0);
  EXPECT_EQ(Entry(first), 0) << "the first is held";
}

// A second record of one unit is an impossible state: the fatal stop.
TEST_F(WaitingTest, ASecondRecordOfOneUnitStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const DbAddr unit = Outside(3001, 0, 1100);
  AddWaitingUnit(unit, false);
  EXPECT_DEATH(InsertWaitingRecord(MakeWaitingRecord(unit, true), false), "Dv_srv : 139");
}

TEST_F(WaitingTest, AUnitsOwnReservationIsDroppedWhenItAsks) {
  const DbAddr one = Outside(3001, 0, 0), other = Outside(3002, 0, 0);
  const DbAddr section = A("4СП");
  EXPECT_FALSE(IsReservedByOther(one, section)) << "no reservation";
  ReserveSection(one, section);
  EXPECT_TRUE(IsReservedByOther(other, section));
  EXPECT_TRUE(IsReservedByOther(other, section)) << "asking does not drop another's";
  EXPECT_FALSE(IsReservedByOther(one, section));
  EXPECT_FALSE(IsReservedByOther(other, section)) << "the own reservation was dropped";

  ReserveSection(one, A("4СП"));
  ReserveSection(one, A("IIП"));
  DropReservation(one);
  EXPECT_FALSE(IsReservedByOther(other, A("4СП"))) << "the first reservation goes";
  EXPECT_TRUE(IsReservedByOther(other, A("IIП")));
}

// A haul section becomes occupied (the interlocking tells the movement
// engine): of the units whose head stands on a neighbour heading into it,
// the nearest one plans again at the next second when it moves.
TEST_F(WaitingTest, TheUnitHeadingIntoAChangedHaulSectionPlansAgain) {
  auto place = [&](int32_t number, const char* section, const char* ahead, int32_t head, int32_t speed) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.VBAD_PE = -1;
    pe.KODF_PE = 60;
    pe.LEN_PE = 100;
    pe.G_PE = pe.H_PE = A(section);
    pe.SG_PE = pe.SH_PE = A(ahead);
    pe.PG_PE = pe.PH_PE = AdjacencyNext(pe.SG_PE, pe.G_PE);
    pe.DISTANCEG_TO_JOINT = head;
    pe.DISTANCEH_TO_JOINT = head + 100;
    pe.FEATURES = kPeHasLocomotive;
    pe.V_BEG = pe.V_END = speed;
    pe.T_BEG = speed != 0 ? SimSecond() : 0;
    return Create(pe);
  };
  struct Case {
    const char* name;
    const char* occupied;
    int32_t nearSpeed;  // the unit 200 m before the section
    bool nearPlans, farPlans;
  };
  const std::vector<Case> cases = {
      {"the nearer moving unit", "Н2П", 60, true, false},
      {"a standing nearer unit: nobody", "Н2П", 0, false, false},
      {"a station section: nobody", "4П", 60, false, false},
  };
  int32_t number = 3001;
  for (const Case& c : cases) {
    MovementEventQueue::Instance().Clear();
    const bool haul = std::string(c.occupied) == "Н2П";
    const char* before = haul ? "Н3П'2" : "2СП";
    const DbAddr near = place(number++, before, c.occupied, 200, c.nearSpeed);
    const DbAddr far = place(number++, before, c.occupied, 600, 60);
    recstore::PeRec occupier{};
    occupier.G_PE = occupier.H_PE = A(c.occupied);
    HeadSectionRefresh(&occupier, 0);
    ASSERT_EQ(Live(A(c.occupied)) & 1, 1) << c.name;
    const std::vector<MovementEvent> nearEvents = EventsOf(near, 6), farEvents = EventsOf(far, 6);
    EXPECT_EQ(!nearEvents.empty(), c.nearPlans) << c.name;
    if (!nearEvents.empty()) {
      EXPECT_EQ(nearEvents[0].second, SimSecond() + 1) << c.name;
    }
    EXPECT_EQ(!farEvents.empty(), c.farPlans) << c.name;
    for (DbAddr u : {near, far}) {
      CPe gone(u);
      RemoveUnitFromModel(gone, 0, true);
    }
    ReleaseSectionInInterlocking(A(c.occupied));
  }
}

TEST(SignalKinds, TrainAndShuntingSignalTypes) {
  for (int type : {7, 30}) EXPECT_TRUE(IsTrainSignalType(type)) << type;
  for (int type : {6, 20}) EXPECT_TRUE(IsShuntingSignalType(type)) << type;
  for (int type : {0, 1, 8}) {
    EXPECT_FALSE(IsTrainSignalType(type)) << type;
    EXPECT_FALSE(IsShuntingSignalType(type)) << type;
  }
  EXPECT_FALSE(IsTrainSignalType(6));
  EXPECT_FALSE(IsShuntingSignalType(7));
}

TEST_F(WaitingTest, SignalObjectsAreTrainOrShuntingSignals) {
  EXPECT_TRUE(IsTrainSignal(A("Ч")));
  EXPECT_FALSE(IsShuntingSignal(A("Ч")));
  EXPECT_TRUE(IsShuntingSignal(A("М2")));
  EXPECT_FALSE(IsTrainSignal(A("М2")));
  EXPECT_FALSE(IsTrainSignal(A("4СП"))) << "a section";
  EXPECT_FALSE(IsTrainSignal(0));
}

// The sample lesson's units leave the model: the record and events of each
// go, its section is freed, its locomotive's crew is deleted, and its
// wagons and locomotive stay as loose records unless deleted with it.
TEST_F(WaitingTest, ARemovedUnitLeavesItsMembersLooseAndItsSectionsFree) {
  StartLessonClock();
  ReadInitialMovementFile(SampleLesson());
  struct Case {
    int32_t number;
    bool deleteMembers;
    size_t members;
    long crews;
  };
  for (const Case& c : {Case{2, false, 7, 1}, Case{2001, true, 9, 0}}) {
    SCOPED_TRACE(c.number);
    CPe unit;
    ASSERT_TRUE(unit.FindByNumber(c.number));
    const DbAddr at = unit.address, section = unit.G_PE;
    ASSERT_EQ(Live(section) & 1, 1);
    const std::vector<CPe::Member> members = unit.Members();
    ASSERT_EQ(members.size(), c.members);
    DbAddr lok = 0;
    for (const CPe::Member& m : members)
      if (m.type == recstore::LOK_REC) lok = m.address;
    ASSERT_NE(lok, 0u);
    std::vector<DbAddr> crews;
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::LBR_SET, lok), 0);
    for (int s = recstore::FirstMember(recstore::LBR_SET); s == 0; s = recstore::NextMember(recstore::LBR_SET)) {
      DbAddr crew = 0;
      recstore::GetCurrentRecord(&crew);
      crews.push_back(crew);
    }
    ASSERT_EQ(static_cast<long>(crews.size()), c.crews);
    ReserveSection(at, A("4СП"));

    RemoveUnitFromModel(unit, 0, c.deleteMembers);
    EXPECT_FALSE(unit.Bound()) << "the view is cleared";
    EXPECT_FALSE(CPe().FindByNumber(c.number));
    for (const MovementEvent& e : MovementEventQueue::Instance().Events()) EXPECT_NE(e.unit, static_cast<int32_t>(at));
    EXPECT_EQ(Live(section) & 1, 0) << "its section is freed";
    EXPECT_FALSE(IsReservedByOther(0, A("4СП"))) << "its reservation is gone";
    const DbSlotHold expected(recstore::kBadAddress, recstore::kBadField);
    for (DbAddr crew : crews) EXPECT_NE(recstore::SetCurrentRecord(crew), recstore::kOk) << "the crew is deleted";
    for (const CPe::Member& m : members) {
      const bool exists = recstore::SetCurrentRecord(m.address) == recstore::kOk;
      EXPECT_EQ(exists, !c.deleteMembers) << m.address;
      if (exists) {
        EXPECT_NE(recstore::IsMember(recstore::WL_SET), 0) << "loose, without owner";
      }
    }
  }
  CPe shunting;
  EXPECT_TRUE(shunting.FindByNumber(51)) << "the other unit stays";
}

// A train not accepted yet reminds its workstation: first at its second,
// then every cycle, on the game's periodic task queue; accepted, its task
// ends.
TEST_F(WaitingTest, ANotAcceptedTrainHasItsReminderTaskUntilAccepted) {
  const DbAddr unit = Outside(2101, 0, 1300);
  InsertWaitingRecord(MakeWaitingRecord(unit, false), false);
  WaitingRecord* w = FindWaitingRecord(unit);
  ASSERT_NE(w, nullptr);
  UpdateWaitingTask(*w);
  TQueueQuery& queue = TQueueQuery::Instance();
  const QueueTask* task = queue.Find(w->task);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->due, 1300);
  EXPECT_EQ(task->runsLeft, -1);
  const WaitingTaskCallback first = task->callback;

  SimSecond() = 1300;
  GameClock::Instance().Set(1300, 0);
  queue.Renew();
  task = queue.Find(w->task);
  ASSERT_NE(task, nullptr) << "the same task goes on";
  EXPECT_NE(task->callback, first) << "switched to the regular reminder";
  EXPECT_EQ(task->due, 1300 + ApproachNotePeriod());
  EXPECT_EQ(task->period, ApproachNotePeriod());

  const int32_t id = w->task;
  w->accepted = 1;
  UpdateWaitingTask(*w);
  EXPECT_EQ(qz::Value(w->task), 0);
  EXPECT_EQ(queue.Find(id), nullptr);
}

// The reminder cycle is the setting "ЦиклНапоминанийПоездов"; a cycle below
// one second would remind every second and gives the default.
TEST_F(WaitingTest, TheReminderCycleComesFromTheSettings) {
  struct Case {
    const char* line;
    int32_t cycle;
  } cases[] = {{"", 900}, {"ЦиклНапоминанийПоездов=5\r\n", 5}, {"ЦиклНапоминанийПоездов=0\r\n", 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycle);
    ASSERT_NO_FATAL_FAILURE(UseSettings(StoreSettings() + "[ТренажерНастройка]\r\n" + c.line));
    EXPECT_EQ(ApproachNotePeriod(), c.cycle);
  }
  // With a cycle of 5 a train not accepted is reminded every 5 seconds.
  const DbAddr unit = Outside(2102, 0, 1000);
  InsertWaitingRecord(MakeWaitingRecord(unit, false), false);
  ASSERT_NO_FATAL_FAILURE(UseSettings(StoreSettings() + "[ТренажерНастройка]\r\nЦиклНапоминанийПоездов=5\r\n"));
  WaitingRecord* w = FindWaitingRecord(unit);
  ASSERT_NE(w, nullptr);
  UpdateWaitingTask(*w);
  TQueueQuery& queue = TQueueQuery::Instance();
  std::vector<int32_t> due;
  for (int32_t second = 1000; second <= 1016; ++second) {
    SimSecond() = second;
    queue.Renew();
    if (const QueueTask* t = queue.Find(w->task)) due.push_back(t->due);
  }
  EXPECT_EQ(due.front(), 1005);
  EXPECT_EQ(due.back(), 1020);
  EXPECT_EQ(queue.Find(w->task)->period, 5);
}

}  // namespace




