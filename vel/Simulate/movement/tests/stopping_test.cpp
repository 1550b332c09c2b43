// On the sample polygon: the units on a section with the train array
// check, places on sections and the layout's pieces, and the stop of a
// unit with its tail, its train-graph report and the head-step check.
//
// The odd track of the haul runs Н3П'2 - Н2П - Н1П (1500 m each) into the
// switch section 3СП of Березино; the switch 1 belongs to 1СП.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "movement/MovementEvents.h"
#include "movement/Places.h"
#include "movement/Stopping.h"
#include "movement/UnitsOnSection.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "unit_fixture.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

class OnSampleTrack : public SampleUnitsFixture {
 protected:
  static DbAddr S(const char* name) { return *name != 0 ? A(name) : 0; }
  // A train: its head `head` metres and its tail `tail` metres before the
  // far joints of their sections; sections named "" are none.
  struct Ends {
    const char *g, *sg, *pg, *h, *sh, *ph;
  };
  static recstore::PeRec Unit(int32_t number, Ends e, int32_t head, int32_t tail, int16_t length) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.VBAD_PE = -1;
    pe.KODF_PE = 80;
    pe.V_LIMIT = 80;
    pe.FEATURES = kPeHasLocomotive;
    pe.G_PE = S(e.g), pe.SG_PE = S(e.sg), pe.PG_PE = S(e.pg);
    pe.H_PE = S(e.h), pe.SH_PE = S(e.sh), pe.PH_PE = S(e.ph);
    pe.DISTANCEG_TO_JOINT = head;
    pe.DISTANCEH_TO_JOINT = tail;
    pe.LEN_PE = length;
    return pe;
  }
};

// ---- Units on a section ----

// One train's head and another's tail on Н2П: both, in increasing address
// order; an array of one takes the first and the shortfall is logged.
TEST_F(OnSampleTrack, TheUnitsOnASectionComeInAddressOrderAndAShortArrayIsLogged) {
  const DbAddr a = Create(Unit(2001, {"Н2П", "Н1П", "Н3П'2", "Н3П'2", "Н2П", ""}, 200, 100, 1400));
  const DbAddr b = Create(Unit(2003, {"Н1П", "3СП", "Н2П", "Н2П", "Н1П", "Н3П'2"}, 1000, 700, 1200));
  const int32_t low = static_cast<int32_t>(std::min(a, b)), high = static_cast<int32_t>(std::max(a, b));
  int32_t units[5] = {7, 7, 7, 7, 7};
  ASSERT_EQ(rpccheckPeArray(static_cast<int32_t>(A("Н2П")), 5, units), 2);
  EXPECT_EQ(std::vector<int32_t>(units, units + 5), (std::vector<int32_t>{low, high, 0, 0, 0}));
  EXPECT_EQ(Serious().find("Зарезервированный"), std::string::npos);

  int32_t one = 7;
  EXPECT_EQ(rpccheckPeArray(static_cast<int32_t>(A("Н2П")), 1, &one), 1);
  EXPECT_EQ(one, low);
  EXPECT_NE(Serious().find("Зарезервированный объём(1шт) под массив поездов - меньше, чем найдено(2шт) поездов на "
                           "участке.\tvel/Check_PE:300"),
            std::string::npos);
  EXPECT_EQ(FirstUnitOnObject(A("Н2П")), static_cast<DbAddr>(low)) << "a simulating workstation asks its own model";
}

// A switch stands for its section; an object that is not a track holds no
// unit; no object or no room gives nothing.
TEST_F(OnSampleTrack, ASwitchStandsForItsSectionAndOtherObjectsHoldNoUnit) {
  recstore::PeRec loco = Unit(0, {"1СП", "", "IП", "1СП", "", "IП"}, 10, 40, 30);
  loco.TIP_PE = 1;
  const int32_t at = static_cast<int32_t>(Create(loco));
  struct Case {
    const char* what;
    DbAddr object;
    int32_t n, count, first;
  } cases[] = {
      {"the switch", A("1"), 3, 1, at}, {"its section", A("1СП"), 3, 1, at}, {"a signal", A("Ч"), 3, 0, 0},
      {"no object", 0, 3, 0, 7},        {"no room", A("1"), 0, 0, 7},
  };
  for (const Case& c : cases) {
    int32_t units[3] = {7, 7, 7};
    EXPECT_EQ(UnitsOnObject(c.object, c.n, units), c.count) << c.what;
    EXPECT_EQ(units[0], c.first) << c.what;
  }
}

