// The model interface's operations on one unit and on a station object's
// pending commands, on the sample: what each changes, what it answers, and
// what a bad value from a peer leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "movement/CPe.h"
#include "movement/DriverMessages.h"
#include "movement/MessageBlocks.h"
#include "movement/MotionReset.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

using recstore::DbAddr;

class UnitOperations : public SampleUnitsFixture {
 protected:
  void TearDown() override {
    TimedCommandQueue::Instance().Clear();
    SampleUnitsFixture::TearDown();
  }
  static std::vector<std::pair<int32_t, int32_t>> EventsOf(DbAddr unit) {
    std::vector<std::pair<int32_t, int32_t>> events;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit)) events.emplace_back(e.type, e.second);
    return events;
  }
  static DbAddr Driven(int32_t number, const std::string& kinds, int kind = 1) {
    const DbAddr at = UnitOfMembers(number, kinds, A("3П"));
    CPe unit(at);
    unit.FEATURES |= kPeHasLocomotive;
    unit.TIP_PE = static_cast<int16_t>(kind);
    unit.CheckJointDistance();
    return at;
  }
};

TEST_F(UnitOperations, ThePendingCommandsOfAnObjectFillTheArrayAndASmallOneIsLogged) {
  const int32_t sw = static_cast<int32_t>(A("1"));
  TimedCommandQueue& queue = TimedCommandQueue::Instance();
  queue.AddAfter(5, TimedCommandKind::ThrowPlusByButton, sw, 0);
  queue.AddAfter(6, TimedCommandKind::ThrowMinusByButton, sw, 0);
  const std::vector<int32_t> all = {static_cast<int32_t>(TimedCommandKind::ThrowPlusByButton),
                                    static_cast<int32_t>(TimedCommandKind::ThrowMinusByButton)};
  struct Case {
    int32_t room;
    int32_t count;
    bool logged;  // by this case or an earlier one
  } cases[] = {{3, 2, false}, {2, 2, true}, {1, 1, true}};
  for (const Case& c : cases) {
    std::vector<int32_t> kinds(4, -7);
    int32_t count = c.room;
    EXPECT_EQ(rpcgetObjectIdList(sw, &count, kinds.data()), 1);
    EXPECT_EQ(count, c.count) << c.room;
    EXPECT_EQ(std::vector<int32_t>(kinds.begin(), kinds.begin() + c.count),
              std::vector<int32_t>(all.begin(), all.begin() + c.count));
    EXPECT_EQ(kinds[static_cast<size_t>(c.count)], -7) << "nothing beyond the count";
    // The error log keeps one line of a text.
    EXPECT_EQ(Serious().find("array size is small") != std::string::npos, c.logged) << c.room;
  }
  // An address that holds no object record reads nothing.
  const DbAddr unit = UnitOfMembers(5, "L", A("3П"));
  for (const int32_t address : {0, static_cast<int32_t>(unit), 0x7ffffff0}) {
    int32_t count = 4;
    EXPECT_EQ(rpcgetObjectIdList(address, &count, nullptr), 0) << address;
    EXPECT_EQ(count, 0);
  }
}

TEST_F(UnitOperations, TheSecuringReportMarksTheUnitAndStartsAReleasedOne) {
  struct Case {
    const char* what;
    std::string kinds;
    int kind;
    int32_t secured, event;
    int32_t answer, fixing;
    std::vector<std::pair<int32_t, int32_t>> events;
  } cases[] = {
      {"secured", "LW", 1, 1, 9, 1, 1, {}},
      {"released, started", "LW", 1, 0, 9, 0, 2, {{9, 1000}}},
      {"released, backs up", "LW", 1, 0, 10, 0, 2, {{10, 1000}}},
      {"an event no dialog sends", "LW", 1, 0, 27, 0, 2, {}},
      {"a lone locomotive counts as released", "L", 1, 1, 9, 0, 2, {{9, 1000}}},
      {"kind 8 is left alone", "LW", 8, 0, 9, 1, 0, {}},
  };
  int32_t number = 40;
  for (const Case& c : cases) {
    const DbAddr at = Driven(++number, c.kinds, c.kind);
    EXPECT_EQ(rpcreportPe(number, c.secured, c.event), c.answer) << c.what;
    EXPECT_EQ(qz::Value(CPe(at).FLAG_FIXING), c.fixing) << c.what;
    EXPECT_EQ(EventsOf(at), c.events) << c.what;
  }
  EXPECT_EQ(rpcreportPe(4242, 1, 9), 1);
}

