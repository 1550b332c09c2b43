// The units nearest ahead and behind along the track, on the sample's haul:
// the odd track runs Н3П'2 - Н2П - Н1П - 3СП - IП - 1СП westwards.
#include <gtest/gtest.h>

#include <vector>

#include "movement/NearestUnits.h"
#include "track_fixture.h"

namespace {

class NearestUnitsTest : public TrackFixture {};

// A searching train heading west on Н2П 1000 m before the joint to Н1П;
// another unit on the same section heading east, its head 550 m before
// the joint to Н3П'2: 50 m ahead of the searcher's head, facing it.
TEST_F(NearestUnitsTest, AUnitAheadOnTheSameSectionFacingTheHead) {
  const DbAddr searcher = Create(OnSection("Н2П", "Н1П", "Н3П'2", 1000, 300));
  const DbAddr facing = Create(OnSection("Н2П", "Н3П'2", "Н1П", 550, 200));
  const CPe unit(searcher);

  std::vector<FoundUnit> items;
  CollectUnitsOnSection(searcher, 0, A("Н3П'2"), A("Н2П"), 1000 - 1500, items);
  ASSERT_EQ(items.size(), 1u) << "head and tail on the section: taken once";
  EXPECT_EQ(items[0].unit, facing);
  EXPECT_EQ(std::min(items[0].end1, items[0].end2), 50);
  EXPECT_EQ(std::max(items[0].end1, items[0].end2), 250);

  NearestUnit ahead;
  ASSERT_TRUE(NearestAtOrAbove(items, 0, ahead));
  EXPECT_EQ(ahead.unit, facing);
  EXPECT_EQ(ahead.distance, 50);
  EXPECT_EQ(ahead.orientation, 1);
  EXPECT_EQ(ahead.step, 0);

  NearestUnit viaSearch;
  ASSERT_TRUE(NearestUnitAhead(unit, viaSearch));
  EXPECT_EQ(viaSearch.distance, 50);
  EXPECT_EQ(viaSearch.orientation, 1);

  // Seen from the other unit, the searcher is 50 m ahead too, running the
  // same way as its own head looks: towards it.
  NearestUnit back;
  ASSERT_TRUE(NearestUnitAhead(CPe(facing), back));
  EXPECT_EQ(back.unit, searcher);
  EXPECT_EQ(back.distance, 50);

  // A reference inside the other unit's extent gives distance 0.
  ASSERT_TRUE(NearestAtOrAbove(items, 100, ahead));
  EXPECT_EQ(ahead.distance, 0);
  ASSERT_TRUE(NearestAtOrBelow(items, 100, ahead));
  EXPECT_EQ(ahead.distance, 0);
}

// The search ahead walks at least three sections and 400 m: with 100 m
// sections beyond the head section it reaches the fourth, with a long
// first section only the third.
TEST_F(NearestUnitsTest, TheSearchAheadCoversThreeSectionsAnd400Metres) {
  struct Case {
    int16_t first;  // length of Н2П
    const char *where, *ahead;
    bool found;
    int32_t step;
  } cases[] = {
      {100, "IП", "1СП", true, 4},     {100, "1СП", "IП", false, 0},
      {1000, "3СП", "IП", true, 3},    {1000, "IП", "1СП", false, 0},
  };
  for (const Case& c : cases) {
    SetLength("Н2П", c.first);
    SetLength("Н1П", 100);
    SetLength("3СП", 100);
    SetLength("IП", 100);
    recstore::PeRec pe = OnSection("Н3П'2", "Н2П", "", 50, 100);
    const DbAddr searcher = Create(pe);
    recstore::PeRec other = OnSection(c.where, c.ahead, "", 20, 10);
    other.NOMER_PE = 2003;
    const DbAddr standing = Create(other);
    NearestUnit ahead;
    EXPECT_EQ(NearestUnitAhead(CPe(searcher), ahead), c.found) << c.first << " " << c.where;
    if (c.found) {
      EXPECT_EQ(ahead.unit, standing);
      EXPECT_EQ(ahead.step, c.step) << c.where;
      EXPECT_EQ(ahead.orientation, 0) << "it heads away";
    }
    for (DbAddr u : {searcher, standing}) {
      recstore::SetCurrentRecord(u);
      recstore::DeleteRecord();
    }
  }
}

// Behind the tail: a unit on the section behind the tail section is found
// by the search behind and by the two-sided search, which also reports the
// unit ahead; a unit without section behind its head collects nothing on
// its head section in the two-sided search but still walks on.
TEST_F(NearestUnitsTest, UnitsBehindAndBothWays) {
  recstore::PeRec pe = OnSection("Н2П", "Н1П", "Н3П'2", 500, 300);
  const DbAddr middle = Create(pe);
  recstore::PeRec rear = OnSection("Н3П'2", "Н2П", "", 100, 200);
  rear.NOMER_PE = 2003;
  const DbAddr behindUnit = Create(rear);
  recstore::PeRec front = OnSection("Н1П", "3СП", "Н2П", 1400, 50);
  front.NOMER_PE = 2005;
  const DbAddr frontUnit = Create(front);

  NearestUnit behind;
  ASSERT_TRUE(NearestUnitBehind(CPe(middle), behind));
  EXPECT_EQ(behind.unit, behindUnit);
  EXPECT_EQ(behind.step, 2);

  NearestUnit a, b;
  FindNeighbourUnits(CPe(middle), &a, &b, 3, 3);
  EXPECT_EQ(a.unit, frontUnit);
  EXPECT_EQ(a.distance, 500 + 100 - 50) << "the front unit's tail is 50 m short of its head's 1400 m";
  EXPECT_EQ(b.unit, behindUnit);
  EXPECT_EQ(b.distance, (1500 - 500 - 300) + 100);

  // The same through the model interface's routine, by numbers; the
  // walk is not limited to the nearest sections.
  int32_t aheadNumber = -1, aheadDistance = -1, behindNumber = -1, behindDistance = -1, found = -1;
  EXPECT_EQ(rpcgetPeNeighbours(2001, &aheadNumber, &aheadDistance, &behindNumber, &behindDistance, &found), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(aheadNumber, 2005);
  EXPECT_EQ(aheadDistance, 550);
  EXPECT_EQ(behindNumber, 2003);
  EXPECT_EQ(behindDistance, 800);
  EXPECT_EQ(rpcgetPeNeighbours(4444, &aheadNumber, &aheadDistance, &behindNumber, &behindDistance, &found), 1);
  EXPECT_EQ(found, 0);

  // Without a section behind its head the unit does not look at its own
  // head section in the two-sided search but still walks on ahead.
  recstore::PeRec same = OnSection("Н1П", "3СП", "", 1480, 10);
  same.NOMER_PE = 2007;
  same.PG_PE = same.PH_PE = 0;
  const DbAddr blind = Create(same);
  recstore::PeRec beyond = OnSection("3СП", "IП", "", 30, 10);
  beyond.NOMER_PE = 2017;
  const DbAddr next = Create(beyond);
  FindNeighbourUnits(CPe(blind), &a, nullptr, 3, 0);
  EXPECT_EQ(a.unit, next);
  EXPECT_EQ(a.distance, 1480 + (60 - 30 - 10));
}

}  // namespace
