#include "qzlib/DryRun.h"

#include <gtest/gtest.h>

#include <thread>

#include "qzlib/error.h"
#include "test_support.h"

namespace {

// A write point as the model's are: it notes the change, then makes it.
void Write(int& target, int value) {
  if (target == value) return;
  NoteGameChange();
  target = value;
}

// A dry run stops at the first write, before it changes anything; a command
// that reaches no write answers that it would not act; outside a dry run the
// changes are counted and made.
TEST(DryRunTest, StopsAtTheFirstWriteAndCountsOutside) {
  int state = 1;
  const uint64_t before = GameChangeCount();
  bool afterWrite = false;
  EXPECT_TRUE(DryRun::Run([&] {
    Write(state, 2);
    afterWrite = true;
  }));
  EXPECT_EQ(state, 1);
  EXPECT_FALSE(afterWrite);
  EXPECT_FALSE(DryRun::Run([&] { Write(state, 1); })) << "the same value is no change";
  EXPECT_FALSE(InDryRun());
  EXPECT_EQ(GameChangeCount(), before);
  Write(state, 3);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(GameChangeCount(), before + 1);
}

// A dry run inside another answers for itself; the outer one goes on.
TEST(DryRunTest, AnInnerDryRunAnswersForItself) {
  int state = 0;
  bool inner = false, reached = false;
  EXPECT_FALSE(DryRun::Run([&] {
    inner = DryRun::Run([&] { Write(state, 1); });
    reached = InDryRun();
  }));
  EXPECT_TRUE(inner);
  EXPECT_TRUE(reached);
  EXPECT_EQ(state, 0);
}

// The mode is the calling thread's: another thread's writes go on.
TEST(DryRunTest, AnotherThreadWritesAsUsual) {
  int other = 0;
  bool otherInDryRun = true;
  EXPECT_FALSE(DryRun::Run([&] {
    std::thread t([&] {
      otherInDryRun = InDryRun();
      Write(other, 5);
    });
    t.join();
  }));
  EXPECT_FALSE(otherInDryRun);
  EXPECT_EQ(other, 5);
}

class DryRunLog : public ErrorFolderTest {};

// A refusal that the command logs is the execution's to report: the dry run
// writes nothing to the error log, the execution after it does.
TEST_F(DryRunLog, NothingIsLoggedInADryRun) {
  SetErrorFolder(folder_.string());
  EXPECT_EXIT(
      {
        DryRun::Run([] { LogError("refused in a dry run"); });
        LogError("refused for real");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = Read("serious.err");
  EXPECT_EQ(CountOf(log, "refused in a dry run"), 0u);
  EXPECT_EQ(CountOf(log, "refused for real"), 1u);
}

}  // namespace
