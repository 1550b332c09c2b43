// The repair crews: numbering in the game, the cyclic names, the per-duty
// reservation, the spare crew past the pool, release and the saved record.
#include "Lgk/Crowd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "qzlib/GameSlots.h"
#include "qzlib/parse_error.h"

namespace {

// Each test in a fresh game: the crew counter starts at 0.
class CrowdTest : public ::testing::Test {
 protected:
  void SetUp() override { game_.Install(); }
  GameSlots game_;
};

TEST_F(CrowdTest, AFreshPoolNumbersItsCrewsAndNamesThemCyclically) {
  const Crowd reference(0);
  std::vector<std::string> table;
  for (const RepairCrew& c : reference.Crews()) table.push_back(c.name);
  EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), 54u) << "54 surnames";
  EXPECT_EQ(std::count(table.begin(), table.end(), Crowd::SpareSurname()), 0);
  for (uint32_t offset = 0; offset < 6; ++offset) {
    // The reference pool has already taken 54 numbers from the fixture's game, so each pass
    // installs a game of its own for the ids to start at 1.
    GameSlots game;
    game.Install();
    const Crowd pool(offset);
    ASSERT_EQ(pool.Crews().size(), 54u);
    for (int32_t i = 0; i < 54; ++i) {
      EXPECT_EQ(pool.Crews()[i].id, i + 1);
      EXPECT_EQ(pool.Crews()[i].busy, 0);
      // The names wrap round: with offset 5 the crew at i = 50 gets table[55 % 54], the second
      // surname.
      EXPECT_EQ(pool.Crews()[i].name, table[(offset + i) % 54]) << offset << " " << i;
    }
    // A crew made without a pool draws from the same counter, so 54 pooled crews are followed by
    // 55.
    EXPECT_EQ(RepairCrew().id, 55) << "the next crew built";
  }
  const Crowd byClock;
  EXPECT_NE(std::find(table.begin(), table.begin() + 6, byClock.Crews()[0].name), table.begin() + 6)
      << "the clock's offset is 0 to 5";
}

TEST_F(CrowdTest, ADutyKeepsItsCrewsAndAnExhaustedPoolLendsTheSpare) {
  Crowd pool(0);
  const RepairCrew first = pool.Allocate(8, kCrewAssignment);
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.busy, 1);
  const RepairCrew second = pool.Allocate(16, kCrewAssignment);
  EXPECT_EQ(second.id, 2) << "crew 1 is busy";
  pool.Release(first);
  pool.Release(first);
  EXPECT_EQ(pool.Crews()[0].busy, 0) << "released twice: free";
  EXPECT_EQ(pool.Crews()[0].duty, 8) << "its keys stay";
  // Crew 1 is free but still carries duty 8 and crew 2 is busy, so duty 16 gets the third.
  EXPECT_EQ(pool.Allocate(16, kCrewAssignment).id, 3) << "crew 1 is kept for duty 8";
  EXPECT_EQ(pool.Allocate(8, kCrewAssignment).id, 1);

  // Taking every remaining crew: the pool has none left for anybody.
  for (int i = 3; i < 54; ++i) EXPECT_EQ(pool.Allocate(1, kCrewAssignment).id, i + 1);
  // Crews 1 to 3 were busy already and the loop took 4 to 54. The spare is no member of the pool:
  // it stays at busy 0 and takes the next number, 55.
  const RepairCrew spare = pool.Allocate(1, kCrewAssignment);
  EXPECT_EQ(spare.name, Crowd::SpareSurname());
  EXPECT_EQ(spare.busy, 0);
  EXPECT_EQ(spare.id, 55);
  pool.Release(spare);
  for (const RepairCrew& c : pool.Crews()) EXPECT_EQ(c.busy, 1) << "the spare's release changes nothing";
}

TEST_F(CrowdTest, TheSavedRecordCarriesTheGamesCounter) {
  Crowd pool(0);
  RepairCrew crew = pool.Allocate(9, kCrewAssignment);
  qz::ByteWriter w;
  crew.Save(w);
  EXPECT_EQ(w.Out().size(), 1u + 4 + 4 + 4 + 4 + crew.name.size());
  // The counter stood at 54 when the crew was saved; it is moved to 7 so that the 54 seen later
  // can only come from loading.
  RepairCrewCounter() = 7;
  qz::ByteReader r(w.Out());
  const RepairCrew loaded(r);
  EXPECT_EQ(RepairCrewCounter(), 54) << "the saved counter replaces the game's";
  // The crew was saved as number 1 but comes back with the counter's value as its id.
  EXPECT_EQ(loaded.id, 54);
  EXPECT_EQ(loaded.name, crew.name);
  EXPECT_EQ(loaded.busy, 1);
  EXPECT_EQ(loaded.duty, 9);
  EXPECT_EQ(loaded.assignment, kCrewAssignment);
  // A cut record is damage, not a crash.
  const std::string cut = w.Out().substr(0, 6);
  // Six bytes are fewer than the 17 that come with even an empty name, so loading must run out of
  // data and throw.
  qz::ByteReader short_(cut);
  EXPECT_THROW(RepairCrew{short_}, ParseError);
}

TEST_F(CrowdTest, TheFaultServiceHasTheGamesPool) {
  StartFaultService();
  EXPECT_EQ(GetFaultManager()->Crews().Crews().size(), 54u);
  EXPECT_EQ(GetFaultManager()->Crews().Crews().back().id, 54);
}

}  // namespace
