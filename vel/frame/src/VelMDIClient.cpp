// The MDI client of the main window.
#include "frame/MainFrame.h"

#include <algorithm>

#include "FrameInternal.h"
#include "frame/Clock.h"
#include "frame/CommandTable.h"
#include "frame/RegKeys.h"
#include "Se/SeGlobal.h"
#include "shell/Notifications.h"
#include "shell/ShellSettings.h"
#include "Tu/TuMenus.h"
#include "wl/geometry.h"
#include "wl/lang.h"

using namespace wl;
using namespace frame_detail;

DEFINE_RESPONSE_TABLE1(TVelMDIClient, TMDIClient,
  wl::EvMessage(WM_GETMINMAXINFO, &TVelMDIClient::EvGetMinMaxInfo),
  wl::EvMessage(WM_WINDOWPOSCHANGING, &TVelMDIClient::EvWindowPosChanging),
  wl::EvMessage(WM_RBUTTONDOWN, &TVelMDIClient::EvRButtonDown),
  wl::EvMessage(WM_TIMECHANGE, &TVelMDIClient::EvTimeChange),
  wl::EvMessage(WM_DROPFILES, &TVelMDIClient::EvDropFiles))

TVelMDIClient::TVelMDIClient(TModule* module) : TMDIClient(module) {
  // The application workspace's colour.
  SetBkgndColor(Rgb(171, 171, 171));
  SetAcceleratorTable(module, kMainAccelId);
  // The picture is optional: with no path, or a file that does not load, splash_ stays null and
  // the client works without it.
  if (const std::string& path = Settings().SplashPicture(); !path.empty()) {
    auto dib = std::make_unique<TDib>();
    if (dib->LoadFile(path)) splash_ = std::move(dib);
  }
  // Only the first client registers itself, and the destructor clears the pointer only if it is
  // still its own.
  if (!g_client) g_client = this;
  // The model's boxes and questions are owned by the MDI client.
  SeGlobal().SetMainWindow(this);
}

TVelMDIClient::~TVelMDIClient() {
  // The timer needs the window's handle, so it is stopped before the window is destroyed; the
  // picture is freed only once there is no window left to show it.
  if (locoNetTimer_) KillTimer(locoNetTimer_);
  DestroyScreenObject();
  splash_.reset();
  // Another window may have taken over as the model's owner in the meantime, and then it is left
  // in place.
  if (SeGlobal().MainWindow() == this) SeGlobal().SetMainWindow(nullptr);
  if (g_client == this) {
    g_client = nullptr;
    // The shell stops posting its notifications to the client.
    SetNotificationTarget(kNoHandle);
  }
}

bool TVelMDIClient::StartMainTimer() { return SetTimer(kMainTimerId, kMainTimerPeriodMs); }

void TVelMDIClient::StartLocoNetClockTimer(unsigned intervalMs) {
  // The id is kept only when the timer really started, so 0 means that none is running and the
  // destructor has nothing to stop.
  if (SetTimer(kLocoNetTimerId, intervalMs)) locoNetTimer_ = kLocoNetTimerId;
}

void TVelMDIClient::EvTimer(unsigned timerId) {
  // The hook receives the clock timer's id beside the one that fired, so it can tell the two
  // apart.
  if (ProcessFrameServices().mainTimer) ProcessFrameServices().mainTimer(timerId, locoNetTimer_);
}

LRESULT TVelMDIClient::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  // The client is the target of the shell's notifications (network peers,
  // forecast, outside components): they go to the shell's handlers first.
  LRESULT result = 0;
  // A hook that returns true has dealt with the message, and its result is the answer; otherwise
  // the message takes the usual way.
  if (auto* notification = ProcessFrameServices().notification; notification && notification(msg, wParam, lParam, result))
    return result;
  return TMDIClient::WindowProc(msg, wParam, lParam);
}

void TVelMDIClient::EvSize(unsigned sizeType, const TSize& size) {
  TMDIClient::EvSize(sizeType, size);
  // Posted, so the bar lays itself out after this size change has been handled. A bar that sits in
  // another window is left alone.
  if (CMenuStTU* bar = StationTuMenu(); bar && bar->GetParent() == this) bar->PostMessage(CMenuStTU::kRelayoutMessage);
}

LRESULT TVelMDIClient::EvGetMinMaxInfo(WPARAM w, LPARAM l) {
  // The client cannot be dragged smaller than 300 by 300.
  if (auto* info = reinterpret_cast<TMinMaxInfo*>(l)) info->minTrackSize = TPoint(300, 300);
  return TMDIClient::DefaultProcessing(WM_GETMINMAXINFO, w, l);
}

