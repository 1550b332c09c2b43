// The speed limit of a faulty unit on the sample: armed, in force at once
// for a unit above it, and lifted when its event finds the fault gone; a
// unit fault's behaviour and criteria at work on the sample's units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/FaultService.h"
#include "Net/ModelInterface.h"
#include "Se/Boards.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/FaultSpeedLimit.h"
#include "movement/FaultUnits.h"
#include "movement/MessageBlocks.h"
#include "movement/MovementCycle.h"
#include "movement/MovementEvents.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

class FaultSpeedLimit : public SampleUnitsFixture {
 protected:
  // A train with a locomotive on 3П running at `speed` since second 1000.
  DbAddr Running(int32_t number, int32_t speed) {
    CPe unit(UnitOfMembers(number, "LW", A("3П")));
    unit.FEATURES |= kPeHasLocomotive;
    unit.TIP_PE = 0;
    unit.KODF_PE = 80;
    unit.T_BEG = 1000;
    unit.V_BEG = unit.V_END = speed;
    unit.SPEEDING_UP_ACC = 0;
    unit.DISTANCEG_TO_JOINT = 500;
    unit.CheckJointDistance();
    return unit.address;
  }
  static void TakeOffTrack(DbAddr at) {
    CPe unit(at);
    unit.G_PE = unit.H_PE = unit.SG_PE = unit.SH_PE = 0;
    unit.CheckJointDistance();
  }
  static std::vector<std::pair<int32_t, int32_t>> EventsOf(DbAddr unit) {
    std::vector<std::pair<int32_t, int32_t>> events;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit)) events.emplace_back(e.type, e.second);
    return events;
  }
  static std::vector<int> Situations() {
    std::vector<int> kinds;
    for (const SentSituation& s : SentSituationMessages()) kinds.push_back(s.kind);
    return kinds;
  }
  // Starts the fault service with the game at second 1000, the second the
  // faults below are armed at.
  static FaultManagerFacade& StartFaultsAt1000() {
    StartFaultService();
    SimSecond() = 1000;
    return *GetFaultManager();
  }
  // A fault of a unit, named `name`, on `object`, watching `criteria`.
  static BlankFault_t UnitFault(std::string name, DbAddr object, std::vector<FaultCriterion> criteria = {}) {
    BlankFault_t b;
    b.names = {std::move(name)};
    b.kind = kFaultOfUnit;
    b.objects = {static_cast<int32_t>(object)};
    b.criteria = std::move(criteria);
    return b;
  }
  // Adds `b` (bound to `unit` when it is not 0) and arms it at second 1000;
  // returns its key.
  static int32_t ArmAt1000(FaultManagerFacade& faults, const BlankFault_t& b, DbAddr unit = 0) {
    const int32_t key = faults.Manager().Add(b, static_cast<int32_t>(unit));
    faults.ScheduleStart(1000, key);
    faults.Tick(1000);  // the steps of no duration follow each other in one walk
    return key;
  }
};

TEST_F(FaultSpeedLimit, AUnitAboveTheLimitBrakesAtOnceAndOneBelowOnlyArmsIt) {
  SentSituationMessages().clear();
  const DbAddr fast = Running(61, 60);
  CPe unit(fast);
  ImposeFaultSpeedLimit(unit, 40);
  const CPe braking(fast);
  EXPECT_EQ(qz::Value(braking.FEATURES) & 0x0060, 0x0040);
  EXPECT_EQ(qz::Value(braking.SPEEDING_UP_ACC), SmoothBrakingDeceleration());
  EXPECT_LT(qz::Value(braking.SPEEDING_UP_ACC), 0);
  EXPECT_EQ(Situations(), std::vector<int>{4});
  EXPECT_EQ(EventsOf(fast), (std::vector<std::pair<int32_t, int32_t>>{{6, 1000}}));

  SentSituationMessages().clear();
  const DbAddr slow = Running(62, 30);
  CPe other(slow);
  ImposeFaultSpeedLimit(other, 40);
  const CPe armed(slow);
  EXPECT_EQ(qz::Value(armed.FEATURES) & 0x0060, 0x0020);
  EXPECT_EQ(qz::Value(armed.SPEEDING_UP_ACC), 0);
  EXPECT_EQ(qz::Value(armed.V_BEG), 30);
  EXPECT_TRUE(Situations().empty());
}

