// The unit view and its movement on the sample polygon: the arithmetic of
// motion, the record and its coordinate check, the head and tail steps, the
// track ends and the event dispatch; then a train running down the haul
// section by section with the occupation shown in the model memory and the
// event protocol.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "movement/Waiting.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "qzlib/EventPro.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "testsupport/protocol.h"
#include "track_fixture.h"
#include "testsupport/support.h"
#include "unit_fixture.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

TEST(MotionArithmetic, TravelTimes) {
  struct Case {
    int32_t distance, speed, acceleration;
    double time, orStop;
  } cases[] = {
      {100, 36, 0, 10, 10},         // 10 m/s
      {100, 0, 0, 0, 0},            // a standing unit reaches nothing
      {100, 0, 500, 20, 20},        // from rest at 0.5 m/s²
      {1000, 36, -500, -1, 20},     // stops after 100 m: the time to rest
      {50, 36, -500, 10 * (1 - std::sqrt(0.5)) * 2, 10 * (1 - std::sqrt(0.5)) * 2},
      {-1, 36, 0, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TravelTime(c.distance, c.speed, c.acceleration), c.time, 1e-9) << c.distance << " " << c.acceleration;
    EXPECT_NEAR(TravelTimeOrStop(c.distance, c.speed, c.acceleration), c.orStop, 1e-9) << c.distance;
  }
  EXPECT_EQ(PeDistanceIn(10, 36, 0), 100);
  EXPECT_EQ(PeDistanceIn(20, 36, -500), 100);
  EXPECT_EQ(PeDistanceIn(-1, 36, 0), 0);
  recstore::PeRec braking{};
  braking.V_BEG = 36;
  braking.T_BEG = 100;
  braking.SPEEDING_UP_ACC = -500;
  EXPECT_EQ(PeSpeedAt(braking, 110), 18);
  EXPECT_EQ(PeSpeedAt(braking, 200), 0) << "never below 0";
  braking.FEATURES = kPeFrozenForLayout;
  EXPECT_EQ(PeSpeedAt(braking, 200), 36) << "a frozen unit keeps its speed";
}

TEST(UnitTexts, PluralFormsAndDashes) {
  for (int n : {0, 5, 11, 12, 111, 1011}) EXPECT_EQ(RussianPluralForm(n), 14426) << n;
  for (int n : {1, 21, 101, -1}) EXPECT_EQ(RussianPluralForm(n), 14424) << n;
  for (int n : {2, 3, 4, 22}) EXPECT_EQ(RussianPluralForm(n), 14425) << n;
  EXPECT_EQ(BlanksToDashes("ПЕ 12 ab "), "ПЕ-12-ab-");
}

