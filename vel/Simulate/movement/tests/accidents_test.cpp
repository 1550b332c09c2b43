// Accidents on the sample's odd haul track (Н3П'2 - Н2П - Н1П westwards): two
// units meeting, a dead end run into, a derailment and an unsecured group
// of wagons that starts to roll, with the faults they raise in the fault
// manager (named after their templates, on the unit's head section) and
// the message templates sent instead while accidents are switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "movement/FaultUnits.h"
#include "movement/Yards.h"
#include "movement/InitialState.h"
#include "movement/MovementCycle.h"
#include "movement/StoppingServices.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"

namespace {

// Both units head west on Н2П; the first one's head is 1000 m before the
// joint with Н1П, the second stands right in front of it (its tail touches
// the first one's head), or farther away by the case's gap.
class AccidentsTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    StartFaultService();
    ASSERT_NE(GetFaultManager(), nullptr);
    SentTemplateMessages().clear();
  }
  void SwitchAccidentsOff() {
    ASSERT_NO_FATAL_FAILURE(UseSettings(StoreSettings() + "[ТренажерНастройка]\r\nОтклДинамическихНеисправностей=1\r\n"));
  }
  static DbAddr Place(int32_t number, int32_t head, bool traction, int32_t speed = 0, bool east = false) {
    recstore::PeRec pe = east ? OnSection("Н2П", "Н3П'2", "Н1П", head, 100) : OnSection("Н2П", "Н1П", "Н3П'2", head, 100);
    pe.NOMER_PE = number;
    pe.TIP_PE = traction ? 0 : 1;
    if (!traction) pe.FEATURES = 0;
    if (speed > 0) {
      pe.V_BEG = pe.V_END = speed;
      pe.T_BEG = SimSecond();
    }
    const DbAddr at = Create(pe);
    if (traction) AddLocomotive(at);
    return at;
  }
  static bool Wrecked(DbAddr unit) { return (CPe(unit).FEATURES & kPeWrecked) != 0; }
  // "template/text@unit" for each fault raised since the last
  // ForgetFaults, the unit 1 or 2 by the case's order; its name is checked
  // to be its template's with its key, its object the unit's head section.
  std::vector<std::string> Faults(DbAddr first, DbAddr second) const {
    std::vector<std::string> out;
    const Heaven& heaven = GetFaultManager()->Manager();
    for (size_t i = seenFaults_; i < heaven.Count(); ++i) {
      const BodyFault& f = *heaven.At(i);
      const uint32_t unit = static_cast<uint32_t>(f.unitAddress);
      const int which = unit == first ? 1 : unit == second ? 2 : 0;
      EXPECT_EQ(f.Name(), f.templateName + "(" + std::to_string(f.key) + ")");
      EXPECT_EQ(f.kind, kFaultOfUnit);
      EXPECT_EQ(f.status, kStatusWaiting);
      EXPECT_EQ(f.objects, std::vector<int32_t>{which != 0 ? static_cast<int32_t>(qz::Value(CPe(unit).G_PE)) : 0})
          << f.templateName;
      out.push_back(f.templateName + "/" + f.GetComment() + "@" + std::to_string(which));
    }
    return out;
  }
  void ForgetFaults() { seenFaults_ = GetFaultManager()->Manager().Count(); }
  size_t seenFaults_ = 0;
  static std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const SentTemplate& s : SentTemplateMessages()) out.push_back(s.name);
    return out;
  }
};

enum class Accident { kCollide, kCollideTwice, kCollisionEvent, kDeadEnd, kDerail };

struct AccidentCase {
  const char* what;
  Accident accident;
  bool firstTraction, secondTraction;
  int32_t speed;  // km/h of the first unit
  bool accidentsOff;
  std::vector<std::string> faults;
  std::vector<std::string> sent;
  bool firstWrecked, secondWrecked;
};

class AccidentTable : public AccidentsTest, public ::testing::WithParamInterface<AccidentCase> {};

