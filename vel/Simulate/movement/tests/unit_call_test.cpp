// Calling rolling units by their signal name to a place: the recovery
// train a repair step or the station's call sends, and the units the lesson
// holds back until they are called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/FaultService.h"
#include "Net/ModelInterface.h"
#include "Se/Adjacency.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/FaultUnits.h"
#include "movement/StoppingServices.h"
#include "movement/Waiting.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

class UnitCall : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    SampleUnitsFixture::SetUp();
    ClearWaitingLists();
    InstallFaultUnitServices();
  }
  void TearDown() override {
    ClearWaitingLists();
    SampleUnitsFixture::TearDown();
  }
  // A unit of `kind` named `signal`, standing on `on`; held back (its
  // number marked, its times relative) with `held`, outside the polygon
  // before its entry section when `on` is 0.
  static DbAddr Unit(int32_t number, int kind, const char* signal, DbAddr on, bool held) {
    CPe unit(UnitOfMembers(number, "LW", on));
    unit.TIP_PE = static_cast<uint8_t>(kind);
    unit.FEATURES |= kPeHasLocomotive;
    std::memset(unit.SIGNAL_PE, 0, sizeof unit.SIGNAL_PE);
    std::memcpy(unit.SIGNAL_PE, signal, std::strlen(signal));
    if (on == 0) unit.SG_PE = unit.SH_PE = A("Ч1П'2");
    if (held) {
      unit.NOMER_PE |= kPeNumberMarker;
      unit.TIMEG_PE = 30;
      unit.TIMEH_PE = 40;
    }
    unit.CheckJointDistance();
    return unit.address;
  }
  static std::vector<std::pair<int32_t, int32_t>> EventsOf(DbAddr unit) {
    std::vector<std::pair<int32_t, int32_t>> events;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit)) events.emplace_back(e.type, e.second);
    std::sort(events.begin(), events.end());
    return events;
  }
  static bool Called(DbAddr unit, DbAddr target) {
    const CPe u(unit);
    return static_cast<DbAddr>(qz::Value(u.SIGNAL_OBJ)) == target && (u.OSOTM_PE & 0x04) != 0;
  }
  static bool Untouched(DbAddr unit) {
    const CPe u(unit);
    return qz::Value(u.SIGNAL_OBJ) == 0 && (u.OSOTM_PE & 0x04) == 0;
  }
  static bool Waits(DbAddr unit) {
    const std::vector<DbAddr> waiting = WaitingUnits();
    return std::find(waiting.begin(), waiting.end(), unit) != waiting.end();
  }
};

// The recovery train's call stops at the first unit of the name that runs
// in the game; a held one is called only when none runs, and it is released
// then: its mark cleared, its times from now, waiting at its entry section.
TEST_F(UnitCall, TheRecoveryTrainCallTakesTheFirstRunningUnitThenAHeldOne) {
  FaultModelServices& services = *TheFaultModelServices();
  const DbAddr target = A("4СП");
  const DbAddr held = Unit(801, 8, "НВП", 0, true);
  const DbAddr running = Unit(802, 8, "НВП", A("3П"), false);
  const DbAddr second = Unit(803, 8, "НВП", A("4П"), false);
  const DbAddr other = Unit(804, 8, "ЭЧД", A("IIП"), false);

  EXPECT_EQ(services.CallUnitsTo("НВП", static_cast<int32_t>(target), true), 1);
  EXPECT_TRUE(Called(running, target));
  EXPECT_TRUE(Untouched(second)) << "the call ends at the first that goes";
  EXPECT_TRUE(Untouched(held));
  EXPECT_NE(qz::Value(CPe(held).NOMER_PE) & kPeNumberMarker, 0);
  EXPECT_TRUE(Untouched(other));

  for (const DbAddr gone : {running, second}) {
    CPe u(gone);
    std::memset(u.SIGNAL_PE, 0, sizeof u.SIGNAL_PE);
    u.CheckJointDistance();
  }
  EXPECT_EQ(services.CallUnitsTo("НВП", static_cast<int32_t>(target), true), 1);
  const CPe released(held);
  EXPECT_TRUE(Called(held, target));
  EXPECT_EQ(qz::Value(released.NOMER_PE), 801);
  EXPECT_EQ(qz::Value(released.TIMEG_PE), 1030);
  EXPECT_EQ(qz::Value(released.TIMEH_PE), 1040);
  EXPECT_EQ(qz::Value(released.T_BEG), 1030);
  EXPECT_TRUE(Waits(held));

  EXPECT_EQ(services.CallUnitsTo("ПЧ", static_cast<int32_t>(target), true), 0) << "no unit of that name";
}