TEST(UnitKinds, WayKindsAcceptUnits) {
  struct Case {
    int way, kind;
    int32_t number;
    bool locomotive, accepted;
  } cases[] = {
      {0, 0, 2001, true, true},    {0, 1, 0, true, false},    {3, 7, 0, false, true},
      {3, 1, 0, true, false},      {5, 8, 1500, true, true},  {5, 0, 999, true, false},
      {6, 10, 999, true, true},    {6, 0, 0x100000 | 12, true, true}, {9, 9, 0, true, true},
      {1, 0, 12, true, false},     {4, 0, 12, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WayKindAccepts(c.way, c.kind, c.number, c.locomotive), c.accepted) << c.way << "/" << c.kind;
}

TEST(UnitView, IsTheRecordWithItsAddressTimeAndFlag) {
  const CPe unbound(0);
  EXPECT_FALSE(unbound.Bound());
  EXPECT_EQ(qz::Value(unbound.VBAD_PE), -1);
  recstore::PeRec zero{};
  zero.VBAD_PE = -1;
  EXPECT_EQ(std::memcmp(&unbound.Record(), &zero, sizeof zero), 0);
  CPe copy = unbound;
  EXPECT_FALSE(copy.Reload());
  EXPECT_FALSE(copy.CheckJointDistance());
}

class UnitsTest : public SampleUnitsFixture {
 protected:
  // A standing train of 1400 m: head 200 m before the far end of Н2П, tail
  // 100 m before the far end of Н3П'2, running west along the odd track.
  static recstore::PeRec OnHaul() {
    recstore::PeRec pe{};
    pe.NOMER_PE = 2001;
    pe.VBAD_PE = -1;
    pe.KODF_PE = 80;
    pe.V_LIMIT = 80;  // as the placement sets it
    pe.MASSA_PE = 3000;
    pe.LEN_PE = 1400;
    pe.G_PE = A("Н2П");
    pe.SG_PE = A("Н1П");
    pe.PG_PE = A("Н3П'2");
    pe.H_PE = A("Н3П'2");
    pe.SH_PE = A("Н2П");
    pe.DISTANCEG_TO_JOINT = 200;
    pe.DISTANCEH_TO_JOINT = 100;
    return pe;
  }
  // The train of OnHaul standing on one section, `head` and `tail` metres
  // before the joint towards `ahead`.
  static recstore::PeRec OnSection(DbAddr section, DbAddr ahead, int32_t head, int32_t tail) {
    recstore::PeRec pe = OnHaul();
    pe.G_PE = pe.H_PE = section;
    pe.SG_PE = pe.SH_PE = ahead;
    pe.PG_PE = 0;
    pe.DISTANCEG_TO_JOINT = head, pe.DISTANCEH_TO_JOINT = tail;
    pe.LEN_PE = static_cast<int16_t>(tail - head);
    return pe;
  }
  // The unit leaves the model (so that the next one placed there finds
  // nothing in its way: no unit, event or reservation).
  static void TakeOffTrack(DbAddr unit) {
    CPe gone(unit);
    RemoveUnitFromModel(gone, 0, true);
    MovementEventQueue::Instance().Clear();
  }
  // The unit gets a locomotive as its only member (traction and brakes).
  static void GiveLocomotive(DbAddr unit) { AddMember(unit, MemberLocomotive(100)); }
};

// A train about to leave a haul: on a haul block section (its head's, or
// its tail's without a head) with a station's section ahead.
TEST_F(UnitsTest, AtHaulExitOnlyWithAStationSectionAhead) {
  struct Case {
    const char* name;
    const char *head, *tail, *ahead;  // "" none
    bool exit;
  } cases[] = {
      {"head on the haul, a station ahead", "Н1П", "Н1П", "3СП", true},
      {"haul ahead", "Н2П", "Н3П'2", "Н1П", false},
      {"nothing ahead", "Н1П", "Н1П", "", false},
      {"tail alone on the haul", "", "Н1П", "3СП", true},
      {"in the station", "4СП", "4СП", "Ч3П", false},
  };
  auto At = [](const char* name) { return *name != '\0' ? A(name) : DbAddr{0}; };
  for (const Case& c : cases) {
    CPe unit;
    unit.G_PE = At(c.head);
    unit.H_PE = At(c.tail);
    unit.SG_PE = At(c.ahead);
    EXPECT_EQ(unit.AtHaulExit(), c.exit) << c.name;
  }
}

TEST_F(UnitsTest, BindingReadsTheRecordAndWritingBackStoresIt) {
  const DbAddr at = Create(OnHaul());
  CPe unit(at);
  ASSERT_TRUE(unit.Bound());
  EXPECT_EQ(qz::Value(unit.viewTime), 1000.0);
  EXPECT_EQ(qz::Value(unit.G_PE), A("Н2П"));
  unit.KODF_PE = 70;
  ASSERT_TRUE(unit.CheckJointDistance());
  EXPECT_EQ(CPe(at).KODF_PE, 70);

  CPe byNumber;
  ASSERT_TRUE(byNumber.FindByNumber(2001));
  EXPECT_EQ(qz::Value(byNumber.address), at);
  EXPECT_FALSE(CPe().FindByNumber(4444));
  std::strcpy(unit.INDEX_PE, "1234-567-8901");
  unit.CheckJointDistance();
  CPe byIndex;
  EXPECT_TRUE(byIndex.FindByNumberAndIndex(2001, "1234-567-8901"));
  EXPECT_EQ(qz::Value(byIndex.viewTime), -1.0);
  EXPECT_FALSE(byIndex.FindByNumberAndIndex(2001, "other"));
  EXPECT_FALSE(byIndex.Bound());
  // An address that holds no unit gives an unbound view, not a stop.
  EXPECT_FALSE(CPe(A("Н2П")).Bound());
  EXPECT_FALSE(CPe(0x7F00FFFF).Bound());
}

TEST_F(UnitsTest, CoordinateCheck) {
  struct Case {
    const char* what;
    void (*change)(recstore::PeRec&);
    bool valid;
    const char* text;
  } cases[] = {
      {"a consistent unit over two sections", [](recstore::PeRec&) {}, true, nullptr},
      {"off the track, both aheads equal", [](recstore::PeRec& p) { p.G_PE = p.H_PE = 0, p.SG_PE = p.SH_PE = 0; }, true,
       nullptr},
      {"off the track, aheads differ", [](recstore::PeRec& p) { p.G_PE = p.H_PE = 0; }, false, "равно NULL"},
      {"head without tail", [](recstore::PeRec& p) { p.H_PE = 0; }, false, "равно NULL"},
      {"one section, aheads differ",
       [](recstore::PeRec& p) { p.H_PE = p.G_PE, p.SH_PE = p.PG_PE, p.DISTANCEH_TO_JOINT = 1000, p.LEN_PE = 800; },
       false,
       "След. голова или след. хвост"},
      {"one section", [](recstore::PeRec& p) { p.H_PE = p.G_PE, p.SH_PE = p.SG_PE, p.DISTANCEH_TO_JOINT = 1000, p.LEN_PE = 800; },
       true, nullptr},
      {"two sections, one ahead", [](recstore::PeRec& p) { p.SH_PE = p.SG_PE; }, false, "Голова и хвост ориентированы"},
      {"a length that does not add up", [](recstore::PeRec& p) { p.LEN_PE = 1300; }, false, "Len_pe=1300"},
      {"a head beyond its section", [](recstore::PeRec& p) { p.DISTANCEG_TO_JOINT = 1600; }, false,
       "distanceg_pe=1600"},
      {"no mass", [](recstore::PeRec& p) { p.MASSA_PE = 0; }, false, "massa_pe=0"},
  };
  for (const Case& c : cases) {
    recstore::PeRec pe = OnHaul();
    c.change(pe);
    CPe unit(Create(pe));
    EXPECT_EQ(unit.CheckCoordinates(), c.valid) << c.what;
    if (c.text != nullptr) {
      EXPECT_NE(Serious().find(c.text), std::string::npos) << c.what;
    }
  }
  CPe unit(Create(OnHaul()));
  EXPECT_EQ(unit.LengthOverSections(), 1400);
  EXPECT_EQ(unit.LengthDiscrepancy(), 0);
  EXPECT_EQ(unit.OccupiedSections(), (std::vector<DbAddr>{A("Н3П'2"), A("Н2П")}));
  EXPECT_EQ(unit.Direction(), 1) << "west, towards smaller x";
  EXPECT_TRUE(unit.OnHaul());
}

TEST_F(UnitsTest, JointDistancesFollowTheSegment) {
  recstore::PeRec pe = OnHaul();
  pe.T_BEG = 1000;
  pe.V_BEG = 36;
  pe.V_END = 36;
  CPe unit(Create(pe));
  unit.viewTime = 1005;  // 50 m on
  EXPECT_EQ(unit.HeadJointDistance(), 150);
  EXPECT_EQ(unit.TailJointDistance(), 50);
  unit.viewTime = 1015;  // the tail passed its joint: 0, the head is not clamped below
  EXPECT_EQ(unit.TailJointDistance(), 0);
  unit.DISTANCEG_TO_JOINT = -5;
  unit.viewTime = 1000;
  EXPECT_EQ(unit.HeadJointDistance(), -5);
  unit.DISTANCEG_TO_JOINT = 100;
  unit.viewTime = 1015;
  EXPECT_EQ(unit.HeadJointDistance(), 0) << "a head past its joint waits there";

  // Re-basing at 1010 keeps where the unit is and starts a new segment.
  unit.DISTANCEG_TO_JOINT = 200;
  unit.viewTime = 1010;
  SimSecond() = 1010;
  unit.Rebase(36, 0);
  EXPECT_EQ(qz::Value(unit.DISTANCEG_TO_JOINT), 100);
  EXPECT_EQ(qz::Value(unit.DISTANCEH_TO_JOINT), 0);
  EXPECT_EQ(qz::Value(unit.T_BEG), 1010);
  EXPECT_EQ(qz::Value(CPe(unit.address).DISTANCEG_TO_JOINT), 100) << "written";
}

TEST_F(UnitsTest, JointEventsAreScheduledForAMovingUnitOnly) {
  recstore::PeRec pe = OnHaul();
  CPe standing(Create(pe));
  standing.ScheduleJointEvents(1000);
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());

  pe.T_BEG = 1000, pe.V_BEG = 36, pe.V_END = 36;
  CPe moving(Create(pe));
  moving.ScheduleJointEvents(1000);
  const std::vector<MovementEvent> q = MovementEventQueue::Instance().Events();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].type, 4);  // the tail's 100 m first
  EXPECT_EQ(q[0].second, 1010);
  EXPECT_EQ(q[1].type, 3);
  EXPECT_EQ(q[1].second, 1020);

  // Braking to rest exactly at the head's joint: 36 km/h at -500 mm/s²
  // stands after 100 m; the stop falls on the head event's moment.
  MovementEventQueue::Instance().Clear();
  pe.SPEEDING_UP_ACC = -500, pe.V_END = 0, pe.DISTANCEG_TO_JOINT = 100, pe.DISTANCEH_TO_JOINT = 1300;
  pe.LEN_PE = 1300 + 1500 - 100;
  CPe braking(Create(pe));
  braking.ScheduleJointEvents(1000);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events()) got.emplace_back(e.type, e.second);
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{3, 1020}, {7, 1020}}))
      << "the tail never reaches its joint";
}

