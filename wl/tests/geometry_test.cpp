// Screen geometry and the display list with fake displays.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"
#include "wl/geometry.h"

namespace {

using namespace wl;

// Monitors side by side; each work area is its monitor less `bottomBar`.
class FakeDisplays : public TScreenFacts {
 public:
  // The monitors meet at x = 1000 and differ in both size and height, so a test can tell which one
  // a result came from: widths 1000 and 1280, heights 800 and 1024.
  std::vector<TRect> monitors{TRect(0, 0, 1000, 800), TRect(1000, 0, 2280, 1024)};
  int bottomBar = 40;
  // When cleared, DisplaySettings fails for every display while DisplayDevice still lists them.
  bool reportSettings = true;
  TPoint cursor{100, 100};
  // The index is not checked here, so callers must pass a valid one. With the default bar, monitor
  // 1 ends at 1024 - 40 = 984.
  TRect Work(int m) { return TRect(monitors[m].left, monitors[m].top, monitors[m].right, monitors[m].bottom - bottomBar); }
  // False for the first index past the list ends an enumeration that counts up from 0. Names count
  // from 1, so index 1 is DISPLAY2.
  bool DisplayDevice(unsigned i, TDisplayDevice& d) override {
    if (i >= monitors.size()) return false;
    std::memset(&d, 0, sizeof d);
    std::snprintf(d.DeviceName, sizeof d.DeviceName, "DISPLAY%u", i + 1);
    return true;
  }
  bool DisplaySettings(unsigned i, TPoint& p, TSize& s) override {
    if (!reportSettings) return false;
    p = monitors[i].TopLeft();
    s = monitors[i].Size();
    return true;
  }
  // An overlap must be larger than the best so far, so a tie goes to the lower index: (900, 100,
  // 1100, 200) covers 10000 pixels of each monitor and gives 0. Without any overlap the result is
  // -1.
  int MonitorFromRect(const TRect& r) override {
    int best = -1, bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
      TRect x = r & monitors[i];
      if (x.Width() * x.Height() > bestArea) {
        bestArea = x.Width() * x.Height();
        best = static_cast<int>(i);
      }
    }
    return best;
  }
  int MonitorFromPoint(const TPoint& p) override {
    for (size_t i = 0; i < monitors.size(); ++i)
      if (monitors[i].Contains(p)) return static_cast<int>(i);
    return -1;
  }
  // Refuses the -1 that the two lookups above give for "no monitor", and then leaves both
  // rectangles as they were.
  bool MonitorInfo(int m, TRect& mon, TRect& work) override {
    if (m < 0 || m >= static_cast<int>(monitors.size())) return false;
    mon = monitors[m];
    work = Work(m);
    return true;
  }
  TPoint CursorPos() override { return cursor; }
  TSize ScreenSize() override { return monitors[0].Size(); }
  TSize FullScreenSize() override { return Work(0).Size(); }
  // The rectangle is filled in even when the answer is false, so a caller has to go by the result
  // and not by the rectangle.
  bool TaskbarRect(TRect& r) override {
    r = TRect(0, 760, 1000, 800);
    return bottomBar > 0;
  }
  TRect DesktopClientRect() override { return monitors[0]; }
};

class GeometryTest : public ::testing::Test {
 protected:
  // The fake goes in before the window is created, so creation already sees the fake screen.
  // TearDown takes it out again because the pointer would otherwise outlive the fixture's member.
  void SetUp() override {
    SetScreenFacts(&fake);
    window.Attr.W = 300;
    window.Attr.H = 200;
    ASSERT_TRUE(window.Create());
  }
  void TearDown() override { SetScreenFacts(nullptr); }
  FakeDisplays fake;
  TWindow window{nullptr, "окно"};
};

// The window's corner goes to the cursor and is then pulled back from the work area's right and
// bottom edges. For the cursor at (900, 700) these are 1000 and 760, giving 1000 - 300 = 700 and
// 760 - 200 = 560.
TEST_F(GeometryTest, KeepOnScreenBringsTheWindowToTheCursor) {
  struct Case {
    TPoint cursor;
    TPoint start;
    TPoint expected;
  } cases[] = {
      {{100, 100}, {500, 300}, {100, 100}},   // already on the monitor: still moved to the cursor
      {{900, 700}, {0, 0}, {700, 560}},       // near the corner: ends at the work area's edges
      {{1500, 50}, {-5000, -5000}, {1500, 50}},  // far away, on the second monitor
      {{1100, 900}, {10, 10}, {1100, 784}},   // the second monitor's work area ends at 984
  };
  for (const Case& c : cases) {
    fake.cursor = c.cursor;
    window.MoveWindow(TRect(c.start, TSize(300, 200)));
    KeepWindowOnScreen(&window);
    EXPECT_EQ(window.GetWindowRect(), TRect(c.expected, TSize(300, 200))) << c.cursor.x << "," << c.cursor.y;
  }
}

// The right edge wins when both cannot fit: 1000 - 1200 = -200, and the left side is not brought
// back to 0.
TEST_F(GeometryTest, WindowWiderThanTheWorkAreaEndsAtItsRightEdge) {
  window.MoveWindow(TRect(0, 0, 1200, 100));
  fake.cursor = {50, 50};
  KeepWindowOnScreen(&window);
  EXPECT_EQ(window.GetWindowRect(), TRect(-200, 50, 1000, 150));
}

