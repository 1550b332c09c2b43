// The switch-current ammeter window: its visibility by the user's choice and
// the active window's wish, the displayed station, the 60 ms play of the
// game's series, the dial and needle; and the server routine of remote
// procedure 83 that hands the series to the pupils.
#include "Tu/Ampermetr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Layout/PanelZones.h"
#include "Se/StationIdentity.h"
#include "Simulate/AmmeterSeries.h"
#include "Tu/TuWork.h"
#include "platform/registry.h"
#include "platform/tick.h"
#include "qzlib/GameClock.h"
#include "wl/dc.h"
#include "wl/langpack.h"
#include "wl/mdi.h"
#include "wl/window.h"

namespace {

constexpr int kWidth = 90, kHeight = 84;
constexpr unsigned kPlayTimer = 1;
constexpr unsigned kPlayPeriodMs = 60;
constexpr int kCentreX = 44, kCentreY = 52;
// How near the ammeter must lie to the station window's edges to dock.
constexpr int kDockReach = 45;
// The picture of the dial face in the language pack.
constexpr unsigned kDialPicture = 600;

class TAmpermetrWindow;
// The one instrument of the process (a window, not a game's state: the
// curves it plays are the game's). Owned by the main window, which deletes
// it with itself; the instrument then forgets itself here.
TAmpermetrWindow* g_window = nullptr;

class TAmpermetrWindow : public wl::TWindow {
 public:
  TAmpermetrWindow(wl::TWindow* owner, float nominal) : wl::TWindow(owner, "Амперметр"), nominal_(nominal) {
    // The thin border is painted: the window's rectangle is 90 x 84 whole.
    Attr.Style = wl::WS_POPUP;
    Attr.X = 200;
    Attr.Y = 200;
    Attr.W = kWidth;
    Attr.H = kHeight;
  }
  ~TAmpermetrWindow() override {
    if (g_window == this) g_window = nullptr;
  }

  void SetupWindow() override {
    wl::TWindow::SetupWindow();
    if (wl::TModule* m = GetModule(); m && m->Pack()) dialLoaded_ = dial_.LoadFile(m->Pack()->PicturePath(kDialPicture));
    SetTimer(kPlayTimer, kPlayPeriodMs);
  }
  void CleanupWindow() override {
    KillTimer(kPlayTimer);
    wl::TWindow::CleanupWindow();
  }
  void EvTimer(unsigned id) override {
    if (id == kPlayTimer) Tick(plat::GetTickCount());
  }