TEST_F(UnitsTest, HeadStepOntoTheNextSection) {
  // Н1П made 300 m long for the step.
  const DbAddr n1 = A("Н1П");
  recstore::SetCurrentRecord(n1);
  const int16_t length = 300;
  ASSERT_EQ(recstore::WriteField(recstore::EXTENT_WAY, &length, sizeof length), 0);
  recstore::PeRec pe = OnHaul();
  pe.DISTANCEG_TO_JOINT = 0;
  pe.TRAVERSED_PATH = -120;
  CPe unit(Create(pe));
  unit.StepHead();
  EXPECT_EQ(qz::Value(unit.G_PE), n1);
  EXPECT_EQ(qz::Value(unit.SG_PE), A("3СП"));
  EXPECT_EQ(qz::Value(unit.PG_PE), A("Н2П"));
  EXPECT_EQ(qz::Value(unit.DISTANCEG_TO_JOINT), 299);
  EXPECT_EQ(qz::Value(unit.TRAVERSED_PATH), 120) << "the metres run inside the start section";
  EXPECT_EQ(qz::Value(unit.LAST_SWITCHJOINT), -1);
  EXPECT_EQ(qz::Value(unit.V_LIMIT), 80) << "the limit back at the unit's own speed";
  unit.StepHead();
  EXPECT_EQ(qz::Value(unit.TRAVERSED_PATH), 420) << "then the whole section left";
  const CPe stored(unit.address);
  EXPECT_EQ(qz::Value(stored.G_PE), A("3СП"));

  // The tail steps the same way.
  unit.StepTail();
  EXPECT_EQ(qz::Value(unit.H_PE), A("Н2П"));
  EXPECT_EQ(qz::Value(unit.SH_PE), n1);
  EXPECT_EQ(qz::Value(unit.PH_PE), A("Н3П'2"));
  EXPECT_EQ(qz::Value(unit.DISTANCEH_TO_JOINT), 100 + 1500 - 1);
}

