// The logic-fault ring of an object in its station window: where the
// window draws it again when a marker is set or cleared, through the
// window's scale and origin, and nothing for a station without window.
#include <gtest/gtest.h>

#include <optional>

#include "Lgk/KtsController.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "station_window_fixture.h"

namespace {

class LgkMarkerWindowTest : public StationWindowFixture {};

TEST_F(LgkMarkerWindowTest, TheRingIsMappedThroughTheWindowsScaleAndOrigin) {
  // Switch 1 of the first station.
  const recstore::DbAddr object = FindObjectRecordByName(std::string("1") + '\x01');
  ASSERT_NE(object, 0u);
  const o_base o(object);
  const StationRecord& s = window_->Station();
  const int left = (o.OBJ_X + s.CellOffset[0]) * 8 - 4, top = (o.OBJ_Y + s.CellOffset[1]) * 8 - 4;

  const std::optional<wl::TRect> plain = LgkMarkerWindowRect(object);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->left, left);
  EXPECT_EQ(plain->top, top);
  EXPECT_EQ(plain->Width(), 17) << "the 16-unit square and its last pixel";
  EXPECT_EQ(plain->Height(), 17);

  window_->SetScaleRatio(2, 1);
  wl::testing::Pump();
  const std::optional<wl::TRect> doubled = LgkMarkerWindowRect(object);
  ASSERT_TRUE(doubled.has_value());
  EXPECT_EQ(doubled->Width(), 33);
  EXPECT_EQ(doubled->Height(), 33);

  // The window's origin (its scroll and centring) moves the ring with it.
  EXPECT_EQ(doubled->left, ((o.OBJ_X + s.CellOffset[0]) * 8 - 4) * 2) << s.CellOffset[0];
  EXPECT_EQ(doubled->top, ((o.OBJ_Y + s.CellOffset[1]) * 8 - 4) * 2) << s.CellOffset[1];

  frame_.reset();  // the window is gone
  EXPECT_FALSE(LgkMarkerWindowRect(object).has_value());
  LgkMarkerInvalidate(object);  // and nothing is drawn
}

}  // namespace
