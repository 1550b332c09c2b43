#pragma once
// Screen geometry: placing windows on a desktop of one or more monitors, and
// the process-wide display list. What the system reports about monitors,
// the cursor and the task bar comes through TScreenFacts, which tests
// replace with fake displays. GUI thread only.
#include <cstdint>
#include <vector>

#include "wl/window.h"

#pragma pack(push, 1)
// The system's display-device record as the program carries it along.
struct TDisplayDevice {
  uint32_t cb;
  char DeviceName[32];
  char DeviceString[128];
  uint32_t StateFlags;
  char DeviceID[128];
  char DeviceKey[128];
};
#pragma pack(pop)
static_assert(sizeof(TDisplayDevice) == 424, "display-device record");

struct TDisplayRecord {
  TDisplayDevice device;
  wl::TPoint position;
  wl::TSize size;
};

struct TDisplaySlot {
  int32_t first = 0;
  wl::TRect rect;
  int32_t third = -1;
  int32_t fourth = 0;
};

// What the system tells about displays and monitors.
class TScreenFacts {
 public:
  virtual ~TScreenFacts() = default;
  // The display device `index`; false past the last one.
  virtual bool DisplayDevice(unsigned index, TDisplayDevice& out) = 0;
  // Its current position and size; false when it reports none.
  virtual bool DisplaySettings(unsigned index, wl::TPoint& position, wl::TSize& size) = 0;
  // The monitor that the rectangle overlaps most or that holds the point;
  // -1 when none does (no default).
  virtual int MonitorFromRect(const wl::TRect& r) = 0;
  virtual int MonitorFromPoint(const wl::TPoint& p) = 0;
  // Monitor and work-area rectangles; false when the monitor is unknown.
  virtual bool MonitorInfo(int monitor, wl::TRect& monitorRect, wl::TRect& workArea) = 0;
  virtual wl::TPoint CursorPos() = 0;
  virtual wl::TSize ScreenSize() = 0;      // the primary screen
  virtual wl::TSize FullScreenSize() = 0;  // its client area for a maximised window
  // The task bar's rectangle; false when there is none.
  virtual bool TaskbarRect(wl::TRect& r) = 0;
  virtual wl::TRect DesktopClientRect() = 0;
};

// The facts in use: the toolkit's screens unless a test set others (none
// restores the toolkit's). Not owned.
void SetScreenFacts(TScreenFacts* facts);
TScreenFacts& ScreenFacts();

bool FitWindowToDesktop(wl::TWindow* window, const wl::TRect* rect);
void KeepWindowOnScreen(wl::TWindow* window);
void CentreWindowOnScreen(wl::TWindow* window);
void PlaceAtCursor(wl::TWindow* window);
bool ClampToCursorWorkArea(wl::TRect& rect);
// 0 left, 1 top, 2 right, 3 bottom, -1 no task bar.
int GetTaskbarRect(wl::TRect* rect);
void GetDesktopRect(wl::TRect& rect);

void EnumerateDisplays();
int DisplayCount();
bool GetDisplayRect(int index, wl::TRect& rect);
wl::TRect DesktopBoundingRect();
wl::TRect SpanDisplaysRect(wl::TWindow* window, wl::TWindow* parent);
void DisplaySlots(std::vector<TDisplaySlot>& slotList);
void ExtendDisplays(const std::vector<TDisplaySlot>& slotList);
// The display list itself (read-only).
const std::vector<TDisplayRecord>& DisplayList();
