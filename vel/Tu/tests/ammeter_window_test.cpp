// The ammeter window: the user's and the active window's say on whether it
// shows, the station it displays, the needle as its timer plays the game's
// series by a test clock, and the blocks of remote procedure 83.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Simulate/AmmeterSeries.h"
#include "Simulate/ModelState.h"
#include "Simulate/NeighbourServices.h"
#include "Tu/Ampermetr.h"
#include "Tu/TuWork.h"
#include "qzlib/GameClock.h"
#include "tu_fixture.h"
#include "wl/testing.h"
#include "wl/window.h"

int32_t rpcgetAmpermetrSamples(int32_t count, const int32_t* codes, int32_t* size, char* buffer);

namespace {

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

class AmmeterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tutest::UseSettings(folder_, "[настройка]\r\n"));
    speed_ = GameClock::Instance().Speed();
    ASSERT_NE(CreateAmpermetrWindow(0, 0, FloatBits(2.0f)), 0u);
  }
  void TearDown() override {
    DestroyAmpermetrWindow();
    GameClock::Instance().SetSpeed(speed_);
  }
  testsupport::TempFolder folder_{"tu-ammeter"};
  ModelState game_;
  int32_t speed_ = 1;
};

TEST_F(AmmeterWindowTest, ShowsWhenWantedAndNotHiddenByTheUser) {
  wl::TWindow* w = AmpermetrWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetWindowRect().Width(), 90);
  EXPECT_EQ(w->GetWindowRect().Height(), 84);
  EXPECT_FALSE(w->IsWindowVisible());
  EXPECT_TRUE(AmpermetrIsVisible());

  ShowAmpermetr(true);
  EXPECT_TRUE(w->IsWindowVisible());
  EXPECT_FALSE(AmpermetrToggle());  // was not hidden by the user
  EXPECT_FALSE(w->IsWindowVisible());
  EXPECT_FALSE(AmpermetrIsVisible());
  ShowAmpermetr(true);  // the user's hiding wins over the active window
  EXPECT_FALSE(w->IsWindowVisible());
  EXPECT_TRUE(AmpermetrToggle());
  EXPECT_TRUE(w->IsWindowVisible());
  ShowAmpermetr(false);
  EXPECT_FALSE(w->IsWindowVisible());
  EXPECT_TRUE(AmpermetrIsVisible()) << "the active window's wish is not the user's choice";

  // A second creation keeps the one instrument.
  EXPECT_EQ(CreateAmpermetrWindow(0, 0, FloatBits(4.0f)), w->GetHandle());
  EXPECT_FLOAT_EQ(AmpermetrNominalCurrent(), 2.0f);
}

TEST_F(AmmeterWindowTest, TheCreationArgumentIsLimited) {
  DestroyAmpermetrWindow();
  EXPECT_EQ(AmpermetrWindow(), nullptr);
  ASSERT_NE(CreateAmpermetrWindow(0, 0, FloatBits(4.0f)), 0u);
  EXPECT_FLOAT_EQ(AmpermetrNominalCurrent(), 3.7f);
  DestroyAmpermetrWindow();
  ASSERT_NE(CreateAmpermetrWindow(0, 0, FloatBits(0.3f)), 0u);
  EXPECT_FLOAT_EQ(AmpermetrNominalCurrent(), 0.5f);
  DestroyAmpermetrWindow();
  ASSERT_NE(CreateAmpermetrWindow(0, 0, FloatBits(2.0f)), 0u);
}

TEST_F(AmmeterWindowTest, TheStationIsTakenOnlyAfterAnAttach) {
  AmpermetrSetStation(100);
  EXPECT_EQ(AmpermetrStation(), 0);
  AmpermetrAttach(nullptr);
  AmpermetrSetStation(100);
  EXPECT_EQ(AmpermetrStation(), 100);
  AmpermetrSetStation(200);
  EXPECT_EQ(AmpermetrStation(), 100) << "the mark is cleared by the first selection";
}

TEST_F(AmmeterWindowTest, TheNeedlePlaysTheDisplayedStationsCurveAtTheClocksSpeed) {
  AmpermetrAttach(nullptr);
  AmpermetrSetStation(100);
  AmpermetrAddSamples(100, 4000, 0, false, false);
  AmpermetrAddSamples(200, 4000, 0, false, false);

  GameClock::Instance().SetSpeed(0);
  uint32_t now = 5000;
  EXPECT_EQ(AmpermetrTimerTick(now), 0.0f);
  EXPECT_EQ(AmpermetrNeedle(), wl::TPoint(13, 37));

  GameClock::Instance().SetSpeed(1);
  float v = 0;
  for (int i = 0; i < 20; ++i) v = AmpermetrTimerTick(now += 60);
  EXPECT_FLOAT_EQ(v, 2.0f);
  EXPECT_NE(AmpermetrNeedle(), wl::TPoint(13, 37));
  EXPECT_GT(AmpermetrNeedle().x, 13);
  const std::string shot = ::testing::TempDir() + "ammeter.png";
  ShowAmpermetr(true);
  wl::testing::Pump();
  EXPECT_TRUE(wl::testing::SaveScreenshot(*AmpermetrWindow(), shot));

  // The other station's curve played on too, and the fetch finds it.
  char buffer[2 * 489];
  int32_t size = sizeof buffer;
  const int32_t codes[] = {200};
  rpcgetAmpermetrSamples(1, codes, &size, buffer);
  EXPECT_EQ(size, static_cast<int32_t>(9 + 4 * (82 - 20)));
  int32_t station;
  std::memcpy(&station, buffer, 4);
  EXPECT_EQ(station, 200);
  // No room, no codes: nothing written.
  size = 8;
  rpcgetAmpermetrSamples(1, codes, &size, buffer);
  EXPECT_EQ(size, 0);
  size = sizeof buffer;
  rpcgetAmpermetrSamples(0, nullptr, &size, buffer);
  EXPECT_EQ(size, 0);
}