TEST_F(UnitOperations, FlagsAndCodesChangeOnlyTheUnitAsked) {
  const DbAddr at = Driven(61, "LWW");
  // Procedure 71: set and clear, each with its event on a standing unit.
  EXPECT_EQ(rpcsetPeFlags(61, 0x0800, 1, 9), 1);
  EXPECT_EQ(qz::Value(CPe(at).FEATURES) & 0x0800, 0x0800);
  EXPECT_EQ(EventsOf(at), (std::vector<std::pair<int32_t, int32_t>>{{9, 1000}}));
  EXPECT_EQ(rpcsetPeFlags(61, 0x0800, 0, 6), 1);
  EXPECT_EQ(qz::Value(CPe(at).FEATURES) & 0x0800, 0) << "a standing unit is not re-planned";
  EXPECT_EQ(EventsOf(at).size(), 1u);
  EXPECT_EQ(rpcsetPeFlags(4242, 1, 1, 0), 0);
  // Procedure 100: the set bits and what the clear bits leave.
  EXPECT_EQ(rpcsetPeStateFlags(61, 0x0200, kPeHasLocomotive), 0);
  EXPECT_EQ(qz::Value(CPe(at).FEATURES), 0x0200);
  EXPECT_EQ(rpcsetPeStateFlags(4242, 1, 0), 1);

  // Procedure 30: the head's section takes the codes; another section
  // does nothing.
  int32_t done = -1;
  const int32_t head = static_cast<int32_t>(A("3П")), other = static_cast<int32_t>(A("4П"));
  EXPECT_EQ(rpcdoPeCommand(61, 1, head, other, 'B', &done), 1);
  EXPECT_EQ(done, 1);
  const CPe coded(at);
  EXPECT_EQ(qz::Value(coded.DEPARTURE_PE), 'B');
  EXPECT_EQ(qz::Value(coded.DEPARTURE_WAY_PE), static_cast<DbAddr>(head));
  EXPECT_EQ(qz::Value(coded.ARRIVAL_WAY_PE), static_cast<DbAddr>(other));
  EXPECT_EQ(rpcdoPeCommand(61, 0, other, head, 'A', &done), 1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(qz::Value(CPe(at).ARRIVAL_PE), 0);
  EXPECT_EQ(rpcdoPeCommand(4242, 0, head, head, 'A', &done), 1);
  EXPECT_EQ(done, 0);

  // Procedure 67 gives no text, 70 the members' places.
  char text[8] = "xxxxxxx";
  int32_t length = 8;
  EXPECT_EQ(rpcgetPeSecuringText(61, text, &length), 8);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(rpcgetPeSecuringText(4242, text, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(rpcgetPeCarIndex(4242, 0), 0);
  EXPECT_EQ(rpcgetPeCarIndex(61, 99999), -1);
}

TEST_F(UnitOperations, TheStationsListHoldsItsUnitsWithLocomotivesInNumberOrder) {
  const DbAddr train = Driven(72, "LW"), shunter = Driven(71, "L"), wagons = UnitOfMembers(73, "WW", A("3П"));
  UnitOfMembers(74, "L", 0);  // off the track
  struct Case {
    int32_t station, capacity, all;
    std::vector<int32_t> units;
  } cases[] = {
      {1, 10, 0, {static_cast<int32_t>(shunter), static_cast<int32_t>(train)}},
      {1, 10, 1, {static_cast<int32_t>(shunter), static_cast<int32_t>(train), static_cast<int32_t>(wagons)}},
      {1, 1, 1, {static_cast<int32_t>(shunter)}},
      {StationCode(1), 10, 0, {static_cast<int32_t>(shunter), static_cast<int32_t>(train)}},
      {2, 10, 1, {}},
      {1, 0, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> out(12, 0);
    const int32_t n = rpcgetStationPeList(c.station, c.capacity, out.data(), c.all, "");
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + std::max(n, 0)), c.units)
        << c.station << "/" << c.capacity << "/" << c.all;
  }
}

TEST_F(UnitOperations, TheDriversOperationsStartStopAndEndAStop) {
  const DbAddr at = Driven(81, "LW");
  rpcdoPeOperation(81, 0);
  EXPECT_EQ(EventsOf(at), (std::vector<std::pair<int32_t, int32_t>>{{9, 1000}})) << "a standing unit starts";
  MovementEventQueue::Instance().Clear();
  rpcdoPeOperation(81, 7);
  rpcdoPeOperation(4242, 0);
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
  // A unit off the track is not operated.
  const DbAddr off = UnitOfMembers(82, "L", 0);
  rpcdoPeOperation(82, 0);
  EXPECT_TRUE(EventsOf(off).empty());
  // A frozen unit that moves stops at once.
  CPe moving(at);
  moving.FEATURES |= kPeFrozenForLayout;
  moving.T_BEG = 990;
  moving.V_BEG = 20;
  moving.CheckJointDistance();
  rpcdoPeOperation(81, 3);
  EXPECT_FALSE(CPe(at).IsMoving());
}

// An operator's start of a standing unit (operation 0, or 1 and 2 in the
// unit's own direction): the unit may pass the signal ahead on the order
// (marked passed when there is none), at most 20 km/h with that cause; a
// shunting unit starts now, a train after 6 s; a secured unit with wagons,
// or one whose brake test is due after a coupling, reports the brake test
// instead of starting.
TEST_F(UnitOperations, AnOperatorsStartLetsTheUnitPassTheSignalAheadUnlessItIsSecured) {
  struct Case {
    const char* what;
    int kind;
    const char* members;
    bool towardsExit;  // heading east, the exit signal Н3 at 3П's end
    char fixing;
    int operation;
    std::vector<std::pair<int32_t, int32_t>> events;
    char marks;
    bool brakeTest;
  } cases[] = {
      {"a shunting unit, no signal ahead", 1, "LW", false, 2, 0, {{9, 1000}}, 0x02, false},
      {"a train before the exit signal", 0, "LW", true, 2, 2, {{9, 1006}}, 0x01, false},
      {"a secured shunting unit with wagons", 1, "LW", false, 1, 0, {}, 0x02, true},
      {"a brake test due after a coupling", 1, "LW", false, 4, 0, {}, 0x02, true},
      {"a lone locomotive marked secured", 1, "L", false, 1, 0, {{9, 1000}}, 0x02, false},
  };
  int32_t number = 301;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovementEventQueue::Instance().Clear();
    SentSituationMessages().clear();
    const DbAddr at = Driven(number, c.members, c.kind);
    {
      CPe unit(at);
      unit.V_LIMIT = unit.KODF_PE;
      unit.FLAG_FIXING = c.fixing;
      if (c.towardsExit) unit.SG_PE = unit.SH_PE = A("3СП");
      unit.CheckJointDistance();
    }
    rpcdoPeOperation(number, c.operation);
    const CPe after(at);
    EXPECT_EQ(EventsOf(at), c.events);
    EXPECT_EQ(after.OSOTM_PE & 0x03, c.marks);
    EXPECT_EQ(qz::Value(after.CAUSE_LIMIT), 64);
    EXPECT_EQ(qz::Value(after.V_LIMIT), 20);
    ASSERT_EQ(SentSituationMessages().size(), c.brakeTest ? 1u : 0u);
    if (c.brakeTest) {
      EXPECT_EQ(SentSituationMessages()[0].kind, 2);
      EXPECT_EQ(SentSituationMessages()[0].unit, at);
    }
    // Off the track, so that the next case's unit stands alone.
    CPe gone(at);
    gone.G_PE = gone.H_PE = gone.SG_PE = gone.SH_PE = 0;
    gone.CheckJointDistance();
    ++number;
  }
}

// The operator's windows as the start-up installs them, recording the
// securing questions handed to them.
struct QuestionWindows : DriverMessageWindows {
  std::vector<std::vector<int32_t>> questions;
  void SecuringQuestion(int32_t unit, int32_t mode, int32_t event) override { questions.push_back({unit, mode, event}); }
  void InformationBox(int32_t, const std::string&, const std::string&) override {}
};

// A secured unit with wagons started by the operator asks, on a workstation
// with its own model, the driver's securing question before the start
// (mode 2, the start event 9 for the other answer), after the step; the
// answer "not secured" then starts it, "secured" keeps it standing. A
// pupil's workstation asks nothing: its server's driver asks.
TEST_F(UnitOperations, ASecuredStartAsksTheDriversQuestionAndTheReleaseStartsTheUnit) {
  wl::EnsureToolkit();
  QuestionWindows windows;
  SetDriverMessageWindows(&windows);
  const DbAddr at = Driven(311, "LWW");
  {
    CPe unit(at);
    unit.V_LIMIT = unit.KODF_PE;
    unit.FLAG_FIXING = 1;
    unit.CheckJointDistance();
  }
  rpcdoPeOperation(311, 2);
  EXPECT_TRUE(windows.questions.empty()) << "not from inside the step";
  wl::testing::Pump();
  EXPECT_EQ(windows.questions, (std::vector<std::vector<int32_t>>{{311, 2, 9}}));
  EXPECT_TRUE(EventsOf(at).empty());
  // "Закреплен": the unit stays secured and nothing is planned.
  EXPECT_EQ(rpcreportPe(311, 1, -1), 1);
  EXPECT_TRUE(EventsOf(at).empty());
  // "Не закреплен": the start event at once.
  EXPECT_EQ(rpcreportPe(311, 0, 9), 0);
  EXPECT_EQ(EventsOf(at), (std::vector<std::pair<int32_t, int32_t>>{{9, 1000}}));

  windows.questions.clear();
  MovementEventQueue::Instance().Clear();
  {
    CPe unit(at);
    unit.FLAG_FIXING = 1;
    unit.CheckJointDistance();
  }
  SetExchangeMode(Exchange::Pupil);
  rpcdoPeOperation(311, 2);
  wl::testing::Pump();
  EXPECT_TRUE(windows.questions.empty());
  SetDriverMessageWindows(nullptr);
}

TEST_F(UnitOperations, TheMotionResetLeavesAStandingUnitWithNothingPending) {
  const DbAddr at = Driven(91, "LWW");
  CPe unit(at);
  unit.KODF_PE = 70;
  unit.V_LIMIT = 25;
  unit.CAUSE_LIMIT = 3;
  unit.T_BEG = 990;
  unit.V_BEG = unit.V_END = 40;
  unit.SPEEDING_UP_ACC = 100;
  unit.FEATURES = kPeHasLocomotive | 0x0008 | 0x2000 | kPeFaultLimitArmed | kPeHeldByLayout | 0x0001;
  unit.TIME_CHECK_UP = 5000;
  unit.TIME_PREV_CHECK_UP = 4000;
  unit.ESR1_CHECK_UP = 7;
  unit.OSOTM_PE = 0x09;
  unit.LEN_PE = 999;
  unit.DISTANCEG_TO_JOINT = -5;
  unit.DISTANCEH_TO_JOINT = 12;
  unit.CheckJointDistance();

  SimSecond() = 1234;
  CPe view(at);
  ResetMotion(view);
  const CPe reset(at);
  EXPECT_FALSE(reset.IsMoving());
  EXPECT_EQ(qz::Value(reset.V_BEG), 0);
  EXPECT_EQ(qz::Value(reset.T_BEG), 0);
  EXPECT_EQ(qz::Value(reset.SPEEDING_UP_ACC), 0);
  EXPECT_EQ(qz::Value(reset.V_LIMIT), 40) << "its own speed, at most 40 for a shunting unit";
  EXPECT_EQ(qz::Value(reset.CAUSE_LIMIT), 0);
  EXPECT_EQ(qz::Value(reset.TRAVERSED_PATH), kPathNotCounted);
  EXPECT_EQ(qz::Value(reset.TIMEORIGSTOP), 1234);
  EXPECT_EQ(qz::Value(reset.FEATURES), kPeHasLocomotive | 0x0008 | 0x2000);
  EXPECT_EQ(qz::Value(reset.TIME_CHECK_UP), 0);
  EXPECT_EQ(qz::Value(reset.TIME_PREV_CHECK_UP), 0);
  EXPECT_EQ(qz::Value(reset.ESR1_CHECK_UP), 0);
  EXPECT_EQ(qz::Value(reset.OSOTM_PE), 0);
  EXPECT_EQ(qz::Value(reset.LEN_PE), 40) << "two wagons of 20 m and a locomotive without a length";
  EXPECT_EQ(qz::Value(reset.DISTANCEG_TO_JOINT), 0);
  EXPECT_EQ(qz::Value(reset.DISTANCEH_TO_JOINT), 12);
}

}  // namespace
