// A section that stops showing occupied, and the units the observers forget
// or freeze on the way: on the sample's Березино against the field, with
// unit 2 standing alone on IIП heading for its first neighbour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Se/ModelMemory.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyFreed.h"
#include "Spy/SpyPostpone.h"
#include "Spy/SpyUnit.h"
#include "qzlib/Packed.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

class SpyFreedTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    SetExchangeMode(Exchange::Field);
    Shows(track_, 1);
    StatusOf(track_) = {kSpyZn, kTen, 0, 0};
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(kTen);
    ASSERT_TRUE(u.WriteBack());
  }
  static SpyObjectStatus& StatusOf(recstore::DbAddr section) {
    return *SpyStatusAt(static_cast<uint32_t>(Index(section)));
  }
  static void Shows(recstore::DbAddr section, uint8_t state) {
    ModelMemory::Instance().StateView()[static_cast<size_t>(Index(section))] = state;
  }
  static bool Exists(recstore::DbAddr unit) {
    SpyUnitRecord u;
    return u.Read(unit);
  }
  recstore::DbAddr Unit(int32_t number, int kind, recstore::DbAddr on, recstore::DbAddr ahead) {
    return PlaceUnit({.number = number, .kind = kind, .on = on, .ahead = ahead, .changed = kTen});
  }
};

// What a freed section ends as: a section without a unit is vacated (3),
// or waits with the deferral flag (10); a section under a pending hold is
// left alone until the hold's second; a one-section train with nobody
// beside it is frozen on its section, which becomes LS, and its number
// leaves the board.
TEST_F(SpyFreedTest, AFreedSectionIsVacatedWaitsOrFreezesTheUnitLeftOnIt) {
  StatusOf(ahead_) = {kSpyLz, kTen, 0, 0};
  EXPECT_EQ(SpyTrackFreed(ahead_, true), 10);
  EXPECT_EQ(StatusOf(ahead_).status, kSpyLz);
  EXPECT_EQ(SpyTrackFreed(ahead_, false), kSpyNoUnit);
  EXPECT_EQ(StatusOf(ahead_).status, kSpySw);

  StatusOf(track_) = {kSpyZn, kTen, 1, kTen + 5};
  GameClock::Instance().Set(kTen + 4, 0);
  EXPECT_EQ(SpyTrackFreed(track_, false), kSpyHandled);
  EXPECT_EQ(StatusOf(track_).status, kSpyZn);

  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  SpyPropagateOccupancy(unit_, u.Image(), 1, 0);
  ASSERT_EQ(ShownBoards()["№2"], "2");
  GameClock::Instance().Set(kTen + 5, 0);
  Shows(track_, 0);
  EXPECT_EQ(SpyTrackFreed(track_, false), kSpyFrozen);
  EXPECT_EQ(StatusOf(track_).status, kSpyLs);
  EXPECT_EQ(StatusOf(track_).until, 0);
  ASSERT_TRUE(u.Read(unit_));
  EXPECT_EQ(qz::Value(u.Image().PO_PE), static_cast<uint32_t>(kTen + 5));
  EXPECT_EQ(qz::Value(u.Head()), track_);
  EXPECT_EQ(ShownBoards().count("№2"), 0u);
}

// A train whose section turns free next to a locomotive takes over the
// locomotive's position; the locomotive is forgotten. Next to another
// train the freed train is the one forgotten.
TEST_F(SpyFreedTest, ATrainLeavingItsSectionTakesTheLocomotiveBesideItsPlace) {
  for (const int kind : {1, 0}) {
    SCOPED_TRACE(kind);
    const recstore::DbAddr beside = Unit(7, kind, ahead_, AdjacencyNext(track_, ahead_));
    Shows(ahead_, 1);
    StatusOf(ahead_) = {kSpyZn, kTen, 0, 0};
    Shows(track_, 0);
    StatusOf(track_) = {kSpyZn, kTen, 0, 0};
    EXPECT_EQ(SpyTrackFreed(track_, false), kSpyHandled);
    EXPECT_EQ(StatusOf(track_).status, kSpySw);
    if (kind == 1) {
      EXPECT_FALSE(Exists(beside));
      SpyUnitRecord u;
      ASSERT_TRUE(u.Read(unit_));
      EXPECT_EQ(qz::Value(u.Head()), ahead_);
      EXPECT_EQ(qz::Value(u.Tail()), ahead_);
      // The train stands where the locomotive stood: on to the next case.
      u.SetPosition(track_, ahead_, track_, ahead_);
      ASSERT_TRUE(u.WriteBack());
      Shows(track_, 1);
    } else {
      EXPECT_FALSE(Exists(unit_));
      EXPECT_TRUE(Exists(beside));
    }
  }
}