TEST_F(FaultSpeedLimit, TheLimitsEventWithTheFaultGoneLiftsItAndReplansAtOnce) {
  const DbAddr at = Running(63, 30);
  CPe unit(at);
  ImposeFaultSpeedLimit(unit, 40);
  MovementEventQueue::Instance().Clear();
  CPe view(at);
  ExecuteMovementEvent(view, 0, 5, -1, -1);
  EXPECT_EQ(qz::Value(CPe(at).FEATURES) & 0x0060, 0);
  EXPECT_EQ(EventsOf(at), (std::vector<std::pair<int32_t, int32_t>>{{6, 1000}}));

  // Lifting a limit that is not there changes nothing.
  MovementEventQueue::Instance().Clear();
  CPe again(at);
  LiftFaultSpeedLimit(again);
  EXPECT_TRUE(EventsOf(at).empty());
}

// A unit fault's behaviour acts on the unit through the movement's answers
// the start-up installs: a speed step holds it to the speed, a control step
// with 0 stops it when it moves and with 1 starts it when it stands, and a
// release lifts the held speed.
TEST_F(FaultSpeedLimit, AUnitBehaviourStopsStartsAndLimitsTheUnit) {
  InstallFaultUnitServices();
  FaultManagerFacade& faults = StartFaultsAt1000();
  auto control = [](std::vector<int32_t> states, int32_t target) {
    BlankCommonAct s;
    s.unitFlag = 1;
    s.states = std::move(states);
    s.targetState = target;
    return s;
  };
  BlankCommonAct limit;
  limit.unitFlag = 1;
  limit.speed = 25;
  struct Case {
    const char* what;
    int32_t number, speed;
    std::vector<BlankCommonAct> behaviour;
    bool moving;
    int32_t limitBits;
  };
  const Case cases[] = {
      {"speed 25 at 60 brakes to it", 71, 60, {limit}, true, 0x0040},
      {"speed 25 at 20 arms it", 72, 20, {limit}, true, 0x0020},
      {"stop a moving unit", 73, 60, {control({0}, 0)}, false, 0},
      {"start a standing unit", 74, 0, {control({1}, 1)}, true, 0},
      {"stop a standing unit: nothing", 75, 0, {control({0}, 0)}, false, 0},
      {"the limit released", 76, 60, {limit, control({-1}, -1)}, true, 0},
  };
  for (const Case& c : cases) {
    const DbAddr unit = Running(c.number, c.speed);
    BlankFault_t b = UnitFault(c.what, qz::Value(CPe(unit).G_PE));
    b.unitBehaviour = c.behaviour;
    const int32_t key = ArmAt1000(faults, b, unit);
    faults.SecondPassed(1000);
    ASSERT_EQ(faults.Processes().ByKey(key)->Unit(), static_cast<int32_t>(unit)) << c.what;
    const CPe after(unit);
    EXPECT_EQ(after.IsMoving(), c.moving) << c.what;
    EXPECT_EQ(qz::Value(after.FEATURES) & 0x0060, c.limitBits) << c.what;
  }
}