// Fits the children into the size the client is about to take, before it takes effect. If that
// size leaves less than the system's minimum window, the request itself is raised.
LRESULT TVelMDIClient::EvWindowPosChanging(WPARAM, LPARAM l) {
  auto* pos = reinterpret_cast<TWindowPos*>(l);
  if (!pos) return 0;
  const int mw = GetSystemMetrics(SM_CXMIN), mh = GetSystemMetrics(SM_CYMIN);
  const int fw = GetSystemMetrics(SM_CXFRAME), fh = GetSystemMetrics(SM_CYFRAME);
  for (TMDIChild* child : GetMDIChildren()) {
    // A request of 0 by 0 carries no usable size, so the children stay as they are.
    if (pos->cx == 0 && pos->cy == 0) continue;
    TRect r = ChildRect(child);
    if (r.IsEmpty()) continue;
    // R and B are the right and bottom limits for the children: a new width of 804 with a 4-pixel
    // frame gives R = 800.
    int R = pos->cx - fw;
    if (R < mw) {
      R = mw;
      pos->cx = fw + mw;
    }
    int B = pos->cy - fh;
    if (B < mh) {
      B = mh;
      pos->cy = fh + mh;
    }
    bool changed = false;
    // A child above the minimum both ways is cut at the limit: with R = 800 one from 300 to 900
    // ends at 800.
    if (r.Width() > mw && r.Height() > mh) {
      if (r.right > R) r.right = R, changed = true;
      if (r.bottom > B) r.bottom = B, changed = true;
    } else {
      // A child already at the minimum is slid instead of cut: with a minimum of 120 and R = 800,
      // one from 750 to 870 moves to 680 to 800.
      if (r.Width() <= mw && r.right > R) {
        r.left = std::max(0, R - mw);
        r.right = R;
        changed = true;
      }
      if (r.Height() <= mh && r.bottom > B) {
        r.top = std::max(0, B - mh);
        r.bottom = B;
        changed = true;
      }
    }
    if (changed) child->MoveWindow(r, true);
  }
  return 0;
}

LRESULT TVelMDIClient::EvRButtonDown(WPARAM, LPARAM l) {
  TMDIFrame* frame = GetFrame();
  TMenu* menu = frame ? frame->GetMenu() : nullptr;
  std::vector<TMenuItem> items;
  // The context menu repeats the main menu's stations popup, found by its caption from the
  // resources. With no frame, menu or popup the item list stays empty.
  if (menu)
    if (TMenuItem* popup = menu->FindPopup(ResourceText(kTextPopupStations).narrow)) items = popup->popup;
  // The halves are signed, so 0xFFF6 is read as -10 and not as 65526.
  TPoint at(static_cast<int16_t>(LoWord(static_cast<uintptr_t>(l))), static_cast<int16_t>(HiWord(static_cast<uintptr_t>(l))));
  TrackPopupMenu(items, *this, ClientToScreen(at));
  return 0;
}

LRESULT TVelMDIClient::EvTimeChange(WPARAM, LPARAM) { return 1; }

LRESULT TVelMDIClient::EvDropFiles(WPARAM w, LPARAM l) {
  // The frame has no handler of its own: dropped files are ignored.
  return GetParent() ? GetParent()->SendMessage(WM_DROPFILES, w, l) : 0;
}

namespace {
constexpr const char* kParamWindowKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\ParamWindow";
}

void TVelMDIClient::LoadParamWindowPlacement(int32_t& location, TPoint& point) {
  // These defaults stand when the key cannot be opened or has no "Placement" value.
  location = 2;
  point = TPoint(0, 0);
  TRegKey key = OpenRegKey(plat::RegHive::LocalMachine, kParamWindowKey, KEY_ALL_ACCESS);
  uint32_t v = 0;
  if (!key.IsOpen() || key.key.GetDword("Placement", v) != plat::RegOk) return;
  location = static_cast<int32_t>(v);
  // A missing coordinate stays 0. Negative ones survive the unsigned registry value: -10 is stored
  // as 4294967286 and the cast below turns it back.
  uint32_t x = 0, y = 0;
  key.key.GetDword("Pos.X", x);
  key.key.GetDword("Pos.Y", y);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  point = TPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  // A point beyond the primary screen, perhaps saved at a higher resolution, is brought back: on a
  // screen 1920 wide, 2500 becomes 1820.
  if (point.x > sw) point.x = sw - 100;
  if (point.y > sh) point.y = sh - 100;
}

void TVelMDIClient::SaveParamWindowPlacement(int32_t location, TPoint point) {
  TRegKey key = OpenRegKey(plat::RegHive::LocalMachine, kParamWindowKey, KEY_ALL_ACCESS);
  if (!key.IsOpen()) return;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Saving is stricter than loading and acts within the last 50 pixels too: at a width of 1920,
  // 1880 is stored as 1820.
  if (point.x > sw - 50) point.x = sw - 100;
  if (point.y > sh - 50) point.y = sh - 100;
  key.key.SetDword("Placement", static_cast<uint32_t>(location));
  key.key.SetDword("Pos.X", static_cast<uint32_t>(point.x));
  key.key.SetDword("Pos.Y", static_cast<uint32_t>(point.y));
}

void TVelMDIClient::SaveWindowProfiles() {
  CAllWindowsState* store = AllWindowsState();
  if (TWindow* main = GetApplication() ? GetApplication()->GetMainWindow() : nullptr; main && main->IsWindow() && store) {
    // The main rectangle is refreshed first so that the saved state holds the current one. Without
    // a live main window nothing of the store is written, but the clock's placement still is.
    TRect r = main->GetWindowRect();
    store->SetMainRect(r.left, r.top, r.right, r.bottom);
    store->Save();
  }
  if (PopupTimeWindow* clock = ClockWindow()) WriteClockPlacement(clock->Placement());
}

// ---------------------------------------------------------------------------
// The main menu's commands

LRESULT TVelMDIClient::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // Only commands without a control, as from a menu or an accelerator key, go to the command
  // table. An id the table does not take falls through to the base class.
  if (control == kNoHandle && RunCommandRow(*this, id)) return 0;
  return TMDIClient::EvCommand(id, control, notifyCode);
}

void TVelMDIClient::EvCommandEnable(TCommandEnabler& ce) {
  if (EnableCommandRow(*this, ce)) return;
  TMDIClient::EvCommandEnable(ce);
}
