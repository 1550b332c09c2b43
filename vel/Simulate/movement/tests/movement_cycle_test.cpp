// The movement cycle on the sample polygon: trains run at the speeds the
// signals' aspects allow, stop short of a closed signal, watch the unit
// ahead, start again after the restart pause; brake shoes; and the model
// runs the same way every time.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Se/SimulationServices.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/TimedCommandQueue.h"
#include "interlocking/Routes.h"
#include "movement/MovementCycle.h"
#include "Se/Signals.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/MovementServices.h"
#include "movement/NearestUnits.h"
#include "qzlib/GameClock.h"
#include "track_fixture.h"
#include "qzlib/Packed.h"

namespace {

class MovementCycleTest : public TrackFixture {
 protected:
  static std::optional<MovementEvent> Pending(DbAddr unit, int32_t type) {
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit) && e.type == type) return e;
    return std::nullopt;
  }
};

// A train at 60 km/h on the haul's 1000 m sections, heading west towards
// Березино on a free track: it keeps its speed, and its head crosses each
// section in 60 s (the head's new distance is the section's length less
// the metre of the joint).
TEST_F(MovementCycleTest, ATrainAt60KmHCrossesA1000MetreSectionIn60Seconds) {
  for (const char* s : {"Н3П'2", "Н2П", "Н1П"}) SetLength(s, 1000);
  const DbAddr at = Running(OnSection("Н3П'2", "Н2П", "", 500, 300), 60);
  CPe unit(at);
  OnChangeSpeed(unit);
  double enteredH2 = -1, leftH2 = -1;
  DbAddr head = A("Н3П'2");
  RunUntil(1200, [&](int32_t now) {
    const CPe seen(at);
    if (seen.G_PE != head) {
      if (seen.G_PE == A("Н2П")) {
        enteredH2 = now;
        const std::optional<MovementEvent> next = Pending(at, 3);
        ASSERT_TRUE(next.has_value());
        leftH2 = next->exact;
      }
      head = seen.G_PE;
    }
    if (seen.G_PE == A("Н2П")) {
      EXPECT_EQ(seen.SpeedNow(), 60) << now;
    }
  });
  ASSERT_GE(enteredH2, 0);
  EXPECT_EQ(enteredH2, 1030) << "500 m at 60 km/h";
  EXPECT_NEAR(leftH2 - enteredH2, 60.0, 0.1);
}

// A train on Ч3П heading west towards the closed entry signal Ч brakes and
// stops 7 m short of it, with the signal as the cause of its limit. When
// the signal opens and the train is told to start, it waits out the
// restart pause of a train that stopped braking hard and runs on.
TEST_F(MovementCycleTest, ATrainStopsShortOfAClosedSignalAndStartsWhenItOpens) {
  const DbAddr at = Running(OnSection("Ч3П", "4СП", "", 1000, 300), 60);
  CPe unit(at);
  OnChangeSpeed(unit);
  int32_t stoppedAt = -1, causeWhileBraking = 0;
  RunUntil(1200, [&](int32_t now) {
    const CPe seen(at);
    if (seen.IsMoving()) causeWhileBraking = seen.CAUSE_LIMIT;
    if (stoppedAt < 0 && !seen.IsMoving()) stoppedAt = now;
  });
  const CPe stopped(at);
  ASSERT_GT(stoppedAt, 0) << "it stopped";
  EXPECT_EQ(qz::Value(stopped.G_PE), A("Ч3П"));
  EXPECT_NEAR(stopped.DISTANCEG_TO_JOINT, 7, 1) << "7 m short of the signal";
  // A signal, not a unit ahead, limited it up to the stop: the halt
  // reports the stop at the haul's end to the train graph as kind 12 on
  // that cause, and then puts the limit back to the unit's own speed.
  EXPECT_NE(causeWhileBraking & kLimitSignal, 0);
  EXPECT_EQ(causeWhileBraking & kLimitUnitAhead, 0);
  EXPECT_GT(stoppedAt, 1000 + 1000 / (60 / 3.6)) << "it braked, it did not halt at once";

  // The signal opens; the train stopped braking with its stopping
  // deceleration (as the halt marks it) and is started at once.
  Live("Ч") = 1;
  CPe waiting(at);
  waiting.OSOTM_PE |= 0x08;
  waiting.TIMEORIGSTOP = stoppedAt;
  waiting.CheckJointDistance();
  EXPECT_TRUE(InRestartPause(waiting));
  ScheduleStart(waiting, SimSecond());
  const std::optional<MovementEvent> start = Pending(at, 9);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->second, stoppedAt + 120) << "a train waits two minutes";
  const int32_t restart = start->second;
  RunUntil(restart + 30, [&](int32_t now) {
    if (now < restart) {
      EXPECT_FALSE(CPe(at).IsMoving()) << now;
    }
  });
  const CPe going(at);
  EXPECT_TRUE(going.IsMoving());
  EXPECT_GT(going.SpeedNow(), 0);
  EXPECT_NE(qz::Value(going.G_PE), A("Ч3П")) << "through the open signal";
}