TEST_F(UnitsTest, ReversalExchangesTheEnds) {
  CPe unit(Create(OnHaul()));
  unit.Reverse();
  EXPECT_EQ(qz::Value(unit.G_PE), A("Н3П'2"));
  EXPECT_EQ(qz::Value(unit.H_PE), A("Н2П"));
  EXPECT_EQ(qz::Value(unit.SG_PE), 0u) << "the tail's behind section was none";
  EXPECT_EQ(qz::Value(unit.SH_PE), A("Н3П'2"));
  EXPECT_EQ(qz::Value(unit.DISTANCEG_TO_JOINT), 1400);
  EXPECT_EQ(qz::Value(unit.DISTANCEH_TO_JOINT), 1300);
  EXPECT_EQ(unit.Direction(), 2);

  // On one section the two aheads become the same section.
  recstore::PeRec pe = OnHaul();
  pe.H_PE = pe.G_PE, pe.SH_PE = pe.SG_PE, pe.PH_PE = pe.PG_PE, pe.DISTANCEH_TO_JOINT = 1000, pe.LEN_PE = 800;
  CPe one(Create(pe));
  one.Reverse();
  EXPECT_EQ(qz::Value(one.G_PE), A("Н2П"));
  EXPECT_EQ(qz::Value(one.H_PE), A("Н2П"));
  EXPECT_EQ(qz::Value(one.SG_PE), qz::Value(one.SH_PE));
  EXPECT_EQ(qz::Value(one.SG_PE), A("Н3П'2"));
  EXPECT_TRUE(one.CheckCoordinates());
}

TEST_F(UnitsTest, ARecoveryTrainLeavingAHaulEndComesBackLater) {
  struct Case {
    int16_t ownSpeed;
    int32_t timeh, number;
  } cases[] = {{60, 309, 8001 | kPeNumberMarker}, {0, 0, 8001}};
  for (const Case& c : cases) {
    recstore::PeRec pe{};
    pe.NOMER_PE = 8001;
    pe.TIP_PE = 8;
    pe.LEN_PE = 150;
    pe.MASSA_PE = 500;
    pe.KODF_PE = c.ownSpeed;
    pe.H_PE = A("Н3П'2");  // the head has left the polygon at the haul's end
    pe.SH_PE = 0;
    pe.T_BEG = 1000, pe.V_BEG = 60;
    CPe unit(Create(pe));
    ExecuteMovementEvent(unit, -1.0, 4, -1, -1);
    const CPe stored(unit.address);
    EXPECT_EQ(qz::Value(stored.TIMEH_PE), qz::Value(c.timeh)) << c.ownSpeed;
    EXPECT_EQ(stored.NOMER_PE, c.number) << c.ownSpeed;
    EXPECT_EQ(qz::Value(stored.H_PE), 0u);
    EXPECT_EQ(qz::Value(stored.SG_PE), c.ownSpeed != 0 ? A("Н3П'2") : 0u);
    EXPECT_FALSE(stored.IsMoving());
  }
  EXPECT_NE(Serious().find("KODF_PE=0"), std::string::npos) << "the unit without its own speed is logged";
}

TEST_F(UnitsTest, AFrozenUnitTakesOnlyTheLayoutEvents) {
  recstore::PeRec pe = OnHaul();
  pe.DISTANCEG_TO_JOINT = 0;
  pe.T_BEG = 1000, pe.V_BEG = 36, pe.V_END = 36;
  for (bool frozen : {true, false}) {
    pe.FEATURES = frozen ? kPeFrozenForLayout : 0;
    const DbAddr at = Create(pe);
    for (int32_t type : {3, 9, 28, 29}) {
      // The start of the moving unit would only be logged, once a run,
      // which StartConditions looks for.
      if (!frozen && type == 9) continue;
      CPe unit(at);
      ExecuteMovementEvent(unit, -1.0, type, -1, -1);
    }
    EXPECT_EQ(qz::Value(CPe(at).G_PE), frozen ? A("Н2П") : A("Н1П")) << frozen;
  }
}

TEST_F(UnitsTest, AMissingDrawingLinkLeavesTheHeadWithoutASectionAhead) {
  // Head on Н3П'2 with the far IП said to be ahead: no neighbours, and the
  // drawing joins nothing between them.
  recstore::PeRec pe = OnHaul();
  pe.G_PE = A("Н3П'2"), pe.SG_PE = A("IП"), pe.H_PE = A("Н3П'2"), pe.SH_PE = A("IП");
  pe.T_BEG = 1000, pe.V_BEG = 36;
  CPe unit(Create(pe));
  unit.StepHead();
  EXPECT_EQ(qz::Value(unit.G_PE), A("IП"));
  EXPECT_EQ(qz::Value(unit.SG_PE), 0u);
  EXPECT_NE(Serious().find("Нет связи на схеме"), std::string::npos);
}