// Forgetting a unit against the field deletes its record and leaves the
// section it explained occupied without a unit (LZ); in the simulation,
// pupil and server modes the simulation owns the record and keeps it.
TEST_F(SpyFreedTest, AForgottenUnitIsDeletedOnlyWhereTheObserversOwnTheUnits) {
  for (const Exchange mode : {Exchange::Local, Exchange::Pupil, Exchange::Server}) {
    SetExchangeMode(mode);
    EXPECT_EQ(SpyForgetUnit(unit_, 0), 0) << static_cast<int>(mode);
    EXPECT_TRUE(Exists(unit_));
    EXPECT_EQ(StatusOf(track_).status, kSpyZn);
  }
  SetExchangeMode(Exchange::Field);
  EXPECT_EQ(SpyTrackingState(track_), kSpyZn);
  EXPECT_EQ(SpyForgetUnit(unit_, 0), 1);
  EXPECT_FALSE(Exists(unit_));
  EXPECT_EQ(StatusOf(track_).status, kSpyLz);
  EXPECT_EQ(SpyTrackingState(track_), kSpyLz);
  EXPECT_EQ(SpyForgetUnit(0, 0), 0);
}

// A one-section unit frozen within 12 s of its opening is forgotten
// instead; later it is frozen with the second, and unfreezing clears it.
TEST_F(SpyFreedTest, AUnitFrozenSoonAfterItsOpeningIsForgottenInstead) {
  for (const int32_t age : {12, 13}) {
    const recstore::DbAddr unit = Unit(9, 0, behind_, track_);
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit));
    u.Edit().TIMEOPEN_PE = kTen;
    ASSERT_TRUE(u.WriteBack());
    GameClock::Instance().Set(kTen + age, 0);
    EXPECT_EQ(SpyFreezeUnit(unit, false), age <= 12 ? 1 : 0) << age;
    EXPECT_EQ(Exists(unit), age > 12) << age;
    if (age <= 12) continue;
    ASSERT_TRUE(u.Read(unit));
    EXPECT_EQ(qz::Value(u.Image().PO_PE), static_cast<uint32_t>(kTen + age));
    EXPECT_NE(SpyUnfreezeUnit(unit, nullptr, true), 0);
    ASSERT_TRUE(u.Read(unit));
    EXPECT_EQ(qz::Value(u.Image().PO_PE), 0u);
    EXPECT_EQ(SpyUnfreezeUnit(unit, nullptr, true), 0);
  }
}

// The entry signal Ч stands on the approach Ч3П at its end towards 4СП: a
// train whose head is there stops in front of it while it is closed; an
// open signal, a unit that is not a train or a head elsewhere give nothing.
TEST_F(SpyFreedTest, ATrainStopsInFrontOfAClosedSignalOnlyWhenItIsATrainThere) {
  const recstore::DbAddr approach = Section("Ч3П"), entry = Section("4СП"), signal = Section("Ч");
  ASSERT_NE(SpySignalFacing(approach, entry, 7), 0u);
  EXPECT_EQ(SpySignalFacing(approach, entry, 7), signal);
  struct Case {
    const char* what;
    int kind;
    recstore::DbAddr head;
    uint8_t signalState;
    int result;
  } cases[] = {{"closed", 0, approach, 0, 1},  {"open", 0, approach, 1, 0},   {"kind 8", 8, approach, 0, 1},
               {"shunting", 1, approach, 0, 0}, {"elsewhere", 0, entry, 0, 0}};
  for (const Case& c : cases) {
    const recstore::DbAddr unit = Unit(3, c.kind, c.head, c.head == approach ? entry : approach);
    Shows(signal, c.signalState);
    EXPECT_EQ(SpyCheckSignalStop(unit, approach, kTen), c.result) << c.what;
  }
}

// A station leaving observation takes its units with it: against the field
// the unit standing at Березино is forgotten and the station's statuses
// become SW; in local simulation the unit stays the simulation's.
TEST_F(SpyFreedTest, AStationLeavingObservationForgetsTheUnitsOnIt) {
  for (const Exchange mode : {Exchange::Local, Exchange::Field}) {
    SetExchangeMode(mode);
    StatusOf(track_) = {kSpyZn, kTen, 0, 0};
    SpyStationReset(1, 7);
    EXPECT_EQ(Exists(unit_), mode != Exchange::Field) << static_cast<int>(mode);
    EXPECT_EQ(StatusOf(track_).status, kSpySw);
  }
}

