// The main of every test program: GoogleTest's, with each test run in a game
// of its own, so that nothing one test leaves in a game's state reaches the
// next, whatever the order in which the program runs them. A suite that made
// one game for all its tests (in SetUpTestSuite) keeps it. A test in a game
// of its own also starts on a workstation of field equipment, as a program
// does before its start chooses the exchange mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "qzlib/Exchange.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

class GamePerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    if (GameSlots::AnyInstalled()) return;
    game_ = std::make_unique<GameSlots>();
    game_->Install();
    // The workstation's exchange mode is the program's, chosen at its start:
    // each test's game starts as a program does, against field equipment,
    // whatever mode the test before it chose.
    SetExchangeMode(Exchange::Field);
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

// Each test program keeps its temporary files in a folder of its own and
// removes it when its tests are done: what a death test's child makes (a
// child of the "threadsafe" style runs its test's fixture again) and the
// error files and dumps of the fatal stops that death tests provoke would
// otherwise stay behind in the system's temporary folder. The programs a
// test starts, and the death tests' children, inherit the folder.
std::filesystem::path MakePrivateTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (std::filesystem::path(base && *base ? base : "/tmp") / "vel-tests-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  ::setenv("TMPDIR", pattern.c_str(), 1);
  ::setenv("TEST_TMPDIR", pattern.c_str(), 1);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A death test's child works in its parent's folder.
  const bool deathChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const std::filesystem::path temporary = deathChild ? std::filesystem::path() : MakePrivateTemporaryFolder();
  // The error log of the tests' own process goes to that folder too, not to
  // the program's folder in the build (a test that reads its log sets a
  // folder of its own).
  if (const char* folder = std::getenv("TMPDIR"); folder && *folder) SetErrorFolder(folder);
  testing::UnitTest::GetInstance()->listeners().Append(new GamePerTest);
  const int result = RUN_ALL_TESTS();
  if (!temporary.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temporary, ec);
  }
  return result;
}
