#include <gtest/gtest.h>

#include <vector>

#include "movement/CPe.h"
#include "movement/UnitPlaceSearch.h"
#include "recstore/engine.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

// Units with head and tail on 4П of Березино, their next objects being 3П
// ahead of the head and IП behind the tail (any addresses serve: the search
// compares them only).
class UnitPlaceSearchTest : public SampleUnitsFixture {
 protected:
  DbAddr Unit(int32_t head, int32_t tail, DbAddr next, bool moving = false, int32_t features = 0) {
    recstore::PeRec pe{};
    pe.NOMER_PE = ++number_;
    pe.VBAD_PE = -1;
    pe.LEN_PE = 100;
    pe.G_PE = pe.H_PE = A("4П");
    pe.SG_PE = next;
    pe.SH_PE = A("IП");
    pe.DISTANCEG_TO_JOINT = head;
    pe.DISTANCEH_TO_JOINT = tail;
    pe.FEATURES = features;
    if (moving) {
      pe.T_BEG = SimSecond() - 10;  // 10 s at 36 km/h: 100 m covered
      pe.V_BEG = 36;
    }
    return Create(pe);
  }
  UnitPlaceSearch Heads(int32_t position) const { return {recstore::G_PE, A("4П"), A("3П"), position}; }
  int32_t number_ = 4000;
};

TEST_F(UnitPlaceSearchTest, NearestAndWithinOnTheHeadKey) {
  const DbAddr a = Unit(300, 0, A("3П"));
  const DbAddr b = Unit(500, 0, A("3П"));
  const DbAddr c = Unit(500, 0, A("3П"));            // as far as b, later in key order
  const DbAddr elsewhere = Unit(400, 0, A("Ч1П'2"));  // another neighbour: never found
  const UnitPlaceSearch s = Heads(400);
  EXPECT_EQ(s.Distance(a), 100);
  EXPECT_EQ(s.Distance(b), 100);
  EXPECT_EQ(s.Distance(elsewhere), UnitPlaceSearch::kNoDistance);

  const UnitPlaceSearch::Found nearest = s.Nearest(UnitPlaceSearch::kNoDistance, 0);
  EXPECT_EQ(nearest.unit, c) << "the later of equal distances";
  EXPECT_EQ(nearest.distance, 100);
  // Exactly at the limit: found by Nearest, not by Within.
  EXPECT_EQ(s.Nearest(100, 0).unit, c);
  EXPECT_EQ(s.Nearest(99, 0).unit, 0u);
  EXPECT_EQ(s.Within(100), std::vector<DbAddr>{});
  EXPECT_EQ(s.Within(101), (std::vector<DbAddr>{a, b, c}));
  EXPECT_EQ(s.Within(UnitPlaceSearch::kNoDistance), (std::vector<DbAddr>{a, b, c}));

  // Only a unit with another neighbour at the point: none, whatever the limit.
  const UnitPlaceSearch other{recstore::G_PE, A("4П"), A("Н1П"), 400};
  EXPECT_EQ(other.Nearest(UnitPlaceSearch::kNoDistance, 0).unit, 0u);
  EXPECT_TRUE(other.Within(UnitPlaceSearch::kNoDistance).empty());
  // Another key is no search at all.
  const UnitPlaceSearch wrongKey{recstore::NOMER_PE, A("4П"), A("3П"), 400};
  EXPECT_EQ(wrongKey.Distance(a), UnitPlaceSearch::kNoDistance);
  EXPECT_TRUE(wrongKey.Within(UnitPlaceSearch::kNoDistance).empty());
}

TEST_F(UnitPlaceSearchTest, MovementModesHeldUnitsAndTails) {
  const DbAddr standing = Unit(600, 0, A("3П"));
  const DbAddr moving = Unit(450, 0, A("3П"), true);  // now 350 m from the joint
  const DbAddr held = Unit(420, 0, A("3П"), true, 0x400);
  const UnitPlaceSearch s = Heads(400);
  EXPECT_EQ(s.Distance(moving), 50) << "its current distance to the joint";
  EXPECT_EQ(s.Distance(held), 20) << "held: the stored distance";
  struct Case {
    int mode;
    DbAddr nearest;
  } cases[] = {{0, held}, {3, held}, {1, held}, {2, standing}};
  for (const Case& c : cases) EXPECT_EQ(s.Nearest(UnitPlaceSearch::kNoDistance, c.mode).unit, c.nearest) << c.mode;
  EXPECT_FALSE(UnitMotionFilter(0, 0));
  EXPECT_TRUE(UnitMotionFilter(moving, 1));
  EXPECT_FALSE(UnitMotionFilter(moving, 2));

  // The tail key looks at SH_PE and the tail's distance.
  const UnitPlaceSearch tails{recstore::H_PE, A("4П"), A("IП"), 100};
  EXPECT_EQ(tails.Distance(standing), 100);
  EXPECT_EQ(tails.Nearest(UnitPlaceSearch::kNoDistance, 0).distance, 100);
  EXPECT_EQ(tails.Within(101).size(), 3u);
}

}  // namespace