// A unit whose head ran into the section of another: a train survives a
// locomotive and takes its position; a unit without a number does not
// survive a train with one and is forgotten itself.
TEST_F(SpyFreedTest, AUnitRunningIntoAnotherEitherTakesItsPlaceOrIsForgotten) {
  struct Case {
    const char* what;
    int32_t number;
    int otherKind;
    bool survives;
  } cases[] = {{"train into a locomotive", 2, 1, true}, {"a nameless train into a train", 0, 0, false}};
  const recstore::DbAddr further = AdjacencyNext(track_, ahead_);
  for (const Case& c : cases) {
    const recstore::DbAddr mover = Unit(c.number, 0, track_, ahead_);
    const recstore::DbAddr standing = Unit(7, c.otherKind, ahead_, further);
    SpyUnitRecord u, other;
    ASSERT_TRUE(u.Read(mover));
    ASSERT_TRUE(other.Read(standing));
    EXPECT_EQ(u.MergeWith(ahead_, other, track_), c.survives) << c.what;
    u.WriteBack();
    EXPECT_EQ(Exists(mover), c.survives) << c.what;
    EXPECT_EQ(Exists(standing), !c.survives) << c.what;
    if (!c.survives) continue;
    ASSERT_TRUE(u.Read(mover));
    EXPECT_EQ(qz::Value(u.Head()), ahead_) << c.what;
    EXPECT_EQ(qz::Value(u.AheadOfHead()), further) << c.what;
    SpyForgetUnit(mover, 0);
  }
}

// Both neighbours of the freed IIП without an explained unit: the unit
// goes on to the neighbour that shows occupied without a unit, or, with
// neither, is frozen on IIП; with the deferral flag the change waits.
TEST_F(SpyFreedTest, WithNoNeighbourExplainedTheUnitGoesToTheUnexplainedOneOrIsFrozen) {
  struct Case {
    const char* what;
    int32_t aheadStatus;
    bool defer;
    int result;
    int32_t trackStatus;
  } cases[] = {{"waits", kSpyLz, true, 10, kSpyZn},
               {"occupied ahead", kSpyLz, false, kSpyHandled, kSpySw},
               {"nothing ahead", kSpySw, false, kSpyFrozen, kSpyLs}};
  for (const Case& c : cases) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(track_, ahead_, track_, ahead_);
    u.Edit().PO_PE = 0;
    ASSERT_TRUE(u.WriteBack());
    StatusOf(track_) = {kSpyZn, kTen, 0, 0};
    StatusOf(ahead_) = {c.aheadStatus, kTen, 0, 0};
    StatusOf(behind_) = {kSpySw, kTen, 0, 0};
    Shows(ahead_, c.aheadStatus == kSpyLz ? 1 : 0);
    Shows(track_, 0);
    EXPECT_EQ(SpyFreedBothSides(SpyMakeView(ahead_), SpyMakeView(behind_), unit_, track_, c.defer), c.result)
        << c.what;
    EXPECT_EQ(StatusOf(track_).status, c.trackStatus) << c.what;
    ASSERT_TRUE(u.Read(unit_));
    if (c.result == kSpyHandled) {
      EXPECT_EQ(qz::Value(u.Head()), ahead_) << c.what;
      EXPECT_EQ(qz::Value(u.Tail()), ahead_) << c.what;
      EXPECT_EQ(StatusOf(ahead_).status, kSpyZn) << c.what;
    } else {
      EXPECT_EQ(qz::Value(u.Head()), track_) << c.what;
      EXPECT_EQ(u.Image().PO_PE != 0, c.result == kSpyFrozen) << c.what;
    }
  }
}