// A unit that keeps scheduling itself for the same second is held to 200
// events a second: the rest are put off to the next second, once said in
// the error log, and the queue's other units go on in that second.
TEST_F(MovementCycleTest, AUnitsEventsBeyond200ASecondWaitForTheNext) {
  const DbAddr looping = Create(OnSection("Ч3П", "4СП", "", 1000, 300));
  recstore::PeRec quiet = OnSection("Н3П'2", "Н2П", "", 1000, 300);
  quiet.NOMER_PE = 2003;
  const DbAddr other = Create(quiet);
  MovementEventQueue& queue = MovementEventQueue::Instance();
  // Type 24 is a marker: executing it changes nothing.
  for (int i = 0; i < 250; ++i) queue.SmenaMS(static_cast<int32_t>(looping), 24, SimSecond(), -1, -1, 0);
  queue.SmenaMS(static_cast<int32_t>(other), 24, SimSecond(), -1, -1, 0);
  const int32_t second = SimSecond();
  ProcessDueMovementEvents();
  auto pending = [&](DbAddr unit, int32_t at) {
    int n = 0;
    for (const MovementEvent& e : queue.Events()) n += e.unit == static_cast<int32_t>(unit) && e.second == at;
    return n;
  };
  EXPECT_EQ(pending(looping, second), 0);
  EXPECT_EQ(pending(looping, second + 1), 50) << "put off to the next second";
  EXPECT_EQ(pending(other, second) + pending(other, second + 1), 0) << "the other unit's event ran";
  const std::string log = Serious();
  const std::string line = "больше 200 событий за секунду " + std::to_string(second) + ", остальные отложены";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "said once";
}

// Backing up (type 10): a standing train turns round and runs back at no
// more than 5 km/h; one with a brake shoe under it, or one that moves,
// stays as it is.
TEST_F(MovementCycleTest, ABackRequestRunsAStandingTrainBackSlowly) {
  SetLength("Ч3П", 2000);
  SetLength("Н3П'2", 2000);
  const DbAddr standing = Create(OnSection("Ч3П", "4СП", "", 1000, 300));
  AddLocomotive(standing);
  recstore::PeRec shoe = OnSection("Н3П'2", "Н2П", "", 1000, 300);
  shoe.NOMER_PE = 2003;
  shoe.DRAGS_COUNT_PE = 1;
  const DbAddr held = Create(shoe);
  AddLocomotive(held);
  recstore::PeRec run = OnSection("Н1П", "Н2П", "", 500, 300);
  run.NOMER_PE = 2005;
  const DbAddr moving = Running(run, 40);
  for (DbAddr unit : {standing, held, moving})
    MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit), 10, SimSecond(), -1, -1, 0);
  ProcessDueMovementEvents();
  SimSecond() += 10;
  const CPe back(standing);
  EXPECT_EQ(back.KODN_PE, 1);
  EXPECT_TRUE(back.IsMoving());
  EXPECT_EQ(qz::Value(back.G_PE), A("Ч3П"));
  EXPECT_EQ(qz::Value(back.SG_PE), A("Ч2П")) << "the head is now the old tail's end";
  EXPECT_GT(back.SpeedNow(), 0);
  EXPECT_LE(back.SpeedNow(), 5);
  EXPECT_EQ(CPe(held).KODN_PE, 0);
  EXPECT_FALSE(CPe(held).IsMoving());
  EXPECT_EQ(CPe(moving).KODN_PE, 0);
  EXPECT_EQ(qz::Value(CPe(moving).V_BEG), 40);
}