// Any other name calls every unit of it: a standing one is cleared to run
// towards the place, a held one on the polygon gets its head and tail events
// from now on, a held repair vehicle is put on its way to appear there.
TEST_F(UnitCall, AnyOtherNameCallsEveryUnitOfIt) {
  FaultModelServices& services = *TheFaultModelServices();
  const DbAddr target = A("4СП");
  const DbAddr standing = Unit(811, 8, "ЭЧД", A("3П"), false);
  const DbAddr held = Unit(812, 0, "ЭЧД", A("4П"), true);
  const DbAddr recovery = Unit(813, 8, "НВП", A("IIП"), false);
  const DbAddr vehicle = Unit(814, 9, "ЭЧД", A("3П"), true);
  {
    CPe v(vehicle);  // a held repair vehicle waits to appear on its way
    v.SG_PE = v.SH_PE = A("3П");
    v.CheckJointDistance();
  }

  EXPECT_EQ(services.CallUnitsTo("ЭЧД", static_cast<int32_t>(target), false), 3);
  EXPECT_TRUE(Called(standing, target));
  EXPECT_TRUE(Called(held, target));
  EXPECT_EQ(qz::Value(CPe(held).NOMER_PE), 812);
  EXPECT_EQ(EventsOf(held), (std::vector<std::pair<int32_t, int32_t>>{{3, 1030}, {4, 1040}}));
  EXPECT_TRUE(EventsOf(standing).empty()) << "a unit already in the game is only sent";
  EXPECT_TRUE(Untouched(recovery));

  const CPe appearing(vehicle);
  EXPECT_TRUE(Called(vehicle, target));
  EXPECT_EQ(qz::Value(appearing.G_PE), A("3П"));
  EXPECT_EQ(qz::Value(appearing.H_PE), A("3П"));
  const NeighbourPair n = AdjacencyNeighbours(A("3П"));
  EXPECT_EQ(qz::Value(appearing.SG_PE), n.first != 0 ? n.first : n.second);
  EXPECT_EQ(static_cast<unsigned char>(appearing.LITER_PE[0]), 0xFF) << "it has still to appear";
  EXPECT_EQ(EventsOf(vehicle), (std::vector<std::pair<int32_t, int32_t>>{{7, 1030}}));
}

// The program's two roads to a call: a repair step of a fault on 4СП sends
// the recovery train to the fault's section, and the station's call
// (procedure 34 without a fault) sends the one unit it names when the name
// is its own.
TEST_F(UnitCall, ARepairStepAndTheStationsCallSendTheUnit) {
  StartFaultService();
  FaultManagerFacade& faults = *GetFaultManager();
  const DbAddr section = A("4СП");
  const DbAddr recovery = Unit(821, 8, "НВП", A("3П"), false);

  BlankCommonAct send;
  send.explicitKind = kStepSendSignal;
  send.text = "НВП";
  RepairGroup automatic;
  automatic.duty = "НВП";
  automatic.flag = 1;
  automatic.steps = {send};
  BlankFault_t b;
  b.names = {"вызов восстановительного поезда"};
  b.kind = kFaultOfObject;
  b.objects = {static_cast<int32_t>(section)};
  b.repairs = {automatic};
  const int32_t key = faults.Manager().Add(b);
  faults.ScheduleStart(1000, key);
  faults.Tick(1000);
  EXPECT_TRUE(Called(recovery, section));

  const DbAddr other = Unit(822, 8, "НВП", A("4П"), false);
  const DbAddr named = Unit(823, 8, "ЭЧД", A("IIП"), false);
  const DbAddr train = A("Ч3П");
  EXPECT_EQ(model::rpcfaultCallRepairTrain("НВП", 0, static_cast<int32_t>(other), static_cast<int32_t>(train)), 1);
  EXPECT_TRUE(Called(other, train));
  EXPECT_EQ(model::rpcfaultCallRepairTrain("НВП", 0, static_cast<int32_t>(named), static_cast<int32_t>(train)), 1);
  EXPECT_TRUE(Untouched(named)) << "a unit of another name does not go";
}

// Recovery trains and wrecks of the tests below: a crash fault on the
// wreck's head section with the wreck as its unit, with or without a
// repair (the НВП group as the language makes it: waiting for the train,
// then its work), started at once.
class RecoveryAtWreck : public UnitCall {
 protected:
  void SetUp() override {
    UnitCall::SetUp();
    StartFaultService();
    SetUnattendedRun(true);
  }
  void TearDown() override {
    SetUnattendedRun(false);
    UnitCall::TearDown();
  }
  // A fault of `object` whose repair group `duty` (when given) waits for
  // the text `awaited` and then works 600 s; started at second 1000.
  static int32_t WaitingFault(const std::string& name, int32_t object, int32_t owner, const char* duty,
                              const char* awaited) {
    FaultManagerFacade& faults = *GetFaultManager();
    BlankCommonAct wait;
    wait.explicitKind = kStepWaitSignal;
    wait.text = awaited ? awaited : "";
    BlankCommonAct work;
    work.duration = 600;
    RepairGroup group;
    group.duty = duty ? duty : "";
    group.flag = 1;
    group.steps = {wait, work};
    BlankFault_t b;
    b.names = {name};
    b.kind = kFaultOfObject;
    b.objects = {object};
    if (duty) b.repairs = {group};
    const int32_t key = faults.Manager().Add(b, owner);
    faults.ScheduleStart(1000, key);
    faults.Tick(1000);
    return key;
  }
  static int32_t CrashFault(DbAddr wreck, bool withRepair) {
    return WaitingFault("крушение " + std::to_string(CPe(wreck).PlainNumber()), static_cast<int32_t>(CPe(wreck).G_PE),
                        static_cast<int32_t>(wreck), withRepair ? "НВП" : nullptr, "НВП+");
  }
  std::string Trace() {
    FlushTraces();
    return testsupport::ReadFile(dir_ / "system.dbg");
  }
};

