// Placing a telecontrol window next to the mouse, on a desktop of two
// monitors side by side (what the system reports of its monitors is the
// test's own).
#include <gtest/gtest.h>

#include "Tu/TuWindowServices.h"
#include "wl/geometry.h"

namespace {

using wl::TPoint;
using wl::TRect;
using wl::TSize;

// Monitors 0..1000 and 1000..2000 wide, 800 high; the work areas leave 40
// pixels at the bottom and the second 30 at the top.
class TwoMonitors : public TScreenFacts {
 public:
  bool DisplayDevice(unsigned, TDisplayDevice&) override { return false; }
  bool DisplaySettings(unsigned, TPoint&, TSize&) override { return false; }
  int MonitorFromRect(const TRect&) override { return -1; }
  int MonitorFromPoint(const TPoint& p) override {
    if (p.x < 0 || p.y < 0 || p.y >= 800 || p.x >= 2000) return off ? -1 : (p.x < 1000 ? 0 : 1);
    return off ? -1 : p.x / 1000;
  }
  bool MonitorInfo(int m, TRect& monitor, TRect& work) override {
    if (m < 0 || m > 1) return false;
    monitor = TRect(1000 * m, 0, 1000 * m + 1000, 800);
    work = TRect(1000 * m, m == 1 ? 30 : 0, 1000 * m + 1000, 760);
    return true;
  }
  TPoint CursorPos() override { return {}; }
  TSize ScreenSize() override { return {1000, 800}; }
  TSize FullScreenSize() override { return {1000, 760}; }
  bool TaskbarRect(TRect&) override { return false; }
  TRect DesktopClientRect() override { return TRect(0, 0, 2000, 800); }
  bool off = false;  // no monitor information at all
};

TEST(PlaceWindowNearPoint, TheWindowStaysInTheWorkAreaOfTheMonitorUnderThePoint) {
  TwoMonitors screens;
  SetScreenFacts(&screens);
  struct Case {
    int width, height;
    TPoint point, placed;
  } cases[] = {
      {100, 50, {500, 300}, {450, 310}},    // centred below the point
      {100, 50, {995, 300}, {900, 310}},    // 5 pixels from the right edge
      {100, 50, {1005, 300}, {1000, 310}},  // the second monitor's left edge
      {100, 50, {20, 300}, {0, 310}},
      {100, 50, {500, 740}, {450, 680}},    // no room below: above the point
      {100, 50, {1500, 5}, {1450, 30}},     // below the work area's top
      {100, 790, {500, 400}, {450, 0}},     // taller than the room above it
  };
  for (const Case& c : cases) {
    const TPoint at = PlaceWindowNearPoint(c.width, c.height, c.point);
    EXPECT_EQ(at.x, c.placed.x) << c.point.x << "," << c.point.y;
    EXPECT_EQ(at.y, c.placed.y) << c.point.x << "," << c.point.y;
  }
  // Without monitor information the full screen's size decides.
  screens.off = true;
  EXPECT_EQ(PlaceWindowNearPoint(100, 50, {500, 300}).y, 310);
  EXPECT_EQ(PlaceWindowNearPoint(100, 50, {500, 740}).y, 680);
  EXPECT_EQ(PlaceWindowNearPoint(100, 50, {980, 300}).x, 880);
  SetScreenFacts(nullptr);
}

}  // namespace