TEST_P(AccidentTable, FaultsAndMarks) {
  const AccidentCase& c = GetParam();
  if (c.accidentsOff) {
    ASSERT_NO_FATAL_FAILURE(SwitchAccidentsOff());
  }
  const DbAddr first = Place(2001, 1000, c.firstTraction, c.speed);
  const DbAddr second = Place(2003, 900, c.secondTraction);
  CPe unit(first), other(second);
  bool crashed = false;
  switch (c.accident) {
    case Accident::kCollide: unit.Collide(other); break;
    case Accident::kCollideTwice: {
      unit.Collide(other);
      CPe again(second), back(first);
      again.Collide(back);
      break;
    }
    case Accident::kCollisionEvent:
      MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(first), 18, SimSecond(),
                                             static_cast<int32_t>(second), -1, -1.0);
      ProcessDueMovementEvents();
      break;
    case Accident::kDeadEnd: crashed = unit.DeadEndCrash(); break;
    case Accident::kDerail: Derail(unit); break;
  }
  EXPECT_EQ(Faults(first, second), c.faults);
  EXPECT_EQ(Sent(), c.sent);
  EXPECT_EQ(Wrecked(first), c.firstWrecked);
  EXPECT_EQ(Wrecked(second), c.secondWrecked);
  if (c.accident == Accident::kDeadEnd) {
    EXPECT_EQ(crashed, c.firstWrecked);
  }
  if (c.speed > 0) {
    EXPECT_FALSE(CPe(first).IsMoving()) << "the unit stops in every case";
  }
}

using V = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Accidents, AccidentTable,
    ::testing::Values(
        AccidentCase{"two trains",
                     Accident::kCollide, true, true, 0, false,
                     V{"КРУШЕНИЕ С СООБЩЕНИЕМ/Крушение поезда@1", "КРУШЕНИЕ/Крушение поезда@2"}, V{}, true, true},
        AccidentCase{"a train hits wagons",
                     Accident::kCollide, true, false, 0, false,
                     V{"КРУШЕНИЕ С СООБЩЕНИЕМ/Крушение поезда@1", "КРУШЕНИЕ ВАГОНОВ/Крушение вагонов@2"}, V{}, true,
                     true},
        AccidentCase{"wagons hit a train",
                     Accident::kCollide, false, true, 0, false,
                     V{"КРУШЕНИЕ ВАГОНОВ/Крушение вагонов@1", "КРУШЕНИЕ С СООБЩЕНИЕМ/Крушение поезда@2"}, V{}, true,
                     true},
        AccidentCase{"wagons hit wagons",
                     Accident::kCollide, false, false, 0, false,
                     V{"КРУШЕНИЕ ВАГОНОВ/Крушение вагонов@1", "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ/Крушение вагонов@2"},
                     V{}, true, true},
        AccidentCase{"a wrecked pair meeting again raises nothing more",
                     Accident::kCollideTwice, true, true, 0, false,
                     V{"КРУШЕНИЕ С СООБЩЕНИЕМ/Крушение поезда@1", "КРУШЕНИЕ/Крушение поезда@2"}, V{}, true, true},
        AccidentCase{"the forced-collision event of units that touch",
                     Accident::kCollisionEvent, true, true, 0, false,
                     V{"КРУШЕНИЕ С СООБЩЕНИЕМ/Крушение поезда@1", "КРУШЕНИЕ/Крушение поезда@2"}, V{}, true, true},
        AccidentCase{"collision with accidents off",
                     Accident::kCollide, true, true, 0, true, V{}, V{"ОстановкаВместоСтолкновения"}, false, false},
        AccidentCase{"dead end at exactly the limit", Accident::kDeadEnd, true, true, 10, false, V{}, V{}, false,
                     false},
        AccidentCase{"dead end one km/h above the limit",
                     Accident::kDeadEnd, true, true, 11, false, V{"КРУШЕНИЕ С СООБЩЕНИЕМ/Крушение поезда@1"}, V{},
                     true, false},
        AccidentCase{"wagons into a dead end",
                     Accident::kDeadEnd, false, true, 15, false,
                     V{"КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ/Крушение вагонов@1"}, V{}, true, false},
        AccidentCase{"dead end with accidents off",
                     Accident::kDeadEnd, true, true, 15, true, V{}, V{"ОстановкаВместоКрушениеТупик"}, false, false},
        AccidentCase{"a train derails",
                     Accident::kDerail, true, true, 40, false, V{"СХОД/Сход поезда@1"}, V{}, true, false},
        AccidentCase{"wagons derail",
                     Accident::kDerail, false, true, 0, false, V{"СХОД ВАГОНОВ/Сход вагонов@1"}, V{}, true, false},
        AccidentCase{"derailment with accidents off",
                     Accident::kDerail, true, true, 40, true, V{}, V{"ОстановкаВместоСхода"}, false, false}),
    [](const ::testing::TestParamInfo<AccidentCase>& info) { return "case" + std::to_string(info.index); });

