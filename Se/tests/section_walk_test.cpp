// The bound of the walks along the section chain: a step made twice in one
// walk ends it, and the error log says so once.
#include <gtest/gtest.h>

#include "Se/SectionWalk.h"
#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

TEST(SectionWalk, AStepMadeTwiceEndsTheWalkWithOneLogLine) {
  testsupport::TempFolder dir("section-walk");
  const std::string before = ErrorFolder();
  SetErrorFolder(dir.path().string());
  SectionWalkGuard guard("Обход");
  EXPECT_TRUE(guard.Enter(10, 20));
  EXPECT_TRUE(guard.Enter(20, 10)) << "the same two sections the other way round";
  EXPECT_TRUE(guard.Enter(20, 30));
  EXPECT_FALSE(guard.Enter(10, 20)) << "a ring: the walk ends";
  EXPECT_FALSE(guard.Enter(20, 30));
  const std::string log = dir.Read("serious.err");
  SetErrorFolder(before);
  const std::string line = "Обход: участок 20 пройден повторно, обход прерван";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged once";
  SectionWalkGuard fresh("Обход");
  EXPECT_TRUE(fresh.Enter(10, 20)) << "each walk has its own steps";
}

}  // namespace
