// The decorated MDI frame of the main window.
#include "frame/MainFrame.h"

#include "FrameInternal.h"
#include "frame/EventSounds.h"
#include "Operator/ExternalArmLauncher.h"
#include "Hem/HemGlobal.h"
#include "Operator/SetunMonitors.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Simulate/ModelLock.h"
#include "Station/StationShell.h"
#include "shell/CommandLine.h"
#include "wl/geometry.h"

using namespace wl;
using namespace frame_detail;

// These entries hand the raw message to the handler, so a handler that still wants the stock
// behaviour has to call DefaultProcessing itself.
DEFINE_RESPONSE_TABLE1(TVelDecMDIFrame, TDecoratedMDIFrame,
  wl::EvMessage(WM_SYSCOMMAND, &TVelDecMDIFrame::EvSysCommand),
  wl::EvMessage(WM_ENTERIDLE, &TVelDecMDIFrame::EvEnterIdleMsg),
  wl::EvMessage(WM_INITMENU, &TVelDecMDIFrame::EvInitMenu),
  wl::EvMessage(WM_SIZE, &TVelDecMDIFrame::EvSizeMsg),
  wl::EvMessage(WM_QUERYOPEN, &TVelDecMDIFrame::EvQueryOpen),
  wl::EvMessage(kSetunCloseWindowMessage, &TVelDecMDIFrame::EvSetunCloseWindow),
  ElementSoundEntry())

TVelDecMDIFrame::TVelDecMDIFrame(const char* title, TResId menuResId, TVelMDIClient& client, bool track,
                                 TModule* module)
    : TDecoratedMDIFrame(title, menuResId, client, track, module) {
  // The first frame built becomes the global one; a later frame leaves the pointer alone, and the
  // destructor clears it only for its owner.
  if (!g_frame) g_frame = this;
}

TVelDecMDIFrame::~TVelDecMDIFrame() {
  if (g_frame == this) g_frame = nullptr;
  // The bar is taken out of the child list before it is deleted, so the frame holds no pointer to
  // a dead child when its own window is destroyed below.
  if (g_statusBar && g_statusBar->GetParent() == this) {
    RemoveChild(g_statusBar);
    delete g_statusBar;
  }
  DestroyScreenObject();
}

