// A section that starts showing occupied on the sample's track: the head of
// the unit next to it steps in, a unit recorded on it while it showed free
// is confirmed, an explained section stays as it is, and a section nobody
// can have entered stays unexplained.
#include <gtest/gtest.h>

#include <string>

#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyUnit.h"
#include "shell/ExchangeMode.h"
#include "qzlib/Packed.h"
#include "spy_sample.h"

namespace {

class SpyOccupiedTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    // The observers own the unit records against the field.
    SetExchangeMode(Exchange::Field);
    further_ = AdjacencyNext(track_, ahead_);
    ASSERT_NE(further_, 0u);
  }
  static SpyObjectStatus& StatusOf(recstore::DbAddr section) {
    return *SpyStatusAt(static_cast<uint32_t>(Index(section)));
  }
  static void Shows(recstore::DbAddr section, uint8_t state) {
    ModelMemory::Instance().StateView()[static_cast<size_t>(Index(section))] = state;
  }
  SpyUnitRecord Unit() const {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit_));
    return u;
  }
  void Place(recstore::DbAddr head, recstore::DbAddr aheadOfHead, recstore::DbAddr tail,
             recstore::DbAddr aheadOfTail) {
    SpyUnitRecord u = Unit();
    u.SetPosition(head, aheadOfHead, tail, aheadOfTail);
    u.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(kTen);  // within its false-freeness limit
    ASSERT_TRUE(u.WriteBack());
  }
  recstore::DbAddr further_ = 0;
};

// The redraw pass's change of the section ahead of unit 2 moves the unit's
// head into it: the unit now stands on IIП and the section ahead, the
// section is explained by it, and the next change of it is already known.
TEST_F(SpyOccupiedTest, TheHeadOfTheUnitNextToTheSectionEntersIt) {
  Shows(track_, 1);
  StatusOf(track_).status = kSpyZn;
  Shows(ahead_, 1);
  SpyObjectChanged(ahead_, 1, 0, o_base(ahead_).OBJTYPE, 0, Index(ahead_));
  GameClock::Instance().Set(kTen + 7, 0);
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  const SpyUnitRecord u = Unit();
  EXPECT_EQ(u.Head(), ahead_);
  EXPECT_EQ(u.AheadOfHead(), further_);
  EXPECT_EQ(u.Tail(), track_);
  EXPECT_EQ(StatusOf(ahead_).status, kSpyZn);
  EXPECT_EQ(StatusOf(ahead_).since, kTen + 7);
  EXPECT_EQ(StatusOf(track_).status, kSpyZn);
  EXPECT_EQ(SpyTrackOccupied(ahead_, false), kSpyExplained);
}

