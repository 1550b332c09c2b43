/*
 * Tests the table of database error codes that callers currently expect. A caller puts a code into
 * a free slot, keeps the slot's index, and gives the index back when done; a code is tolerated
 * while some slot holds it. The table outlives a single test, so the fixture zeroes it before and
 * after each one.
 */
#include "qzlib/DbSlots.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "qzlib/error.h"
#include "test_support.h"

namespace {

class DbSlots : public ErrorFolderTest {
 protected:
  void SetUp() override {
    ErrorFolderTest::SetUp();
    SetErrorFolder(folder_.string());
    for (int& slot : DbSlotTable()) slot = 0;
  }
  void TearDown() override {
    for (int& slot : DbSlotTable()) slot = 0;
    ErrorFolderTest::TearDown();
  }
};

TEST_F(DbSlots, HeldCodesAreToleratedUntilReleased) {
  int a = -1, b = -1, c = -1;
  DbSlotAdd(&a, -905);
  DbSlotPair(&b, &c, -6, -5);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  for (int code : {-905, -6, -5}) EXPECT_TRUE(DbErrorTolerated(code)) << code;
  EXPECT_FALSE(DbErrorTolerated(-914));
  EXPECT_FALSE(DbErrorTolerated(0)) << "a free slot holds 0, which is no expected error";

  DbSlotRelease(b, c);
  EXPECT_FALSE(DbErrorTolerated(-6));
  EXPECT_FALSE(DbErrorTolerated(-5));
  EXPECT_TRUE(DbErrorTolerated(-905));

  // Freed slots are given again, the first free one first.
  int d = -1;
  // Slot 0 still holds -905 and slots 1 and 2 were just freed, so the search from the start gives
  // 1.
  DbSlotAdd(&d, -5);
  EXPECT_EQ(d, 1);
  DbSlotRelease(a);
  DbSlotRelease(d);
  for (int held : DbSlotTable()) EXPECT_EQ(held, 0);
}

TEST_F(DbSlots, OneCodeInTwoSlotsStaysToleratedWhileEitherHoldsIt) {
  int a = -1, b = -1;
  DbSlotAdd(&a, -6);
  DbSlotAdd(&b, -6);
  // A release goes by index, not by code: slot 0 is cleared while slot 1 keeps its own -6.
  DbSlotRelease(a);
  EXPECT_TRUE(DbErrorTolerated(-6));
  DbSlotRelease(b);
  EXPECT_FALSE(DbErrorTolerated(-6));
}

TEST_F(DbSlots, CodeZeroTakesNoSlotAndBadIndexesAreIgnored) {
  int none = 7;
  DbSlotAdd(&none, 0);
  EXPECT_EQ(none, -1);
  int held = -1;
  DbSlotAdd(&held, -6);
  EXPECT_EQ(held, 0) << "code 0 left slot 0 free";
  // Releasing the "slot" of code 0 must not free another holder's code.
  DbSlotRelease(none);
  // One index below the table and one just past its end.
  DbSlotRelease(-7, kDbSlotCount);
  EXPECT_TRUE(DbErrorTolerated(-6));
}

TEST_F(DbSlots, AHoldEndsWithItsScopeAlsoOnAnException) {
  try {
    DbSlotHold hold(-6, -5);
    EXPECT_TRUE(DbErrorTolerated(-6));
    EXPECT_TRUE(DbErrorTolerated(-5));
    throw std::runtime_error("operation failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(DbErrorTolerated(-6));
  EXPECT_FALSE(DbErrorTolerated(-5));
  for (int held : DbSlotTable()) EXPECT_EQ(held, 0);
}

TEST_F(DbSlots, AFullTableIsTheFatalStop) {
  int slots[kDbSlotCount];
  for (int i = 0; i < kDbSlotCount; ++i) DbSlotAdd(&slots[i], -6);
  int more = -1;
  // The failing call runs in a child process, so the parent's table stays full for the steps
  // below.
  EXPECT_EXIT(DbSlotAdd(&more, -5), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("VISTA"), std::string::npos);
  EXPECT_NE(Read("system.err").find("SeGlobal : 707"), std::string::npos);
  // A pair whose second half does not fit stops as well.
  DbSlotRelease(slots[4]);
  int first = -1, second = -1;
  // With only slot 4 free, -6 takes it and -5 finds nothing, which ends the child.
  EXPECT_EXIT(DbSlotPair(&first, &second, -6, -5), ::testing::ExitedWithCode(1), "");
}

}  // namespace