// A train its fault held to 25 km/h and then stopped is taken up again
// when the fault lets it go: the repair completed, the fault removed or
// marked repaired by the teacher (procedure 35 with status 6 or 7). Its
// fault-limit marks are cleared and the movement plans it to run again;
// while the fault holds it, it stands.
TEST_F(FaultSpeedLimit, AUnitItsFaultStoppedRunsAgainWhenTheFaultLetsItGo) {
  InstallFaultUnitServices();
  FaultManagerFacade& faults = StartFaultsAt1000();
  BlankCommonAct limit;
  limit.unitFlag = 1;
  limit.speed = 25;
  BlankCommonAct stop;
  stop.unitFlag = 1;
  stop.states = {0};
  stop.targetState = 0;
  struct Case {
    const char* what;
    int32_t status;  // 0: the repair's own completion
  };
  const Case cases[] = {{"the repair completed", 0}, {"removed", kStatusDeleted}, {"marked repaired", kStatusRepaired}};
  int32_t number = 91;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DbAddr unit = Running(number++, 60);
    BlankFault_t b = UnitFault(c.what, qz::Value(CPe(unit).G_PE));
    b.unitBehaviour = {limit, stop};
    const int32_t key = ArmAt1000(faults, b, unit);
    faults.SecondPassed(1000);
    ASSERT_FALSE(CPe(unit).IsMoving());
    ASSERT_NE(qz::Value(CPe(unit).FEATURES) & 0x0060, 0) << "the fault's limit marks the unit";
    ASSERT_FALSE(faults.AllowsUnitAction(unit, kUnitStart));

    MovementEventQueue::Instance().Clear();
    if (c.status == 0) {
      ASSERT_TRUE(faults.CompleteFault(key));
    } else {
      ASSERT_NE(model::rpcfaultCreate(key, 0, "", "снята", c.status), 0);
    }
    const CPe after(unit);
    EXPECT_EQ(qz::Value(after.FEATURES) & 0x0063, 0);
    EXPECT_TRUE(faults.AllowsUnitAction(unit, kUnitStart));
    EXPECT_TRUE(after.IsMoving()) << "planned to run again";
    EXPECT_FALSE(EventsOf(unit).empty()) << "its motion's events planned";
  }
}

// Procedure 82 on the sample: a fault under way on switch 4 makes the
// switch and its section 4СП faulty, not another section; the fault's
// completion ends it; against the field equipment and on a pupil's
// workstation nothing is faulty.
TEST_F(FaultSpeedLimit, AnObjectIsFaultyWhileItOrASwitchOfItsSectionHasAFaultUnderWay) {
  FaultManagerFacade& faults = StartFaultsAt1000();
  const int32_t section = static_cast<int32_t>(A("4СП")), sw = static_cast<int32_t>(A("4"));
  const int32_t other = static_cast<int32_t>(A("3П"));
  ASSERT_NE(sw, 0);
  EXPECT_EQ(model::rpcisObjectFaulty(section), 0);
  BlankFault_t b;
  b.names = {"стрелка 4 без контроля"};
  b.kind = kFaultOfObject;
  b.objects = {sw};
  const int32_t key = ArmAt1000(faults, b);
  struct Case {
    Exchange mode;
    int32_t object, faulty;
  } cases[] = {{Exchange::Local, sw, 1},     {Exchange::Local, section, 1},  {Exchange::Local, other, 0},
               {Exchange::Server, section, 1}, {Exchange::Field, section, 0}, {Exchange::Pupil, sw, 0}};
  for (const Case& c : cases) {
    SetExchangeMode(c.mode);
    SeGlobal().SetModelCommandSink(true);
    // A pupil's model call goes to its server; the routine itself, should
    // it run there, answers none too.
    const int32_t faulty =
        c.mode == Exchange::Pupil ? ::rpcisObjectFaulty(c.object) : model::rpcisObjectFaulty(c.object);
    EXPECT_EQ(faulty, c.faulty) << static_cast<int>(c.mode) << " " << o_base(static_cast<DbAddr>(c.object)).BaseName();
  }
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  ASSERT_TRUE(faults.CompleteFault(key));
  EXPECT_EQ(model::rpcisObjectFaulty(section), 0);
  EXPECT_EQ(model::rpcisObjectFaulty(sw), 0);
}

