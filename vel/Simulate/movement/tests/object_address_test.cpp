// Whether a caller's address names an object record: on the sample's store,
// with a unit record beside the objects.
#include <gtest/gtest.h>

#include "movement/ObjectAddress.h"
#include "qzlib/DbSlots.h"
#include "track_fixture.h"

namespace {

using ObjectAddressTest = TrackFixture;

TEST_F(ObjectAddressTest, OnlyAReadableObjectRecordCountsAndTheExpectedErrorsAreFreedAfter) {
  const DbAddr unit = Create(OnSection("5П", "", "В5П", 10, 20));
  struct Case {
    int64_t address;
    bool object;
  } cases[] = {
      {A("5П"), true},          {A("Ч"), true},  {unit, false},          {0, false},
      {unit + 100000, false},  // past every record
      {-1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsObjectRecordAddress(static_cast<int32_t>(c.address)), c.object) << c.address;
    for (const int slot : DbSlotTable()) EXPECT_EQ(slot, 0) << "after " << c.address;
    EXPECT_FALSE(DbErrorTolerated(-6));
    EXPECT_FALSE(DbErrorTolerated(-5));
  }
}

}  // namespace
