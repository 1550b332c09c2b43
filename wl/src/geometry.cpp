// Screen geometry and the display list.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include "impl.h"
#include "wl/geometry.h"

using wl::TPoint;
using wl::TRect;
using wl::TSize;

namespace {

// The toolkit's screens: each screen is one display and one monitor.
class ToolkitScreens : public TScreenFacts {
 public:
  // Qt lists screens only once its application object exists, hence EnsureToolkit first. The list
  // is read anew on each call, so an index holds only while the set of screens stays the same.
  QList<QScreen*> Screens() {
    wl::EnsureToolkit();
    return QGuiApplication::screens();
  }
  // Returns false past the last screen, which is what ends the loop in EnumerateDisplays. The
  // record is zeroed and each copy stops one byte short, so long names are cut but still end in a
  // null.
  bool DisplayDevice(unsigned index, TDisplayDevice& out) override {
    auto s = Screens();
    if (index >= static_cast<unsigned>(s.size())) return false;
    std::memset(&out, 0, sizeof out);
    out.cb = sizeof out;
    QByteArray name = s[index]->name().toUtf8(), model = s[index]->model().toUtf8();
    std::strncpy(out.DeviceName, name.constData(), sizeof out.DeviceName - 1);
    std::strncpy(out.DeviceString, model.constData(), sizeof out.DeviceString - 1);
    out.StateFlags = 1 | (s[index] == QGuiApplication::primaryScreen() ? 4 : 0);  // attached, primary
    return true;
  }
  bool DisplaySettings(unsigned index, TPoint& position, TSize& size) override {
    auto s = Screens();
    if (index >= static_cast<unsigned>(s.size())) return false;
    QRect g = s[index]->geometry();
    position = {g.x(), g.y()};
    size = {g.width(), g.height()};
    return true;
  }
  // Picks the screen that shares the largest area with the rectangle, the earlier one on a tie, or
  // -1 when none overlaps. A window of 800 by 600 with 300 columns on screen 0 and 500 on screen 1
  // compares 180000 with 300000 and gives 1.
  int MonitorFromRect(const TRect& r) override {
    auto s = Screens();
    int best = -1;
    long bestArea = 0;
    for (int i = 0; i < s.size(); ++i) {
      QRect x = s[i]->geometry().intersected(wl::ToQRect(r));
      long area = static_cast<long>(x.width()) * x.height();
      if (area > bestArea) {
        bestArea = area;
        best = i;
      }
    }
    return best;
  }
  int MonitorFromPoint(const TPoint& p) override {
    auto s = Screens();
    for (int i = 0; i < s.size(); ++i)
      if (s[i]->geometry().contains(p.x, p.y)) return i;
    return -1;
  }
  bool MonitorInfo(int monitor, TRect& monitorRect, TRect& workArea) override {
    auto s = Screens();
    // Accepts the -1 of a failed lookup, so callers can pass a MonitorFrom result straight in.
    if (monitor < 0 || monitor >= s.size()) return false;
    monitorRect = wl::FromQRect(s[monitor]->geometry());
    workArea = wl::FromQRect(s[monitor]->availableGeometry());
    return true;
  }
  TPoint CursorPos() override {
    wl::EnsureToolkit();
    QPoint p = QCursor::pos();
    return {p.x(), p.y()};
  }
  TSize ScreenSize() override {
    wl::EnsureToolkit();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? TSize(s->geometry().width(), s->geometry().height()) : TSize(0, 0);
  }
  // Unlike ScreenSize, this leaves out the space that panels take.
  TSize FullScreenSize() override {
    wl::EnsureToolkit();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? TSize(s->availableGeometry().width(), s->availableGeometry().height()) : TSize(0, 0);
  }
  // The desktops this runs on keep their panels out of the screens'
  // available areas; there is no task-bar window to ask.
  bool TaskbarRect(TRect&) override { return false; }
  TRect DesktopClientRect() override { return TRect(TPoint(0, 0), ScreenSize()); }
};

ToolkitScreens g_toolkitScreens;
// While this is null, ScreenFacts falls back to the toolkit's screens. The object is not owned
// here and must outlive its use.
TScreenFacts* g_facts = nullptr;
// Empty until EnumerateDisplays or ExtendDisplays fills it; the display functions below read this
// stored list, not the live screens.
std::vector<TDisplayRecord> g_displays;

TRect DisplayRect(const TDisplayRecord& d) { return TRect(d.position, d.size); }

}  // namespace

void SetScreenFacts(TScreenFacts* facts) { g_facts = facts; }
TScreenFacts& ScreenFacts() { return g_facts ? *g_facts : g_toolkitScreens; }

