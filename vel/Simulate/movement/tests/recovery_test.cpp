// The repair vehicle at the stop that ends its release onto its way: it
// appears, or is removed at once when the way ahead is taken; it reports
// its arrival at the fault it was sent to.
#include <gtest/gtest.h>

#include <string>

#include "movement/StoppingServices.h"
#include "movement/UnitsOnSection.h"
#include "qzlib/Packed.h"
#include "track_fixture.h"
#include "wl/testing.h"

namespace {

// The boxes are logged as they are shown, in UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class RecoveryTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    TrackFixture::TearDown();
  }
  // The repair vehicle 9001 released onto Березино's IП, facing 1СП.
  static DbAddr Vehicle(DbAddr fault = 0) {
    recstore::PeRec pe = OnSection("IП", "1СП", "", 100, 20);
    pe.NOMER_PE = 9001;
    pe.TIP_PE = 9;
    pe.LITER_PE[0] = static_cast<char>(0xFF);
    pe.SIGNAL_OBJ = static_cast<int32_t>(fault);
    return Create(pe);
  }
};

TEST_F(RecoveryTest, AVehicleWhoseWayAheadIsTakenIsRemovedAtOnce) {
  recstore::PeRec other = OnSection("1СП", "IП", "", 50, 20);
  other.NOMER_PE = 2501;
  const DbAddr blocker = Create(other);
  const DbAddr at = Vehicle();
  CPe vehicle(at);
  EXPECT_FALSE(RecoveryStep(vehicle));
  CPe gone;
  EXPECT_FALSE(gone.FindByNumber(9001)) << "the vehicle left the model";
  EXPECT_EQ(FirstUnitOnObject(A("IП")), 0u) << "no section keeps it";
  EXPECT_EQ(FirstUnitOnObject(A("1СП")), blocker);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, Utf8(u8"Появление лейтера на пути \"IП\" невозможно. Путь занят."));
  CPe left(blocker);
  RemoveUnitFromModel(left, 0, true);
}

TEST_F(RecoveryTest, AVehicleAppearsOnAFreeWayAndReportsItsArrival) {
  Live("IП") &= static_cast<uint8_t>(~0x01);
  const DbAddr at = Vehicle(A("IП"));
  CPe vehicle(at);
  EXPECT_TRUE(RecoveryStep(vehicle));
  const CPe stored(at);
  EXPECT_EQ(qz::Value(stored.LITER_PE[0]), 0) << "it has appeared";
  EXPECT_EQ(qz::Value(stored.SIGNAL_OBJ), 0) << "it has arrived at its fault";
  EXPECT_NE(Live("IП") & 0x01, 0) << "its way shows it";
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, Utf8(u8"Появился лейтер на пути \"IП\"."));
  // Once it has appeared a second stop shows nothing more.
  CPe again(at);
  EXPECT_TRUE(RecoveryStep(again));
  EXPECT_EQ(wl::testing::BoxLog().size(), 1u);
  RemoveUnitFromModel(again, 0, true);
}

}  // namespace