// A train placed on the haul runs west at 72 km/h through the sections as
// they lie: each section is occupied in the model memory when the head
// enters it and freed when the tail leaves it, in that order, and the event
// protocol records both. (The route into Березино is not set: the entry
// signal is closed and the run is that of a train passing it, with the
// planner's stand-in keeping its speed.)
TEST_F(UnitsTest, ATrainRunsDownTheHaulSectionBySection) {
  const std::vector<std::string> names = {"Н3П'2", "Н2П", "Н1П", "3СП", "IП", "1СП"};
  for (const std::string& n : names) {
    obj_rec r;
    ASSERT_TRUE(ReadObjectRecord(A(n), r));
    r.PRO_12[0][0] = 41;  // "Занят путь" on entering state 1 (flags 1) and on leaving it (0)
    r.PRO_12[0][1] = 41;
    recstore::SetCurrentRecord(A(n));
    ASSERT_EQ(recstore::WriteRecord(r), 0);
  }
  EventPro& protocol = EventPro::Instance();
  ASSERT_EQ(protocol.Open((dir_ / "system.pro").string(), "QZ SystemPro", 86400), 0);

  // The operators' message bar, as the shell sets it: the engine's steps go
  // to the debug trace, not there.
  static std::vector<std::string> bar;
  bar.clear();
  SetMessageBarHook([](const std::string& text) { bar.push_back(text); });

  recstore::PeRec pe = OnSection(A("Н3П'2"), A("Н2П"), 200, 600);
  pe.T_BEG = SimSecond(), pe.V_BEG = pe.V_END = 72;
  CPe unit(Create(pe));
  ASSERT_TRUE(unit.CheckCoordinates());
  HeadSectionRefresh(&unit.Record(), 0);  // as the placement shows the unit
  unit.ScheduleJointEvents(SimSecond());
  EXPECT_EQ(Live(A("Н3П'2")) & 1, 1);

  std::vector<std::pair<std::string, int>> changes;  // section, occupied
  std::vector<uint8_t> before;
  for (const std::string& n : names) before.push_back(Live(A(n)) & 1);
  for (int32_t t = 1000; t < 1200; ++t) {
    SimSecond() = t;
    ProcessDueMovementEvents();
    DrawObjectsPass();
    for (size_t i = 0; i < names.size(); ++i) {
      const uint8_t now = Live(A(names[i])) & 1;
      if (now != before[i]) changes.emplace_back(names[i], now);
      before[i] = now;
    }
    ASSERT_TRUE(CPe(unit.address).CheckCoordinates() || !CPe(unit.address).IsMoving()) << t;
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {"Н2П", 1}, {"Н3П'2", 0}, {"Н1П", 1}, {"Н2П", 0}, {"3СП", 1}, {"IП", 1}, {"Н1П", 0}, {"3СП", 0},
  };
  EXPECT_EQ(changes, expected);
  const CPe at(unit.address);
  EXPECT_EQ(qz::Value(at.G_PE), A("IП"));
  EXPECT_EQ(at.FPO_PE, 2) << "the head came off the haul into the station";
  const size_t main = static_cast<size_t>(o_base(A("IП")).HARD_POS);
  EXPECT_EQ(ModelMemory::Instance().Display()[main], 1) << "the station window shows IП occupied";

  // At the end of the track beyond 1СП the train stops with its head there.
  for (int32_t t = 1200; t < 1300; ++t) {
    SimSecond() = t;
    ProcessDueMovementEvents();
  }
  const CPe stopped(unit.address);
  EXPECT_EQ(qz::Value(stopped.G_PE), A("1СП"));
  EXPECT_EQ(qz::Value(stopped.SG_PE), 0u);
  EXPECT_FALSE(stopped.IsMoving());
  EXPECT_EQ(Live(A("1СП")) & 1, 1);
  // The unit has no traction: what is left is the check whether it starts
  // to roll by itself.
  ASSERT_EQ(MovementEventQueue::Instance().Events().size(), 1u);
  EXPECT_EQ(MovementEventQueue::Instance().Events()[0].type, 21);

  // The protocol holds the same steps, as state changes of the sections.
  std::vector<std::pair<DbAddr, uint32_t>> records;
  for (const EventRecord& r : testsupport::ProtocolRecords(protocol))
    if (r.body.kind == kEventStateChange && r.body.code == 41) records.emplace_back(qz::Value(r.body.object), qz::Value(r.body.flags));
  std::vector<std::pair<DbAddr, uint32_t>> wanted = {{A("Н3П'2"), 1u}};  // the placement
  for (const auto& c : expected) wanted.emplace_back(A(c.first), static_cast<uint32_t>(c.second));
  EXPECT_EQ(records, wanted);
  protocol.Close();
  SetMessageBarHook(nullptr);
  for (const std::string& text : bar) EXPECT_EQ(text.find("DvigPE"), std::string::npos) << text;
}