// Works in two ways. With a rectangle, the window goes there, carried over to the cursor's monitor
// if the rectangle lies on another. Without one, the window keeps its size, its corner goes to the
// cursor, and it is then pulled back from the edges of the work area.
bool FitWindowToDesktop(wl::TWindow* window, const TRect* rect) {
  if (!window || !window->IsWindow()) return true;
  TScreenFacts& f = ScreenFacts();
  bool child = window->Attr.Style & wl::WS_CHILD;
  TRect work = rect ? *rect : window->GetWindowRect();
  TPoint cursor = f.CursorPos();
  int rectMon = f.MonitorFromRect(work), cursorMon = f.MonitorFromPoint(cursor);
  if (rect) {
    // Also true when both lookups gave -1; the rectangle is then used as it is.
    if (rectMon == cursorMon) {
      window->MoveWindow(*rect, false);
      return true;
    }
    TRect m1, w1, m2, w2;
    if (!f.MonitorInfo(cursorMon, m1, w1) || !f.MonitorInfo(rectMon, m2, w2)) return true;
    TRect moved = *rect;
    // Keeps the distance to the work area's right and top edges. From a work area ending at 1920
    // to one ending at 3200 the shift is 1280, so a left edge at 1500 becomes 2780 and stays 420
    // from the right.
    moved.Offset(w1.right - w2.right, w1.top - w2.top);
    window->MoveWindow(moved, false);
    return true;
  }
  int left = cursor.x, top = cursor.y;
  // With a work area from 0 to 1000, a window 400 wide and the cursor at 900, right is 1300, so
  // left drops by 300 to 600.
  int right = left + work.Width(), bottom = top + work.Height();
  TRect m, wa;
  if (f.MonitorInfo(cursorMon, m, wa)) {
    if (left < wa.left) left = wa.left;
    if (top < wa.top) top = wa.top;
    // The overshoot is measured from the cursor position, before the raise.
    if (right > wa.right) left -= right - wa.right;
    if (bottom > wa.bottom) top -= bottom - wa.bottom;
  }
  TPoint corner(left, top);
  // A child window is positioned in its parent's client coordinates, while everything so far was
  // in screen coordinates.
  if (child && window->GetParent()) corner = window->GetParent()->ScreenToClient(corner);
  window->SetWindowPos(corner.x, corner.y, 0, 0,
                       wl::SWP_NOSIZE | wl::SWP_NOZORDER | wl::SWP_NOACTIVATE | wl::SWP_NOOWNERZORDER);
  return true;
}

void KeepWindowOnScreen(wl::TWindow* window) { FitWindowToDesktop(window, nullptr); }

void CentreWindowOnScreen(wl::TWindow* window) {
  if (!window || !window->IsWindow()) return;
  TRect r = window->GetWindowRect();
  TSize full = ScreenFacts().FullScreenSize();
  // Centres on the primary screen first; FitWindowToDesktop then carries the result to the
  // cursor's monitor. With 1920 by 1040 available, a window of 800 by 600 gets its corner at (560,
  // 220).
  r.MoveTo((full.cx - r.Width()) / 2, (full.cy - r.Height()) / 2);
  FitWindowToDesktop(window, &r);
}

void PlaceAtCursor(wl::TWindow* window) {
  if (!window || !window->IsWindow()) return;
  wl::TWindow::TPlacement p;
  if (window->GetWindowPlacement(p)) {
    TPoint c = ScreenFacts().CursorPos();
    // Moves the stored normal rectangle too, not just the window's present position, which
    // KeepWindowOnScreen works out afresh from the cursor.
    p.normal.MoveTo(c.x, c.y);
    window->SetWindowPlacement(p);
  }
  KeepWindowOnScreen(window);
  window->Show(wl::SW_SHOW);
}

bool ClampToCursorWorkArea(TRect& rect) {
  TScreenFacts& f = ScreenFacts();
  TRect m, wa;
  if (!f.MonitorInfo(f.MonitorFromPoint(f.CursorPos()), m, wa)) return false;
  // Cuts the rectangle down to the work area rather than moving it, so its size can shrink. When
  // no monitor is found, it stays unchanged.
  rect = rect & wa;
  return true;
}

int GetTaskbarRect(TRect* rect) {
  TScreenFacts& f = ScreenFacts();
  TRect t;
  if (!f.TaskbarRect(t)) {
    if (rect) *rect = TRect();
    return -1;
  }
  if (rect) *rect = t;
  TSize screen = f.ScreenSize();
  // The result names the bar's edge: 0 left, 1 top, 2 right, 3 bottom, -1 for no bar. The order of
  // the tests matters: on a screen of 1920 by 1080, a bottom bar starting at 1040 has top above 0
  // and gives 3, while a left bar 60 wide passes the first two tests and gives 0.
  if (t.top > 0) return 3;
  if (t.bottom < screen.cy) return 1;
  if (t.right < screen.cx) return 0;
  return 2;
}