// A train longer than a block section: no end of it stands on Н2П, yet it
// is found along the run from the sections on either side.
TEST_F(OnSampleTrack, AUnitAlongTheRunIsFoundOnASectionWithoutItsEnds) {
  const DbAddr train = Create(Unit(2005, {"Н1П", "3СП", "Н2П", "Н3П'2", "Н2П", ""}, 100, 100, 2900));
  int32_t units[2] = {};
  ASSERT_EQ(rpccheckPeArray(static_cast<int32_t>(A("Н2П")), 2, units), 1);
  EXPECT_EQ(units[0], static_cast<int32_t>(train));
  EXPECT_EQ(FindUnitOnOccupiedRun(A("Н2П")), train);
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  EXPECT_EQ(FindUnitOnOccupiedRun(A("Н2П")), 0u) << "only a simulating workstation walks the run";
}

// Under field indications a found unit must lie where its neighbours say;
// a record without a tail is dropped and logged, never a fatal stop. Every
// simulating workstation (a pupil's too, whose records its server keeps)
// takes the record as it is, as the observers do.
TEST_F(OnSampleTrack, AFoundUnitIsCheckedUnderFieldIndications) {
  const DbAddr good = Create(Unit(2001, {"Н2П", "Н1П", "Н3П'2", "Н3П'2", "Н2П", ""}, 200, 100, 1400));
  const DbAddr tailless = Create(Unit(2003, {"Н2П", "Н1П", "Н3П'2", "", "", ""}, 200, 100, 1400));
  for (const Exchange mode : {Exchange::Local, Exchange::Pupil, Exchange::Server}) {
    SetExchangeMode(mode);
    SeGlobal().SetModelCommandSink(false);
    EXPECT_EQ(ValidateFoundUnit(tailless), tailless) << "mode " << static_cast<int>(mode);
  }
  EXPECT_EQ(Serious().find("vel/Check_PE:36"), std::string::npos);
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  EXPECT_EQ(ValidateFoundUnit(good), good);
  EXPECT_EQ(ValidateFoundUnit(tailless), 0u);
  EXPECT_NE(Serious().find("vel/Check_PE:36"), std::string::npos);
}

// The train with the smallest number, else a shunting unit with traction,
// else the first other shunting unit, else the default.
TEST_F(OnSampleTrack, ThePreferredUnitOnAnObject) {
  auto make = [&](int32_t number, int kind, int32_t features, const char* section) {
    recstore::PeRec pe = Unit(number, {section, "", "", section, "", ""}, 10, 40, 30);
    pe.TIP_PE = static_cast<char>(kind);
    pe.FEATURES = features;
    return Create(pe);
  };
  const DbAddr t2003 = make(2003, 0, kPeHasLocomotive, "Н2П");
  const DbAddr t2001 = make(2001, 0, kPeHasLocomotive, "Н2П");
  const DbAddr wagons = make(0, 1, 0, "3СП");
  const DbAddr loco = make(0, 1, kPeHasLocomotive, "3СП");
  const DbAddr elsewhere = make(1001, 10, kPeHasLocomotive, "IП");
  EXPECT_EQ(PreferredUnitOnObject(A("Н2П"), 0), t2001);
  EXPECT_EQ(PreferredUnitOnObject(A("Н2П"), elsewhere), elsewhere) << "the default is one more candidate";
  EXPECT_EQ(PreferredUnitOnObject(A("Н2П"), t2003), t2001);
  EXPECT_EQ(PreferredUnitOnObject(A("3СП"), 0), loco) << "traction first";
  const DbAddr recovery = make(0, 9, 0, "4П");
  EXPECT_EQ(PreferredUnitOnObject(A("4П"), wagons), recovery) << "a recovery locomotive counts as traction";
  EXPECT_EQ(PreferredUnitOnObject(A("IIП"), wagons), wagons) << "nothing on the object";
}

// ---- Places ----

