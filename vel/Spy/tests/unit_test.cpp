// A rolling unit's context on the sample's track: stepping its head and
// tail, moving it to a section ahead, and a destination against its
// direction refused with the logged position.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "qzlib/Packed.h"
#include "spy_sample.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Spy/Observers.h"
#include "Spy/SpyBase.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyUnit.h"
#include "Spy/MovementObservers.h"
#include "Se/Boards.h"
#include "Tu/ActiveStations.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

namespace {

using SpyUnitTest = SpySampleTest;

TEST_F(SpyUnitTest, AOneSectionUnitStepsHeadThenTailAndStandsInOneSectionFurtherOn) {
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  EXPECT_TRUE(u.OneSection());
  ModelMemory::Instance().StateView()[static_cast<size_t>(Index(ahead_))] = 1;
  u.AdvanceHead();
  EXPECT_FALSE(u.OneSection());
  EXPECT_EQ(u.Head(), ahead_);
  EXPECT_EQ(u.AheadOfHead(), AdjacencyNext(track_, ahead_));
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(ahead_)))->status, kSpyZn);
  u.AdvanceTail();
  EXPECT_TRUE(u.OneSection());
  EXPECT_EQ(u.Tail(), ahead_);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(track_)))->status, kSpySw);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(track_)))->since, kTen);
  // Written back and read again.
  EXPECT_TRUE(u.Changed());
  EXPECT_TRUE(u.Stamp());
  SpyUnitRecord again;
  ASSERT_TRUE(again.Read(unit_));
  EXPECT_EQ(again.Head(), ahead_);
  EXPECT_EQ(qz::Value(again.Image().LAST_CHANGE_TIME_PE), static_cast<uint32_t>(kTen));
  // A unit address that is no unit marks the context invalid.
  SpyUnitRecord none;
  EXPECT_FALSE(none.Read(track_ + 0x7000000));
  EXPECT_TRUE(none.Invalid());
}

TEST_F(SpyUnitTest, MoveToReachesASectionAheadAndRefusesOneBehind) {
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  const recstore::DbAddr further = AdjacencyNext(track_, ahead_);
  ASSERT_NE(further, 0u);
  EXPECT_EQ(u.MoveTo(further), 0);
  EXPECT_EQ(u.Head(), further);
  EXPECT_TRUE(u.OneSection());

  ASSERT_TRUE(u.Read(unit_));
  EXPECT_EQ(u.MoveTo(behind_), 9);
  EXPECT_EQ(u.Head(), track_);
  EXPECT_EQ(u.Tail(), track_);
  EXPECT_EQ(u.AheadOfHead(), ahead_);
  const std::string err = testsupport::ReadFile(dir_ / "model" / "serious.err");
  char expected[128];
  std::snprintf(expected, sizeof expected, "Адрес участка назначения(%X) не совпадает с направлением поезда.", behind_);
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  EXPECT_NE(err.find(std::string("Голова: ") + [&] {
              char t[16];
              std::snprintf(t, sizeof t, "%X", track_);
              return std::string(t);
            }() + "[IIП(1)]"),
            std::string::npos)
      << err;
}

// The redraw pass's change of a section that a unit's head has entered is
// explained by the unit; one without a unit is not.
TEST_F(SpyUnitTest, AnOccupiedSectionWithAUnitIsZnAndOneWithoutIsLz) {
  const recstore::DbAddr other = Section("IП");
  ModelMemory& m = ModelMemory::Instance();
  for (const recstore::DbAddr s : {track_, other}) m.StateView()[static_cast<size_t>(Index(s))] = 1;
  SpyObjectChanged(track_, 1, 0, 3, 0, Index(track_));
  SpyObjectChanged(other, 1, 0, 3, 0, Index(other));
  GameClock::Instance().Set(kTen + 4, 0);
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(track_)))->status, kSpyZn);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(track_)))->since, kTen + 4);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(other)))->status, kSpyLz);
  SpyObjectChanged(track_, 0, 1, 3, 0, Index(track_));
  SpyObjectChanged(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(track_)))->status, kSpySw);
}