// Two one-section trains heading the same way on the haul: the rear one's
// section Ч2П turns free while the front one on Ч3П has stood unchanged.
// After 601 s the run-in is logged and the rear train takes Ч3П, the front
// one forgotten; after 600 s the rear train is frozen on Ч2П instead.
TEST_F(SpyFreedTest, ARearTrainTakesTheSectionOfAFrontTrainIdleForMoreThanTenMinutes) {
  const recstore::DbAddr rearOn = Section("Ч2П"), frontOn = Section("Ч3П"), entry = Section("4СП"),
                         outer = Section("Ч1П'2");
  for (const int32_t idle : {600, 601}) {
    SCOPED_TRACE(idle);
    std::filesystem::remove(dir_ / "model" / "serious.err");
    GameClock::Instance().Set(kTen, 0);
    const recstore::DbAddr front = Unit(1001, 0, frontOn, entry), rear = Unit(1003, 0, rearOn, frontOn);
    GameClock::Instance().Set(kTen + idle, 0);
    StatusOf(frontOn) = {kSpyZn, kTen, 0, 0};
    StatusOf(rearOn) = {kSpyZn, kTen, 0, 0};
    StatusOf(outer) = {kSpySw, kTen, 0, 0};
    Shows(frontOn, 1);
    Shows(rearOn, 0);
    const int result = SpyFreedBothSides({outer, 0}, {frontOn, front}, rear, rearOn, false);
    const std::filesystem::path err = dir_ / "model" / "serious.err";
    const std::string logged = std::filesystem::exists(err) ? testsupport::ReadFile(err) : std::string();
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(rear));
    if (idle > 600) {
      EXPECT_EQ(result, kSpyHandled);
      EXPECT_NE(logged.find("Наезд на поезд №1001"), std::string::npos) << logged;
      EXPECT_NE(logged.find("поездом №1003"), std::string::npos) << logged;
      EXPECT_FALSE(Exists(front));
      EXPECT_EQ(qz::Value(u.Head()), frontOn);
      EXPECT_EQ(StatusOf(rearOn).status, kSpySw);
      EXPECT_EQ(StatusOf(frontOn).status, kSpyZn);
    } else {
      EXPECT_EQ(result, kSpyFrozen);
      EXPECT_EQ(logged.find("Наезд"), std::string::npos);
      EXPECT_TRUE(Exists(front));
      EXPECT_EQ(qz::Value(u.Head()), rearOn);
      EXPECT_NE(qz::Value(u.Image().PO_PE), 0u);
      EXPECT_EQ(StatusOf(rearOn).status, kSpyLs);
      SpyForgetUnit(front, 0);
    }
    SpyForgetUnit(rear, 0);
  }
}

}  // namespace

// Against the field a unit found on a section must face the neighbours of
// its ends: one whose head or tail names a section ahead that is not a
// neighbour has lost its place. It is not found, its number leaves the
// board, and the next processing pass deletes it; in local simulation the
// simulation's record is taken as it is.
TEST_F(SpyFreedTest, AUnitNoLongerFacingItsNeighboursIsDroppedAgainstTheField) {
  const recstore::DbAddr far = AdjacencyNext(track_, ahead_);
  ASSERT_NE(far, 0u);
  ASSERT_FALSE(AdjacencyIsNeighbour(far, track_));
  ASSERT_EQ(SpyForgetUnit(unit_, -1), 1);
  struct Case {
    const char* what;
    Exchange mode;
    recstore::DbAddr headAhead, tailAhead;
    bool kept;
  } cases[] = {
      {"facing its neighbours", Exchange::Field, ahead_, ahead_, true},
      {"nothing ahead", Exchange::Field, 0, 0, true},
      {"head facing a far section", Exchange::Field, far, ahead_, false},
      {"tail facing a far section", Exchange::Field, ahead_, far, false},
      {"in local simulation", Exchange::Local, far, far, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetExchangeMode(c.mode);
    const recstore::DbAddr unit = Unit(2, 0, track_, ahead_);
    ASSERT_NE(unit, 0u);
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit));
    u.SetPosition(track_, c.headAhead, track_, c.tailAhead);
    ASSERT_TRUE(u.WriteBack());
    SpyPropagateOccupancy(unit, u.Image(), 1, 0);
    ASSERT_EQ(ShownBoards()["№2"], "2");

    // A deletion scheduled on the section records the unit found there.
    PostponeSchedule(track_, kSpyPostponeDelete, kTen, 10);
    ASSERT_FALSE(PostponeQueue().empty());
    EXPECT_EQ(PostponeQueue().back().unit, c.kept ? unit : 0u);
    PostponeCancel(track_);
    EXPECT_EQ(ShownBoards().count("№2"), c.kept ? 1u : 0u);
    SpyObjectChanged(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Exists(unit), c.kept);
    if (!c.kept) {
      const std::string err = testsupport::ReadFile(dir_ / "model" / "serious.err");
      EXPECT_NE(err.find("не на своих участках"), std::string::npos) << err;
    }

    SetExchangeMode(Exchange::Field);
    if (Exists(unit)) {
      SpyPropagateOccupancy(unit, u.Image(), -1, 0);
      ASSERT_EQ(SpyForgetUnit(unit, -1), 1);
    }
  }
}