// The fault procedures' unit look-ups: by number (and index) the unit on
// the track with its address and snapshot (37); on an object the current
// fault of the first unit standing there that has one (40).
TEST_F(FaultSpeedLimit, TheFaultProceduresFindAUnitByItsNumberAndTheFaultOfTheUnitsOnAnObject) {
  InstallFaultUnitServices();
  FaultManagerFacade& faults = StartFaultsAt1000();
  const DbAddr unit = Running(2001, 40);
  const DbAddr section = qz::Value(CPe(unit).G_PE);
  const std::string index(CPe(unit).INDEX_PE, strnlen(CPe(unit).INDEX_PE, sizeof CPe(unit).INDEX_PE));
  const struct {
    const char* what;
    int32_t number;
    std::string index;
    int32_t found;
  } lookups[] = {
      {"by number", 2001, "", 1},
      {"by number and its index", 2001, index, 1},
      {"another index", 2001, index + "9", 0},
      {"no such number", 2999, "", 0},
  };
  for (const auto& l : lookups) {
    int32_t key = -1;
    char snapshot[kUnitSnapshotSize] = {};
    EXPECT_EQ(rpcfaultGetPeFault(l.number, l.index.c_str(), &key, kUnitSnapshotSize, snapshot, "ДСП_1"), l.found)
        << l.what;
    EXPECT_EQ(key, l.found != 0 ? static_cast<int32_t>(unit) : 0) << l.what;
    EXPECT_EQ(std::any_of(std::begin(snapshot), std::end(snapshot), [](char c) { return c != 0; }), l.found != 0)
        << l.what << ": the snapshot";
  }

  int32_t fault = -1;
  EXPECT_EQ(rpcfaultGetStationFault(static_cast<int32_t>(section), &fault), 0) << "no fault yet";
  EXPECT_EQ(fault, 0);
  const int32_t key = ArmAt1000(faults, UnitFault("неисправность поезда 2001", section), unit);
  EXPECT_EQ(rpcfaultGetStationFault(static_cast<int32_t>(section), &fault), 1);
  EXPECT_EQ(fault, key);

  TakeOffTrack(unit);
  int32_t gone = -1;
  EXPECT_EQ(rpcfaultGetPeFault(2001, "", &gone, 0, nullptr, "ДСП_1"), 0) << "off the track";
  EXPECT_EQ(gone, 0);
}

// A unit's event reaches the unit criteria of the faults on the sections
// under its head and tail: a met criterion attaches the fault to that unit,
// an unmet one leaves it waiting; the head-only kind does not look at the
// tail.
TEST_F(FaultSpeedLimit, AUnitEventMeetsTheUnitCriteriaOfItsSections) {
  FaultManagerFacade& faults = StartFaultsAt1000();
  struct Case {
    const char* what;
    int32_t number;
    FaultCriterion criterion;
    int kind;
    bool fires;
  };
  const Case cases[] = {
      {"number above 2000", 2001, {13, 2, 2000, 0, 0}, 0, true},
      {"number not above 2000", 1500, {13, 2, 2000, 0, 0}, 0, false},
      {"negated: not above 2000", 1501, {13, 2, 2000, 0, 1}, 7, true},
      {"length up to 300 includes 300", 81, {15, 2, 300, 0, 0}, 4, true},
      {"speed from 40 on, at 60", 82, {20, 2, 40, 0, 0}, 0, true},
      {"speed below 40, at 60", 83, {19, 2, 40, 0, 0}, 0, false},
      {"a train of the train kinds", 85, {11, 2, 0, 0, 0}, 0, true},
      {"a train of the shunting kinds", 86, {11, 2, 7, 0, 0}, 0, false},
      {"a train numbered 1001..3999", 2003, {11, 2, 5, 0, 0}, 7, true},
      {"a train numbered 1..999 above it", 2004, {11, 2, 6, 0, 0}, 7, false},
      {"a train numbered 1..999", 87, {11, 2, 6, 0, 0}, 0, true},
      {"an event kind of no criteria", 84, {12, 2, 84, 0, 0}, 5, false},
  };
  InstallFaultUnitServices();
  for (const Case& c : cases) {
    // On the section where the unit's tail will be.
    const int32_t key = ArmAt1000(faults, UnitFault(c.what, A("3П"), {c.criterion}));
    const FaultProcess* p = faults.Processes().ByKey(key);
    ASSERT_NE(p, nullptr) << c.what;
    ASSERT_FALSE(p->Attached()) << c.what << ": no unit there yet";
    const DbAddr unit = Running(c.number, 60);
    CPe pe(unit);
    pe.LEN_PE = 300;
    pe.CheckJointDistance();
    ASSERT_EQ(qz::Value(pe.H_PE), A("3П"));
    faults.FaultRuleMatchObject(CPe(unit), static_cast<int32_t>(unit), c.kind);
    EXPECT_EQ(p->Attached(), c.fires) << c.what;
    if (c.fires) {
      EXPECT_EQ(p->Unit(), static_cast<int32_t>(unit)) << c.what;
    }
    faults.Processes().Remove(key);
    TakeOffTrack(unit);  // the next fault's arming would see it standing there
  }
}

