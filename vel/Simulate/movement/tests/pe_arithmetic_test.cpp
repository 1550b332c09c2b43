/*
 * Checks the arithmetic that derives a unit's distance, speed and state from its stored record,
 * without a database or track. Units are built in memory with a start speed in km/h, an
 * acceleration in mm/s² and a start second, then asked for their values at given times. Tables of
 * cases cover rounding, clamping to the 32-bit range and the state predicates. The check-up test
 * alone sets the shared game clock, and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <climits>

#include "movement/PeArithmetic.h"
#include "qzlib/GameClock.h"

namespace {

// The defaults, start second 100 and 500 m to the joint, are what the expected values below are
// counted from.
recstore::PeRec Unit(int32_t speed, int32_t acceleration, int32_t tBeg = 100) {
  recstore::PeRec pe{};
  pe.V_BEG = speed;
  pe.SPEEDING_UP_ACC = acceleration;
  pe.T_BEG = tBeg;
  pe.DISTANCEG_TO_JOINT = 500;
  return pe;
}

TEST(PeArithmetic, DistanceCoveredInATime) {
  struct Case {
    int32_t speed, acceleration;
    double t;
    int32_t metres;
  } cases[] = {
      {36, 0, -1, 0},         // no time back
      {36, 0, 10, 100},       // 10 m/s
      {0, 1000, 2, 2},        // a·t²/2
      {20, -1000, 2, 9},      // 11.11 - 2
      {60, 0, 3, 50},         // 49.99999 is a whole 50 m
      {300, 0, 1e9, INT32_MAX},   // beyond the range: kept within it
      {0, -1000, 1e6, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " km/h, " << c.acceleration << " mm/s2, t " << c.t);
    EXPECT_EQ(PeDistanceIn(Unit(c.speed, c.acceleration), c.t), c.metres);
    // The overload on bare numbers takes the time first and must agree with the one on a record.
    EXPECT_EQ(PeDistanceIn(c.t, c.speed, c.acceleration), c.metres);
  }
}

// PePositionAt answers a speed in km/h. From 0 at 500 mm/s², 10 s give 5 m/s, which is 18 km/h.
TEST(PeArithmetic, SpeedAtASecondNeverBelowZero) {
  struct Case {
    int32_t speed, acceleration, tBeg;
    double t;
    int32_t kmh;
  } cases[] = {
      {20, -1000, 100, 100, 20},
      {20, -1000, 100, 102, 12},  // floor(-7.2 + 0.0001) = -8
      {20, -1000, 100, 110, 0},   // not -16
      {0, 500, 100, 110, 18},
      {10, 1000, INT32_MIN, INT32_MAX, INT32_MAX},  // far from T_BEG: within range
      {10, -1000, INT32_MIN, INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " km/h, " << c.acceleration << " mm/s2, at " << c.t);
    EXPECT_EQ(PePositionAt(Unit(c.speed, c.acceleration, c.tBeg), c.t), c.kmh);
  }
}

TEST(PeArithmetic, JointDistanceAndHeldUnits) {
  recstore::PeRec pe = Unit(36, 0);
  // 36 km/h is 10 m/s, so the 10 s since second 100 cover 100 of the 500 m.
  EXPECT_EQ(PeJointDistanceAt(pe, 110), 400);
  EXPECT_EQ(PeJointDistanceAt(pe, 160), -100) << "past the joint, shown as it is";
  EXPECT_EQ(PeJointDistanceAt(pe, 90), 500) << "before T_BEG nothing is covered";
  pe.T_BEG = INT32_MIN;
  EXPECT_EQ(PeJointDistanceAt(pe, INT32_MAX), 500 - INT32_MAX) << "the difference is taken in 64 bits";

  // A held unit keeps its speed and joint distance whatever the time.
  recstore::PeRec held = Unit(20, -1000);
  held.FEATURES = kPeHeld;
  // Without the flag this unit would have braked to 0 by second 110; second 0 lies before its
  // start.
  for (const int32_t t : {0, 100, 110, 100000}) {
    EXPECT_EQ(PePositionAt(held, t), 20);
    EXPECT_EQ(PeJointDistanceAt(held, t), 500);
  }
  EXPECT_TRUE(PeIsHeld(held));
  EXPECT_FALSE(PeIsHeld(pe));
}

// Moving needs a nonzero T_BEG and a speed or an acceleration. Kinds 8 to 10 standing are free but
// not identifiable, while kPeNoOperations turns all four answers off.
TEST(PeArithmetic, StateTests) {
  struct Case {
    const char* name;
    int32_t tBeg, speed, acceleration, features;
    char kind;
    bool moving, identifiable, standingFree, stoppable;
  } cases[] = {
      {"never set moving, whatever its speed", 0, 60, 100, 0, 0, false, true, true, false},
      {"moving at a speed", 10, 60, 0, 0, 0, true, false, false, false},
      {"accelerating from 0", 10, 0, 300, 0, 0, true, false, false, false},
      {"standing after a start", 10, 0, 0, 0, 0, false, true, true, false},
      {"moving with bit 2", 10, 40, 0, kPeCheckUpUnit, 1, true, false, false, true},
      {"excluded by bit 1", 10, 0, 0, kPeNoOperations, 0, false, false, false, false},
      {"kind 8 standing", 10, 0, 0, 0, 8, false, false, true, false},
      {"kind 9 standing", 10, 0, 0, 0, 9, false, false, true, false},
      {"kind 10 standing", 10, 0, 0, 0, 10, false, false, true, false},
      {"kind 7 standing", 10, 0, 0, 0, 7, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recstore::PeRec pe = Unit(c.speed, c.acceleration, c.tBeg);
    pe.FEATURES = c.features;
    pe.TIP_PE = c.kind;
    EXPECT_EQ(PeIsMoving(pe), c.moving);
    EXPECT_EQ(PeIsIdentifiable(pe), c.identifiable);
    EXPECT_EQ(PeIsStandingFree(pe), c.standingFree);
    EXPECT_EQ(PeIsMovingStoppable(pe), c.stoppable);
    EXPECT_EQ(PeKindIs8To10(pe), c.kind >= 8 && c.kind <= 10);
  }
  // The bit above the number is dropped.
  EXPECT_EQ(PePlainNumber(0x100000 | 2001), 2001);
  recstore::PeRec pe{};
  pe.NOMER_PE = 0x100000 | 7;
  EXPECT_EQ(PePlainNumber(pe), 7);
  const int32_t value = 2500;
  // 2500 * 2.0 / 1000 = 5.0.
  EXPECT_DOUBLE_EQ(PeScaledValue(&value, 2.0), 5.0);
}

TEST(PeArithmetic, CheckUpPendingUntilItsSecond) {
  GameClock& clock = GameClock::Instance();
  // The clock is one instance for the whole process, so its time and speed are kept for the tests
  // that follow.
  const int32_t time = clock.CurrentGameTime(), speed = clock.Speed();
  recstore::PeRec pe{};
  pe.TIME_CHECK_UP = 86417;
  clock.Set(86416, 0);
  EXPECT_TRUE(PeCheckUpPending(pe));
  clock.Set(86417, 0);
  EXPECT_FALSE(PeCheckUpPending(pe)) << "due at its very second";
  clock.Set(86418, 0);
  EXPECT_FALSE(PeCheckUpPending(pe));
  // The checks above are EXPECTs, which do not leave the test, so a failed one still reaches this
  // restore.
  clock.Set(time, speed);
}

}  // namespace
