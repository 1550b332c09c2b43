// The nearest restriction applied to a unit's speeds: a unit placed
// running, or one about to enter the polygon, takes the first item of the
// profile ahead before its first plan. On the sample's even track the
// block signal 12 stands at the joint of Ч1П'2 and Ч2П.
#include <gtest/gtest.h>

#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"
#include "track_fixture.h"
#include "qzlib/Packed.h"

namespace {

class NearestRestrictionTest : public TrackFixture {
 protected:
  // A train with a locomotive running west at 80 km/h, 400 m before the
  // joint of Ч1П'2 and Ч2П.
  CPe Train() { return CPe(Running(OnSection("Ч1П'2", "Ч2П", "", 400, 300), 80)); }

  static RestrictionItem Item(int32_t within, int32_t atEnd, int32_t length, int32_t reasons) {
    RestrictionItem item;
    item.limitWithin = within;
    item.limitAtEnd = atEnd;
    item.length = length;
    item.reasons = reasons;
    return item;
  }
};

TEST_F(NearestRestrictionTest, TheItemDecidesTheSpeeds) {
  struct Case {
    const char* what;
    RestrictionItem item;
    bool entering;
    bool answer;
    int32_t vBeg, vEnd;
    bool braking;  // the braking deceleration set
  } cases[] = {
      {"no limit below the speed", Item(80, 80, 400, 0), false, true, 80, 80, false},
      {"an empty item", RestrictionItem{}, false, true, 80, 80, false},
      {"no speed permitted at the unit", Item(0, 0, 400, kLimitFaulty), false, false, 80, 80, false},
      // From 0 km/h at the end, 100 m at -425 mm/s² give sqrt(0.85 * 100)
      // m/s = 33 km/h at the unit.
      {"a stop 100 m ahead: the braking speed", Item(80, 0, 100, kLimitSignal), false, true, 33, 0, true},
      {"a stop far ahead: the limit within holds", Item(50, 0, 2000, kLimitSignal), false, true, 50, 0, true},
      {"a limit within the item", Item(30, 30, 400, kLimitWarning), false, true, 30, 30, true},
      {"a pure pending limit, not entering", Item(30, 30, 400, kLimitPending), false, true, 30, 30, true},
      {"a pure pending limit, entering", Item(30, 30, 400, kLimitPending), true, true, 30, 80, false},
      {"a pending limit with another reason, entering", Item(30, 30, 400, kLimitPending | kLimitSwitch), true, true, 30,
       30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestrictionProfiles().clear();
    CPe unit = Train();
    EXPECT_EQ(ApplyNearestRestriction(unit, c.item, c.entering), c.answer);
    CPe stored(unit.address);
    EXPECT_EQ(qz::Value(stored.V_BEG), qz::Value(c.vBeg));
    EXPECT_EQ(qz::Value(stored.V_END), qz::Value(c.vEnd));
    EXPECT_EQ(qz::Value(stored.SPEEDING_UP_ACC), c.braking ? BrakingDeceleration(stored) : 0);
    EXPECT_TRUE(stored.IsMoving());
    const bool pending = c.entering && c.item.reasons == kLimitPending;
    ASSERT_EQ(RestrictionProfiles().count(qz::Value(unit.address)), pending ? 1u : 0u);
    if (pending) {
      EXPECT_EQ(qz::Value(RestrictionProfiles()[qz::Value(unit.address)].pending.limitWithin), 30);
    }
  }
}

// A group of wagons without a locomotive has no brakes: no limit ahead, a
// stop among them, lowers its speed, whether it runs on the polygon or is
// about to enter it; only an item where no speed is permitted answers that
// it may not run.
TEST_F(NearestRestrictionTest, AUnitWithoutBrakesKeepsItsSpeed) {
  struct Case {
    const char* what;
    RestrictionItem item;
    bool entering;
    bool answer;
  } cases[] = {
      {"a stop 100 m ahead", Item(80, 0, 100, kLimitSignal), false, true},
      {"a slow approach to a buffer stop", Item(5, 5, 30, kLimitSignal), false, true},
      {"entering at a slow approach", Item(5, 5, 30, 0), true, true},
      {"entering at a pending limit", Item(30, 30, 400, kLimitPending), true, true},
      {"no speed permitted at the unit", Item(0, 0, 400, kLimitFaulty), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestrictionProfiles().clear();
    recstore::PeRec pe = OnSection("Ч1П'2", "Ч2П", "", 400, 150);
    pe.FEATURES = 0;
    CPe unit(Running(pe, 15));
    ASSERT_EQ(BrakingDeceleration(unit), 0);
    EXPECT_EQ(ApplyNearestRestriction(unit, c.item, c.entering), c.answer);
    CPe stored(unit.address);
    EXPECT_EQ(qz::Value(stored.V_BEG), 15);
    EXPECT_EQ(qz::Value(stored.SPEEDING_UP_ACC), 0);
    EXPECT_TRUE(stored.IsMoving());
  }
}

// A stop right at the unit leaves no speed to brake from: the unit halts
// where it is and the answer says it may not run.
TEST_F(NearestRestrictionTest, NoRoomToBrakeHaltsTheUnit) {
  CPe unit = Train();
  EXPECT_FALSE(ApplyNearestRestriction(unit, Item(80, 0, 0, kLimitSignal), false));
  CPe stored(unit.address);
  EXPECT_EQ(qz::Value(stored.V_BEG), 0);
  EXPECT_FALSE(stored.IsMoving());
}

// Without sections the unit has no profile: nothing changes.
TEST_F(NearestRestrictionTest, AUnitOffTheTrackKeepsItsSpeeds) {
  recstore::PeRec pe = OnSection("Ч1П'2", "Ч2П", "", 400, 300);
  pe.G_PE = pe.SG_PE = pe.PG_PE = pe.H_PE = pe.SH_PE = pe.PH_PE = 0;
  CPe unit(Running(pe, 80));
  EXPECT_TRUE(LimitToNextRestriction(unit, false));
  EXPECT_EQ(qz::Value(CPe(unit.address).V_BEG), 80);
}

// On the sample: a train placed at 80 km/h 400 m before an occupied block
// section is slowed at once to a speed it can stop from before its joint;
// with the haul and the entry signal beyond open it keeps its speed.
TEST_F(NearestRestrictionTest, AClosedSignalAheadSlowsAPlacedTrain) {
  Live("Ч2П") = 1;
  CPe unit = Train();
  EXPECT_TRUE(LimitToNextRestriction(unit, false));
  CPe stored(unit.address);
  EXPECT_LT(qz::Value(stored.V_BEG), 80);
  EXPECT_GT(qz::Value(stored.V_BEG), 0);
  EXPECT_EQ(qz::Value(stored.SPEEDING_UP_ACC), BrakingDeceleration(stored));
  const double v = stored.V_BEG / 3.6;
  EXPECT_LE(v * v / (2 * 0.425), 400.0) << "it stops before the joint";
  EXPECT_LT(qz::Value(stored.V_END), qz::Value(stored.V_BEG));

  Live("Ч2П") = 0;
  Live("Ч") = 1;
  stored.V_BEG = stored.V_END = 60;
  stored.SPEEDING_UP_ACC = 0;
  ASSERT_TRUE(stored.CheckJointDistance());
  EXPECT_TRUE(LimitToNextRestriction(stored, false));
  EXPECT_EQ(qz::Value(CPe(unit.address).V_BEG), 60);
  EXPECT_EQ(qz::Value(CPe(unit.address).SPEEDING_UP_ACC), 0);
}

// A train placed running with its head at the joint of Ч2П and Ч3П is past
// that item already: it runs on, held to the 60 km/h a train may run
// towards the closed entry signal, as its first plan takes it.
TEST_F(NearestRestrictionTest, AHeadAtItsJointTakesTheNextItem) {
  CPe unit(Running(OnSection("Ч2П", "Ч3П", "", 0, 300), 80));
  EXPECT_TRUE(LimitToNextRestriction(unit, false));
  const CPe stored(unit.address);
  EXPECT_TRUE(stored.IsMoving());
  EXPECT_EQ(qz::Value(stored.V_BEG), 60);
}

}  // namespace