// The results of the examination, case by case: the unit's position before,
// the statuses of IIП and of the section examined, and what follows.
TEST_F(SpyOccupiedTest, EachWayASectionBecomesOccupiedEndsWithItsResult) {
  enum Where { kAlone, kLongOnTrack, kAheadAlone };
  struct Case {
    const char* what;
    Where where;
    int32_t trackStatus;
    bool examineTrack;  // else the section ahead
    int result;
    int32_t status;
    bool unitMoved;
  } cases[] = {
      {"already explained", kAlone, kSpyZn, true, kSpyExplained, kSpyZn, false},
      {"one-section unit recorded while free", kAlone, kSpyLs, true, kSpyConfirmed, kSpyZn, false},
      {"long unit recorded while free", kLongOnTrack, kSpyLs, true, kSpyConfirmed, kSpyZn, false},
      {"head of the unit beside it", kAlone, kSpyZn, false, kSpyHandled, kSpyZn, true},
      {"unit beside it recorded while free", kAlone, kSpyLs, false, kSpyHandled, kSpyZn, true},
      {"nobody near", kAheadAlone, kSpySw, true, kSpyStaysLz, kSpyLz, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    switch (c.where) {
      case kAlone: Place(track_, ahead_, track_, ahead_); break;
      case kLongOnTrack: Place(track_, ahead_, behind_, track_); break;
      // Two sections away from IIП: none of IIП's neighbours holds it.
      case kAheadAlone: Place(further_, AdjacencyNext(ahead_, further_), further_,
                              AdjacencyNext(ahead_, further_)); break;
    }
    const SpyUnitRecord before = Unit();
    for (const recstore::DbAddr s : {track_, ahead_, behind_, further_}) StatusOf(s) = {kSpySw, 0, 0, 0};
    StatusOf(track_).status = c.trackStatus;
    Shows(track_, c.trackStatus == kSpyLs ? 0 : 1);
    const recstore::DbAddr examined = c.examineTrack ? track_ : ahead_;
    Shows(examined, 1);
    EXPECT_EQ(SpyTrackOccupied(examined, false), c.result);
    EXPECT_EQ(StatusOf(examined).status, c.status);
    const SpyUnitRecord after = Unit();
    EXPECT_EQ(after.Head() != before.Head(), c.unitMoved);
    if (c.unitMoved) {
      EXPECT_EQ(after.Head(), ahead_);
      // A unit that was only recorded on a free section is drawn up whole.
      EXPECT_EQ(after.Tail(), c.trackStatus == kSpyLs ? ahead_ : track_);
      EXPECT_EQ(StatusOf(track_).status, c.trackStatus == kSpyLs ? kSpySw : kSpyZn);
    }
    Shows(track_, 0);
    Shows(ahead_, 0);
  }
}

// With units facing the section from both sides nobody is known to have
// entered it: it stays unexplained and neither unit moves.
TEST_F(SpyOccupiedTest, UnitsOnBothSidesFacingTheSectionLeaveItUnexplained) {
  // Unit 2 on the section behind IIП heading for it, a second unit beyond
  // IIП's other side with its tail facing IIП.
  Place(behind_, track_, behind_, track_);
  recstore::PeRec pe{};
  pe.NOMER_PE = 4;
  pe.G_PE = further_;
  pe.SG_PE = AdjacencyNext(ahead_, further_);
  pe.H_PE = ahead_;
  pe.SH_PE = further_;
  ASSERT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  for (const recstore::DbAddr s : {behind_, ahead_}) {
    Shows(s, 1);
    StatusOf(s).status = kSpyZn;
  }
  Shows(track_, 1);
  EXPECT_EQ(SpyTrackOccupied(track_, false), kSpyStaysLz);
  EXPECT_EQ(StatusOf(track_).status, kSpyLz);
  EXPECT_EQ(Unit().Head(), behind_);
  // With the deferral flag and neither side explained, the section waits.
  for (const recstore::DbAddr s : {behind_, ahead_}) StatusOf(s).status = kSpyLz;
  StatusOf(track_).status = kSpySw;
  EXPECT_EQ(SpyTrackOccupied(track_, true), kSpyDefer);
}

// A unit created next to IIП stands on the neighbour alone, heading for
// IIП, opened there at the current second; the unit already on IIП stays.
// In the local simulation the simulation moves its units: a section beside
// a unit heading for it is not taken by the observers, and one the
// simulation has already moved a unit onto is explained by it.
TEST_F(SpyOccupiedTest, TheObserversLeaveTheSimulationsUnitsWhereItPutsThem) {
  SetExchangeMode(Exchange::Local);
  StatusOf(track_).status = kSpyZn;
  Shows(track_, 1);
  Shows(ahead_, 1);
  EXPECT_EQ(SpyTrackOccupied(ahead_, false), kSpyStaysLz);
  EXPECT_EQ(Unit().Head(), track_);
  Place(ahead_, further_, track_, ahead_);
  StatusOf(ahead_).status = kSpySw;
  EXPECT_EQ(SpyTrackOccupied(ahead_, false), kSpyConfirmed);
  EXPECT_EQ(StatusOf(ahead_).status, kSpyZn);
}

TEST_F(SpyOccupiedTest, AUnitCreatedNearbyStandsOnTheNeighbourHeadingForTheSection) {
  GameClock::Instance().Set(kTen + 30, 0);
  // A unit is placed only where the section shows occupied unexplained.
  StatusOf(ahead_).status = kSpyLz;
  EXPECT_FALSE(SpyCreateNearby(track_, SpyMakeView(ahead_)));
  EXPECT_EQ(StatusOf(ahead_).status, kSpyZn);
  const SpyNeighbourView view = SpyMakeView(ahead_);
  ASSERT_NE(view.unit, 0u);
  ASSERT_NE(view.unit, unit_);
  SpyUnitRecord created;
  ASSERT_TRUE(created.Read(view.unit));
  EXPECT_TRUE(created.OneSection());
  EXPECT_EQ(created.Head(), ahead_);
  EXPECT_EQ(created.AheadOfHead(), track_);
  EXPECT_EQ(qz::Value(created.Image().ADDOPEN_PE), ahead_);
  EXPECT_EQ(qz::Value(created.Image().TIMEOPEN_PE), kTen + 30);
  EXPECT_EQ(Unit().Head(), track_);
}

TEST_F(SpyOccupiedTest, AUnitReversedRunsTheOtherWayAndBackAgain) {
  Place(track_, ahead_, behind_, track_);
  SpyUnitRecord u = Unit();
  u.Reverse();
  EXPECT_EQ(u.Head(), behind_);
  EXPECT_EQ(u.AheadOfHead(), AdjacencyNext(track_, behind_));
  EXPECT_EQ(u.Tail(), track_);
  EXPECT_EQ(u.AheadOfTail(), behind_);
  u.Reverse();
  EXPECT_EQ(u.Head(), track_);
  EXPECT_EQ(u.AheadOfHead(), ahead_);
  EXPECT_EQ(u.Tail(), behind_);
  EXPECT_EQ(u.AheadOfTail(), track_);
  Place(track_, ahead_, track_, ahead_);
  u = Unit();
  u.Reverse();
  EXPECT_EQ(u.Head(), track_);
  EXPECT_EQ(u.AheadOfHead(), behind_);
  EXPECT_TRUE(u.OneSection());
}

}  // namespace