// The movement's own events reach the criteria: a unit that stops on the
// fault's section attaches the fault when it meets the criterion, and one
// that does not leaves it waiting.
TEST_F(FaultSpeedLimit, AUnitStoppingOnTheSectionMeetsTheCriteriaThere) {
  FaultManagerFacade& faults = StartFaultsAt1000();
  InstallFaultUnitServices();
  const struct {
    int32_t number;
    bool fires;
  } cases[] = {{2002, true}, {1502, false}};
  for (const auto& c : cases) {
    const int32_t key =
        ArmAt1000(faults, UnitFault("stop of " + std::to_string(c.number), A("3П"), {{13, 2, 2000, 0, 0}}));
    const FaultProcess* p = faults.Processes().ByKey(key);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->Attached());
    const DbAddr unit = Running(c.number, 60);
    CPe(unit).StopUnit();
    EXPECT_EQ(p->Attached(), c.fires) << c.number;
    if (c.fires) {
      EXPECT_EQ(p->Unit(), static_cast<int32_t>(unit));
    }
    faults.Processes().Remove(key);
    TakeOffTrack(unit);
  }
}

// A fault's units are looked for where units stand: the unit criteria of a
// switch are kept under the section that owns it, so a unit event there
// meets them.
TEST_F(FaultSpeedLimit, TheUnitCriteriaOfASwitchWatchItsSection) {
  FaultManagerFacade& faults = StartFaultsAt1000();
  const DbAddr sw = A("1");
  const o_base element(sw);
  ASSERT_NE(element.OBJ_NATURE & 6, 0) << "switch 1 is part of a section";
  const DbAddr section = element.MasterAddress();
  ASSERT_NE(section, 0u);
  const DbAddr unit = UnitOfMembers(2011, "LW", section);
  const int32_t key = ArmAt1000(faults, UnitFault("switch unit criterion", sw, {{13, 2, 2000, 0, 0}}));
  const FaultProcess* p = faults.Processes().ByKey(key);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Attached()) << "the unit on the owning section counts at arming";
  EXPECT_EQ(p->Unit(), static_cast<int32_t>(unit));
}

// Arming asks every unit standing on the object, not only the first: the
// fault attaches to the one that meets its criteria.
TEST_F(FaultSpeedLimit, ArmingFindsTheMatchingUnitAmongThoseStandingThere) {
  FaultManagerFacade& faults = StartFaultsAt1000();
  const DbAddr section = A("3П");
  for (int32_t number : {2021, 2022, 2023}) UnitOfMembers(number, "LW", section);
  const std::vector<DbAddr> standing = UnitsOnSection(section, 6);
  ASSERT_EQ(standing.size(), 3u);
  const DbAddr last = standing.back();
  const int32_t number = static_cast<int32_t>(qz::Value(CPe(last).NOMER_PE));
  const int32_t key = ArmAt1000(faults, UnitFault("the last unit standing", section, {{12, 2, number, 0, 0}}));
  const FaultProcess* p = faults.Processes().ByKey(key);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Attached());
  EXPECT_EQ(p->Unit(), static_cast<int32_t>(last));
}

}  // namespace
