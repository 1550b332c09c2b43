// Coupling on the sample's haul section Н2П (1500 m): a train of a
// locomotive and two wagons, and the shunting locomotive 51 standing
// against its head or its tail. Odd trains run east (towards Н3П'2), even
// ones west.
#include <gtest/gtest.h>

#include <vector>

#include "movement/CheckUp.h"
#include "movement/Coupling.h"
#include "movement/NearestUnits.h"
#include "movement/Locomotives.h"
#include "movement/Wagons.h"
#include "movement/Waiting.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"

namespace {

class CouplingTest : public TrackFixture {
 protected:
  struct Placed {
    DbAddr unit;
    std::vector<DbAddr> members;
  };
  // A unit of `kind` numbered `number` on Н2П heading towards `ahead`, its
  // head `head` metres before the joint there; a locomotive numbered like
  // the unit, then `wagons` wagons.
  static Placed Place(int32_t number, int kind, const char* ahead, int32_t head, int wagons) {
    const bool west = std::string(ahead) == "Н1П";
    const int16_t length = static_cast<int16_t>(20 + 14 * wagons);
    recstore::PeRec pe = OnSection("Н2П", ahead, west ? "Н3П'2" : "Н1П", head, length);
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    Placed p{Create(pe), {}};
    p.members.push_back(MemberLocomotive(number));
    for (int i = 0; i < wagons; ++i) p.members.push_back(MemberWagon(50000000 + number * 10 + i));
    for (DbAddr m : p.members) AddMember(p.unit, m);
    return p;
  }
  static std::vector<DbAddr> Members(DbAddr unit) {
    std::vector<DbAddr> out;
    for (const CPe::Member& m : CPe(unit).Members()) out.push_back(m.address);
    return out;
  }
  static std::vector<DbAddr> Join(std::vector<DbAddr> a, const std::vector<DbAddr>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// Whichever is named first, the train survives with its number; the
// shunting unit's members join it at the end where it stood, its sections
// there become the train's, and the shunting unit is gone.
TEST_F(CouplingTest, TheTrainSurvivesAndTheConsistsJoinInTrackOrder) {
  struct Case {
    const char* what;
    const char* ahead;     // the way both head
    bool shunterAhead;     // against the train's head, else its tail
    bool trainNamedFirst;
  } cases[] = {
      {"west, at the head, train first", "Н1П", true, true},
      {"west, at the head, shunter first", "Н1П", true, false},
      {"west, at the tail", "Н1П", false, false},
      {"east, at the head", "Н3П'2", true, false},
      {"east, at the tail", "Н3П'2", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t number = std::string(c.ahead) == "Н3П'2" ? 2001 : 2002;
    const Placed train = Place(number, 0, c.ahead, 1000, 2);
    const Placed shunter = Place(51, 1, c.ahead, c.shunterAhead ? 980 : 1048, 0);
    const CPe before(train.unit);
    int32_t first = c.trainNamedFirst ? number : 51;
    ASSERT_EQ(CouplePe(first, c.trainNamedFirst ? 51 : number), 0);
    EXPECT_EQ(first, number);

    const CPe joined(train.unit);
    CPe gone;
    EXPECT_FALSE(gone.FindByNumber(51)) << "the shunting unit left the model";
    EXPECT_EQ(qz::Value(joined.NOMER_PE), number);
    EXPECT_EQ(qz::Value(joined.LEN_PE), 68);
    EXPECT_EQ(qz::Value(joined.FLAG_FIXING), 4);
    if (c.shunterAhead) {
      EXPECT_EQ(qz::Value(joined.DISTANCEG_TO_JOINT), 980) << "the shunter's head is the train's";
      EXPECT_EQ(qz::Value(joined.DISTANCEH_TO_JOINT), qz::Value(before.DISTANCEH_TO_JOINT));
    } else {
      EXPECT_EQ(qz::Value(joined.DISTANCEH_TO_JOINT), 1068) << "the shunter's tail is the train's";
      EXPECT_EQ(qz::Value(joined.DISTANCEG_TO_JOINT), qz::Value(before.DISTANCEG_TO_JOINT));
    }
    // In track order from the head: the shunter first when it stood at the
    // head. The consist's first member is at the head with orientation 1.
    const bool listFromHead = joined.Orientation() == 1;
    const bool shunterFirstInList = c.shunterAhead == listFromHead;
    EXPECT_EQ(Members(train.unit),
              shunterFirstInList ? Join(shunter.members, train.members) : Join(train.members, shunter.members));
    EXPECT_EQ(joined.Orientation(), before.Orientation()) << "the train keeps its way";

    // The next case on an empty track.
    CPe view(train.unit);
    RemoveUnitFromModel(view, 0, true);
    MovementEventQueue::Instance().Clear();
  }
}

// A wagon check-up that was running on the train ends with the coupling:
// the joined consist is another one. Its end comes back to the one before
// and its end event goes.
TEST_F(CouplingTest, CouplingCancelsTheTrainsWagonCheckUp) {
  const Placed train = Place(2001, 0, "Н3П'2", 1000, 2);
  Place(51, 1, "Н3П'2", 980, 0);
  CPe checked(train.unit);
  StartCheckUp(checked);
  ASSERT_TRUE(IsCheckUpRunning(CPe(train.unit)));
  int32_t first = 51;
  ASSERT_EQ(CouplePe(first, 2001), 0);
  const CPe joined(train.unit);
  EXPECT_FALSE(IsCheckUpRunning(joined));
  EXPECT_EQ(qz::Value(joined.TIME_CHECK_UP), 0);
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    EXPECT_NE(qz::Value(e.type), kFinishCheckUpEvent) << "the check-up's end is gone";
}

// Two trains, or a number that names no unit, are refused with 1 and
// nothing changes; one number twice only answers 0.
TEST_F(CouplingTest, RefusalsChangeNothing) {
  const Placed train = Place(2001, 0, "Н3П'2", 1000, 2);
  const Placed other = Place(2003, 0, "Н3П'2", 980, 0);
  struct Case {
    int32_t first, second, answer;
  } cases[] = {{2001, 2003, 1}, {2003, 2001, 1}, {2001, 777, 1}, {777, 2001, 1}};
  for (const Case& c : cases) {
    int32_t first = c.first;
    EXPECT_EQ(rpccouplePe(&first, c.second), c.answer) << c.first << "+" << c.second;
    EXPECT_EQ(first, c.first);
  }
  int32_t same = 2001;
  EXPECT_EQ(rpccouplePe(&same, 2001), 0);
  EXPECT_EQ(Members(train.unit), train.members);
  EXPECT_EQ(Members(other.unit), other.members);
  EXPECT_EQ(qz::Value(CPe(train.unit).LEN_PE), 48);
}

// Procedure 8 with one number twice only refreshes the unit's couplers: a
// member marked for a cut loses its mark, the consist stays. With a cut
// member the securing check answers first: an unsecured unit with traction
// and wagons gives 2 and no mark changes; a secured one keeps only the cut
// member marked.
TEST_F(CouplingTest, CouplersRefreshedOnTheSameNumberTwiceAndAtACut) {
  const Placed train = Place(2001, 0, "Н3П'2", 1000, 2);
  CCar marked(train.members[2]);
  ASSERT_TRUE(marked.SetMarked(true));
  int32_t same = 2001;
  EXPECT_EQ(rpccouplePe(&same, 2001), 0);
  EXPECT_EQ(same, 2001);
  EXPECT_FALSE(CCar(train.members[2]).IsMarked());
  EXPECT_EQ(Members(train.unit), train.members);

  CPe unit(train.unit);
  ASSERT_EQ(unit.FLAG_FIXING & 0x01, 0);
  ASSERT_TRUE(CCar(train.members[2]).SetMarked(true));
  EXPECT_EQ(RefreshCouplers(unit, train.members[1]), 2);
  EXPECT_TRUE(CCar(train.members[2]).IsMarked()) << "a refusal changes nothing";
  EXPECT_FALSE(CCar(train.members[1]).IsMarked());
  unit.FLAG_FIXING = 1;
  unit.CheckJointDistance();
  EXPECT_EQ(RefreshCouplers(unit, train.members[1]), 0);
  EXPECT_FALSE(CLok(train.members[0]).IsMarked());
  EXPECT_TRUE(CCar(train.members[1]).IsMarked());
  EXPECT_FALSE(CCar(train.members[2]).IsMarked());
}

}  // namespace

namespace {

// The shunting unit 51 of two locomotives, 51 and 2501, on Н2П heading
// west; a unit numbered 2501 elsewhere when the case says so.
class UncouplingTest : public CouplingTest {
 protected:
  Placed TwoLocomotives() {
    Placed p = Place(51, 1, "Н1П", 1000, 0);
    CPe unit(p.unit);
    unit.LEN_PE = 40;
    unit.DISTANCEH_TO_JOINT = 1040;
    unit.CheckJointDistance();
    p.members.push_back(MemberLocomotive(2501));
    AddMember(p.unit, p.members.back());
    return p;
  }
};

// Without a marked member, member number 0 cuts nothing; a member number
// that is not in the consist neither.
TEST_F(UncouplingTest, NoMemberAtTheCutChangesNothing) {
  const Placed unit = TwoLocomotives();
  for (int32_t member : {0, 777, 51}) {
    EXPECT_EQ(rpcuncouplePe(51, member, 0), 1) << member;
    EXPECT_EQ(Members(unit.unit), unit.members);
    EXPECT_EQ(qz::Value(CPe(unit.unit).LEN_PE), 40);
  }
  EXPECT_EQ(rpcuncouplePe(53, 2501, 0), 1) << "no such unit";
  CPe none;
  EXPECT_FALSE(none.FindByNumber(2501));
}

// The locomotive 2501 cut off gets its own number while no unit has it,
// else a free number from 1000 to 3999; the two parts stand against each
// other and share the old length.
TEST_F(UncouplingTest, TheCutOffUnitTakesItsLocomotivesNumberWhenFree) {
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "2501 taken" : "2501 free");
    const Placed unit = TwoLocomotives();
    Placed other{};
    if (taken) other = Place(2501, 0, "Н3П'2", 200, 0);
    {
      // A check-up on the unit stays the unit's; the part cut off has none.
      CPe checked(unit.unit);
      checked.TIME_CHECK_UP = SimSecond() + 600;
      checked.CheckJointDistance();
    }
    ASSERT_EQ(rpcuncouplePe(51, 2501, 1), 0);

    const CPe kept(unit.unit);
    EXPECT_EQ(kept.PlainNumber(), 51);
    EXPECT_EQ(Members(unit.unit), std::vector<DbAddr>{unit.members[0]});
    NearestUnit ahead, behind;
    FindNeighbourUnits(kept, &ahead, &behind, 1, 1);
    const NearestUnit& near = ahead.Found() && ahead.distance == 0 ? ahead : behind;
    ASSERT_TRUE(near.Found());
    EXPECT_EQ(near.distance, 0) << "the parts stand against each other";
    const CPe cut(near.unit);
    EXPECT_EQ(Members(cut.address), std::vector<DbAddr>{unit.members[1]});
    EXPECT_EQ(qz::Value(cut.TIP_PE), 1);
    EXPECT_FALSE(IsCheckUpRunning(cut));
    EXPECT_TRUE(IsCheckUpRunning(kept));
    EXPECT_EQ(qz::Value(kept.LEN_PE), 20);
    EXPECT_EQ(qz::Value(cut.LEN_PE), 20);
    if (taken) {
      EXPECT_GE(cut.PlainNumber(), 1000);
      EXPECT_LE(cut.PlainNumber(), 3999);
      EXPECT_NE(cut.PlainNumber(), 2501);
    } else {
      EXPECT_EQ(cut.PlainNumber(), 2501);
    }
    for (DbAddr u : {unit.unit, cut.address, other.unit}) {
      if (u == 0) continue;
      CPe view(u);
      RemoveUnitFromModel(view, 0, true);
    }
    MovementEventQueue::Instance().Clear();
  }
}

// The cut at the marked member keeps the unit's direction, whichever way it
// heads; the marks are gone from both parts. Without a marked member
// nothing is cut (1).
TEST_F(UncouplingTest, UncoupleAtMarkKeepsTheDirection) {
  for (const char* ahead : {"Н1П", "Н3П'2"}) {
    SCOPED_TRACE(ahead);
    const Placed unit = Place(51, 1, ahead, 1000, 0);
    {
      CPe view(unit.unit);
      view.LEN_PE = 40;
      view.DISTANCEH_TO_JOINT = 1040;
      view.CheckJointDistance();
    }
    const DbAddr second = MemberLocomotive(2501);
    AddMember(unit.unit, second);
    CPe view(unit.unit);
    const int direction = view.Direction();
    ASSERT_NE(direction, 0);
    EXPECT_EQ(UncoupleAtMark(view), 1);
    EXPECT_EQ(Members(unit.unit), (std::vector<DbAddr>{unit.members[0], second}));

    ASSERT_TRUE(CLok(second).SetMarked(true));
    CPe again(unit.unit);
    EXPECT_EQ(UncoupleAtMark(again), 0);
    // The unit keeps the part at its head end: the first member heads a
    // unit of direction 1, the last one a unit of direction 2.
    const CPe kept(unit.unit);
    EXPECT_EQ(kept.Direction(), direction);
    EXPECT_EQ(qz::Value(kept.LEN_PE), 20);
    EXPECT_EQ(Members(unit.unit), std::vector<DbAddr>{direction == 1 ? unit.members[0] : second});
    EXPECT_FALSE(CLok(second).IsMarked());
    std::vector<DbAddr> units;
    for (int at = recstore::FirstRecord(recstore::PE_REC); at == 0; at = recstore::NextRecord(recstore::PE_REC)) {
      DbAddr u = 0;
      recstore::GetCurrentRecord(&u);
      units.push_back(u);
    }
    EXPECT_EQ(units.size(), 2u) << "the part cut off is a unit of its own";
    for (DbAddr u : units) {
      CPe gone(u);
      RemoveUnitFromModel(gone, 0, true);
    }
    MovementEventQueue::Instance().Clear();
  }
}

// With every number of the drawn range taken and the locomotive's own
// number taken too, the search ends with none instead of drawing forever.
TEST_F(UncouplingTest, AFullNumberRangeEndsTheSearch) {
  recstore::PeRec pe{};
  pe.VBAD_PE = -1;
  for (int32_t n = 1000; n <= 3999; ++n) {
    pe.NOMER_PE = n;
    ASSERT_EQ(recstore::CreateRecord(pe), 0);
  }
  EXPECT_EQ(NewUnitNumber({2501}), 0);
  EXPECT_EQ(NewUnitNumber({2501, 4100}), 4100) << "a free locomotive number still serves";
}

}  // namespace