  // A left press on the dial moves the window as its caption would.
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override {
    const wl::TPoint at(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
    switch (msg) {
      case wl::WM_LBUTTONDOWN:
        dragging_ = true;
        grip_ = at;
        return 0;
      case wl::WM_MOUSEMOVE:
        if (dragging_) {
          const wl::TPoint screen = ClientToScreen(at);
          const wl::TRect r(screen.x - grip_.x, screen.y - grip_.y, screen.x - grip_.x + kWidth, screen.y - grip_.y + kHeight);
          MoveTo(r);
          docked_ = attached_ && AmpermetrDocked(r, childRect_);
        }
        return 0;
      case wl::WM_LBUTTONUP:
        if (dragging_) {
          // Where the moves left it, and by what the grip stands off the
          // release point (the whole drag when no move was heard).
          dragging_ = false;
          wl::TRect r = GetWindowRect();
          r.Offset(at.x - grip_.x, at.y - grip_.y);
          EndMove(r);
        }
        return 0;
      default:
        return wl::TWindow::WindowProc(msg, wParam, lParam);
    }
  }

  // The end of a move: docked test, keep on screen, snap, place.
  void EndMove(wl::TRect r) {
    docked_ = attached_ && AmpermetrDocked(r, childRect_);
    r = AmpermetrKeptOnScreen(r, wl::GetSystemMetrics(wl::SM_CXSCREEN), wl::GetSystemMetrics(wl::SM_CYSCREEN));
    if (docked_) r = AmpermetrSnapped(r, childRect_);
    MoveTo(r);
  }
  void MoveTo(const wl::TRect& r) {
    if (IsWindow()) SetWindowPos(r.left, r.top, kWidth, kHeight, wl::SWP_NOZORDER | wl::SWP_NOACTIVATE);
  }

  float Tick(uint32_t nowMs) {
    const float v = player_.Tick(TheAmmeterSeries(), station_, GameClock::Instance().Speed(), nominal_, nowMs,
                                 [] { return std::rand(); });
    // The control panel's ammeter of the station shows the same current.
    ShowPanelAmmeter(station_, v);
    const AmmeterPoint end = AmmeterNeedleEnd(v);
    needle_ = wl::TPoint(end.x, end.y);
    Invalidate(false);
    return v;
  }

  void Paint(wl::TDC& dc, bool, wl::TRect&) override {
    if (dialLoaded_) {
      dc.DrawDib(wl::TPoint(0, 0), dial_);
    } else {
      DrawFace(dc);
    }
    dc.SetBkMode(wl::TRANSPARENT);
    dc.SelectObject(wl::TPen(wl::Rgb(255, 0, 0), 1));
    dc.MoveTo(kCentreX, kCentreY);
    dc.LineTo(needle_.x, needle_.y);
    dc.SelectObject(wl::TFont(nullptr, 14, wl::FW_BOLD));
    wl::TRect caption(0, 58, kWidth, kHeight);
    if (station_ != 0) dc.DrawText(StationDisplayName(station_), caption, wl::DT_CENTER | wl::DT_SINGLELINE | wl::DT_VCENTER);
    dc.SelectObject(wl::TPen(wl::Rgb(0, 0, 0), 1));
    dc.SelectObject(wl::TBrush::Hollow());
    dc.Rectangle(wl::TRect(0, 0, kWidth, kHeight));
  }

  float nominal_;
  int32_t station_ = 0;
  bool hiddenByUser_ = false, wanted_ = false, takeStation_ = false, profileApplied_ = false;
  wl::TWindow* attached_ = nullptr;
  wl::TRect childRect_;  // the attached window's rectangle on the screen
  bool docked_ = false, dragging_ = false;
  wl::TPoint grip_;
  AmmeterPlayer player_;
  wl::TPoint needle_ = wl::TPoint(13, 37);

 private:
  // The dial when the pack has no picture of it: the scale of 0 to 5 A
  // over the needle's sweep, a mark for each ampere.
  void DrawFace(wl::TDC& dc) {
    dc.FillRect(wl::TRect(0, 0, kWidth, kHeight), wl::TBrush(wl::Rgb(250, 248, 235)));
    dc.SelectObject(wl::TPen(wl::Rgb(0, 0, 0), 1));
    dc.SelectObject(wl::TFont(nullptr, -9));
    dc.SetBkMode(wl::TRANSPARENT);
    for (int a = 0; a <= 5; ++a) {
      const double theta = 1.998 + a * 0.2 * 2.302;
      const int x0 = static_cast<int>(kCentreX - 30 * std::sin(theta)), y0 = static_cast<int>(kCentreY + 30 * std::cos(theta));
      const int x1 = static_cast<int>(kCentreX - 36 * std::sin(theta)), y1 = static_cast<int>(kCentreY + 36 * std::cos(theta));
      dc.MoveTo(x0, y0);
      dc.LineTo(x1, y1);
      const int tx = static_cast<int>(kCentreX - 24 * std::sin(theta)), ty = static_cast<int>(kCentreY + 24 * std::cos(theta));
      wl::TRect label(tx - 6, ty - 6, tx + 6, ty + 6);
      dc.DrawText(std::to_string(a), label, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_SINGLELINE);
    }
    wl::TRect unit(kCentreX - 8, kCentreY - 18, kCentreX + 8, kCentreY - 6);
    dc.DrawText("A", unit, wl::DT_CENTER | wl::DT_SINGLELINE);
    dc.Ellipse(wl::TRect(kCentreX - 2, kCentreY - 2, kCentreX + 3, kCentreY + 3));
  }

  wl::TDib dial_;
  bool dialLoaded_ = false;
};

void ShowAsWanted(TAmpermetrWindow& w) {
  if (!w.IsWindow()) return;
  w.Show(w.wanted_ && !w.hiddenByUser_ ? wl::SW_SHOWNA : wl::SW_HIDE);
}

}  // namespace

uint32_t CreateAmpermetrWindow(uint32_t owner, uintptr_t, uint32_t style) {
  if (g_window) return g_window->GetHandle();
  float argument;
  std::memcpy(&argument, &style, sizeof argument);
  const float nominal = AmmeterNominalFor(std::isfinite(argument) ? argument : 2.0f);
  SetAmmeterNominal(nominal);
  wl::TWindow* main = owner ? wl::GetWindowPtr(owner) : nullptr;
  g_window = new TAmpermetrWindow(main, nominal);
  if (!g_window->Create()) {
    delete g_window;
    return 0;
  }
  // In the middle of the main window.
  if (main) {
    const wl::TRect r = main->GetWindowRect();
    g_window->SetWindowPos(r.Width() / 2 - kWidth / 2, r.Height() / 2 - kHeight / 2, kWidth, kHeight,
                           wl::SWP_NOZORDER | wl::SWP_NOACTIVATE);
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return g_window->GetHandle();
}

wl::TWindow* AmpermetrWindow() { return g_window; }

void DestroyAmpermetrWindow() {
  delete g_window;  // its destructor ends the screen object and the timer
}

void ShowAmpermetr(bool wanted) {
  if (!g_window) return;
  g_window->wanted_ = wanted;
  ShowAsWanted(*g_window);
}

bool AmpermetrToggle() {
  if (!g_window) return false;
  const bool old = g_window->hiddenByUser_;
  g_window->hiddenByUser_ = !old;
  ShowAsWanted(*g_window);
  return old;
}

bool AmpermetrIsVisible() { return g_window && !g_window->hiddenByUser_; }

wl::TRect AmpermetrRect() { return g_window && g_window->IsWindow() ? g_window->GetWindowRect() : wl::TRect(); }

void AmpermetrPlace(int x, int y, bool visible) {
  if (!g_window) return;
  g_window->hiddenByUser_ = !visible;
  const int width = wl::GetSystemMetrics(wl::SM_CXSCREEN), height = wl::GetSystemMetrics(wl::SM_CYSCREEN);
  if (width > 0 && x > width) x = width - kWidth;
  if (height > 0 && y > height) y = height - kHeight;
  if (g_window->IsWindow()) g_window->SetWindowPos(x, y, kWidth, kHeight, wl::SWP_NOZORDER | wl::SWP_NOACTIVATE);
  ShowAsWanted(*g_window);
}

void AmpermetrApplyProfile() {
  if (!g_window || g_window->profileApplied_) return;
  g_window->profileApplied_ = true;
  // Hidden until the user shows it, unless the user's profile says where
  // and whether it was shown.
  AmpermetrPlace(676, 126, false);
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\Profiles\\PopupAmpermetr", key) !=
      plat::RegOk)
    return;
  uint32_t x = 0, y = 0, visible = 0;
  if (key.GetDword("x", x) == plat::RegOk && key.GetDword("y", y) == plat::RegOk &&
      key.GetDword("visible", visible) == plat::RegOk)
    AmpermetrPlace(static_cast<int32_t>(x), static_cast<int32_t>(y), visible != 0);
}

void AmpermetrAttach(wl::TWindow* child) {
  if (!g_window) return;
  g_window->attached_ = child;
  if (child && child->IsWindow()) {
    g_window->childRect_ = child->GetWindowRect();
    g_window->docked_ = AmpermetrDocked(AmpermetrRect(), g_window->childRect_);
  } else {
    g_window->docked_ = false;
  }
  g_window->takeStation_ = true;
}

void AmpermetrFollowChild(wl::TWindow* child, const wl::TRect& screenRect) {
  if (!g_window || !child || child != g_window->attached_) return;
  if (screenRect.left == 0 && screenRect.top == 0 && screenRect.Width() == 0 && screenRect.Height() == 0) return;
  const wl::TRect before = g_window->childRect_;
  g_window->childRect_ = screenRect;
  wl::TRect r = AmpermetrRect();
  if (g_window->docked_) r.Offset(screenRect.left - before.left, screenRect.top - before.top);
  g_window->EndMove(r);
}

bool AmpermetrDocked(const wl::TRect& a, const wl::TRect& c) {
  return a.bottom - c.bottom <= kDockReach && c.left - a.left <= kDockReach && c.top - a.top <= kDockReach &&
         a.right - c.right <= kDockReach && c.Height() > kHeight && c.Width() > kWidth;
}

wl::TRect AmpermetrSnapped(const wl::TRect& a, const wl::TRect& c) {
  wl::TRect r = a;
  if (std::abs(a.top - c.top) <= kDockReach) {
    r.top = c.top;
    if (std::abs(a.bottom - c.bottom) <= kDockReach) r.top = c.bottom - kHeight;
  }
  if (std::abs(a.left - c.left) <= kDockReach) {
    r.left = c.left;
    if (std::abs(a.right - c.right) <= kDockReach) r.left = c.right - kWidth;
  }
  r.right = r.left + kWidth;
  r.bottom = r.top + kHeight;
  return r;
}

wl::TRect AmpermetrKeptOnScreen(const wl::TRect& a, int screenWidth, int screenHeight) {
  wl::TRect r = a;
  if (screenWidth > 0 && r.right > screenWidth) r.left = screenWidth - kWidth;
  if (screenHeight > 0 && r.bottom > screenHeight) r.top = screenHeight - kHeight;
  if (r.left < 0) r.left = 0;  // the right edge left of 90
  if (r.top < 0) r.top = 0;
  r.right = r.left + kWidth;
  r.bottom = r.top + kHeight;
  return r;
}

void AmpermetrSetStation(int32_t stationCode) {
  if (!g_window) return;
  if (g_window->takeStation_) g_window->station_ = stationCode;
  g_window->takeStation_ = false;
}

int32_t AmpermetrStation() { return g_window ? g_window->station_ : 0; }

float AmpermetrTimerTick(uint32_t nowMs) { return g_window ? g_window->Tick(nowMs) : 0.0f; }

wl::TPoint AmpermetrNeedle() { return g_window ? g_window->needle_ : wl::TPoint(13, 37); }

float AmpermetrNominalCurrent() { return g_window ? g_window->nominal_ : AmmeterNominal(); }

// Remote procedure 83: under the model lock (the server's frame of the
// procedure), the blocks of the asked stations that fit the buffer; the
// size becomes the bytes written.
int32_t rpcgetAmpermetrSamples(int32_t count, const int32_t* codes, int32_t* size, char* buffer) {
  if (!size) return 0;
  const size_t capacity = *size > 0 ? static_cast<size_t>(*size) : 0;
  const size_t asked = count > 0 && codes ? static_cast<size_t>(count) : 0;
  const size_t used = buffer ? TheAmmeterSeries().Pack(codes, asked, buffer, capacity) : 0;
  *size = static_cast<int32_t>(used);
  return static_cast<int32_t>(used);
}