TEST_F(OnSampleTrack, PlacesFlipAndCompareFromEitherNeighbour) {
  const int32_t n1 = static_cast<int32_t>(A("Н1П")), n2 = static_cast<int32_t>(A("Н2П")),
                n3 = static_cast<int32_t>(A("Н3П'2"));
  TrackPlace place{n1, n2, 10, 30};
  FlipPlace(place);
  EXPECT_EQ(place.fromSection, n3);
  EXPECT_EQ(place.fromPercent, 70);
  EXPECT_EQ(place.toPercent, 90);
  FlipPlace(place);
  EXPECT_EQ(place.fromSection, n1);
  EXPECT_EQ(place.fromPercent, 10);
  EXPECT_EQ(place.toPercent, 30);
  EXPECT_TRUE(SamePlace({n1, n2, 10, 30}, {n3, n2, 70, 90}));
  EXPECT_FALSE(SamePlace({n1, n2, 10, 30}, {n3, n2, 10, 30}));

  TrackPlace away{n1, n3, 10, 30};  // Н1П is no neighbour of Н3П'2
  FlipPlace(away);
  EXPECT_EQ(away.fromSection, n1);
  EXPECT_EQ(away.fromPercent, 10);
  TrackPlace whole{n1, n3, 0, 100};
  NormalisePlace(whole);
  EXPECT_EQ(whole.fromSection, static_cast<int32_t>(AdjacencyNeighbours(A("Н3П'2")).second));
  TrackPlace part{n1, n3, 0, 90};
  NormalisePlace(part);
  EXPECT_EQ(part.fromSection, n1) << "only a place over the whole section";

  EXPECT_TRUE(IsEntryPiece({n1, n2, 0, 20}, A("Н1П"), A("Н2П")));
  EXPECT_TRUE(IsEntryPiece({n3, n2, 80, 100}, A("Н1П"), A("Н2П")));
  EXPECT_FALSE(IsEntryPiece({n3, n2, 0, 20}, A("Н1П"), A("Н2П")));
  EXPECT_TRUE(IsEntryPieceOfSection({n1, n2, 0, 20}, A("Н2П"), A("Н1П")));

  EXPECT_EQ(PlaceLength({n1, n2, 10, 30}), 300);
  EXPECT_EQ(PlaceMiddle({n1, n2, 10, 30}), 300);
  EXPECT_EQ(PlaceMiddle({n1, n2, 10, 31}), 315);
  EXPECT_EQ(PlaceText({n1, n2, 10, 30}), "Н1П-->Н2П () [10-30]");
  EXPECT_EQ(PlaceText({n1, 0, 10, 30}), "");
}

// A section of 1000 m in three pieces seen from its from-section.
TEST(SectionPiecesTest, PiecesByDistanceAndOccupation) {
  SimulationParameters().TimeValue = 15.9f;  // the conventional wagon: 15 m
  SectionPieces s;
  s.from = 11, s.section = 12, s.length = 1000;
  s.pieces = {{0, 25}, {25, 50}, {50, 100}};
  s.occupied = {{25, 50}, {50, 100}};
  struct Case {
    int32_t d;
    int index;
  } cases[] = {{1000, 0}, {750, 0}, {740, 1}, {400, 2}, {0, 2}, {-1, -1}, {1001, -1}};
  for (const Case& c : cases) EXPECT_EQ(s.PieceIndexAt(c.d), c.index) << c.d;
  EXPECT_EQ(s.NextPieceAfter(900)->fromPercent, 25);
  EXPECT_FALSE(s.NextPieceAfter(100).has_value()) << "the last piece";
  EXPECT_EQ(s.PlaceOfPieceAt(600).toPercent, 50);
  EXPECT_EQ(s.PlaceOfPieceAt(-5).toPercent, 0);
  EXPECT_FALSE(s.IsPieceOccupied(0));
  EXPECT_TRUE(s.IsPieceOccupied(1));
  EXPECT_FALSE(s.IsPieceOccupied(-1));
  EXPECT_TRUE(s.IsNextPieceOccupied(900));
  EXPECT_FALSE(s.IsNextPieceOccupied(100));

  EXPECT_TRUE(s.OccupiedFromStart(240, 1000, false)) << "a gap of 10 m fits a wagon";
  EXPECT_FALSE(s.OccupiedFromStart(240, 1000, true)) << "strict: the first piece begins after the start";
  EXPECT_FALSE(s.OccupiedFromStart(100, 1000, false)) << "a gap of 150 m";
  EXPECT_TRUE(s.OccupiedFromStart(300, 900, true));
  s.occupied = {{25, 50}};
  EXPECT_FALSE(s.OccupiedFromStart(300, 700, false)) << "200 m after the last piece";
  s.occupied.clear();
  EXPECT_FALSE(s.OccupiedFromStart(300, 400, false)) << "nothing occupied";
  SimulationParameters().TimeValue = 0;
}