// The recovery train sent to a wreck on its own section: the wreck's fault
// hears "НВП+" from it (its НВП group waited for that) and takes it among
// its units; the crew's report names the wreck and its place; the train's
// call is used up.
TEST_F(RecoveryAtWreck, TheFaultItWasSentToHearsOfItsArrival) {
  FaultManagerFacade& faults = *GetFaultManager();
  const DbAddr wreck = Unit(2501, 0, "", A("4П"), false);
  const DbAddr recovery = Unit(831, 8, "НВП", A("4П"), false);
  const int32_t key = CrashFault(wreck, true);
  ASSERT_TRUE(faults.IsRepairTextAwaited("НВП+", key));
  {
    CPe r(recovery);
    r.SIGNAL_OBJ = wreck;
    r.OSOTM_PE |= 0x04;
    r.CheckJointDistance();
  }

  CPe train(recovery);
  EXPECT_TRUE(RecoveryArrival(train));
  EXPECT_FALSE(faults.IsRepairTextAwaited("НВП+", key)) << "the НВП group goes on";
  const std::vector<int32_t>& joined = faults.Processes().ByKey(key)->Units();
  EXPECT_NE(std::find(joined.begin(), joined.end(), static_cast<int32_t>(recovery)), joined.end());
  EXPECT_TRUE(Untouched(recovery)) << "its call is used up";
  EXPECT_NE(Trace().find("Прибыл для устранения последствий крушения поезда №2501: 4П"), std::string::npos)
      << Trace();

  CPe lone(Unit(832, 8, "НВП", A("3П"), false));
  EXPECT_FALSE(RecoveryArrival(lone)) << "no wreck where it stands";
}

// A wreck on the section ahead of the train's head, not called for: its
// fault is told when the wreck stands and has a repair.
TEST_F(RecoveryAtWreck, AWreckStandingAheadIsToldWithoutACall) {
  const NeighbourPair n = AdjacencyNeighbours(A("4П"));
  const DbAddr ahead = n.first != 0 ? n.first : n.second;
  ASSERT_NE(ahead, 0u);
  const struct {
    bool moving, withRepair, told;
  } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
  int32_t number = 2510;
  for (const auto& c : cases) {
    SCOPED_TRACE(number);
    const DbAddr wreck = Unit(number, 0, "", ahead, false);
    if (c.moving) {
      CPe w(wreck);
      w.T_BEG = 1000;
      w.V_BEG = 20;
      w.CheckJointDistance();
    }
    CrashFault(wreck, c.withRepair);
    const DbAddr recovery = Unit(number + 300, 8, "НВП", A("4П"), false);
    CPe train(recovery);
    train.SG_PE = ahead;
    train.CheckJointDistance();
    EXPECT_EQ(RecoveryArrival(train), c.told);
    EXPECT_EQ(Trace().find("крушения поезда №" + std::to_string(number)) != std::string::npos, c.told);
    for (const DbAddr gone : {wreck, recovery}) {
      CPe u(gone);
      RemoveUnitFromModel(u, 0, true);
    }
    ++number;
  }
}

// The repair vehicle that reached the section of its fault: the fault's
// group that waits for "ЭЧД+" goes on.
TEST_F(RecoveryAtWreck, TheRepairVehicleAtItsSectionIsHeardByTheFault) {
  FaultManagerFacade& faults = *GetFaultManager();
  const int32_t key = WaitingFault("обрыв контактной сети", static_cast<int32_t>(A("3П")), 0, "ЭЧК", "ЭЧД+");
  ASSERT_TRUE(faults.IsRepairTextAwaited("ЭЧД+", key));
  CPe vehicle(Unit(841, 9, "ЭЧД", A("3П"), false));
  vehicle.LITER_PE[0] = 0;  // it has appeared on its way
  vehicle.SIGNAL_OBJ = A("3П");
  vehicle.CheckJointDistance();
  EXPECT_TRUE(RecoveryStep(vehicle));
  EXPECT_FALSE(faults.IsRepairTextAwaited("ЭЧД+", key));
  EXPECT_EQ(qz::Value(CPe(vehicle.address).SIGNAL_OBJ), 0);
  EXPECT_NE(Trace().find("Прибыл лейтер для устранения аварии: 3П"), std::string::npos) << Trace();
}

}  // namespace