// A train that derails while a fault of its own is running: the fault that
// holds the unit in the fault-state registry (its behaviour stopped it) is
// completed before the derailment's fault is raised; a fault that holds
// nothing of the unit goes on. The completion lets the unit go and the
// movement plans it again, but the wreck stays where it is: standing,
// marked, nothing of a new motion pending.
TEST_F(AccidentsTest, AnAccidentCompletesTheFaultThatHoldsTheUnitFirst) {
  InstallFaultUnitServices();
  FaultManagerFacade& faults = *GetFaultManager();
  BlankCommonAct stop;
  stop.unitFlag = 1;
  stop.states = {0};
  stop.targetState = 0;
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held by its fault" : "a fault that holds nothing");
    const DbAddr unit = Place(held ? 2001 : 2003, held ? 1000 : 600, true, 40);
    BlankFault_t b;
    b.names = {"неисправность тормозов"};
    b.kind = kFaultOfUnit;
    b.objects = {static_cast<int32_t>(qz::Value(CPe(unit).G_PE))};
    if (held) b.unitBehaviour = {stop};
    const int32_t key = faults.Manager().Add(b, static_cast<int32_t>(unit));
    faults.ScheduleStart(SimSecond(), key);
    faults.Tick(SimSecond());
    faults.SecondPassed(SimSecond());
    ASSERT_EQ(CPe(unit).IsMoving(), !held);
    const int32_t running = faults.Manager().FindByKey(key)->status;
    ForgetFaults();

    CPe wreck(unit);
    Derail(wreck);
    EXPECT_EQ(faults.Manager().FindByKey(key)->status, held ? kStatusRepaired : running);
    EXPECT_EQ(Faults(unit, 0), V{"СХОД/Сход поезда@1"});
    EXPECT_TRUE(Wrecked(unit));
    EXPECT_FALSE(CPe(unit).IsMoving());
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      EXPECT_NE(e.unit, static_cast<int32_t>(unit)) << "event " << e.type;

    ForgetFaults();
  }
}