TEST_F(SpyUnitTest, AFalseFreenessOutlivesTheLimitOfItsUnitsKind) {
  struct Case {
    int kind;
    int32_t age, answer;
  } cases[] = {{0, 300, 300}, {0, 301, -1}, {8, 200, 200}, {4, 301, -1}, {1, 60, 60},
               {7, 61, -1},   {9, 61, -1},  {2, 600, 600}, {2, 601, -1}, {5, 10, 10}};
  for (const Case& c : cases) {
    recstore::PeRec pe{};
    pe.TIP_PE = static_cast<char>(c.kind);
    pe.LAST_CHANGE_TIME_PE = static_cast<uint32_t>(kTen - c.age);
    EXPECT_EQ(SpyFalseFreeAge(pe), c.answer) << c.kind << " " << c.age;
  }
  // The unknown kinds' error is written once.
  const std::string err = testsupport::ReadFile(dir_ / "model" / "serious.err");
  const std::string text = "Неверный тип ПЕ при очистке ложной свободности";
  ASSERT_NE(err.find(text), std::string::npos) << err;
  EXPECT_EQ(err.find(text, err.find(text) + 1), std::string::npos) << err;
}

TEST_F(SpyUnitTest, ANumberGoesToTheBoardsOfTheSectionsFromTailToHead) {
  SpyUnitRecord u;
  ASSERT_TRUE(u.Read(unit_));
  BoardTextTable::Instance().Clear();
  for (const int code : {1, 0x40, 0x7F}) SpyPropagateOccupancy(unit_, u.Image(), 1, code);
  EXPECT_TRUE(ShownBoards().empty());
  SpyPropagateOccupancy(unit_, u.Image(), 1, 0);
  EXPECT_EQ(ShownBoards(), (std::map<std::string, std::string>{{"№2", "2"}}));
  SpyPropagateOccupancy(unit_, u.Image(), -1, 0);
  EXPECT_TRUE(ShownBoards().empty());

  // Tail on the haul's Ч3П, head on IIП: SH_PE is the head, two boards.
  const recstore::DbAddr haul = Section("Ч3П");
  u.SetPosition(track_, ahead_, haul, track_);
  ASSERT_TRUE(u.WriteBack());
  SpyPropagateOccupancy(unit_, u.Image(), 1, 0x80);
  const auto shown = ShownBoards();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.count("№2"), 1u);
  EXPECT_EQ(shown.count("№Ч"), 1u);
  // The station model's form takes the number off all of them.
  SpyPropagateOccupancy(unit_, UINT32_MAX);
  EXPECT_TRUE(ShownBoards().empty());
}

// A unit is straight when the track leads from its head to its tail or a
// board section is met on the way; a chain that ends first is a crooked
// train, logged with its position; a tail reached that is no board
// section is not straight either, without a message.
TEST_F(SpyUnitTest, AUnitWhoseTrackFromTheHeadNeverReachesItsTailIsACrookedTrain) {
  const recstore::DbAddr onBoard = Section("Ч3П"), block = Section("Ч2П"), outer = Section("Ч1П'2"),
                         otherTrack = Section("Н2П");
  struct Case {
    const char* what;
    recstore::DbAddr head, aheadOfHead, tail;
    bool straight, logged;
  } cases[] = {{"towards a board section", block, outer, onBoard, true, false},
               {"on a board section", track_, ahead_, behind_, true, false},
               {"tail not a board section", block, onBoard, outer, false, false},
               {"tail on another track", block, onBoard, otherTrack, false, true}};
  for (const Case& c : cases) {
    const std::filesystem::path err = dir_ / "model" / "serious.err";
    std::filesystem::remove(err);
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(c.head, c.aheadOfHead, c.tail, c.head);
    EXPECT_EQ(u.CheckStraight(), c.straight) << c.what;
    const std::string text = std::filesystem::exists(err) ? testsupport::ReadFile(err) : std::string();
    EXPECT_EQ(text.find("Кривой поезд") != std::string::npos, c.logged) << c.what;
    if (c.logged) {
      EXPECT_NE(text.find("Ч2П(1)"), std::string::npos) << text;
    }
  }
}

// The parity of a movement is told by the first signal on the way: the
// even entry signal Ч on Ч3П, which guards its end towards 4СП, makes a
// move from the haul into the station even and one out of it odd; the
// movement asks it as the haul direction of a head step.
TEST_F(SpyUnitTest, TheFirstSignalOnTheWayTellsTheParityOfAMovement) {
  const recstore::DbAddr approach = Section("Ч3П"), block = Section("Ч2П"), entry = Section("4СП");
  EXPECT_EQ(SpyMovementParity(approach, block), 2);
  EXPECT_EQ(SpyMovementParity(approach, entry), 1);
  EXPECT_EQ(HaulDirectionBetween(block, approach), 2);
  EXPECT_EQ(HaulDirectionBetween(entry, approach), 1);
  EXPECT_EQ(SpyMovementParity(0, block), 0);
  // No section of the sample is a station track with a number board.
  EXPECT_EQ(PassingPointCount(track_), 0);
}

}  // namespace