// On the even track the entry signal Ч stands at the joint of Ч3П and the
// switch section 4СП. Closed, it is the signal ahead of a train on Ч3П and
// forbids at the head's joint: the train brakes when its head gets there.
TEST_F(UnitsTest, AClosedEntrySignalAheadMakesTheTrainBrake) {
  recstore::PeRec pe = OnSection(A("Ч3П"), A("4СП"), 100, 500);
  pe.NOMER_PE = 2002;
  pe.FEATURES = kPeHasLocomotive;  // it has brakes
  CPe unit(Create(pe));
  const DbAddr entry = A("Ч");
  DbAddr signal = 0;
  int32_t distance = 0;
  EXPECT_TRUE(NextSignalAhead(unit, signal, distance, 7, 10));
  EXPECT_EQ(signal, entry);
  EXPECT_EQ(distance, 100);
  DbAddr at = 0;
  EXPECT_EQ(SignalStateAtHeadJoint(unit, at), 0) << "closed";
  EXPECT_EQ(at, entry);

  unit.T_BEG = SimSecond(), unit.V_BEG = unit.V_END = 36;
  unit.DISTANCEG_TO_JOINT = 0;
  unit.CheckJointDistance();
  ExecuteMovementEvent(unit, -1.0, 3, -1, -1);
  const CPe after(unit.address);
  EXPECT_EQ(qz::Value(after.G_PE), A("4СП")) << "the head at the joint steps on";
  EXPECT_LT(qz::Value(after.SPEEDING_UP_ACC), 0);
  EXPECT_LT(qz::Value(after.V_END), 36) << "braking to a stop";
  TakeOffTrack(unit.address);

  // Open, the signal lets the train pass at its speed.
  ModelMemory::Instance().Live()[static_cast<size_t>(o_base(entry).HARD_POS)] = 1;
  pe.NOMER_PE = 2004, pe.DISTANCEG_TO_JOINT = 0, pe.T_BEG = SimSecond(), pe.V_BEG = pe.V_END = 36;
  CPe open(Create(pe));
  EXPECT_EQ(SignalStateAtHeadJoint(open, at), 2);
  ExecuteMovementEvent(open, -1.0, 3, -1, -1);
  EXPECT_EQ(qz::Value(CPe(open.address).SPEEDING_UP_ACC), 0);
  EXPECT_EQ(qz::Value(CPe(open.address).G_PE), A("4СП"));
}

// The tail leaving a section frees it only when no other unit's head or
// tail stands on it; hidden sections are never freed here.
TEST_F(UnitsTest, TheTailFreesASectionNoOtherUnitHolds) {
  recstore::PeRec pe = OnHaul();
  CPe leaving(Create(pe));
  for (DbAddr s : leaving.OccupiedSections()) HeadSectionRefresh(nullptr, s);
  ASSERT_EQ(Live(A("Н3П'2")) & 1, 1);
  ReleaseSectionByTail(leaving, A("Н3П'2"));
  EXPECT_EQ(Live(A("Н3П'2")) & 1, 1) << "the unit's own tail still stands there";

  leaving.H_PE = A("Н2П"), leaving.SH_PE = A("Н1П"), leaving.PH_PE = A("Н3П'2");
  leaving.CheckJointDistance();
  recstore::PeRec other = OnHaul();
  other.NOMER_PE = 2003;
  other.G_PE = other.H_PE = A("Н3П'2");
  other.SG_PE = other.SH_PE = A("Н2П");
  const DbAddr second = Create(other);
  ReleaseSectionByTail(leaving, A("Н3П'2"));
  EXPECT_EQ(Live(A("Н3П'2")) & 1, 1) << "another unit stands on it";
  recstore::SetCurrentRecord(second);
  recstore::DeleteRecord();
  ReleaseSectionByTail(leaving, A("Н3П'2"));
  EXPECT_EQ(Live(A("Н3П'2")) & 1, 0);
}

// The head steps through a switch section as its switch lies.
TEST_F(UnitsTest, HeadStepsThroughASwitchAsItLies) {
  struct Case {
    uint8_t state;
    const char* beyond;
  } cases[] = {{2, "IП"}, {1, "3П"}};  // plus straight on, minus to the side track
  const size_t sw = static_cast<size_t>(o_base(A("3")).HARD_POS);
  for (const Case& c : cases) {
    ModelMemory::Instance().Live()[sw] = c.state;
    recstore::PeRec pe = OnSection(A("Н1П"), A("3СП"), 0, 400);
    CPe unit(Create(pe));
    unit.StepHead();
    EXPECT_EQ(qz::Value(unit.G_PE), A("3СП")) << int{c.state};
    EXPECT_EQ(qz::Value(unit.SG_PE), A(c.beyond)) << int{c.state};
  }
}

// A unit waiting outside the polygon at the haul's end (no head section,
// its entry section ahead) comes in: its head enters Н3П'2 and occupies it,
// then its tail follows onto the same section.
TEST_F(UnitsTest, AUnitWaitingOutsideEntersAtItsEntrySection) {
  recstore::PeRec pe = OnHaul();
  pe.LEN_PE = 100;
  pe.G_PE = pe.H_PE = pe.PG_PE = 0;
  pe.SG_PE = pe.SH_PE = A("Н3П'2");
  pe.DISTANCEG_TO_JOINT = 0, pe.DISTANCEH_TO_JOINT = 100;
  pe.T_BEG = 1000, pe.V_BEG = pe.V_END = 36;
  CPe unit(Create(pe));
  ASSERT_TRUE(unit.WaitsOutside());
  unit.ScheduleJointEvents(1000);
  for (int32_t t = 1000; t <= 1010; ++t) {
    SimSecond() = t;
    ProcessDueMovementEvents();
    if (t == 1000) {
      const CPe in(unit.address);
      EXPECT_EQ(qz::Value(in.G_PE), A("Н3П'2"));
      EXPECT_EQ(qz::Value(in.SG_PE), A("Н2П"));
      EXPECT_EQ(qz::Value(in.H_PE), 0u) << "the tail is still outside";
      EXPECT_EQ(Live(A("Н3П'2")) & 1, 1);
    }
  }
  const CPe in(unit.address);
  EXPECT_EQ(qz::Value(in.H_PE), A("Н3П'2"));
  EXPECT_EQ(qz::Value(in.SH_PE), A("Н2П"));
  EXPECT_EQ(qz::Value(in.PH_PE), 0u);
  EXPECT_TRUE(in.CheckCoordinates());
  EXPECT_EQ(Live(A("Н3П'2")) & 1, 1);
}