// An unsecured group of wagons on Н2П, its head towards the odd direction
// (east, Н3П'2), armed on placement: after the five-minute pause it starts to roll
// unless another unit stands less than 5 m ahead, in which case the check
// is armed again.
TEST_F(AccidentsTest, AnUnsecuredGroupRunsAwayUnlessAUnitStandsClose) {
  ASSERT_EQ(NeighbourInDirection(A("Н2П"), true), A("Н3П'2")) << "the sample's odd direction";
  struct Case {
    int32_t gap;  // metres to the unit ahead
    bool accidentsOff;
    V faults, sent;
    bool armedAgain;
  } cases[] = {
      {4, false, V{}, V{}, true},
      {6, false, V{"Уход вагонов/Уход поезда@1"}, V{}, false},
      {6, true, V{}, V{"ОстановкаВместоУходВагонов"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap << (c.accidentsOff ? ", accidents off" : ""));
    if (c.accidentsOff) {
    ASSERT_NO_FATAL_FAILURE(SwitchAccidentsOff());
  }
    const DbAddr wagons = Place(3001, 1000, false, 0, true);
    const DbAddr ahead = Place(3003, 900 - c.gap, false, 0, true);
    CPe group(wagons);
    ArmRunaway(group);
    RunUntil(1000 + 300, [](int32_t) {});
    EXPECT_EQ(Faults(wagons, ahead), c.faults);
    EXPECT_EQ(Sent(), c.sent);
    bool pending = false;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      pending = pending || (e.unit == static_cast<int32_t>(wagons) && e.type == 21 && e.second == 1600);
    EXPECT_EQ(pending, c.armedAgain) << "the check armed for another five minutes";
    // The next case starts on an empty track at the same second.
    for (DbAddr unit : {wagons, ahead}) {
      ASSERT_EQ(recstore::SetCurrentRecord(unit), 0);
      ASSERT_EQ(recstore::DeleteRecord(), 0);
    }
    MovementEventQueue::Instance().Clear();
    ForgetFaults();
    SentTemplateMessages().clear();
    SimSecond() = 1000;
  }
}

// An unsecured group of wagons over the joint of IП and 1СП: its head on IП
// towards 3СП, its tail on 1СП, whose west end is the edge of the drawing
// (a station track with nothing beyond it: a dead end). Rolling in the even
// direction (west, onto 1СП) turns the group round, its head then at that
// dead end: with its tail at the very end there is no room, and the group
// stays as it stood, unturned and without a fault; with its tail 30 m short
// of the end it rolls and the runaway is raised, the group turned.
TEST_F(AccidentsTest, DeadEndRunawayWithoutRoomStopsAndWithRoomRolls) {
  ASSERT_NO_FATAL_FAILURE(
      UseSettings(StoreSettings() + "[ТренажерНастройка]\r\nДвижениеНезакрепленногоСостава=чет\r\n"));
  ASSERT_FALSE(CurrentModelSettings().UnsecuredRollsOdd());
  ASSERT_EQ(NeighbourInDirection(A("IП"), false), A("1СП")) << "the sample's even direction from IП";
  ASSERT_EQ(AdjacencyNext(A("IП"), A("1СП")), 0u) << "nothing beyond 1СП's west end";
  constexpr int32_t kOnIP = 20;  // metres of the group on IП
  struct Case {
    int32_t room;  // metres between the tail and the end of 1СП
    V faults;
    bool turned;
  } cases[] = {
      {0, V{}, false},
      {30, V{"Уход вагонов/Уход поезда@1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.room << " m of room");
    const int32_t onSP = static_cast<int32_t>(qz::Value(o_base(A("1СП")).EXTENT_WAY)) - c.room;
    recstore::PeRec pe{};
    pe.NOMER_PE = 3001;
    pe.TIP_PE = 1;
    pe.VBAD_PE = -1;
    pe.KODF_PE = 80;
    pe.V_LIMIT = 80;
    pe.MASSA_PE = 1000;
    pe.LEN_PE = static_cast<int16_t>(kOnIP + onSP);
    pe.G_PE = A("IП");
    pe.SG_PE = A("3СП");
    pe.PG_PE = A("1СП");
    pe.DISTANCEG_TO_JOINT = static_cast<int32_t>(qz::Value(o_base(A("IП")).EXTENT_WAY)) - kOnIP;
    pe.H_PE = A("1СП");
    pe.SH_PE = A("IП");
    pe.PH_PE = 0;
    pe.DISTANCEH_TO_JOINT = onSP;
    const DbAddr wagons = Create(pe);
    CPe group(wagons);
    ArmRunaway(group);
    RunUntil(1000 + 300, [](int32_t) {});
    EXPECT_EQ(Faults(wagons, 0), c.faults);
    EXPECT_EQ(Sent(), V{});
    const CPe after(wagons);
    EXPECT_EQ(qz::Value(after.G_PE), c.turned ? A("1СП") : A("IП"));
    EXPECT_EQ(qz::Value(after.SG_PE), c.turned ? 0u : A("3СП"));
    EXPECT_EQ(qz::Value(after.H_PE), c.turned ? A("IП") : A("1СП"));
    EXPECT_EQ(qz::Value(after.DISTANCEG_TO_JOINT), c.turned ? c.room : qz::Value(pe.DISTANCEG_TO_JOINT));
    if (!c.turned) {
      EXPECT_FALSE(after.IsMoving());
    }
    EXPECT_FALSE(Wrecked(wagons));
    ASSERT_EQ(recstore::SetCurrentRecord(wagons), 0);
    ASSERT_EQ(recstore::DeleteRecord(), 0);
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    ForgetFaults();
    SentTemplateMessages().clear();
    SimSecond() = 1000;
  }
}

// The head at a dead end: a section and none ahead, no approach track, no
// track that a special place takes the unit into.
TEST_F(AccidentsTest, DeadEndIsTheEndOfATrackThatNoPlaceTakesOver) {
  // ГП (type 5) ends in a siding while one is filed over it.
  Twilight siding("ПНП", kYardCargo);
  siding.AddSection(static_cast<int32_t>(A("ГП")));
  struct Case {
    const char* head;
    const char* ahead;
    bool filed;
    bool deadEnd;
  } cases[] = {
      {"5П", "", false, true},      // the buffer stop of the dead-end track (type 4)
      {"В5П", "5П", false, false},  // a section ahead
      {"ГП", "", false, true},      // type 5 that no place holds
      {"ГП", "", true, false},      // type 5 in a place: the place takes the unit in
      {"Ч3П", "", false, false},    // an approach track ends at the polygon's edge
  };
  for (const Case& c : cases) {
    if (c.filed) FileYard(&siding);
    recstore::PeRec pe = OnSection(c.head, c.ahead, "", 10, 20);
    pe.SG_PE = pe.SH_PE = *c.ahead != 0 ? A(c.ahead) : 0;
    EXPECT_EQ(CPe(Create(pe)).AtDeadEnd(), c.deadEnd) << c.head << (c.filed ? " in a siding" : "");
    UnfileYard(&siding);
  }
  recstore::PeRec nowhere = OnSection("5П", "", "В5П", 10, 20);
  nowhere.G_PE = nowhere.SG_PE = 0;
  EXPECT_FALSE(CPe(Create(nowhere)).AtDeadEnd()) << "no head section";
}

// Where a crash fault's behaviour acts: with unit behaviour on the section
// the wrecked unit stands on, with object behaviour only on its object,
// without behaviour nowhere.
TEST_F(AccidentsTest, ACrashFaultsBehaviourActsWhereTheUnitStands) {
  const DbAddr first = Place(2001, 1000, true, 15);
  CPe unit(first);
  ASSERT_TRUE(unit.DeadEndCrash());
  Heaven& heaven = GetFaultManager()->Manager();
  ASSERT_EQ(heaven.Count(), 1u);
  BodyFault& f = *heaven.At(0);
  EXPECT_EQ(f.BehaviourTarget(), 0);
  f.objectAddress = 77;
  f.objectBehaviour.emplace_back();
  EXPECT_EQ(f.BehaviourTarget(), 77);
  f.unitBehaviour.emplace_back();
  EXPECT_EQ(f.BehaviourTarget(), static_cast<int32_t>(qz::Value(CPe(first).G_PE)));
}

// Nothing holds a unit with traction, brake shoes or a recovery kind in
// place less than the check: none of them is armed.
TEST_F(AccidentsTest, UnitsHeldInPlaceAreNotArmed) {
  recstore::PeRec shoes = OnSection("Н2П", "Н1П", "Н3П'2", 1000, 100);
  shoes.FEATURES = 0, shoes.TIP_PE = 1, shoes.DRAGS_COUNT_PE = 1;
  recstore::PeRec recovery = OnSection("Н2П", "Н1П", "Н3П'2", 500, 100);
  recovery.FEATURES = 0, recovery.TIP_PE = 9;
  recstore::PeRec train = OnSection("Н2П", "Н1П", "Н3П'2", 200, 100);
  for (const recstore::PeRec& pe : {shoes, recovery, train}) {
    CPe unit(Create(pe));
    ArmRunaway(unit);
  }
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
}

}  // namespace