TEST_F(GeometryTest, GivenRectangleOnAnotherMonitorIsShiftedToTheCursorsMonitor) {
  fake.cursor = {1500, 500};
  // Lowering the second monitor by 100 gives the shift a vertical part. The horizontal part is the
  // distance between the right edges, 1280, and not the 1000 between the left ones.
  fake.monitors[1] = TRect(1000, 100, 2280, 1124);
  TRect r(100, 100, 400, 300);
  FitWindowToDesktop(&window, &r);
  // Shift: (2280 - 1000, 100 - 0).
  EXPECT_EQ(window.GetWindowRect(), TRect(1380, 200, 1680, 400));
  fake.cursor = {200, 200};
  FitWindowToDesktop(&window, &r);  // same monitor: placed as given
  EXPECT_EQ(window.GetWindowRect(), r);
}

// The free space is halved without the bar's height: (1000 - 300) / 2 = 350 and (760 - 200) / 2 =
// 280. The whole monitor's height would give 300.
TEST_F(GeometryTest, CentreUsesTheFullScreenClientSize) {
  fake.cursor = {10, 10};
  window.MoveWindow(TRect(0, 0, 300, 200));
  CentreWindowOnScreen(&window);
  EXPECT_EQ(window.GetWindowRect(), TRect(350, 280, 650, 480));
}

TEST_F(GeometryTest, DisplayListAndItsBounds) {
  EnumerateDisplays();
  ASSERT_EQ(DisplayCount(), 2);
  EXPECT_STREQ(DisplayList()[1].device.DeviceName, "DISPLAY2");
  TRect r;
  EXPECT_TRUE(GetDisplayRect(1, r));
  EXPECT_EQ(r, TRect(1000, 0, 2280, 1024));
  // An index equal to the count is refused, and the rectangle filled by the call before is
  // emptied.
  EXPECT_FALSE(GetDisplayRect(2, r));
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(DesktopBoundingRect(), TRect(0, 0, 2280, 1024));
  // With no settings to read, the list still holds one display, of the size of the first monitor.
  fake.reportSettings = false;
  EnumerateDisplays();
  ASSERT_EQ(DisplayCount(), 1);
  EXPECT_TRUE(GetDisplayRect(0, r));
  EXPECT_EQ(r, TRect(0, 0, 1000, 800));
}

TEST_F(GeometryTest, SlotsAndExtendedDisplays) {
  EnumerateDisplays();
  std::vector<TDisplaySlot> slotList;
  DisplaySlots(slotList);
  ASSERT_EQ(slotList.size(), 2u);
  EXPECT_EQ(slotList[1].rect, TRect(1000, 0, 2280, 1024));
  EXPECT_EQ(slotList[1].third, -1);
  ExtendDisplays(slotList);  // not more slots than displays: unchanged
  EXPECT_EQ(DisplayCount(), 2);
  // The first monitor is split into two halves, which makes three slots for two displays. The
  // second monitor thereby moves from index 1 to index 2 and keeps its device name.
  slotList = {{0, TRect(0, 0, 500, 800)}, {0, TRect(500, 0, 1000, 800)}, {0, TRect(1000, 0, 2280, 1024)}};
  ExtendDisplays(slotList);
  ASSERT_EQ(DisplayCount(), 3);
  TRect r;
  GetDisplayRect(1, r);
  EXPECT_EQ(r, TRect(500, 0, 1000, 800));
  EXPECT_STREQ(DisplayList()[2].device.DeviceName, "DISPLAY2");
}

TEST_F(GeometryTest, SpanTakesTheDisplaysTheWindowTouches) {
  EnumerateDisplays();
  TWindow parent(nullptr, "рамка");
  parent.Attr.W = 2280;
  parent.Attr.H = 1000;
  ASSERT_TRUE(parent.Create());
  parent.MoveWindow(TRect(0, 0, 2280, 1000));
  // The window lies across x = 1000 and so touches both displays.
  window.MoveWindow(TRect(900, 100, 1100, 200));
  // The client rectangle is moved by its origin on the screen, because the result of
  // SpanDisplaysRect is compared in screen coordinates.
  TRect client = parent.GetClientRect();
  TPoint origin = parent.ClientToScreen(TPoint(0, 0));
  client.Offset(origin.x, origin.y);
  // Both displays, less one pixel at the far right and bottom, cut to the
  // parent's client area.
  EXPECT_EQ(SpanDisplaysRect(&window, &parent), TRect(0, 0, 2279, 1023) & client);
  EXPECT_EQ(SpanDisplaysRect(&window, &parent).right, std::min(2279, client.right));
}

TEST_F(GeometryTest, TaskbarAndDesktop) {
  TRect t;
  EXPECT_EQ(GetTaskbarRect(&t), 3);
  TRect d;
  GetDesktopRect(d);
  EXPECT_EQ(d, TRect(0, 0, 1000, 759));
  // Without a bar the fake reports no taskbar, and the work area grows to the whole monitor. That
  // is why the clamp below ends at 800 and not at 760.
  fake.bottomBar = 0;
  EXPECT_EQ(GetTaskbarRect(&t), -1);
  EXPECT_TRUE(t.IsEmpty());
  TRect clamp(900, 700, 1200, 900);
  fake.cursor = {10, 10};
  EXPECT_TRUE(ClampToCursorWorkArea(clamp));
  EXPECT_EQ(clamp, TRect(900, 700, 1000, 800));
  // No monitor contains this point, so there is no work area to clamp to: the call fails and the
  // rectangle must stay as it was.
  fake.cursor = {-10, -10};
  TRect untouched(1, 2, 3, 4);
  EXPECT_FALSE(ClampToCursorWorkArea(untouched));
  EXPECT_EQ(untouched, TRect(1, 2, 3, 4));
}

}  // namespace