// A train at 72 km/h running without acceleration sights a unit standing
// 1000 m ahead when the gap has closed to 200 m, 40 s later; a train does
// not stop for it, and the two meet.
TEST_F(MovementCycleTest, AStandingUnitAheadIsSightedAt200Metres) {
  const DbAddr at = Running(OnSection("Н2П", "Н1П", "", 1400, 300), 72);
  recstore::PeRec standing = OnSection("Н2П", "Н1П", "", 300, 100);
  standing.NOMER_PE = 2003;
  const DbAddr other = Create(standing);
  CPe unit(at);
  NearestUnit ahead;
  ASSERT_TRUE(NearestUnitAhead(unit, ahead));
  ASSERT_EQ(ahead.distance, 1000);
  ScheduleSighting(unit, ahead);
  const std::optional<MovementEvent> sighting = Pending(at, 12);
  ASSERT_TRUE(sighting.has_value());
  EXPECT_EQ(sighting->second, 1040);
  EXPECT_EQ(sighting->value1, static_cast<int32_t>(other));
  RunUntil(1040, [](int32_t) {});
  EXPECT_TRUE(Pending(at, 18).has_value()) << "the meeting of two trains";
}

// A unit running up to wagons that stand on the next section is moved up
// to them at once: its head and then its tail step onto that section at
// their joints, so neither end is ever placed beyond its section's far end
// (no "distanceg_to_joint" line), and the unit ends with its length between
// its ends, its head at the metre before the wagons' tail.
TEST_F(MovementCycleTest, AUnitMovedUpToWagonsOnTheNextSectionStepsItsEndsAtTheirJoints) {
  struct Case {
    const char* what;
    char kind;
    int32_t head;  // metres of the moving unit's head before the joint
    int16_t wagons;  // length of the standing wagons at the buffer stop
    bool tailCrosses;
  } cases[] = {{"a shunting unit, both ends cross", 1, 30, 42, true},
               {"a recovery train, both ends cross", 8, 30, 42, true},
               {"a shunting unit, only the head crosses", 1, 5, 90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovementEventQueue::Instance().Clear();
    recstore::PeRec pe = OnSection("В5П", "5П", "", c.head, 20);
    pe.TIP_PE = c.kind;
    const DbAddr at = Running(pe, 15);
    recstore::PeRec wagons = OnSection("5П", "", "В5П", 0, c.wagons);
    wagons.NOMER_PE = 2003;
    wagons.FEATURES = 0;
    const DbAddr standing = Create(wagons);
    CPe unit(at);
    NearestUnit ahead;
    ASSERT_TRUE(NearestUnitAhead(unit, ahead));
    ASSERT_EQ(ahead.unit, standing);
    AdvanceToStandingUnitAhead(unit);
    const CPe after(at);
    EXPECT_EQ(qz::Value(after.G_PE), A("5П"));
    EXPECT_EQ(qz::Value(after.H_PE), A(c.tailCrosses ? "5П" : "В5П"));
    EXPECT_EQ(qz::Value(after.DISTANCEG_TO_JOINT), 100 - 1 - (ahead.distance - c.head));
    if (c.tailCrosses) {
      EXPECT_EQ(after.DISTANCEH_TO_JOINT - after.DISTANCEG_TO_JOINT, 20);
    }
    EXPECT_EQ(Serious().find("distanceg_to_joint"), std::string::npos) << Serious();
    // Both off the polygon, so that the next case finds only its own.
    for (const DbAddr u : {at, standing}) {
      recstore::PeRec off{};
      CPe gone(u);
      off.NOMER_PE = gone.NOMER_PE;
      gone.Record() = off;
      gone.CheckJointDistance();
    }
  }
}

// The speed a unit chooses: its limit, at most 20 km/h with signal-passage
// marks and 5 km/h reversed; the shunting kinds are held to 40 km/h.
TEST_F(MovementCycleTest, ChosenSpeeds) {
  struct Case {
    char kind, marks;
    int16_t reversed;
    int32_t chosen;
  } cases[] = {{0, 0, 0, 80}, {0, 0x01, 0, 20}, {0, 0x02, 0, 20}, {0, 0, 1, 5}, {1, 0, 0, 40}, {9, 0, 0, 40},
               {7, 0x01, 0, 20}};
  for (const Case& c : cases) {
    recstore::PeRec pe = OnSection("IП", "3СП", "1СП", 400, 300);
    pe.TIP_PE = c.kind;
    pe.OSOTM_PE = c.marks;
    pe.KODN_PE = c.reversed;
    CPe unit(Create(pe));
    ResetLimitToOwnSpeed(unit);
    unit.SetSpeedLimit(-1, 0);
    EXPECT_EQ(ChosenSpeed(unit), c.chosen) << int{c.kind} << " " << int{c.marks} << " " << c.reversed;
  }
}

// A plan whose only phase is the final braking to a stop schedules the
// stop at its end; a standing unit 1 m short of its stop point creeps the
// last metre and stands again.
TEST_F(MovementCycleTest, TheLastPhaseAndTheLastMetre) {
  const DbAddr at = Running(OnSection("IП", "3СП", "1СП", 400, 300), 36);
  CPe unit(at);
  RestrictionProfile profile;
  RestrictionItem item;
  item.limitWithin = 36, item.limitAtEnd = 0, item.length = 118, item.section = A("IП");
  profile.items = {item};
  PlanFromProfile(unit, profile);
  const std::optional<MovementEvent> stop = Pending(at, 7);
  ASSERT_TRUE(stop.has_value());
  EXPECT_NEAR(stop->exact - SimSecond(), 10 / 0.425, 0.01) << "36 km/h down to 0 at 425 mm/s2";
  EXPECT_EQ(qz::Value(CPe(at).V_END), 0);
  EXPECT_FALSE(Pending(at, 6).has_value());

  recstore::PeRec pe = OnSection("IIП", "4СП", "2СП", 401, 300);
  pe.NOMER_PE = 2003;
  const DbAddr standing = Create(pe);
  AddLocomotive(standing);
  CPe short1(standing);
  item.limitWithin = 40, item.length = 1, item.section = A("IIП");
  profile.items = {item};
  PlanFromProfile(short1, profile);
  const CPe after(standing);
  EXPECT_EQ(qz::Value(after.DISTANCEG_TO_JOINT), 400);
  EXPECT_FALSE(after.IsMoving());
}

// The restart pause by kind, and no pause without the mark.
TEST_F(MovementCycleTest, RestartPause) {
  struct Case {
    char kind;
    bool marked;
    int32_t earliest;
  } cases[] = {{0, true, 1120}, {9, true, 1005}, {1, true, 1005}, {0, false, 1003}};
  for (const Case& c : cases) {
    recstore::PeRec pe = OnSection("IП", "3СП", "1СП", 400, 300);
    pe.TIP_PE = c.kind;
    pe.TIMEORIGSTOP = 1000;
    pe.OSOTM_PE = c.marked ? 0x08 : 0;
    CPe unit(Create(pe));
    EXPECT_EQ(EarliestRestart(unit, 1003), c.earliest) << int{c.kind};
    EXPECT_EQ(EarliestRestart(unit, 1200), 1200) << "a later wish stands";
    EXPECT_EQ(RestartPauseOver(unit), !c.marked) << int{c.kind};
  }
}

// Brake shoes: who may get them, the shoes counted, the derailment speed
// and the recalculation when the unit will reach it.
TEST_F(MovementCycleTest, BrakeShoes) {
  recstore::PeRec pe = OnSection("IП", "3СП", "1СП", 400, 30);
  pe.TIP_PE = 1;
  pe.FEATURES = 0;
  const DbAddr at = Create(pe);
  const DbAddr wagon = MemberWagon(501);
  AddMember(at, wagon);

  CPe unit(at);
  EXPECT_EQ(ShoeBlockCode(unit), 0);
  EXPECT_EQ(ToggleBrakeShoe(unit, wagon), 0);
  EXPECT_EQ(CPe(at).DRAGS_COUNT_PE, 1);
  std::vector<ShoePosition> shoes;
  EXPECT_TRUE(ShoePositions(unit, shoes));
  ASSERT_EQ(shoes.size(), 1u);
  EXPECT_EQ(shoes[0].wagon, wagon);

  // Moving over its shoe: at 20 km/h with 500 mm/s² the recalculation
  // falls when 30 km/h is reached; at 30 km/h it derails at once.
  unit.T_BEG = SimSecond(), unit.V_BEG = 20, unit.SPEEDING_UP_ACC = 500, unit.V_END = 40;
  unit.TRAVERSED_PATH = -unit.DISTANCEG_TO_JOINT;
  EXPECT_EQ(ShoeBlockCode(unit), 6) << "no shoes under a moving unit";
  int32_t type = 0, metres = INT_MAX;
  EXPECT_FALSE(ShoeSpeedLimit(unit, type, metres));
  EXPECT_EQ(type, 20);
  SuperviseBrakeShoes(unit);
  const std::optional<MovementEvent> recalc = Pending(at, 20);
  ASSERT_TRUE(recalc.has_value());
  // 30 km/h falls 5.6 s on; the time is counted in whole seconds up.
  EXPECT_GE(recalc->exact - SimSecond(), 10 / (500 * 0.0036));
  EXPECT_LE(recalc->exact - SimSecond(), 6.5);
  unit.V_BEG = 30;
  type = 0, metres = INT_MAX;
  EXPECT_TRUE(ShoeSpeedLimit(unit, type, metres));
  EXPECT_EQ(type, 19);
  EXPECT_EQ(metres, 0);

  // The operator's procedure by unit and wagon number takes it away again.
  EXPECT_EQ(rpccheckPeCar(2001, 501), 0);
  EXPECT_EQ(CPe(at).DRAGS_COUNT_PE, 0);
  recstore::WagRec back{};
  recstore::SetCurrentRecord(wagon);
  recstore::ReadRecord(back);
  EXPECT_EQ(back.HREN_WAG & 0x01, 0);

  // A lone locomotive and the train kinds take none.
  recstore::PeRec lone = OnSection("IIП", "4СП", "2СП", 400, 20);
  lone.NOMER_PE = 2011;
  const DbAddr loco = Create(lone);
  AddLocomotive(loco);
  EXPECT_EQ(ShoeBlockCode(CPe(loco)), 8);
  EXPECT_EQ(rpccheckPeCar(2011, 0), 0) << "no marked member: nothing";
  lone.TIP_PE = 8, lone.NOMER_PE = 2013, lone.FEATURES = 0;
  EXPECT_EQ(ShoeBlockCode(CPe(Create(lone))), 7);
}

// Two runs of 1000 game seconds from the same start, with the same route
// set by the same button press, leave the same model memory and the same
// unit records, byte for byte.
class DeterminismTest : public TrackFixture {
 protected:
  void SetUp() override {}
  void TearDown() override {}
  struct Image {
    std::vector<uint8_t> memory;
    std::vector<recstore::PeRec> units;
    std::vector<MovementEvent> events;
  };
  // Each run reads the sample into a store folder of its own.
  Image Run(const std::string& store) {
    Image image;
    ReadSample("[пути]\r\nВремФайлы=" + (dir_ / store).string() + "\r\n[настройка]\r\nУправлениеПрямое=да\r\n");
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    InitSimulationParameters(false, false);
    ClearRouteLists();
    TimedCommandQueue::Instance().Clear();
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    GameClock::Instance().Set(36000, 0);
    LastSimulatedSecond() = SimSecond() = 36000;
    std::vector<DbAddr> units;
    units.push_back(Running(OnSection("Ч2П", "Ч3П", "", 300, 400), 70));
    recstore::PeRec second = OnSection("Н3П'2", "Н2П", "", 800, 200);
    second.NOMER_PE = 2003;
    units.push_back(Running(second, 50));
    recstore::PeRec shunting = OnSection("IП", "3СП", "1СП", 300, 40);
    shunting.NOMER_PE = 2005;
    shunting.TIP_PE = 1;
    units.push_back(Running(shunting, 15));
    for (DbAddr u : units) {
      CPe unit(u);
      OnChangeSpeed(unit);
    }
    SimExecuteCommand(nullptr, 0, std::string("=Ч\x01").c_str(), 1, 1, 1, 515);
    for (int32_t i = 0; i < 1000; ++i) {
      GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
      SimulationStep(nullptr);
    }
    image.memory = ModelMemory::Instance().Live();
    for (DbAddr u : units) image.units.push_back(CPe(u).Record());
    image.events = MovementEventQueue::Instance().Events();
    TimedCommandQueue::Instance().Clear();
    ClearRouteLists();
    MovementEventQueue::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
    // The clock runs with real time again, as the other tests find it.
    GameClock::Instance().Set(static_cast<int32_t>(std::time(nullptr)), 1);
    return image;
  }
};

TEST_F(DeterminismTest, TwoRunsFromOneStartGiveTheSameModel) {
  const Image first = Run("store1");
  const Image second = Run("store2");
  ASSERT_EQ(first.memory.size(), second.memory.size());
  EXPECT_EQ(first.memory, second.memory);
  ASSERT_EQ(first.units.size(), second.units.size());
  for (size_t i = 0; i < first.units.size(); ++i)
    EXPECT_EQ(std::memcmp(&first.units[i], &second.units[i], sizeof(recstore::PeRec)), 0) << i;
  ASSERT_EQ(first.events.size(), second.events.size());
  if (!first.events.empty()) {
    EXPECT_EQ(std::memcmp(first.events.data(), second.events.data(), first.events.size() * sizeof(MovementEvent)), 0);
  }
  // The units did run.
  EXPECT_NE(qz::Value(first.units[0].G_PE), A("Ч2П"));
  EXPECT_NE(qz::Value(first.units[1].G_PE), A("Н3П'2"));
}

}  // namespace
