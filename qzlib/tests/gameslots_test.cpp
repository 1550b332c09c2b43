// The per-game objects: made on first use in the game in hand, ended with
// their game latest made first, and the game before back in hand when a game
// ends, in whatever order games end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qzlib/GameSlots.h"

namespace {

std::vector<std::string> g_ends;

struct First {
  ~First() { g_ends.push_back("first"); }
  int value = 0;
};
struct Second {
  // Made after the first, which it uses: it ends before it.
  Second() : first(&*kFirst) {}
  ~Second() { g_ends.push_back("second of " + std::to_string(first->value)); }
  First* first;
  static const GameSlot<First> kFirst;
};
constinit const GameSlot<First> Second::kFirst("first");
constinit const GameSlot<Second> kSecond("second");

TEST(GameSlots, ObjectsAreMadeOnFirstUseAndEndWithTheirGameLatestFirst) {
  g_ends.clear();
  {
    GameSlots game;
    game.Install();
    EXPECT_EQ(Second::kFirst.FindIn(game), nullptr);
    EXPECT_EQ(game.ObjectCount(), 0u);
    kSecond->first->value = 7;
    EXPECT_EQ(&*Second::kFirst, kSecond->first) << "the second's constructor made the first in the same game";
    EXPECT_EQ(game.ObjectCount(), 2u);
  }
  EXPECT_EQ(g_ends, (std::vector<std::string>{"second of 7", "first"}));
}

TEST(GameSlots, EndingAGameGivesBackTheOneBeforeInAnyOrder) {
  GameSlots outer;
  outer.Install();
  Second::kFirst->value = 1;
  auto a = std::make_unique<GameSlots>();
  a->Install();
  Second::kFirst->value = 2;
  auto b = std::make_unique<GameSlots>();
  b->Install();
  Second::kFirst->value = 3;
  EXPECT_EQ(&GameSlots::Current(), b.get());
  // The covered game ends first: the newest stays in hand, and after it the
  // outer one comes back.
  a.reset();
  EXPECT_EQ(Second::kFirst->value, 3);
  b.reset();
  EXPECT_EQ(&GameSlots::Current(), &outer);
  EXPECT_EQ(Second::kFirst->value, 1);
  EXPECT_TRUE(GameSlots::AnyInstalled());
}

}  // namespace
