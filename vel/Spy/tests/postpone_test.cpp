// Units created and taken away after a delay, on the sample's Березино with
// unit 2 on IIП: an event is carried out only when it falls due and only
// when nothing changed on its section meanwhile.
#include <gtest/gtest.h>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyPostpone.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Packed.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

class SpyPostponeTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetExchangeMode(Exchange::Field);
  }
  static bool Exists(recstore::DbAddr unit) {
    SpyUnitRecord u;
    return u.Read(unit);
  }
  static recstore::DbAddr UnitOn(recstore::DbAddr section) {
    const std::vector<recstore::DbAddr> units = UnitsOnSection(section, 1);
    return units.empty() ? 0 : units.front();
  }
  void MoveUnitTo(recstore::DbAddr section) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(section, 0, section, 0);
    ASSERT_TRUE(u.WriteBack());
  }
};

// One event per section: a later scheduling overwrites the earlier one,
// and a cancel drops only its own section's event.
TEST_F(SpyPostponeTest, ADeletionScheduledForASectionReplacesItsPendingCreation) {
  PostponeSchedule(track_, kSpyPostponeCreate, kTen, 30);
  PostponeSchedule(ahead_, kSpyPostponeCreate, kTen, 30);
  PostponeSchedule(track_, kSpyPostponeDelete, kTen + 5, 60);
  ASSERT_EQ(PostponeQueue().size(), 2u);
  const SpyPostponeEvent& e = PostponeQueue().front();
  EXPECT_EQ(e.kind, kSpyPostponeDelete);
  EXPECT_EQ(e.section, track_);
  EXPECT_EQ(e.unit, unit_);
  EXPECT_EQ(e.due, kTen + 65);
  EXPECT_EQ(e.moment, kTen + 5);
  PostponeCancel(track_);
  ASSERT_EQ(PostponeQueue().size(), 1u);
  EXPECT_EQ(PostponeQueue().front().section, ahead_);
}

// What a due event finds on its section decides whether it is carried out.
TEST_F(SpyPostponeTest, ADueEventIsCarriedOutOnlyWhenNothingChangedOnItsSection) {
  struct Case {
    const char* what;
    int kind;
    bool unitMovesAway;
    bool unitStays;     // unit 2 still exists afterwards
    bool createdAhead;  // a new unit stands on the section ahead
  } cases[] = {
      {"a deletion of the unit still there", kSpyPostponeDelete, false, false, false},
      {"a deletion of a unit that moved away", kSpyPostponeDelete, true, true, false},
      {"a creation where a unit appeared", kSpyPostponeCreate, true, true, false},
      {"a creation on an empty section", kSpyPostponeCreate, false, true, true},
  };
  for (const Case& c : cases) {
    // A fresh unit 2 on IIП and nobody around it.
    for (const recstore::DbAddr s : {track_, ahead_, behind_})
      for (int n = 0; n < 4 && UnitOn(s) != 0; ++n) SpyForgetUnit(UnitOn(s), 0);
    unit_ = PlaceUnit({.number = 2, .on = track_});
    ASSERT_NE(unit_, 0u);
    GameClock::Instance().Set(kTen, 0);
    const recstore::DbAddr section = c.kind == kSpyPostponeDelete ? track_ : ahead_;
    PostponeSchedule(section, c.kind, kTen, 10);
    if (c.unitMovesAway) MoveUnitTo(c.kind == kSpyPostponeDelete ? behind_ : ahead_);
    GameClock::Instance().Set(kTen + 9, 0);
    SPY_ProcessPostpone();
    EXPECT_EQ(PostponeQueue().size(), 1u) << c.what << ": not due yet";
    GameClock::Instance().Set(kTen + 10, 0);
    SPY_ProcessPostpone();
    EXPECT_TRUE(PostponeQueue().empty()) << c.what;
    EXPECT_EQ(Exists(unit_), c.unitStays) << c.what;
    const recstore::DbAddr ahead = UnitOn(ahead_);
    EXPECT_EQ(ahead != 0 && ahead != unit_, c.createdAhead) << c.what;
  }
}

// Two events due by the same pass are both carried out; one due later
// waits.
TEST_F(SpyPostponeTest, EveryEventDueByAPassIsCarriedOutAndALaterOneWaits) {
  const recstore::DbAddr further = AdjacencyNext(track_, ahead_);
  PostponeSchedule(ahead_, kSpyPostponeCreate, kTen, 5);
  PostponeSchedule(track_, kSpyPostponeDelete, kTen, 3);
  PostponeSchedule(further, kSpyPostponeCreate, kTen, 50);
  GameClock::Instance().Set(kTen + 10, 0);
  SPY_ProcessPostpone();
  EXPECT_FALSE(Exists(unit_));
  EXPECT_NE(UnitOn(ahead_), 0u);
  ASSERT_EQ(PostponeQueue().size(), 1u);
  EXPECT_EQ(PostponeQueue().front().section, further);
}

}  // namespace