// The start of a standing unit: a start condition of 0 keeps it standing
// (the smaller of it and the free run ahead is 0), -1 always passes; a
// unit whose VBAD_PE is 0 may not start at all. A train with its
// locomotive that starts speeds up towards a target above 0.
TEST_F(UnitsTest, StartConditions) {
  struct Case {
    int32_t condition;
    int16_t vbad;
    bool starts;
  } cases[] = {{0, -1, false}, {-1, -1, true}, {-1, 0, false}};
  for (const Case& c : cases) {
    recstore::PeRec pe = OnHaul();
    pe.VBAD_PE = c.vbad;
    pe.FEATURES = kPeHasLocomotive;
    const DbAddr at = Create(pe);
    GiveLocomotive(at);
    CPe unit(at);
    ExecuteMovementEvent(unit, -1.0, 9, c.condition, -1);
    const CPe after(at);
    EXPECT_EQ(after.IsMoving(), c.starts) << c.condition << " " << c.vbad;
    EXPECT_EQ(after.V_END > 0, c.starts) << c.condition << " " << c.vbad;
    EXPECT_EQ(after.SPEEDING_UP_ACC > 0, c.starts) << c.condition << " " << c.vbad;
    TakeOffTrack(at);
  }
  // A start of a unit that moves already is logged and changes nothing.
  recstore::PeRec pe = OnHaul();
  pe.T_BEG = 1000, pe.V_BEG = pe.V_END = 36;
  CPe moving(Create(pe));
  ExecuteMovementEvent(moving, -1.0, 9, -1, -1);
  EXPECT_EQ(qz::Value(CPe(moving.address).V_END), 36);
  // (Logged as " vel/Simulate/Dv_dv 237 "; the error log keeps one entry
  // per text and run, and an earlier test of this program starts a moving
  // unit too.)
}

// A unit that a fault holds with the set {stop} may be stopped but not set
// in motion: its start event leaves it standing until the fault releases
// it.
TEST_F(UnitsTest, AUnitHeldByAFaultMayStopButNotStart) {
  StartFaultService();
  FaultStateRegistry& registry = GetFaultManager()->Registry();
  recstore::PeRec pe = OnHaul();
  pe.FEATURES = kPeHasLocomotive;
  const DbAddr at = Create(pe);
  GiveLocomotive(at);
  ActionSet stopOnly;
  stopOnly.Assign({kUnitStop});
  registry.PutUnit(at, &stopOnly);
  CPe unit(at);
  ExecuteMovementEvent(unit, -1.0, 9, -1, -1);
  EXPECT_FALSE(CPe(at).IsMoving()) << "a held unit does not start";
  CPe standing(at);
  EXPECT_TRUE(StopIfAllowed(standing)) << "stopping is permitted";

  registry.ReleaseUnit(at, 1);
  CPe released(at);
  ExecuteMovementEvent(released, -1.0, 9, -1, -1);
  EXPECT_TRUE(CPe(at).IsMoving()) << "released, it starts";
  TakeOffTrack(at);
}

// The end of a station stop starts a timetable train (1..999, 6001..6999)
// standing in a station once the first signal of type 7 ahead is open: at
// Озёрная the exit signal Ч1 stands at the west end of IП.
TEST_F(UnitsTest, TheEndOfAStationStopWaitsForTheSignalAhead) {
  auto at2 = [](const char* base) { return o_base(std::string(base) + '\x02', true).Address(); };
  const size_t exit = static_cast<size_t>(o_base(at2("Ч1")).HARD_POS);
  struct Case {
    int32_t number;
    uint8_t signal;
    bool starts;
  } cases[] = {{999, 1, true}, {6001, 1, true}, {1000, 1, false}, {6000, 1, false},
               {7000, 1, false}, {999, 2, false}};
  for (const Case& c : cases) {
    ModelMemory::Instance().Live()[exit] = c.signal;
    recstore::PeRec pe = OnSection(at2("IП"), at2("1СП"), 100, 400);
    pe.NOMER_PE = c.number;
    pe.FEATURES = kPeHasLocomotive;
    const DbAddr placed = Create(pe);
    GiveLocomotive(placed);
    CPe unit(placed);
    DbAddr signal = 0;
    int32_t distance = 0;
    ASSERT_TRUE(NextSignalAhead(unit, signal, distance, 7, INT32_MAX));
    ASSERT_EQ(signal, at2("Ч1"));
    ExecuteMovementEvent(unit, -1.0, 11, -1, -1);
    EXPECT_EQ(CPe(unit.address).IsMoving(), c.starts) << c.number << " " << int{c.signal};
    TakeOffTrack(placed);
  }
}