// A head 300 m before the joint towards Н1П stands in the place 15..25 %
// of Н2П seen from Н1П, not in the place 50..60 %.
TEST_F(OnSampleTrack, TheUnitAtAPlace) {
  recstore::PeRec pe = Unit(2001, {"Н2П", "Н1П", "Н3П'2", "Н3П'2", "Н2П", ""}, 300, 100, 1300);
  const DbAddr train = Create(pe);
  const int32_t n1 = static_cast<int32_t>(A("Н1П")), n2 = static_cast<int32_t>(A("Н2П"));
  EXPECT_EQ(FindUnitAtPlace({n1, n2, 15, 25}, recstore::G_PE, 3), train);
  EXPECT_EQ(FindUnitAtPlace({n1, n2, 15, 25}, recstore::G_PE, 1), 0u) << "it stands";
  EXPECT_EQ(FindUnitAtPlace({n1, n2, 15, 25}, recstore::G_PE, 2), train);
  EXPECT_EQ(FindUnitAtPlace({n1, n2, 50, 60}, recstore::G_PE, 3), 0u);
  EXPECT_EQ(FindUnitAtPlace({n1, n2, 15, 25}, recstore::H_PE, 3), 0u) << "its tail is elsewhere";
  const UnitAtPosition near = NearestUnitAtPosition(recstore::G_PE, A("Н2П"), A("Н1П"), 310, 50, 3);
  EXPECT_EQ(near.unit, train);
  EXPECT_EQ(near.distance, 10);

  const CPe unit(train);
  const int32_t n3 = static_cast<int32_t>(A("Н3П'2"));
  EXPECT_EQ(UnitEndAtPlace(unit, {n1, n2, 15, 25}), 1);
  EXPECT_EQ(UnitEndAtPlace(unit, {n3, n2, 75, 85}), 1) << "the same stretch seen from Н3П'2";
  EXPECT_EQ(UnitEndAtPlace(unit, {n1, n2, 30, 40}), 0);
  EXPECT_EQ(UnitEndAtPlace(unit, {n2, n3, 0, 10}), 2) << "the tail 100 m before the joint with Н2П";
  EXPECT_TRUE(FreePlacesOnRoute(A("Н1П"), A("Н2П"), 300).empty()) << "no layout divides the sections";
}

// ---- The stop ----

TEST_F(OnSampleTrack, TheStopReportToTheTrainGraph) {
  struct Case {
    const char* what;
    Ends ends;
    char fpo;
    int32_t cause;
    int kind;
  } cases[] = {
      {"haul end, closed signal", {"Н1П", "3СП", "Н2П", "", "", ""}, 0, kLimitSignal, 12},
      {"haul end, unit ahead", {"Н1П", "3СП", "Н2П", "", "", ""}, 0, kLimitSignal | kLimitUnitAhead, 0},
      {"haul end, work window", {"Н1П", "3СП", "Н2П", "", "", ""}, 0, kLimitSignal | kLimitWorkWindow, 0},
      {"haul end, other cause", {"Н1П", "3СП", "Н2П", "", "", ""}, 0, kLimitStopBoard, 0},
      {"inside the haul", {"Н2П", "Н1П", "Н3П'2", "", "", ""}, 0, kLimitSignal, 0},
      {"off the haul before a station point", {"3СП", "IП", "Н1П", "", "", ""}, 2, kLimitSignal, 34},
      {"off the haul, haul end too", {"Н1П", "3СП", "Н2П", "", "", ""}, 2, kLimitSignal, 34},
  };
  for (const Case& c : cases) {
    CPe unit;
    unit.Record() = Unit(2001, c.ends, 10, 10, 10);
    unit.FPO_PE = c.fpo;
    unit.CAUSE_LIMIT = c.cause;
    EXPECT_EQ(StopReportKind(unit), c.kind) << c.what;
  }
}

