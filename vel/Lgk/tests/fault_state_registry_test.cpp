// The fault-state registry: what held objects and units may still do.
#include <gtest/gtest.h>

#include <string>

#include "Lgk/FaultFile.h"
#include "Lgk/FaultStateRegistry.h"

namespace {

// Releasing and clearing differ: ReleaseObject lifts the limits but keeps the entry, so the object
// still counts as held, while ClearObject removes the entry.
TEST(FaultStateRegistry, AHeldObjectTakesOnlyItsPermittedStatesUntilReleased) {
  FaultStateRegistry reg;
  ActionSet set;
  set.Assign({0, 2});
  EXPECT_TRUE(reg.IsObjectActionAllowed(42, 1)) << "no entry";
  reg.PutObject(42, set);
  EXPECT_TRUE(reg.IsObjectHeld(42));
  EXPECT_TRUE(reg.IsObjectActionAllowed(42, 2));
  // 0x102 reduced to its low 8 bits is 2, which the set permits.
  EXPECT_TRUE(reg.IsObjectActionAllowed(42, 0x102)) << "the low 8 bits count";
  EXPECT_FALSE(reg.IsObjectActionAllowed(42, 1));
  EXPECT_TRUE(reg.IsObjectActionAllowed(43, 1)) << "another object";
  reg.ReleaseObject(42, 1);
  EXPECT_TRUE(reg.IsObjectActionAllowed(42, 1));
  EXPECT_TRUE(reg.IsObjectHeld(42)) << "the entry stays";
  reg.ClearObject(42);
  EXPECT_FALSE(reg.IsObjectHeld(42));
  ActionSet empty;
  empty.Assign({});
  // An empty list of values sets the All mark.
  EXPECT_EQ(empty.All(), 1);
}

TEST(FaultStateRegistry, AHeldUnitMayStopButNotStart) {
  FaultStateRegistry reg;
  ActionSet stopOnly;
  stopOnly.Assign({kUnitStop});
  reg.PutUnit(0, &stopOnly);
  EXPECT_FALSE(reg.IsUnitFaulty(0)) << "key 0 is never stored";
  reg.PutUnit(900, &stopOnly);
  EXPECT_TRUE(reg.IsUnitActionAllowed(900, kUnitStop));
  EXPECT_FALSE(reg.IsUnitActionAllowed(900, kUnitStart));
  EXPECT_TRUE(reg.IsUnitActionAllowed(901, kUnitStart));
  reg.ReleaseUnit(900, 1);
  EXPECT_TRUE(reg.IsUnitActionAllowed(900, kUnitStart));
  EXPECT_TRUE(reg.IsUnitFaulty(900)) << "released but still held";
  // A null set removes the unit's entry, which ReleaseUnit did not do.
  reg.PutUnit(900, nullptr);
  EXPECT_FALSE(reg.IsUnitFaulty(900));
}

TEST(FaultStateRegistry, ASetsStoredFormIsCheckedOnReading) {
  ActionSet set;
  set.Assign({5, -1, 2});
  qz::ByteWriter w;
  set.Save(w);
  ActionSet back;
  // The 9 must be gone after Load, which shows that reading replaces the old values and does not
  // add to them.
  back.Assign({9});
  qz::ByteReader r(w.Out());
  back.Load(r);
  // Values are held in a std::set, so they compare in ascending order whatever order Assign
  // received.
  EXPECT_EQ(back.Values(), (std::set<int32_t>{-1, 2, 5}));
  EXPECT_EQ(back.All(), 0);

  qz::ByteWriter bad;
  // The stored form begins with a 32-bit count, and 32001 is refused with code 100.
  bad.I32(32001);
  qz::ByteReader badReader(bad.Out());
  try {
    back.Load(badReader);
    ADD_FAILURE() << "a count of 32001 was taken";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.code, 100);
  }
}

}  // namespace