void GetDesktopRect(TRect& rect) {
  rect = ScreenFacts().DesktopClientRect();
  TRect t;
  // With -1 the whole desktop rectangle stands. Otherwise the side next to the bar moves in: a
  // bottom bar starting at 1040 sets the bottom to 1039.
  switch (GetTaskbarRect(&t)) {
    case 0: rect.left = t.right + 1; break;
    case 1: rect.top = t.bottom + 1; break;
    case 2: rect.right = t.left - 1; break;
    case 3: rect.bottom = t.top - 1; break;
    default: break;
  }
}

void EnumerateDisplays() {
  TScreenFacts& f = ScreenFacts();
  g_displays.clear();
  TDisplayDevice dev;
  for (unsigned i = 0; f.DisplayDevice(i, dev); ++i) {
    TDisplayRecord r;
    std::memset(&r.device, 0, sizeof r.device);
    r.device.cb = sizeof r.device;
    std::memcpy(r.device.DeviceName, dev.DeviceName, sizeof dev.DeviceName);
    std::memcpy(r.device.DeviceString, dev.DeviceString, sizeof dev.DeviceString);
    r.device.StateFlags = dev.StateFlags;
    // A device without settings is skipped, so an index into the list can differ from the device's
    // own index.
    if (f.DisplaySettings(i, r.position, r.size)) g_displays.push_back(r);
  }
  // Guarantees at least one entry after each call, so later lookups of display 0 succeed.
  if (g_displays.empty()) {
    TDisplayRecord r;
    std::memset(&r.device, 0, sizeof r.device);
    r.position = TPoint(0, 0);
    r.size = f.ScreenSize();
    g_displays.push_back(r);
  }
}

int DisplayCount() { return static_cast<int>(g_displays.size()); }

bool GetDisplayRect(int index, TRect& rect) {
  if (index < 0 || index >= DisplayCount()) {
    rect = TRect();
    return false;
  }
  rect = DisplayRect(g_displays[index]);
  return true;
}

TRect DesktopBoundingRect() {
  TSize s = ScreenFacts().ScreenSize();
  // Starts from the primary screen at the origin, so the result covers it even with an empty list.
  // A display at -1280 to its left moves the left edge to -1280.
  TRect r(0, 0, s.cx, s.cy);
  for (const TDisplayRecord& d : g_displays) {
    TRect dr = DisplayRect(d);
    r.left = std::min(r.left, dr.left);
    r.top = std::min(r.top, dr.top);
    r.right = std::max(r.right, dr.right);
    r.bottom = std::max(r.bottom, dr.bottom);
  }
  return r;
}

TRect SpanDisplaysRect(wl::TWindow* window, wl::TWindow* parent) {
  TRect start = window ? window->GetWindowRect() : TRect();
  TRect client;
  if (parent) {
    TRect c = parent->GetClientRect();
    TPoint o = parent->ClientToScreen(TPoint(0, 0));
    client = c.Offset(o.x, o.y);
  }
  TRect r = start;
  for (const TDisplayRecord& d : g_displays) {
    TRect dr = DisplayRect(d);
    // Tests the corners of the starting rectangle, not of the growing one, so a display reached
    // only through the growth is not added.
    if (!dr.Contains(start.TopLeft()) && !dr.Contains(start.BottomRight())) continue;
    r.left = std::min(r.left, dr.left);
    r.top = std::min(r.top, dr.top);
    if (dr.right > r.right) r.right = dr.right - 1;
    if (dr.bottom > r.bottom) r.bottom = dr.bottom - 1;
  }
  // The parent's client area, turned into screen coordinates above, limits the result.
  return r & client;
}

// Slots come out in the order of the display list, the same order in which ExtendDisplays matches
// them back.
void DisplaySlots(std::vector<TDisplaySlot>& slotList) {
  slotList.clear();
  for (const TDisplayRecord& d : g_displays) {
    TDisplaySlot s;
    s.first = 0;
    s.rect = DisplayRect(d);
    s.third = -1;
    s.fourth = 0;
    slotList.push_back(s);
  }
}

void ExtendDisplays(const std::vector<TDisplaySlot>& slotList) {
  // The list only ever grows here: with as many displays as slots, or more, even the positions
  // stay as they are.
  if (g_displays.size() >= slotList.size()) return;
  for (size_t i = 0; i < slotList.size(); ++i) {
    const TRect& r = slotList[i].rect;
    if (i < g_displays.size()) {
      g_displays[i].position = r.TopLeft();
      g_displays[i].size = r.Size();
    } else {
      TDisplayRecord rec;
      std::memset(&rec.device, 0, sizeof rec.device);
      // An added display borrows the device of the one before it. With one display and three
      // slots, entry 0 takes the first slot's rectangle, and entries 1 and 2 are added with entry
      // 0's device.
      if (!g_displays.empty()) rec.device = g_displays.back().device;
      rec.position = r.TopLeft();
      rec.size = r.Size();
      g_displays.push_back(rec);
    }
  }
}

// This is the live list, not a copy; EnumerateDisplays and ExtendDisplays can invalidate
// references to its entries.
const std::vector<TDisplayRecord>& DisplayList() { return g_displays; }