namespace {

// A unit placed on an unexplained section covers the unexplained stretch
// around it, up to a section given as the one ahead; a section explained
// already takes none; the board over IIП stands for IIП.
TEST_F(SpyOccupiedTest, APlacedUnitCoversTheUnexplainedStretchUpToTheSectionAhead) {
  SpyForgetUnit(unit_, 0);
  const NeighbourPair n = AdjacencyNeighbours(track_);
  const recstore::DbAddr first = n.first, second = n.second;
  struct Case {
    const char* what;
    recstore::DbAddr object, ahead;
    bool placed;
    recstore::DbAddr head, aheadOfHead, tail, aheadOfTail;
  } cases[] = {
      {"the whole stretch", track_, 0, true, first, AdjacencyNext(track_, first), second, track_},
      {"up to the section ahead", track_, first, true, track_, first, second, track_},
      {"the board over IIП", o_base(SectionMaster(track_)).Address(), second, true, track_, second, first, track_},
      {"an explained section", track_, 0, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    for (const recstore::DbAddr s : {first, track_, second}) StatusOf(s).status = kSpyLz;
    if (!c.placed) StatusOf(track_).status = kSpyZn;
    const recstore::DbAddr placed = SpyPlaceUnit(c.object, 0, 0, "", c.ahead, 0);
    ASSERT_EQ(placed != 0, c.placed) << c.what;
    if (!c.placed) continue;
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(placed));
    EXPECT_EQ(u.Head(), c.head) << c.what;
    EXPECT_EQ(u.AheadOfHead(), c.aheadOfHead) << c.what;
    EXPECT_EQ(u.Tail(), c.tail) << c.what;
    EXPECT_EQ(u.AheadOfTail(), c.aheadOfTail) << c.what;
    EXPECT_EQ(u.Kind(), 1) << c.what;  // no approach in Березино's throat
    for (const recstore::DbAddr s : {c.head, c.tail, track_}) EXPECT_EQ(StatusOf(s).status, kSpyZn) << c.what;
    EXPECT_TRUE(u.CheckStraight()) << c.what;
    SpyForgetUnit(placed, 0);
  }
}

// A unit placed on an approach is a train; a unit already there is given
// the index and kind, or forgotten with number -1.
TEST_F(SpyOccupiedTest, AUnitOnAnApproachIsATrainAndOneAlreadyThereIsRenamedOrForgotten) {
  const recstore::DbAddr haul = Section("Ч3П");
  StatusOf(haul).status = kSpyLz;
  const recstore::DbAddr train = SpyPlaceUnit(haul, 0, 0, "", 0, 0);
  ASSERT_NE(train, 0u);
  SpyUnitRecord t;
  ASSERT_TRUE(t.Read(train));
  EXPECT_EQ(t.Kind(), 0);

  EXPECT_EQ(SpyPlaceUnit(track_, 7, 8, "0001-002-0003", 0, 0), unit_);
  SpyUnitRecord u = Unit();
  EXPECT_EQ(u.Kind(), 8);
  EXPECT_EQ(std::string(u.Image().INDEX_PE), "0001-002-0003");
  EXPECT_EQ(SpyPlaceUnit(track_, -1, 0, "", 0, 0), 0u);
  SpyUnitRecord gone;
  EXPECT_FALSE(gone.Read(unit_));
}

}  // namespace
