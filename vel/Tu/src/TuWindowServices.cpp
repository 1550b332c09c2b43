/*
 * Fits windows into the screen's work area and lets the user choose a telecontrol station. The
 * placing functions ask ScreenFacts() for the monitor and have an answer for the case that none is
 * found.
 */
#include "Tu/TuWindowServices.h"

#include <algorithm>

#include "Tu/TuSystem.h"
#include "Tu/TuWindows.h"
#include "wl/geometry.h"

wl::TPoint PlaceWindowNearPoint(int width, int height, wl::TPoint point) {
  TScreenFacts& facts = ScreenFacts();
  const int monitor = facts.MonitorFromPoint(point);
  wl::TRect screen, work;
  if (monitor >= 0 && facts.MonitorInfo(monitor, screen, work)) {
    int x = point.x - width / 2, y = point.y + 10;
    if (x < work.left) x = work.left;
    else if (x + width > work.right) x = work.right - width;
    // Moves the window from 10 below the point to 10 above it. With the point at 500 and a height
    // of 300, y goes from 510 to 190 and the bottom edge lies at 490.
    if (y + height > work.bottom) y -= height + 20;
    // A window taller than the room above the point still starts inside
    // the work area (as one wider than it starts at its left edge).
    if (y < work.top) y = work.top;
    if (x < work.left) x = work.left;
    return {x, y};
  }
  const wl::TSize full = facts.FullScreenSize();
  const int y = point.y + height + 10 > full.cy ? point.y - height - 10 : point.y + 10;
  const int x = point.x + width / 2 > full.cx ? point.x - width : point.x - width / 2;
  return {x, y};
}

wl::TRect KeepInWorkArea(const wl::TRect& rect) {
  TScreenFacts& facts = ScreenFacts();
  wl::TRect screen, work;
  const int monitor = facts.MonitorFromRect(rect);
  if (monitor < 0 || !facts.MonitorInfo(monitor, screen, work)) return rect;
  // Limiting the size first keeps the upper bounds below from falling under the lower ones, which
  // std::clamp requires.
  const int width = std::min(rect.Width(), work.Width()), height = std::min(rect.Height(), work.Height());
  const int x = std::clamp(rect.left, work.left, work.right - width);
  const int y = std::clamp(rect.top, work.top, work.bottom - height);
  return wl::TRect(x, y, x + width, y + height);
}

int32_t ChooseTuStation(wl::TWindow* parent, bool markCurrent, bool noMarks) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || system.stations.empty()) return 0;
  // The choice is read from the change of the current station, so choosing the same one again
  // returns 0.
  const int32_t before = system.CurrentStation();
  RunTuStationListDialog(parent, TuStationListText(system, markCurrent, noMarks), markCurrent, noMarks);
  return system.CurrentStation() != before ? system.CurrentStation() : 0;
}