void TVelDecMDIFrame::SetupWindow() {
  TDecoratedMDIFrame::SetupWindow();
  std::string district = DistrictName();
  if (!district.empty()) {
    // A view-only start puts the prefix before the district name, and the joined caption is cut to
    // 255 bytes. An empty district keeps the title given to the constructor.
    std::string caption = ViewOnlyStart() ? "Просмотр ГИД." + district : district;
    if (caption.size() > 255) caption.resize(255);
    SetCaption(caption.c_str());
  }
  // The rectangle must be read before the window is pushed past the lower right corner of the
  // screen, because MoveToStartRect later brings the frame back to it.
  startRect_ = GetWindowRect();
  // Out of sight while the program loads.
  SetWindowPos(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  // Posted, not sent, so the command runs from the message loop after this setup has returned.
  if (PanelExtensionPresent()) PostMessage(WM_COMMAND, kCmMaximizeAllScreens, 0);
  // The frame stays hidden when the launcher has started, and the tool-window style keeps it off
  // the taskbar.
  if (ExternalArmLauncher::Instance().Started()) {
    Show(SW_HIDE);
    ModifyExStyle(0, WS_EX_TOOLWINDOW);
  }
}

void TVelDecMDIFrame::MoveToStartRect() {
  if (!startRect_.IsEmpty()) MoveWindow(startRect_, true);
}

bool TVelDecMDIFrame::IdleAction(long idleCount) {
  bool more = TDecoratedMDIFrame::IdleAction(idleCount);
  // The heartbeat is an optional hook. It runs on each idle pass and has no say in whether more
  // idle time is asked for.
  if (ProcessFrameServices().heartbeat) ProcessFrameServices().heartbeat();
  return more;
}

void TVelDecMDIFrame::RemoveChild(TWindow* child) {
  TDecoratedMDIFrame::RemoveChild(child);
  // The layout is redone so that the remaining children take up the space the removed one leaves.
  Layout();
}

LRESULT TVelDecMDIFrame::EvSysCommand(WPARAM w, LPARAM l) {
  // Windows uses the low four bits of the command for itself, so they are masked off: 0xF012, a
  // drag by the caption, becomes 0xF010, which is SC_MOVE.
  switch (w & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
      if (PanelExtensionPresent()) return 0;
      break;
    case SC_SCREENSAVE:
    // The system's own maximize is swallowed; the frame is enlarged by CmMaximizeAll instead,
    // which covers the bounding rectangle of the desktop.
    case SC_MAXIMIZE:
    case SC_MONITORPOWER:
      return 0;
    case SC_RESTORE:
      if (ExternalArmLauncher::Instance().Started()) return 0;
      break;
    default:
      break;
  }
  return TDecoratedMDIFrame::DefaultProcessing(WM_SYSCOMMAND, w, l);
}

LRESULT TVelDecMDIFrame::EvEnterIdleMsg(WPARAM w, LPARAM l) {
  TDecoratedMDIFrame::DefaultProcessing(WM_ENTERIDLE, w, l);
  // The message also comes from modal dialogs; the lock is yielded only while a menu is waiting.
  if (w == MSGF_MENU) YieldModelLock();
  return 0;
}

LRESULT TVelDecMDIFrame::EvInitMenu(WPARAM w, LPARAM l) {
  // The active child gets the same message, so it can prepare the menu for its own state before
  // the menu is shown.
  if (TMDIClient* c = GetClientWindow())
    if (TMDIChild* child = c->GetActiveMDIChild()) child->SendMessage(WM_INITMENU, w, l);
  return 0;
}

LRESULT TVelDecMDIFrame::EvSizeMsg(WPARAM w, LPARAM l) {
  TDecoratedMDIFrame::DefaultProcessing(WM_SIZE, w, l);
  CAllWindowsState* store = AllWindowsState();
  if (store && store->IsActive()) {
    TRect r = GetWindowRect();
    store->SetMainRect(r.left, r.top, r.right, r.bottom);
  }
  return 0;
}

// Zero refuses to open the frame from its icon. The Cm commands below clear the flag before they
// call Show, or their own restore would be refused here.
LRESULT TVelDecMDIFrame::EvQueryOpen(WPARAM, LPARAM) { return taskbarMenuPending_ ? 0 : 1; }

bool TVelDecMDIFrame::IsMaximizedFrame() const {
  TPlacement p;
  // Either mark counts: CmMaximizeAll only moves the window and sets the style bit in Attr, which
  // the system's placement does not report.
  return (Attr.Style & WS_MAXIMIZE) || (GetWindowPlacement(p) && p.showCmd == SW_MAXIMIZE);
}

bool TVelDecMDIFrame::IsMinimizedFrame() const {
  TPlacement p;
  return GetWindowPlacement(p) && p.showCmd == SW_MINIMIZE;
}

void TVelDecMDIFrame::CmMaximizeAll() {
  taskbarMenuPending_ = false;
  if (IsMinimizedFrame()) Show(SW_SHOWNORMAL);
  MoveWindow(DesktopBoundingRect(), true);
  Attr.Style |= WS_MAXIMIZE;
}

void TVelDecMDIFrame::CmMinimize() {
  taskbarMenuPending_ = false;
  Show(SW_MINIMIZE);
}

void TVelDecMDIFrame::CmRestore() {
  taskbarMenuPending_ = false;
  Attr.Style &= ~WS_MAXIMIZE;
  Show(SW_SHOWNORMAL);
  TPlacement p;
  if (GetWindowPlacement(p)) MoveWindow(p.normal, true);
}


// Closes one window by station code: a negative code does nothing, 0 closes the layout window, and
// a positive one goes to the first station that matches and has a live window.
wl::LRESULT TVelDecMDIFrame::EvSetunCloseWindow(wl::WPARAM wParam, wl::LPARAM lParam) {
  const auto code = static_cast<int32_t>(wParam), flags = static_cast<int32_t>(lParam);
  // The window's MDI frame goes with it; a window without one is closed
  // itself.
  const auto close = [](wl::TWindow* window) {
    if (!window || !window->IsWindow()) return;
    wl::TWindow* frame = dynamic_cast<wl::TMDIChild*>(window->GetParent());
    (frame ? frame : window)->PostMessage(WM_CLOSE, 0, 0);
  };
  if (code < 0) return 0;
  if (code == 0) {
    close(HEM_global().layoutWindow);
    return 0;
  }
  for (int32_t n = 1; n <= StationCount(); ++n) {
    // One shared bit is enough: flags 6 match role flags 2, while flags 0 match no station.
    if (StationCode(n) != code || (StationRoleFlags(n) & flags) == 0) continue;
    StationRecord* station = StationRecordByIndex(n);
    // A matching station without a window does not end the search, since a later entry may carry
    // the same code.
    if (station && station->Window && station->Window->IsWindow()) {
      close(station->Window);
      return 0;
    }
  }
  return 0;
}
