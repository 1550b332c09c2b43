// The main of every test program: GoogleTest's, with each test run in a game
// of its own, so that nothing one test leaves in a game's state reaches the
// next, whatever the order in which the program runs them. A suite that made
// one game for all its tests (in SetUpTestSuite) keeps it.
#include <gtest/gtest.h>

#include <memory>

#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

namespace {

class GamePerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    if (GameSlots::AnyInstalled()) return;
    game_ = std::make_unique<GameSlots>();
    game_->Install();
  }
  // The test's trace lines go to its own trace file, as a program's go to
  // its file when it ends, not to the next test's.
  void OnTestEnd(const testing::TestInfo&) override {
    FlushTraces();
    game_.reset();
  }

 private:
  std::unique_ptr<GameSlots> game_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new GamePerTest);
  return RUN_ALL_TESTS();
}