// A moving train stops at the end of the haul: its motion ends at the
// current second, its tail that lags one section is put where its length
// says and the section it left is freed, its pending events go and its
// limit returns to its own speed.
TEST_F(OnSampleTrack, TheStopPutsTheTailByLength) {
  recstore::PeRec pe = Unit(2001, {"Н1П", "3СП", "Н2П", "Н3П'2", "Н2П", ""}, 200, 100, 1600);
  pe.T_BEG = SimSecond(), pe.V_BEG = pe.V_END = 36;
  pe.CAUSE_LIMIT = kLimitSignal, pe.V_LIMIT = 20;
  pe.OSOTM_PE = 0x03, pe.TRAVERSED_PATH = 500, pe.TIMEG_PE = 1040, pe.TIMEH_PE = 1020;
  CPe unit(Create(pe));
  for (DbAddr s : unit.OccupiedSections()) HeadSectionRefresh(nullptr, s);
  unit.ScheduleJointEvents(SimSecond());
  ASSERT_FALSE(MovementEventQueue::Instance().Events().empty());
  ASSERT_EQ(Live(A("Н3П'2")) & 1, 1);

  SimSecond() = 1010;  // 100 m on
  CPe moving(unit.address);
  EXPECT_TRUE(OnStop(moving));
  const CPe stopped(unit.address);
  EXPECT_FALSE(stopped.IsMoving());
  EXPECT_EQ(qz::Value(stopped.V_BEG), 0);
  EXPECT_EQ(qz::Value(stopped.T_BEG), 0);
  EXPECT_EQ(qz::Value(stopped.TIMEORIGSTOP), 1010);
  EXPECT_EQ(qz::Value(stopped.DISTANCEG_TO_JOINT), 100);
  EXPECT_EQ(qz::Value(stopped.TRAVERSED_PATH), INT32_MIN);
  EXPECT_EQ(stopped.OSOTM_PE & 0x03, 0);
  EXPECT_EQ(qz::Value(stopped.TIMEG_PE), 0);
  EXPECT_EQ(qz::Value(stopped.TIMEH_PE), 0);
  EXPECT_EQ(qz::Value(stopped.V_LIMIT), 80) << "back to its own speed";
  EXPECT_EQ(qz::Value(stopped.CAUSE_LIMIT), 0);
  EXPECT_EQ(qz::Value(stopped.H_PE), A("Н2П")) << "1600 m from a head 100 m into Н1П end on Н2П";
  EXPECT_EQ(qz::Value(stopped.SH_PE), A("Н1П"));
  EXPECT_EQ(qz::Value(stopped.PH_PE), A("Н3П'2"));
  EXPECT_EQ(qz::Value(stopped.DISTANCEH_TO_JOINT), 1500);
  EXPECT_EQ(Live(A("Н3П'2")) & 1, 0) << "the section the tail left is freed";
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
}

// A limit marked to survive the stop stays; a tail that lags more than one
// section is left where it is and logged.
TEST_F(OnSampleTrack, AKeptLimitSurvivesAndATailFarBehindIsOnlyLogged) {
  recstore::PeRec pe = Unit(2001, {"Н1П", "3СП", "Н2П", "Н3П'2", "Н2П", ""}, 200, 100, 100);
  pe.T_BEG = SimSecond(), pe.V_BEG = pe.V_END = 36;
  pe.CAUSE_LIMIT = kLimitKeptAtStop | kLimitSignal, pe.V_LIMIT = 20;
  CPe unit(Create(pe));
  unit.StopUnit();
  const CPe stopped(unit.address);
  EXPECT_EQ(qz::Value(stopped.V_LIMIT), 20);
  EXPECT_EQ(qz::Value(stopped.H_PE), A("Н3П'2"));
  EXPECT_NE(Serious().find("Ошибка остановки ПЕ - хвост отстал более чем на один участок!"), std::string::npos);
}

// The halt of a standing unit only clears its path count, the overspeed
// mark and the reversal; its tail and limit stay.
TEST_F(OnSampleTrack, TheHaltOfAStandingUnit) {
  recstore::PeRec pe = Unit(2001, {"Н1П", "3СП", "Н2П", "Н3П'2", "Н2П", ""}, 200, 100, 1600);
  pe.TRAVERSED_PATH = 500, pe.FEATURES |= kPeOverspeedSeen, pe.V_LIMIT = 20, pe.CAUSE_LIMIT = 1;
  CPe unit(Create(pe));
  EXPECT_TRUE(OnStop(unit));
  const CPe after(unit.address);
  EXPECT_EQ(qz::Value(after.TRAVERSED_PATH), INT32_MIN);
  EXPECT_EQ(after.FEATURES & kPeOverspeedSeen, 0);
  EXPECT_EQ(qz::Value(after.H_PE), A("Н3П'2"));
  EXPECT_EQ(qz::Value(after.V_LIMIT), 20);
  EXPECT_EQ(qz::Value(after.TIMEORIGSTOP), 0);
}

