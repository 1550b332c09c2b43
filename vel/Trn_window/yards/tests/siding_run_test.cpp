// The sample lesson's siding in the running simulation: the shunting
// locomotive 54 on the lead-in В8П, started eastwards as a pupil starts it,
// runs onto the join object 8П, where the siding takes it in; let out, it
// leaves for the station again as a train of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "Net/ModelInterface.h"
#include "Se/SeGlobal.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationStep.h"
#include "TrnFreight/SidingControlRights.h"
#include "TrnFreight/Sidings.h"
#include "movement/CPe.h"
#include "movement/InitialState.h"
#include "qzlib/Exchange.h"
#include "yard_fixture.h"

namespace {

class SidingRun : public YardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(YardFixture::SetUp());
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    InitSimulationParameters(false, false);
    MovementEventQueue::Instance().Clear();
    LastSimulatedSecond() = SimSecond();
  }
  void TearDown() override {
    MovementEventQueue::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    YardFixture::TearDown();
  }
  // Runs the simulation second by second until `done` holds, for at most
  // that many game seconds; whether it came to hold.
  template <typename Done>
  static bool SimulateUntil(Done done, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      if (done()) return true;
      GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
      SimulationStep(nullptr);
      TQueueQuery::Instance().Renew();
    }
    return done();
  }
  bool LocomotiveIn() {
    yard->RefreshTracks();
    return !yard->ShipYardWithoutLocomotive();
  }
};

TEST_F(SidingRun, TheLessonsShuntingUnitEntersTheSidingAndLeavesAgain) {
  ReadInitialMovementFile((std::filesystem::path(VEL_SAMPLE_DIR) / "lesson" / "trains.txt").string());
  CPe unit;
  ASSERT_TRUE(unit.FindByNumber(54));
  const int32_t join = yard->JoinObject();
  EXPECT_EQ(FindShipYardForObject(join), join) << "the movement finds the siding at its join object";
  EXPECT_EQ(FindShipYardForObject(yard->locomotiveLamp), 0) << "a lamp is no member";
  EXPECT_EQ(ShipYardTotalCapacity(join), 1) << "room while no locomotive is in";

  rpcdoPeOperation(54, 2);
  ASSERT_TRUE(SimulateUntil([&] { return LocomotiveIn(); }, 600)) << "waited for 54 to enter the siding";
  EXPECT_EQ(ShipYardTotalCapacity(join), 0);
  ASSERT_FALSE(yard->entries.empty());
  EXPECT_EQ(yard->entries.back().kind, 2);
  EXPECT_EQ(yard->entries.back().text.rfind("Заезд ", 0), 0u) << yard->entries.back().text;
  EXPECT_EQ(yard->entries.back().wagons, "3/0 кр, всего 3/0");
  const std::vector<int32_t> locomotives = PnpUnit(yard->FindExhibitTrack(0)->record).Members(MemberKind::Locomotives);
  ASSERT_EQ(locomotives.size(), 1u) << "the unit's locomotive is the siding's now";
  EXPECT_EQ(yard->FindExhibitTrack(0)->wagons.size(), 3u);

  // Let out, the locomotive takes the three wagons back to the station.
  ASSERT_EQ(rpcshipOut(yard->sidingKey.c_str()), 1);
  ASSERT_TRUE(SimulateUntil([&] { return !LocomotiveIn(); }, 60)) << "waited for the locomotive to leave";
  EXPECT_EQ(yard->entries.back().text, "Выезд на станцию");
  EXPECT_EQ(yard->entries.back().wagons, "3/0 кр, всего 3/0");
  EXPECT_EQ(yard->removed, 3);
  CPe leaving;
  ASSERT_TRUE(leaving.FindByNumber(54)) << "a train of that number again";
  EXPECT_EQ(leaving.Members().size(), 4u);
  ASSERT_TRUE(SimulateUntil([&] { return CPe(leaving.address).G_PE != 0; }, 60))
      << "waited for its head to come onto the track";
  EXPECT_EQ(qz::Value(CPe(leaving.address).G_PE), static_cast<recstore::DbAddr>(join));
}

class SidingServices : public YardFixture {};

// The station windows tell a station's sidings that its control passed: each
// journals the text (kind 11); without a text only the count answers.
TEST_F(SidingServices, AStationsSidingsHearThatItsControlPassed) {
  struct Case {
    int32_t station;
    const char* text;
    int32_t sidings;
    bool journaled;
  } const cases[] = {{12340, "Управление передано", 1, true}, {12340, nullptr, 1, false}, {99999, "x", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    const size_t entries = yard->entries.size();
    EXPECT_EQ(TellSidingsOfControlRights(c.station, c.text), c.sidings);
    ASSERT_EQ(yard->entries.size(), entries + (c.journaled ? 1 : 0));
    if (c.journaled) {
      EXPECT_EQ(yard->entries.back().text, c.text);
      EXPECT_EQ(yard->entries.back().kind, 11);
    }
  }
}

}  // namespace