TEST_F(AmmeterWindowTest, DocksWithinReachOfTheStationWindowAndSnapsToItsEdges) {
  const wl::TRect child(100, 100, 500, 400);
  struct Case {
    wl::TPoint at;
    bool docked;
    wl::TPoint snapped;
  } cases[] = {
      {{120, 130}, true, {100, 100}},   // near the top-left corner: snaps there
      {{140, 140}, true, {100, 100}},   // 40 pixels in: still within reach
      {{150, 140}, true, {150, 100}},   // 50 pixels from the left edge: the top only
      {{250, 300}, true, {250, 300}},   // inside, near no edge but the bottom
      {{60, 60}, true, {100, 100}},     // outside, within reach
      {{40, 130}, false, {40, 130}},    // 60 pixels out on the left
      {{460, 330}, false, {460, 330}},  // 50 pixels out on the right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    const wl::TRect a(c.at.x, c.at.y, c.at.x + 90, c.at.y + 84);
    EXPECT_EQ(AmpermetrDocked(a, child), c.docked);
    if (c.docked) {
      EXPECT_EQ(AmpermetrSnapped(a, child), wl::TRect(c.snapped.x, c.snapped.y, c.snapped.x + 90, c.snapped.y + 84));
    }
  }
  // The bottom and right edges are tried once the top and left ones hold:
  // in a window little higher and wider than the ammeter it goes to them.
  const wl::TRect small(100, 100, 200, 200);
  ASSERT_TRUE(AmpermetrDocked(wl::TRect(105, 110, 195, 194), small));
  EXPECT_EQ(AmpermetrSnapped(wl::TRect(105, 110, 195, 194), small), wl::TRect(110, 116, 200, 200));
  // A station window only 80 pixels high never docks.
  EXPECT_FALSE(AmpermetrDocked(wl::TRect(100, 100, 190, 184), wl::TRect(100, 100, 500, 180)));
  // Kept on a screen of 1024 x 768.
  EXPECT_EQ(AmpermetrKeptOnScreen(wl::TRect(1000, 700, 1090, 784), 1024, 768), wl::TRect(934, 684, 1024, 768));
  EXPECT_EQ(AmpermetrKeptOnScreen(wl::TRect(-10, -5, 80, 79), 1024, 768), wl::TRect(0, 0, 90, 84));
}

// Dragged by its dial near the attached window's corner, the ammeter snaps
// there; the window moving takes the docked ammeter along.
TEST_F(AmmeterWindowTest, ADragEndsSnappedAndTheWindowTakesItAlong) {
  wl::TWindow station(nullptr, "station");
  station.Attr.X = 100;
  station.Attr.Y = 100;
  station.Attr.W = 400;
  station.Attr.H = 300;
  ASSERT_TRUE(station.Create());
  station.Show(wl::SW_SHOW);
  wl::testing::Pump();
  const wl::TRect child = station.GetWindowRect();
  AmpermetrPlace(child.left + 50, child.top + 50, true);
  AmpermetrAttach(&station);
  ShowAmpermetr(true);
  wl::testing::Pump();
  wl::TWindow& ammeter = *AmpermetrWindow();
  ASSERT_EQ(AmpermetrRect().left, child.left + 50);
  // Grab at (10, 10), let go 30 pixels up and left.
  wl::testing::QueueMouseButton(ammeter, wl::TPoint(10, 10), wl::MK_LBUTTON, true, wl::MK_LBUTTON);
  wl::testing::Pump();
  const wl::TRect moved = AmpermetrRect();
  wl::testing::QueueMouseButton(ammeter, wl::TPoint(-20, -20), wl::MK_LBUTTON, false, 0);
  wl::testing::Pump();
  EXPECT_EQ(AmpermetrRect().left, child.left) << "from " << moved.left;
  EXPECT_EQ(AmpermetrRect().top, child.top);
  EXPECT_EQ(AmpermetrRect().Width(), 90);

  AmpermetrFollowChild(&station, wl::TRect(child.left + 40, child.top + 20, child.right + 40, child.bottom + 20));
  EXPECT_EQ(AmpermetrRect().left, child.left + 40);
  EXPECT_EQ(AmpermetrRect().top, child.top + 20);
  AmpermetrAttach(nullptr);
}

}  // namespace