// Before the head steps: a head crossing planned later holds it; a saved
// own speed of 0 stops the unit; a standing unit with no reason is logged.
TEST_F(OnSampleTrack, TheHeadStepCheck) {
  recstore::PeRec pe = Unit(2001, {"Н2П", "Н1П", "Н3П'2", "Н3П'2", "Н2П", ""}, 0, 100, 100);
  pe.T_BEG = SimSecond(), pe.V_BEG = pe.V_END = 36;
  pe.TIMEG_PE = SimSecond() + 5;
  CPe later(Create(pe));
  EXPECT_TRUE(later.HeadStepStopCheck());
  ExecuteMovementEvent(later, -1.0, 3, -1, -1);
  EXPECT_EQ(qz::Value(CPe(later.address).G_PE), A("Н2П")) << "the head did not step";
  EXPECT_TRUE(CPe(later.address).IsMoving());

  pe.NOMER_PE = 2003, pe.TIMEG_PE = 0, pe.VBAD_PE = 0;
  CPe slow(Create(pe));
  EXPECT_TRUE(slow.HeadStepStopCheck());
  EXPECT_FALSE(CPe(slow.address).IsMoving());

  pe.NOMER_PE = 2005, pe.VBAD_PE = -1;
  CPe free(Create(pe));
  EXPECT_FALSE(free.HeadStepStopCheck()) << "nothing holds a moving unit";
  pe.NOMER_PE = 2007, pe.T_BEG = 0, pe.V_BEG = pe.V_END = 0;
  CPe standing(Create(pe));
  EXPECT_TRUE(standing.HeadStepStopCheck());
  EXPECT_NE(Serious().find("vel/Simulate/CPe_Stopping 367"), std::string::npos);
}

// A switch trailed while it stands in position 2 is forced into minus.
TEST_F(OnSampleTrack, TheSideAndFaultOfATrailedSwitch) {
  const o_switch sw{o_base(A("1"))};
  std::vector<uint8_t>& view = ModelMemory::Instance().StateView();
  struct Case {
    uint8_t state;
    int position, side;
    const char* fault;
  } cases[] = {{2, 2, 1, "ВЗРЕЗ_В_МИНУС"}, {1, 1, 2, "ВЗРЕЗ_В_ПЛЮС"}, {0x08, 2, 1, "ВЗРЕЗ_В_МИНУС"}};
  for (const Case& c : cases) {
    view[static_cast<size_t>(sw.HARD_POS)] = c.state;
    ASSERT_EQ(sw.Position(), c.position);
    EXPECT_EQ(TrailSide(sw.Position()), c.side);
    EXPECT_STREQ(TrailFaultTemplate(TrailSide(sw.Position())), c.fault);
  }
}

// The way through a section's switch tree: up from the entry node to the
// root, then down along the branches the switches are set to.
TEST_F(OnSampleTrack, TheWayThroughASwitchTree) {
  const DbAddr sw = A("1");
  SwitchWayTree tree;
  tree.nodes.resize(4);
  tree.root = 0, tree.entry = 1;
  tree.nodes[0] = {2, 3, {2, 3}, -1, sw, 30};
  tree.nodes[1] = {1, 2, {-1, -1}, 0, 0, 0};
  tree.nodes[2] = {3, 4, {-1, -1}, 0, 0, 0};
  tree.nodes[3] = {3, 5, {-1, -1}, 0, 0, 0};
  std::vector<uint8_t>& view = ModelMemory::Instance().StateView();
  view[static_cast<size_t>(o_base(sw).HARD_POS)] = 2;
  EXPECT_EQ(SwitchWay(tree), (std::vector<int>{1, 0, 2})) << "position 2 takes branch 0";
  view[static_cast<size_t>(o_base(sw).HARD_POS)] = 1;
  EXPECT_EQ(SwitchWay(tree), (std::vector<int>{1, 0, 3}));
  EXPECT_EQ(SwitchNodeByJoint(tree, 5), 3);
  EXPECT_EQ(SwitchNodeByJoint(tree, 9), -1);
  EXPECT_EQ(SwitchNodeOnWay(tree, sw, -1), 0);
  EXPECT_EQ(SwitchNodeOnWay(tree, sw, 3), -1) << "the switch lies before the node named";
  EXPECT_EQ(SwitchNodeSide(tree.nodes[0], 3), 1);
  EXPECT_EQ(SwitchNodeSide(tree.nodes[0], 2), 2);
  EXPECT_EQ(SwitchNodeSide(tree.nodes[0], 7), -1);
  EXPECT_EQ(SwitchNodeSide({31, 3, {-1, -1}, -1, 0, 0}, 3), 255);
}

}  // namespace