// A unit of a locomotive and wagons, in WL_SET order.
class ConsistTest : public UnitsTest {
 protected:
  DbAddr unit_ = 0;
  std::vector<DbAddr> members_;
  // `kinds`: 'L' a locomotive, 'W' a wagon (14 m, 45 t, bound for IП).
  void Make(const std::string& kinds) {
    recstore::PeRec pe = OnHaul();
    pe.FEATURES = kinds.find('L') != std::string::npos ? kPeHasLocomotive : 0;
    unit_ = Create(pe);
    int number = 1;
    for (char k : kinds) {
      ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit_), 0);
      recstore::LastMember(recstore::WL_SET);
      if (k == 'L') {
        recstore::LokRec l{};
        l.NOMER_LOK = 100 + number++;
        l.LEN_LOK = 20;
        ASSERT_EQ(recstore::CreateRecord(l), 0);
      } else {
        recstore::WagRec w{};
        w.NOMER_WAG = 500 + number++;
        w.LEN_WAG = 14;
        w.NETTO_WAG = 20;
        w.BRUTTO_WAG = 25;
        w.WAY_DEST_WAG = A("IП");
        w.HREN_WAG = number == 3 ? 0x02 : 0;
        ASSERT_EQ(recstore::CreateRecord(w), 0);
      }
      DbAddr at = 0;
      recstore::GetCurrentRecord(&at);
      ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit_), 0);
      recstore::LastMember(recstore::WL_SET);
      recstore::SetCurrentRecord(at);
      ASSERT_EQ(recstore::Connect(recstore::WL_SET), 0);
      members_.push_back(at);
    }
  }
  static std::vector<DbAddr> Order(const CPe& unit) {
    std::vector<DbAddr> out;
    for (const CPe::Member& m : unit.Members()) out.push_back(m.address);
    return out;
  }
};

TEST_F(ConsistTest, MembersAndTheirPlaces) {
  Make("LWWW");
  CPe unit(unit_);
  EXPECT_EQ(Order(unit), members_);
  EXPECT_EQ(unit.MemberCount(false), 4);
  EXPECT_EQ(unit.MemberCount(true), 3);
  EXPECT_TRUE(unit.HasLocomotive());
  EXPECT_FALSE(unit.IsLoneLocomotive());
  EXPECT_TRUE(unit.BrakeTestApplies());
  EXPECT_EQ(unit.Orientation(), 1);
  int32_t distance = 0;
  EXPECT_EQ(unit.MemberPosition(503, distance), members_[2]);
  EXPECT_EQ(distance, 20 + 14 + 14);
  EXPECT_EQ(unit.MemberPosition(0, distance), members_[1]) << "the first member with the flag 0x02";
  EXPECT_EQ(distance, 34);
  EXPECT_EQ(unit.MemberPosition(999, distance), 0u);
  EXPECT_EQ(distance, 0);
  EXPECT_EQ(unit.LeadingLocomotives(), 0) << "the locomotive runs at the head";
  EXPECT_FALSE(unit.LocomotiveAtWrongEnd());
  EXPECT_EQ(unit.EndWagonDestination(true), A("IП"));
  EXPECT_EQ(unit.EndWagonDestination(false), 0u);
  EXPECT_EQ(unit.CountSameDestination(true), 3);

  ASSERT_TRUE(unit.ReverseMembers());
  EXPECT_EQ(Order(unit), (std::vector<DbAddr>{members_[3], members_[2], members_[1], members_[0]}));
  EXPECT_EQ(unit.LeadingLocomotives(), 1) << "now at the rear";
  EXPECT_TRUE(unit.LocomotiveAtWrongEnd());

  unit.FEATURES = 0;
  unit.UpdateTractionFlag();
  EXPECT_EQ(CPe(unit_).FEATURES & kPeHasLocomotive, kPeHasLocomotive);
}

TEST_F(ConsistTest, DetachingWagons) {
  Make("LWWW");
  CPe unit(unit_);
  const DbAddr cut = unit.DetachMembers(2, true, 0, true);
  ASSERT_NE(cut, 0u);
  const CPe split(cut);
  EXPECT_EQ(split.TIP_PE, 1);
  EXPECT_EQ(split.LEN_PE, 28);
  EXPECT_EQ(split.MASSA_PE, 90);
  EXPECT_EQ(qz::Value(split.TRAVERSED_PATH), kPathNotCounted);
  EXPECT_EQ(Order(split), (std::vector<DbAddr>{members_[3], members_[2]}));
  const CPe rest(unit_);
  EXPECT_EQ(rest.LEN_PE, 1400 - 28);
  EXPECT_EQ(rest.MASSA_PE, 3000 - 90);
  EXPECT_EQ(qz::Value(rest.DISTANCEG_TO_JOINT), 200 + 28);
  EXPECT_EQ(Order(rest), (std::vector<DbAddr>{members_[0], members_[1]}));
  recstore::WagRec moved{};
  recstore::SetCurrentRecord(members_[3]);
  recstore::ReadRecord(moved);
  EXPECT_EQ(qz::Value(moved.WAY_DEST_WAG), 0u) << "the destination is cleared on the way";

  // None split off: the new, empty unit is deleted again.
  unit = CPe(unit_);
  unit.SetWagonsDestination(true, 1, A("IП"));
  const DbAddr none = unit.DetachMembers(0, true, 0, true);
  EXPECT_FALSE(CPe(none).Bound());
  EXPECT_TRUE(CPe(unit_).Bound());
}

TEST_F(ConsistTest, DetachingEveryWagonRemovesTheUnit) {
  Make("WWW");
  CPe unit(unit_);
  unit.LEN_PE = 42;
  unit.CheckJointDistance();
  const DbAddr cut = unit.DetachMembers(3, false, 0, true);
  EXPECT_EQ(CPe(cut).LEN_PE, 42);
  EXPECT_FALSE(CPe(unit_).Bound()) << "no length left";
}

}  // namespace
